// The music kit as the readers call it, headless under a virtual clock.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "infoview/data/song/song.h"
#include "platform/host/clock.h"
#include "platform/host/music.h"
#include "platform/pc/music_engine.h"

using namespace platform;

namespace {

using Block = std::array<std::uint8_t, kMusicStatusBytes>;

// Fills the block with 0xAA before the call, so a byte that MusicGetLevels leaves unwritten shows
// up as 170, outside the 0..15 range of a sounding level.
Block Levels() {
  Block block;
  block.fill(0xAA);
  MusicGetLevels(block.data());
  return block;
}

// The music state outlives a single test, so TearDown stops the song and puts both options back to
// false. It runs before the members are destroyed, while the virtual clock is still in use. The
// clock must stay declared before the scope object that refers to it, so that it is destroyed
// last.
class MusicKit : public ::testing::Test {
 protected:
  VirtualClock clock;
  ScopedClock use{clock};
  void TearDown() override {
    MusicStop();
    MusicSetOptions(false, false);
  }
};

TEST_F(MusicKit, TicksAt18Point2HzOfVirtualTime) {
  MusicStart(EmbeddedSong());
  EXPECT_EQ(MusicTickCount(), 0u);
  // 100 steps of 100000 microseconds make ten seconds. 10 x 18.2 is 182 ticks, and the bounds
  // leave one tick either way for rounding.
  for (int tenth = 0; tenth < 100; ++tenth) clock.Advance(100000);
  std::uint64_t ticks = MusicTickCount();
  EXPECT_GE(ticks, 181u);
  EXPECT_LE(ticks, 183u);
  // Looking more often changes nothing: the ticks follow the clock alone.
  MusicStart(EmbeddedSong());
  // 1250 x 8000 microseconds is the same ten seconds, now with a status read after each step.
  for (int step = 0; step < 1250; ++step) {
    clock.Advance(8000);
    Levels();
  }
  EXPECT_EQ(MusicTickCount(), ticks);
}

TEST_F(MusicKit, LevelBlockShowsIdleChannelsThenNotes) {
  MusicStart(EmbeddedSong());
  Block start = Levels();
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(start[kMusicLevelOffset + i], kLevelIdle) << i;

  // The intro: pads and arpeggio start at once (channels 2-5).
  clock.Advance(200000);
  Block early = Levels();
  for (int i = 2; i <= 5; ++i) EXPECT_LE(early[kMusicLevelOffset + i], 15) << i;
  EXPECT_EQ(early[kMusicLevelOffset + 1], kLevelIdle);  // no lead yet

  // A minute in, every channel has played; levels stay in 0..15 or idle.
  std::array<bool, 10> played{};
  // 1200 steps of 50 ms make the minute. Index 0 of the array stays unused because channels count
  // from 1.
  for (int step = 0; step < 60 * 20; ++step) {
    clock.Advance(50000);
    Block b = Levels();
    for (int i = 1; i <= 9; ++i) {
      std::uint8_t l = b[kMusicLevelOffset + i];
      EXPECT_TRUE(l <= 15 || l == kLevelIdle) << int(l);
      if (l != kLevelIdle) played[i] = true;
    }
  }
  for (int i = 1; i <= 9; ++i) EXPECT_TRUE(played[i]) << "channel " << i;
}

TEST_F(MusicKit, FadeOutTakes63TicksAndStopFreezesTheLevels) {
  MusicStart(EmbeddedSong());
  clock.Advance(20000000);
  MusicFadeOut();
  std::uint64_t fadeTick = MusicTickCount();
  while (MusicTickCount() < fadeTick + 62) clock.Advance(10000);
  // The 10 ms steps are shorter than a tick of about 55 ms, so the loop stops on tick 62 exactly
  // and cannot skip it.
  Block b = Levels();
  EXPECT_EQ(b[kStatusFadeStep], 62);
  EXPECT_EQ(b[kStatusFlags], 3);  // playing, fading
  while (MusicTickCount() < fadeTick + 63) clock.Advance(10000);
  EXPECT_EQ(Levels()[kStatusFadeStep], 63);

  MusicStop();
  Block stopped = Levels();
  EXPECT_EQ(stopped[kStatusFlags] & 1, 0);
  std::uint64_t ticks = MusicTickCount();
  clock.Advance(5000000);
  // Five seconds would be about 91 ticks if the song still ran. The whole block is compared, so
  // the status bytes must stand still as well as the levels.
  EXPECT_EQ(Levels(), stopped);
  EXPECT_EQ(MusicTickCount(), ticks);
}

TEST_F(MusicKit, PolledModeTicksOnlyByHand) {
  MusicSetOptions(true, false);
  MusicStart(EmbeddedSong());
  clock.Advance(5000000);
  EXPECT_EQ(MusicTickCount(), 0u);
  for (int i = 0; i < 10; ++i) MusicTick();
  EXPECT_EQ(MusicTickCount(), 10u);
  Block b = Levels();
  EXPECT_LE(b[kMusicLevelOffset + 3], 15);  // the first pad chord has started
}

TEST_F(MusicKit, AModuleThePlayerRejectsPlaysNothing) {
  std::vector<std::uint8_t> tooShort(100, 0);
  MusicStart(tooShort);
  clock.Advance(3000000);
  Block b = Levels();
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(b[kMusicLevelOffset + i], kLevelIdle);
  EXPECT_EQ(MusicTickCount(), 0u);
  // With no song accepted, both calls must simply return.
  MusicFadeOut();
  MusicTick();
}

}  // namespace
