// music_engine.h - one HSC song playing through the level layer: the player,
// the OPL layer and, when sound is wanted, the Nuked OPL synthesiser, with
// ticks counted in output samples. Single-threaded; the kit (music.cpp)
// serialises calls, and the status block may be read from any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/pc/opl_levels.h"

class Copl;

namespace platform {

class HscSongPlayer;

// Layout of the 40-byte status block (bytes 18-26 are what the bars read).
inline constexpr int kStatusInstrument = 0;  // 0-8: instrument per channel
inline constexpr int kStatusNoteStart = 9;   // 9-17: 1 if a note started on the last tick
inline constexpr int kStatusLevel = 18;      // 18-26: level per channel
inline constexpr int kStatusKeyBlock = 27;   // 27-35: block and F-number high bits of the last note
inline constexpr int kStatusOrder = 36;      // order-list position
inline constexpr int kStatusRow = 37;        // row within the pattern
inline constexpr int kStatusFadeStep = 38;   // 0 .. 63
inline constexpr int kStatusFlags = 39;      // bit 0 playing, bit 1 fading
inline constexpr int kStatusBlockBytes = 40;

class MusicEngine {
 public:
  // synthesize = false runs the player and the levels without a chip.
  MusicEngine(int sampleRate, bool synthesize);
  // Drives chip (kept by the caller, outliving the engine) in place of the
  // synthesiser: a register log (platform/pc/music_opl_log.h) in the tests.
  MusicEngine(int sampleRate, Copl& chip);
  ~MusicEngine();
  MusicEngine(const MusicEngine&) = delete;
  MusicEngine& operator=(const MusicEngine&) = delete;

  // Loads an HSC module from memory (AdPlug copies it) and rewinds it.
  // False if the player rejects it; nothing plays then.
  bool Load(std::span<const std::uint8_t> song);
  bool Loaded() const { return loaded_; }

  // One playback tick: the player's row/effect step, then the level count-down.
  void Tick();
  // Renders frames stereo frames (2 * frames values) into out; with autoTick
  // the player ticks every rate / refresh samples of the stream.
  void Render(std::int16_t* out, std::size_t frames, bool autoTick);
  // The same clock without sound: runs the ticks that fall in frames samples.
  void Advance(std::uint64_t frames);

  void FadeOut();
  // Clears the chip (silence) and stops ticking; the status stays as it was.
  void Stop();

  void CopyStatus(std::uint8_t* block) const;
  std::uint8_t Level(int ch) const { return opl_.Level(ch); }
  std::uint64_t TickCount() const { return ticks_; }
  int SampleRate() const { return rate_; }
  double RefreshHz() const;
  LevelOpl& Opl() { return opl_; }
  const LevelOpl& Opl() const { return opl_; }

 private:
  MusicEngine(int sampleRate, std::unique_ptr<Copl> owned, Copl* chip);
  void PublishStatus();

  int rate_;
  std::unique_ptr<Copl> chip_;
  LevelOpl opl_;
  std::unique_ptr<HscSongPlayer> player_;
  bool loaded_ = false;
  bool stopped_ = false;
  std::uint64_t ticks_ = 0;
  // Samples left until the next tick, in 1/65536 sample.
  std::int64_t untilTick_ = 0;
  std::int64_t samplesPerTick_ = 0;
  std::array<std::atomic<std::uint8_t>, kStatusBlockBytes> status_{};
};

}  // namespace platform
