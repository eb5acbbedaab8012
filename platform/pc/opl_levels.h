// opl_levels.h - the OPL2 layer between the HSC player and the synthesiser:
// shadows every register write, keeps one level byte per channel for the
// reader's bars, and applies the kit's 63-tick fade-out.
#pragma once

#include <adplug/opl.h>

#include <array>
#include <cstdint>

namespace platform {

inline constexpr int kOplChannels = 9;
inline constexpr std::uint8_t kLevelIdle = 255;
inline constexpr int kFadeTicks = 63;

// Operator register offsets of the two operators of channel ch (OPL2 layout).
int OplModulatorOffset(int ch);
inline int OplCarrierOffset(int ch) { return OplModulatorOffset(ch) + 3; }

// Level of a note that starts with carrier attenuation a and modulator
// attenuation b (6 bits each, 0 loudest): min(15, (128 - a - b) / 8) + 1.
std::uint8_t NoteStartLevel(int carrierAttenuation, int modulatorAttenuation);

class LevelOpl final : public Copl {
 public:
  // chip receives the writes and renders the sound (interleaved stereo);
  // nullptr keeps only the registers and the levels (no sound device).
  explicit LevelOpl(Copl* chip);

  void write(int reg, int val) override;
  void init() override;
  // Renders samples stereo frames (2 * samples values) into buf.
  void update(short* buf, int samples) override;

  // Closes one playback tick: a channel whose note started during the tick
  // takes its start level, then every level that is not idle falls by one
  // (0 becomes idle); a running fade goes one step further.
  void EndTick();
  // Starts the fade: every channel's attenuation rises one step per tick;
  // after kFadeTicks ticks the output is silent. Playback goes on.
  void StartFade();
  // Clears every chip register: the chip falls silent. Levels are kept.
  void ClearRegisters();
  // Channels (bit i = channel i) whose notes reach the chip; the levels
  // follow every channel regardless. For listening to one part alone.
  void SetAudibleChannels(std::uint16_t mask);

  std::uint8_t Level(int ch) const { return levels_[ch]; }
  bool NoteStartedLastTick(int ch) const { return startedLastTick_[ch]; }
  int FadeStep() const { return fadeStep_; }
  bool Fading() const { return fading_; }
  bool Silent() const { return fading_ && fadeStep_ >= kFadeTicks; }
  // The value the player last wrote to register reg (before the fade).
  std::uint8_t Register(int reg) const { return shadow_[reg & 0xFF]; }

 private:
  void Forward(int reg, int val);
  void ForwardAttenuation(int offset);
  void ForwardKeyRegister(int ch);
  void ForwardRhythm();
  void NoteStart(int ch);
  bool OperatorAudible(int offset) const;

  Copl* chip_;
  std::array<std::uint8_t, 256> shadow_{};
  std::array<std::uint8_t, kOplChannels> levels_{};
  std::array<std::uint8_t, kOplChannels> pendingLevel_{};
  std::array<bool, kOplChannels> startedThisTick_{};
  std::array<bool, kOplChannels> startedLastTick_{};
  std::uint16_t audibleMask_ = 0x1FF;
  int fadeStep_ = 0;
  bool fading_ = false;
};

}  // namespace platform
