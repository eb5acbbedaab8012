// opl_levels.cpp - register shadow, channel levels and fade of the music kit.
#include "platform/pc/opl_levels.h"

#include <algorithm>

namespace platform {

namespace {

constexpr int kAttenuationBase = 0x40;  // 0x40-0x55: bits 6-7 key scale, 0-5 attenuation
constexpr int kKeyBase = 0xB0;          // 0xB0-0xB8: bit 5 key on, 2-4 block, 0-1 F-number high
constexpr int kConnectionBase = 0xC0;   // 0xC0-0xC8: bits 1-3 feedback, bit 0 additive
constexpr int kRhythm = 0xBD;           // bit 5 rhythm mode, bits 0-4 HH CY TT SD BD
constexpr int kKeyOn = 0x20;
constexpr int kRhythmMode = 0x20;

// Operator offset (0x00-0x15) to its channel, or -1 for the gaps 6, 7, 14, 15.
int ChannelOfOperator(int offset) {
  // Operators lie in groups of eight, three modulators and then three carriers, each group serving
  // three channels. Offset 0x0B has within = 3 and gives 1 * 3 + 0 = channel 3.
  int within = offset % 8;
  if (offset > 0x15 || within > 5) return -1;
  return offset / 8 * 3 + within % 3;
}

// Gap offsets 6 and 7 also pass this test, so callers must rule them out with ChannelOfOperator
// first.
bool IsCarrier(int offset) { return offset % 8 >= 3; }

// Rhythm-mode key bits of a channel: BD on 6, SD and HH on 7, TT and CY on 8.
int RhythmBits(int ch) {
  switch (ch) {
    case 6: return 0x10;
    case 7: return 0x08 | 0x01;
    case 8: return 0x04 | 0x02;
    default: return 0;
  }
}

}  // namespace

// Channel 4 gives 1 * 8 + 1 = 9, and its carrier lies three further on, at 12.
int OplModulatorOffset(int ch) { return ch / 3 * 8 + ch % 3; }

std::uint8_t NoteStartLevel(int carrierAttenuation, int modulatorAttenuation) {
  // Two attenuations of 0 give 16 steps, capped to 15, and so level 16; two of 63 give 2 / 8 = 0
  // and level 1. The added 1 makes up for the count-down in the same tick's EndTick.
  int steps = (128 - carrierAttenuation - modulatorAttenuation) / 8;
  return static_cast<std::uint8_t>(std::min(15, steps) + 1);
}

LevelOpl::LevelOpl(Copl* chip) : chip_(chip) { levels_.fill(kLevelIdle); }

void LevelOpl::init() {
  // The channel mask is not reset, so a muted channel stays muted across a song load.
  shadow_.fill(0);
  levels_.fill(kLevelIdle);
  startedThisTick_.fill(false);
  startedLastTick_.fill(false);
  fading_ = false;
  fadeStep_ = 0;
  if (chip_) chip_->init();
}

void LevelOpl::write(int reg, int val) {
  reg &= 0xFF;
  auto value = static_cast<std::uint8_t>(val);
  if (reg >= kKeyBase && reg < kKeyBase + kOplChannels) {
    int ch = reg - kKeyBase;
    // The old key bit must be read before the shadow is overwritten. Only a change from off to on
    // starts a note; a new pitch written with the key still held does not.
    bool wasOn = shadow_[reg] & kKeyOn;
    shadow_[reg] = value;
    if (!wasOn && (value & kKeyOn)) NoteStart(ch);
    ForwardKeyRegister(ch);
  } else if (reg == kRhythm) {
    // Drum bits count only while rhythm mode is on. Going from 0x10 to 0x30 therefore gives before
    // = 0 and starts the bass drum on channel 6, although its own bit did not change.
    int before = (shadow_[reg] & kRhythmMode) ? shadow_[reg] : 0;
    shadow_[reg] = value;
    int after = (value & kRhythmMode) ? value : 0;
    int rising = after & ~before;
    for (int ch = 6; ch < kOplChannels; ++ch) {
      if (rising & RhythmBits(ch)) NoteStart(ch);
    }
    ForwardRhythm();
    // Rhythm mode makes both operators of channels 7 and 8 audible.
    if ((before ^ after) & kRhythmMode) {
      for (int offset = 0; offset <= 0x15; ++offset) ForwardAttenuation(offset);
    }
  } else if (reg >= kAttenuationBase && reg <= kAttenuationBase + 0x15) {
    shadow_[reg] = value;
    ForwardAttenuation(reg - kAttenuationBase);
  } else if (reg >= kConnectionBase && reg < kConnectionBase + kOplChannels) {
    shadow_[reg] = value;
    Forward(reg, value);
    // The connection bit decides whether the modulator is heard, so the
    // fade may now apply to it.
    ForwardAttenuation(OplModulatorOffset(reg - kConnectionBase));
  } else {
    shadow_[reg] = value;
    Forward(reg, value);
  }
}

void LevelOpl::NoteStart(int ch) {
  // The attenuations come from the shadow, which the fade never alters, so the levels keep their
  // height while the sound fades. If a channel starts twice in one tick, the later start sets the
  // level.
  int carrier = shadow_[kAttenuationBase + OplCarrierOffset(ch)] & 0x3F;
  int modulator = shadow_[kAttenuationBase + OplModulatorOffset(ch)] & 0x3F;
  pendingLevel_[ch] = NoteStartLevel(carrier, modulator);
  startedThisTick_[ch] = true;
}

bool LevelOpl::OperatorAudible(int offset) const {
  int ch = ChannelOfOperator(offset);
  if (ch < 0) return false;
  if (IsCarrier(offset)) return true;
  // In additive mode the modulator is heard directly. Otherwise it only shapes the carrier's tone,
  // and fading it would change the timbre.
  if (shadow_[kConnectionBase + ch] & 0x01) return true;
  // Channel 6 is left out because the bass drum still uses its two operators as a normal pair.
  return (shadow_[kRhythm] & kRhythmMode) && ch >= 7;
}

void LevelOpl::ForwardAttenuation(int offset) {
  if (ChannelOfOperator(offset) < 0) return;
  int reg = kAttenuationBase + offset;
  int value = shadow_[reg];
  if (fading_ && OperatorAudible(offset)) {
    // Each step adds to the player's own value, so steps do not pile up. At step 60, 0x4A has
    // attenuation 10 + 60, capped to 63, and goes out as 0x7F with its key-scale bits intact.
    int attenuation = std::min(0x3F, (value & 0x3F) + fadeStep_);
    value = (value & 0xC0) | attenuation;
  }
  Forward(reg, value);
}

void LevelOpl::ForwardKeyRegister(int ch) {
  int value = shadow_[kKeyBase + ch];
  // Only the forwarded copy loses its key bit; the shadow keeps it for note detection and for
  // unmuting later.
  if (!(audibleMask_ & (1u << ch))) value &= ~kKeyOn;
  Forward(kKeyBase + ch, value);
}

void LevelOpl::ForwardRhythm() {
  int value = shadow_[kRhythm];
  for (int ch = 6; ch < kOplChannels; ++ch) {
    if (!(audibleMask_ & (1u << ch))) value &= ~RhythmBits(ch);
  }
  Forward(kRhythm, value);
}

void LevelOpl::Forward(int reg, int val) {
  if (chip_) chip_->write(reg, val);
}

void LevelOpl::EndTick() {
  for (int ch = 0; ch < kOplChannels; ++ch) {
    // The start level is taken and lowered in the same pass, so a note starting at 13 shows 12
    // after this tick. Level 0 lasts one tick before turning idle.
    if (startedThisTick_[ch]) levels_[ch] = pendingLevel_[ch];
    if (levels_[ch] != kLevelIdle) {
      levels_[ch] = levels_[ch] == 0 ? kLevelIdle : static_cast<std::uint8_t>(levels_[ch] - 1);
    }
    // The flag is copied before it is cleared, so NoteStartedLastTick answers for the tick just
    // closed.
    startedLastTick_[ch] = startedThisTick_[ch];
    startedThisTick_[ch] = false;
  }
  if (fading_ && fadeStep_ < kFadeTicks) {
    ++fadeStep_;
    // All operators are sent again because the player may not rewrite a held note's attenuation.
    for (int offset = 0; offset <= 0x15; ++offset) ForwardAttenuation(offset);
  }
}

void LevelOpl::StartFade() {
  // A repeated call must not set the step back to 0, which would bring the volume up again. Only
  // init ends a fade.
  if (fading_) return;
  fading_ = true;
  fadeStep_ = 0;
}

void LevelOpl::ClearRegisters() {
  // Zeros go straight to Forward, past the note and fade handling in write. With the key bits
  // cleared in the shadow, the next key-on counts as a new note.
  for (int reg = 0x01; reg <= 0xF5; ++reg) {
    shadow_[reg] = 0;
    Forward(reg, 0);
  }
}

void LevelOpl::SetAudibleChannels(std::uint16_t mask) {
  audibleMask_ = mask;
  // Sending the key registers again applies the mask at once: a held note stops when muted and is
  // keyed again when unmuted.
  for (int ch = 0; ch < kOplChannels; ++ch) ForwardKeyRegister(ch);
  ForwardRhythm();
}

void LevelOpl::update(short* buf, int samples) {
  if (samples <= 0) return;
  // Once the fade has reached its last step the buffer is zeroed without calling the chip, so the
  // output is exactly silent whatever the registers hold.
  if (chip_ && !Silent()) {
    chip_->update(buf, samples);
  } else {
    std::fill(buf, buf + 2 * samples, short{0});
  }
}

}  // namespace platform
