// The level layer: channel levels from scripted register writes, the fade,
// and which writes reach the chip.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/pc/opl_levels.h"

using namespace platform;

namespace {

// A chip that remembers the last value of every register and renders a
// constant tone, so the layer's muting shows in the samples.
class RecordingChip final : public Copl {
 public:
  void write(int reg, int val) override { regs[reg] = val; }
  void init() override { regs.clear(); }
  void update(short* buf, int samples) override {
    for (int i = 0; i < 2 * samples; ++i) buf[i] = 1000;
  }
  std::map<int, int> regs;
};

void SetAttenuation(LevelOpl& opl, int ch, int carrier, int modulator) {
  opl.write(0x40 + OplCarrierOffset(ch), carrier);
  opl.write(0x40 + OplModulatorOffset(ch), modulator);
}

void KeyOn(LevelOpl& opl, int ch) {
  opl.write(0xB0 + ch, 0);  // the player clears the key before every note
  opl.write(0xB0 + ch, 0x20 | 0x10 | 0x01);
}

struct LevelCase {
  int carrier, modulator;  // register values (key-scale bits included)
  int startLevel;          // level set by the note start
};

class NoteStartLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(NoteStartLevelTest, NoteSetsLevelFromAttenuationsThenFallsOnePerTickToIdle) {
  const LevelCase& c = GetParam();
  LevelOpl opl(nullptr);
  opl.init();
  for (int ch = 0; ch < kOplChannels; ++ch) {
    SetAttenuation(opl, ch, c.carrier, c.modulator);
    KeyOn(opl, ch);
    // The tick that starts the note already counts it down once.
    opl.EndTick();
    std::vector<int> seen{opl.Level(ch)};
    while (opl.Level(ch) != kLevelIdle && seen.size() < 40) {
      opl.EndTick();
      seen.push_back(opl.Level(ch));
    }
    std::vector<int> expected;
    for (int l = c.startLevel - 1; l >= 0; --l) expected.push_back(l);
    expected.push_back(kLevelIdle);
    EXPECT_EQ(seen, expected) << "channel " << ch;
  }
}

INSTANTIATE_TEST_SUITE_P(Attenuations, NoteStartLevelTest,
                         ::testing::Values(LevelCase{0, 0, 16},                 // loudest: capped at 15 + 1
                                           LevelCase{8, 0, 16},                 // (120 / 8 = 15) + 1
                                           LevelCase{8, 30, 12},                // 90 / 8 = 11
                                           LevelCase{0x80 | 8, 0x40 | 30, 12},  // key-scale bits do not count
                                           LevelCase{20, 37, 9},                // 71 / 8 = 8
                                           LevelCase{63, 63, 1},                // silent: one tick and idle
                                           LevelCase{63, 0, 9}));

TEST(LevelOpl, ChannelsStayIdleUntilANoteStartsAndOnlyKeyOnEdgesCount) {
  LevelOpl opl(nullptr);
  opl.init();
  for (int t = 0; t < 5; ++t) opl.EndTick();
  for (int ch = 0; ch < kOplChannels; ++ch) EXPECT_EQ(opl.Level(ch), kLevelIdle);

  SetAttenuation(opl, 2, 0, 0);
  KeyOn(opl, 2);
  opl.EndTick();
  EXPECT_EQ(opl.Level(2), 15);
  EXPECT_TRUE(opl.NoteStartedLastTick(2));
  // Rewriting the frequency with the key still down (a slide) is no new note.
  opl.write(0xB0 + 2, 0x20 | 0x11);
  opl.EndTick();
  EXPECT_EQ(opl.Level(2), 14);
  EXPECT_FALSE(opl.NoteStartedLastTick(2));
  for (int ch = 0; ch < kOplChannels; ++ch) {
    if (ch != 2) {
      EXPECT_EQ(opl.Level(ch), kLevelIdle) << "channel " << ch << " moved";
    }
  }
  // The attenuation at the moment of the key-on counts, not later changes.
  SetAttenuation(opl, 2, 63, 63);
  KeyOn(opl, 2);
  SetAttenuation(opl, 2, 0, 0);
  opl.EndTick();
  EXPECT_EQ(opl.Level(2), 0);
  opl.EndTick();
  EXPECT_EQ(opl.Level(2), kLevelIdle);
}

TEST(LevelOpl, PercussionModeStartsChannelsSixToEightThroughTheRhythmRegister) {
  LevelOpl opl(nullptr);
  opl.init();
  for (int ch = 6; ch < 9; ++ch) SetAttenuation(opl, ch, 0, 0);
  opl.write(0xBD, 0x10);  // bass drum bit without rhythm mode: nothing
  opl.EndTick();
  EXPECT_EQ(opl.Level(6), kLevelIdle);

  struct Case {
    int bits;
    int channel;
  } cases[] = {{0x10, 6}, {0x08, 7}, {0x01, 7}, {0x04, 8}, {0x02, 8}};
  for (const Case& c : cases) {
    opl.write(0xBD, 0x20);
    opl.write(0xBD, 0x20 | c.bits);
    opl.EndTick();
    for (int ch = 6; ch < 9; ++ch) {
      EXPECT_EQ(opl.Level(ch), ch == c.channel ? 15 : kLevelIdle) << "bits " << c.bits;
    }
    for (int t = 0; t < 16; ++t) opl.EndTick();
    for (int ch = 6; ch < 9; ++ch) EXPECT_EQ(opl.Level(ch), kLevelIdle);
  }
}

TEST(LevelOpl, FadeRaisesAudibleAttenuationsOneStepPerTickAndSilencesAfter63) {
  RecordingChip chip;
  LevelOpl opl(&chip);
  opl.init();
  opl.write(0xC0 + 0, 0x0A);  // channel 0: FM, the modulator is not heard
  opl.write(0xC0 + 1, 0x01);  // channel 1: additive, both operators heard
  SetAttenuation(opl, 0, 0x80 | 10, 20);
  SetAttenuation(opl, 1, 5, 7);
  KeyOn(opl, 0);
  KeyOn(opl, 1);
  opl.EndTick();

  opl.StartFade();
  for (int tick = 1; tick <= kFadeTicks; ++tick) {
    std::vector<short> out(8);
    opl.update(out.data(), 4);
    EXPECT_EQ(out[0], 1000) << "still sounding before tick " << tick;
    opl.EndTick();
    EXPECT_EQ(chip.regs[0x40 + OplCarrierOffset(0)], 0x80 | std::min(63, 10 + tick));
    EXPECT_EQ(chip.regs[0x40 + OplModulatorOffset(0)], 20);
    EXPECT_EQ(chip.regs[0x40 + OplCarrierOffset(1)], std::min(63, 5 + tick));
    EXPECT_EQ(chip.regs[0x40 + OplModulatorOffset(1)], std::min(63, 7 + tick));
  }
  EXPECT_TRUE(opl.Silent());
  // Playback goes on: notes still start and count, but nothing is heard.
  KeyOn(opl, 0);
  opl.EndTick();
  EXPECT_EQ(opl.Level(0), NoteStartLevel(10, 20) - 1);
  std::vector<short> out(8, 1);
  opl.update(out.data(), 4);
  EXPECT_EQ(out, std::vector<short>(8, 0));
  // Player writes during the fade reach the chip faded as well.
  SetAttenuation(opl, 0, 0, 0);
  EXPECT_EQ(chip.regs[0x40 + OplCarrierOffset(0)], 63);
  EXPECT_EQ(opl.Register(0x40 + OplCarrierOffset(0)), 0);
}

TEST(LevelOpl, MutedChannelsKeepTheirLevelsButTheirNotesDoNotReachTheChip) {
  RecordingChip chip;
  LevelOpl opl(&chip);
  opl.init();
  opl.SetAudibleChannels(1u << 4);
  for (int ch = 0; ch < kOplChannels; ++ch) {
    SetAttenuation(opl, ch, 0, 0);
    KeyOn(opl, ch);
  }
  opl.EndTick();
  for (int ch = 0; ch < kOplChannels; ++ch) {
    EXPECT_EQ(opl.Level(ch), 15);
    EXPECT_EQ(chip.regs[0xB0 + ch] & 0x20, ch == 4 ? 0x20 : 0) << ch;
  }
  opl.ClearRegisters();
  for (int reg = 0x01; reg <= 0xF5; ++reg) {
    ASSERT_EQ(chip.regs.count(reg), 1u) << reg;
    EXPECT_EQ(chip.regs[reg], 0) << reg;
  }
  EXPECT_EQ(opl.Level(4), 15);  // clearing the chip leaves the levels
}

}  // namespace
