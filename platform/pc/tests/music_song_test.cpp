// The readers' song in AdPlug's HSC player: layout, every channel heard,
// no clipping, a clean loop, and a fade that ends in silence.
#include <gtest/gtest.h>

#include <adplug/fprovide.h>
#include <adplug/hsc.h>
#include <adplug/silentopl.h>

#include <cmath>
#include <cstdlib>
#include <future>
#include <vector>

#include "infoview/data/song/song.h"
#include "platform/pc/music_engine.h"

using namespace platform;

namespace {

constexpr int kRate = 44100;

struct Loudness {
  double rms = 0;
  int peak = 0;
  std::size_t clipped = 0;
};

Loudness Measure(const std::vector<std::int16_t>& samples, std::size_t from = 0) {
  Loudness l;
  double sum = 0;
  for (std::size_t i = from; i < samples.size(); ++i) {
    int s = samples[i];
    sum += static_cast<double>(s) * s;
    l.peak = std::max(l.peak, std::abs(s));
    if (s >= 32767 || s <= -32768) ++l.clipped;
  }
  l.rms = std::sqrt(sum / static_cast<double>(samples.size() - from));
  return l;
}

std::vector<std::int16_t> RenderSeconds(MusicEngine& engine, double seconds) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * kRate) * 2);
  engine.Render(out.data(), out.size() / 2, true);
  return out;
}

TEST(Song, HasTheModuleLayout) {
  auto song = infoview::EmbeddedSong();
  ASSERT_EQ(song.size(), 15411u);
  constexpr std::size_t kOrder = 128 * 12;
  std::size_t entries = 0;
  while (entries < 51 && song[kOrder + entries] != 0xFF) {
    EXPECT_LT(song[kOrder + entries], 12) << "order entry " << entries;
    ++entries;
  }
  EXPECT_GT(entries, 12u);
  EXPECT_LT(entries, 51u) << "the order list ends with 0xFF";
  EXPECT_EQ(song.size(), kOrder + 51 + 12 * 64 * 9 * 2);
}

TEST(Song, LoadsInAdPlugsOwnPlayerFromTheFile) {
  CSilentopl opl;
  ChscPlayer player(&opl);
  CProvider_Filesystem files;
  ASSERT_TRUE(player.load(INFOVIEW_SONG_HSC, files));
  EXPECT_EQ(player.getpatterns(), 12u);
  EXPECT_EQ(player.getinstruments(), 11u);
  EXPECT_FLOAT_EQ(player.getrefresh(), 18.2f);
}

TEST(Song, InstrumentBytesReachTheChipRegistersTheToolMeant) {
  // The player sets instrument i on channel i at the start; the lead (0) and
  // the hi-hat (8) as song.txt describes them.
  MusicEngine engine(kRate, false);
  ASSERT_TRUE(engine.Load(infoview::EmbeddedSong()));
  struct Case {
    int reg, value;
  } cases[] = {
      {0x20, 0x61},        {0x23, 0x61},         // vibrato, sustained, multiplier 1
      {0x40, 33},          {0x43, 6},            // modulator and carrier attenuation
      {0x60, 0xE4},        {0x63, 0xD2},         // attack 14/13, decay 4/2
      {0x80, 0x46},        {0x83, 0x26},         // sustain 4/2, release 6
      {0xC0, 0x0A},                              // feedback 5, FM
      {0x20 + 0x12, 0x0C}, {0x23 + 0x12, 0x0F},  // hi-hat multipliers 12 and 15
      {0xE3 + 0x12, 3},    {0xC8, 0x0E},         // pulse wave, feedback 7
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine.Opl().Register(c.reg), c.value) << std::hex << "register 0x" << c.reg;
  }
}

