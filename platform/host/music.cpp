// music.cpp - the music kit: one song at a time, played by the engine from
// the SDL audio callback (which stands in for the timer interrupt), or, with
// no sound device or under a virtual clock, ticked silently from the clock.
#include "platform/host/music.h"

#include <SDL.h>
#include <alsa/asoundlib.h>
#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/host/clock.h"
#include "platform/pc/music_engine.h"

namespace platform {

namespace {

constexpr int kSampleRate = 44100;
constexpr int kAudioBufferFrames = 2048;  // about 46 ms: no gaps on a busy machine

struct Kit {
  std::mutex mutex;  // guards engine between the audio thread and callers
  std::unique_ptr<MusicEngine> engine;
  bool polled = false;
  bool secondFlag = false;
  SDL_AudioDeviceID device = 0;
  bool audioInitialised = false;
  // Silent playback: the clock time the song started and the samples played.
  bool clockDriven = false;
  std::uint64_t startUs = 0;
  std::uint64_t framesPlayed = 0;

  ~Kit() { CloseDevice(); }

  // Must be called without holding mutex: closing waits for the callback.
  void CloseDevice() {
    if (device != 0) {
      SDL_CloseAudioDevice(device);
      device = 0;
    }
    if (audioInitialised) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      audioInitialised = false;
    }
  }

  // Silent playback catches up with the clock whenever someone looks.
  void CatchUp() {
    if (!clockDriven || polled || !engine) return;
    std::uint64_t now = GetClock().MonotonicUs();
    if (now < startUs) {  // another clock was installed meanwhile
      startUs = now;
      framesPlayed = 0;
    }
    std::uint64_t due = (now - startUs) * kSampleRate / 1000000;
    if (due > framesPlayed) {
      engine->Advance(due - framesPlayed);
      framesPlayed = due;
    }
  }
};

Kit& TheKit() {
  static Kit kit;
  return kit;
}

void AudioCallback(void* userdata, Uint8* stream, int len) {
  auto& kit = *static_cast<Kit*>(userdata);
  auto frames = static_cast<std::size_t>(len) / (2 * sizeof(std::int16_t));
  std::lock_guard lock(kit.mutex);
  if (!kit.engine) {
    std::memset(stream, 0, static_cast<std::size_t>(len));
    return;
  }
  // SDL hands out a byte buffer aligned for its sample format (S16 here).
  kit.engine->Render(reinterpret_cast<std::int16_t*>(stream), frames, !kit.polled);
}

// alsa-lib reports every failed probe on stderr ("ALSA lib ... cannot find
// card"); on a machine without sound that is a screenful of noise. One line
// of our own says it instead.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void ReportNoSound() {
  std::fprintf(stderr, "%s: no sound device (%s); the music plays silently\n", program_invocation_short_name,
               SDL_GetError());
}

bool OpenDevice(Kit& kit) {
  snd_lib_error_set_handler(IgnoreAlsaError);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    ReportNoSound();
    return false;
  }
  kit.audioInitialised = true;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kAudioBufferFrames;
  want.callback = AudioCallback;
  want.userdata = &kit;
  SDL_AudioSpec have{};
  kit.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (kit.device == 0) {
    ReportNoSound();
    kit.CloseDevice();
    return false;
  }
  return true;
}

}  // namespace

void MusicSetOptions(bool polled, bool secondFlag) {
  Kit& kit = TheKit();
  std::lock_guard lock(kit.mutex);
  kit.CatchUp();
  kit.polled = polled;
  kit.secondFlag = secondFlag;
}

void MusicStart(std::span<const std::uint8_t> song) {
  Kit& kit = TheKit();
  kit.CloseDevice();
  {
    std::lock_guard lock(kit.mutex);
    kit.engine.reset();
    kit.clockDriven = false;
    // Under a virtual clock the music must follow that clock, not a device.
    bool wantSound = !GetClock().IsVirtual();
    if (wantSound && !OpenDevice(kit)) wantSound = false;
    kit.engine = std::make_unique<MusicEngine>(kSampleRate, wantSound);
    if (!kit.engine->Load(song)) {
      kit.engine.reset();
    } else if (!wantSound) {
      kit.clockDriven = true;
      kit.startUs = GetClock().MonotonicUs();
      kit.framesPlayed = 0;
    }
  }
  if (kit.device != 0) {
    if (kit.engine) {
      SDL_PauseAudioDevice(kit.device, 0);
    } else {
      kit.CloseDevice();
    }
  }
}

void MusicGetLevels(std::uint8_t* block) {
  Kit& kit = TheKit();
  std::lock_guard lock(kit.mutex);
  kit.CatchUp();
  if (kit.engine) {
    kit.engine->CopyStatus(block);
  } else {
    std::memset(block, 0, kMusicStatusBytes);
    std::memset(block + kStatusLevel, kLevelIdle, kOplChannels);
  }
}

void MusicFadeOut() {
  Kit& kit = TheKit();
  std::lock_guard lock(kit.mutex);
  kit.CatchUp();
  if (kit.engine) kit.engine->FadeOut();
}

void MusicStop() {
  Kit& kit = TheKit();
  {
    std::lock_guard lock(kit.mutex);
    kit.CatchUp();
    if (kit.engine) kit.engine->Stop();
    kit.clockDriven = false;
  }
  kit.CloseDevice();
}

void MusicTick() {
  Kit& kit = TheKit();
  std::lock_guard lock(kit.mutex);
  kit.CatchUp();
  if (kit.engine) kit.engine->Tick();
}

std::uint64_t MusicTickCount() {
  Kit& kit = TheKit();
  std::lock_guard lock(kit.mutex);
  kit.CatchUp();
  return kit.engine ? kit.engine->TickCount() : 0;
}

}  // namespace platform
