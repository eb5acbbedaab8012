// music_engine.cpp - AdPlug's HSC player over the level layer and Nuked OPL.
#include "platform/pc/music_engine.h"

#include <adplug/fprovide.h>
#include <adplug/hsc.h>
#include <adplug/nemuopl.h>
#include <binstr.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

namespace {

constexpr std::int64_t kFixedOne = 65536;
// Nuked OPL gives each channel about an eighth of full scale; twice that
// brings a nine-channel song to a usual listening level with headroom.
constexpr int kOutputGain = 2;

// Hands AdPlug the module bytes as if they were a file.
class MemoryFileProvider final : public CFileProvider {
 public:
  explicit MemoryFileProvider(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  binistream* open(std::string) const override {
    // binisstream only reads through the pointer it is given.
    auto* stream = new binisstream(const_cast<std::uint8_t*>(bytes_.data()), bytes_.size());
    stream->setFlag(binio::BigEndian, false);
    stream->setFlag(binio::FloatIEEE);
    return stream;
  }
  void close(binistream* stream) const override { delete stream; }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace

// AdPlug's HSC player with read access to the state the status block shows.
class HscSongPlayer final : public ChscPlayer {
 public:
  using ChscPlayer::ChscPlayer;
  std::uint8_t Instrument(int ch) const { return channel[ch].inst; }
  std::uint8_t OrderPosition() const { return songpos; }
  std::uint8_t Row() const { return pattpos; }
};

MusicEngine::MusicEngine(int sampleRate, bool synthesize)
    : MusicEngine(sampleRate, synthesize ? std::make_unique<CNemuopl>(sampleRate) : nullptr, nullptr) {}

MusicEngine::MusicEngine(int sampleRate, Copl& chip) : MusicEngine(sampleRate, nullptr, &chip) {}

MusicEngine::MusicEngine(int sampleRate, std::unique_ptr<Copl> owned, Copl* chip)
    : rate_(sampleRate),
      chip_(std::move(owned)),
      opl_(chip_ ? chip_.get() : chip),
      player_(std::make_unique<HscSongPlayer>(&opl_)) {
  for (auto& byte : status_) byte.store(0, std::memory_order_relaxed);
  for (int ch = 0; ch < kOplChannels; ++ch) status_[kStatusLevel + ch].store(kLevelIdle);
  samplesPerTick_ = std::llround(rate_ * static_cast<double>(kFixedOne) / RefreshHz());
}

MusicEngine::~MusicEngine() = default;

double MusicEngine::RefreshHz() const { return player_->getrefresh(); }

bool MusicEngine::Load(std::span<const std::uint8_t> song) {
  MemoryFileProvider provider(song);
  opl_.init();
  loaded_ = player_->load("song.hsc", provider);
  stopped_ = !loaded_;
  ticks_ = 0;
  untilTick_ = 0;
  PublishStatus();
  return loaded_;
}

void MusicEngine::Tick() {
  if (stopped_) return;
  player_->update();  // false at the song's end; the player has looped by then
  opl_.EndTick();
  ++ticks_;
  PublishStatus();
}

void MusicEngine::Render(std::int16_t* out, std::size_t frames, bool autoTick) {
  while (frames > 0) {
    std::size_t chunk = frames;
    if (autoTick && !stopped_) {
      if (untilTick_ <= 0) {
        Tick();
        untilTick_ += samplesPerTick_;
      }
      auto due = static_cast<std::size_t>((untilTick_ + kFixedOne - 1) / kFixedOne);
      chunk = std::min(chunk, due);
      untilTick_ -= static_cast<std::int64_t>(chunk) * kFixedOne;
    }
    opl_.update(out, static_cast<int>(chunk));
    for (std::size_t i = 0; i < 2 * chunk; ++i) {
      out[i] = static_cast<std::int16_t>(std::clamp(out[i] * kOutputGain, -32768, 32767));
    }
    out += 2 * chunk;
    frames -= chunk;
  }
}

void MusicEngine::Advance(std::uint64_t frames) {
  // Render's clock without the synthesis: a tick falls due when the sample
  // it belongs to would be rendered.
  std::int64_t budget = static_cast<std::int64_t>(frames) * kFixedOne;
  while (budget > 0 && !stopped_) {
    if (untilTick_ <= 0) {
      Tick();
      untilTick_ += samplesPerTick_;
    }
    std::int64_t due = (untilTick_ + kFixedOne - 1) / kFixedOne * kFixedOne;
    std::int64_t step = std::min(budget, due);
    budget -= step;
    untilTick_ -= step;
  }
}

void MusicEngine::FadeOut() {
  opl_.StartFade();
  PublishStatus();
}

void MusicEngine::Stop() {
  opl_.ClearRegisters();
  stopped_ = true;
  PublishStatus();
}

void MusicEngine::PublishStatus() {
  for (int ch = 0; ch < kOplChannels; ++ch) {
    status_[kStatusInstrument + ch].store(player_->Instrument(ch), std::memory_order_relaxed);
    status_[kStatusNoteStart + ch].store(opl_.NoteStartedLastTick(ch) ? 1 : 0, std::memory_order_relaxed);
    status_[kStatusLevel + ch].store(opl_.Level(ch), std::memory_order_relaxed);
    status_[kStatusKeyBlock + ch].store(opl_.Register(0xB0 + ch) & 0x1F, std::memory_order_relaxed);
  }
  status_[kStatusOrder].store(player_->OrderPosition(), std::memory_order_relaxed);
  status_[kStatusRow].store(player_->Row(), std::memory_order_relaxed);
  status_[kStatusFadeStep].store(static_cast<std::uint8_t>(opl_.FadeStep()), std::memory_order_relaxed);
  int flags = (loaded_ && !stopped_ ? 1 : 0) | (opl_.Fading() ? 2 : 0);
  status_[kStatusFlags].store(static_cast<std::uint8_t>(flags), std::memory_order_release);
}

void MusicEngine::CopyStatus(std::uint8_t* block) const {
  for (int i = 0; i < kStatusBlockBytes; ++i) {
    block[i] = status_[i].load(std::memory_order_relaxed);
  }
}

}  // namespace platform