TEST(Song, AMinuteIsHeardOnEveryChannelAndDoesNotClip) {
  auto song = infoview::EmbeddedSong();
  // Each channel alone, rendered side by side.
  std::vector<std::future<Loudness>> solos;
  solos.reserve(kOplChannels);
  for (int ch = 0; ch < kOplChannels; ++ch) {
    solos.push_back(std::async(std::launch::async, [song, ch] {
      MusicEngine engine(kRate, true);
      EXPECT_TRUE(engine.Load(song));
      engine.Opl().SetAudibleChannels(static_cast<std::uint16_t>(1u << ch));
      return Measure(RenderSeconds(engine, 60));
    }));
  }
  MusicEngine engine(kRate, true);
  ASSERT_TRUE(engine.Load(song));
  Loudness mix = Measure(RenderSeconds(engine, 60));
  EXPECT_EQ(engine.TickCount(), 1092u);  // 60 s at 18.2 Hz
  EXPECT_EQ(mix.clipped, 0u);
  EXPECT_LT(mix.peak, 30000);
  EXPECT_GT(mix.rms, 1500);
  for (int ch = 0; ch < kOplChannels; ++ch) {
    Loudness solo = solos[ch].get();
    EXPECT_GT(solo.rms, 100) << "channel " << ch + 1 << " is silent";
    EXPECT_GT(solo.peak, 1000) << "channel " << ch + 1;
  }
}

TEST(Song, LoopsBackToTheTopAndPlaysTheSameAgain) {
  MusicEngine engine(kRate, false);
  ASSERT_TRUE(engine.Load(infoview::EmbeddedSong()));
  // The notes that start in each tick (channel and start level) over the first
  // two patterns, and again after the order list wraps. Levels still falling
  // from before the wrap do not count: only what the top of the song plays.
  auto levelsOfTick = [&] {
    std::vector<int> v;
    v.reserve(kOplChannels);
    for (int ch = 0; ch < kOplChannels; ++ch) {
      v.push_back(engine.Opl().NoteStartedLastTick(ch) ? engine.Level(ch) : -1);
    }
    return v;
  };
  std::uint8_t block[kStatusBlockBytes];
  std::vector<std::vector<int>> first;
  constexpr int kTicksOfTwoPatterns = 2 * 64 * 3;
  for (int t = 0; t < kTicksOfTwoPatterns; ++t) {
    engine.Tick();
    first.push_back(levelsOfTick());
  }
  int highestOrder = 0;
  bool wrapped = false;
  for (int t = 0; t < 20000 && !wrapped; ++t) {
    engine.Tick();
    engine.CopyStatus(block);
    // The tick that plays row 0 of order entry 0 again leaves the player at row 1.
    if (block[kStatusOrder] == 0 && block[kStatusRow] == 1 && highestOrder > 10) wrapped = true;
    highestOrder = std::max<int>(highestOrder, block[kStatusOrder]);
  }
  ASSERT_TRUE(wrapped);
  std::vector<std::vector<int>> again{levelsOfTick()};
  for (int t = 1; t < kTicksOfTwoPatterns; ++t) {
    engine.Tick();
    again.push_back(levelsOfTick());
  }
  EXPECT_EQ(again, first);
}

TEST(Song, FadeEndsInSilenceWhilePlaybackGoesOn) {
  MusicEngine engine(kRate, true);
  ASSERT_TRUE(engine.Load(infoview::EmbeddedSong()));
  RenderSeconds(engine, 30);
  Loudness before = Measure(RenderSeconds(engine, 0.5));
  engine.FadeOut();
  std::uint64_t fadeStart = engine.TickCount();
  Loudness early = Measure(RenderSeconds(engine, 0.5));
  std::vector<std::int16_t> rest = RenderSeconds(engine, 4);
  std::uint64_t ticksDone = engine.TickCount() - fadeStart;
  ASSERT_GT(ticksDone, 63u);
  // From the 63rd tick on, every sample is zero.
  auto silentFrom = static_cast<std::size_t>((63.0 - 0.5 * 18.2) / 18.2 * kRate + 1) * 2;
  Loudness end = Measure(rest, silentFrom);
  EXPECT_EQ(end.peak, 0);
  EXPECT_GT(before.rms, 500);
  EXPECT_LT(early.rms, before.rms);
  // The player still runs and notes still start.
  std::uint8_t block[kStatusBlockBytes];
  engine.CopyStatus(block);
  EXPECT_EQ(block[kStatusFadeStep], 63);
  EXPECT_EQ(block[kStatusFlags], 3);
  bool anyLevel = false;
  for (int i = 0; i < 20; ++i) {
    engine.Tick();
    for (int ch = 0; ch < kOplChannels; ++ch) anyLevel |= engine.Level(ch) != kLevelIdle;
  }
  EXPECT_TRUE(anyLevel);
}

}  // namespace
