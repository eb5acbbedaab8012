// The level bars: glyph and attribute per level, mirrored cells, untouched
// columns, and infoview2's extra retrace wait before reading the levels.
#include <gtest/gtest.h>

#include "infoview/reader.h"
#include "infoview/tests/fake_music.h"
#include "platform/host/clock.h"
#include "platform/pc/vga.h"

using namespace infoview;

namespace {
// The look per level, written out as a table.
BarCell Reference(int level) {
  if (level == 255) return {32, 3};
  if (level >= 13) return {254, 3};
  if (level >= 11) return {4, 8};
  if (level >= 9) return {7, 8};
  if (level >= 7) return {45, 8};
  if (level >= 5) return {249, 8};
  if (level >= 3) return {250, 8};
  return {32, 8};
}
}  // namespace

TEST(LevelBars, GlyphAndAttributeForEveryLevel) {
  for (int level = 0; level < 256; ++level) {
    BarCell cell = LevelBarCell(static_cast<std::uint8_t>(level));
    BarCell want = Reference(level);
    EXPECT_EQ(cell.glyph, want.glyph) << level;
    EXPECT_EQ(cell.attribute, want.attribute) << level;
  }
}

TEST(LevelBars, MirroredCellsAndUntouchedColumnsInBothBuilds) {
  for (Build build : {Build::kInfoview, Build::kInfoview2}) {
    platform::VirtualClock clock;
    platform::ScopedClock use(clock);
    platform::VgaSession vga(platform::HeadlessOptions{});
    gBuild = build;
    fake_music::Reset();
    fake_music::gLevels = {0, 255, 0, 3, 6, 8, 10, 12, 13, 15};
    std::uint8_t* row = platform::TextMemory();
    for (int i = 0; i < 160; ++i) row[i] = 0xEE;
    DrawLevelBars();
    for (int i = 1; i <= 9; ++i) {
      BarCell want = Reference(fake_music::gLevels[i]);
      EXPECT_EQ(row[2 * i], want.glyph) << i;
      EXPECT_EQ(row[2 * i + 1], want.attribute) << i;
      EXPECT_EQ(row[2 * (79 - i)], want.glyph) << i;
      EXPECT_EQ(row[2 * (79 - i) + 1], want.attribute) << i;
    }
    for (int column : {0, 10, 40, 69, 79}) {
      EXPECT_EQ(row[2 * column], 0xEE) << column;
      EXPECT_EQ(row[2 * column + 1], 0xEE) << column;
    }
  }
}

TEST(LevelBars, Infoview2WaitsForTheRetraceEndBeforeReadingTheLevels) {
  for (Build build : {Build::kInfoview, Build::kInfoview2}) {
    platform::VirtualClock clock;
    platform::ScopedClock use(clock);
    platform::VgaSession vga(platform::HeadlessOptions{});
    gBuild = build;
    fake_music::Reset();
    platform::WaitInputStatus(platform::kStatusRetrace, true);  // inside the retrace
    std::uint64_t start = platform::GetClock().MonotonicUs();
    DrawLevelBars();
    // infoview reads the levels at once, infoview2 after the retrace has ended
    // (two lines later); both draw after the retrace.
    std::uint64_t readAfterUs = fake_music::gLevelsAtUs - start;
    if (build == Build::kInfoview) {
      EXPECT_LT(readAfterUs, 5u);
    } else {
      EXPECT_GE(readAfterUs, 2 * platform::kVgaLineNs / 1000 - 2);
    }
    EXPECT_GE(platform::GetClock().MonotonicUs() - start, 2 * platform::kVgaLineNs / 1000 - 2);
  }
}
