// The reader run headless on the virtual clock with scripted keys: row
// moves, speeds, slides, fades, limits and the infoview2 indicators.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "infoview/tests/reader_fixture.h"

using namespace infoview;
using namespace reader_test;

namespace {

using View = std::pair<int, int>;  // start address, preset row scan

std::vector<View> Views(const std::vector<platform::VgaFrame>& frames) {
  std::vector<View> out;
  out.reserve(frames.size());
  for (const auto& f : frames) out.push_back({f.state.startAddress, f.state.presetRowScan});
  return out;
}

// Frames from the first one that differs from `from` on.
std::vector<View> ViewsAfterLeaving(const std::vector<View>& views, View from, std::size_t start = 0) {
  for (std::size_t i = start; i < views.size(); ++i)
    if (views[i] != from && i > 0 && views[i - 1] == from) return {views.begin() + static_cast<long>(i), views.end()};
  return {};
}

std::vector<int> DistinctLineCompares(const std::vector<platform::VgaFrame>& frames) {
  std::vector<int> out;
  for (const auto& f : frames)
    if (f.state.lineCompare != 0x3FF && (out.empty() || out.back() != f.state.lineCompare))
      out.push_back(f.state.lineCompare);
  return out;
}

int FinalStart(const Scenario& s) {
  // The start address of the last frame before the exit's mode set.
  auto last = std::find_if(s.frames.rbegin(), s.frames.rend(),
                           [](const platform::VgaFrame& f) { return f.state.lineCompare != 0x3FF; });
  return last == s.frames.rend() ? -1 : last->state.startAddress;
}

class Builds : public ::testing::TestWithParam<Build> {};

}  // namespace

TEST_P(Builds, ForwardAndBackRowMovesStepFourScanLinesAFrame) {
  Scenario s(GetParam(), MakeImage(60));
  s.Tap(3.0, 0x50);  // Down
  s.Tap(4.0, 0x48);  // Up
  s.Key(5.0, 0x01);
  s.Run();
  auto views = Views(s.frames);
  auto forward = ViewsAfterLeaving(views, {80, 0});
  ASSERT_GE(forward.size(), 6u);
  EXPECT_EQ(std::vector<View>(forward.begin(), forward.begin() + 5),
            (std::vector<View>{{80, 4}, {80, 8}, {80, 12}, {160, 0}, {160, 0}}));
  auto back = ViewsAfterLeaving(forward, {160, 0});
  ASSERT_GE(back.size(), 5u);
  EXPECT_EQ(std::vector<View>(back.begin(), back.begin() + 5),
            (std::vector<View>{{80, 12}, {80, 8}, {80, 4}, {80, 0}, {80, 0}}));
  EXPECT_EQ(FinalStart(s), 80);
}

TEST_P(Builds, PageDownMovesTwentyFourRowsAtTwoFramesARow) {
  Scenario s(GetParam(), MakeImage(100));
  s.Tap(3.0, 0x51);
  s.Key(6.0, 0x01);
  s.Run();
  auto views = ViewsAfterLeaving(Views(s.frames), {80, 0});
  ASSERT_GE(views.size(), 50u);
  for (int row = 0; row < 24; ++row) {
    EXPECT_EQ(views[row * 2], View(80 * (row + 1), 8)) << row;
    EXPECT_EQ(views[row * 2 + 1], View(80 * (row + 2), 0)) << row;
  }
  EXPECT_EQ(views[48], View(80 * 25, 0));
  EXPECT_EQ(FinalStart(s), 80 * 25);
}

TEST_P(Builds, BottomLineSlidesInAndOut) {
  Scenario s(GetParam(), MakeImage(30));
  s.Key(3.0, 0x01);
  s.Run();
  std::vector<int> expected;
  int rest = GetParam() == Build::kInfoview ? 384 : 383;
  for (int lc = 399; lc >= rest; --lc) expected.push_back(lc);
  for (int lc = 384; lc <= 400; ++lc)
    if (lc != rest) expected.push_back(lc);
  EXPECT_EQ(DistinctLineCompares(s.frames), expected);
}

TEST_P(Builds, FadesRunThirtyThreeStepsToThePaletteAndToBlack) {
  Scenario s(GetParam(), MakeImage(30));
  s.Key(3.0, 0x01);
  s.Run();
  // Light grey (entry 7, red 42) through the start fade-out, the fade-in and the exit fade.
  // Up to the mode set at the exit (which brings back the standard palette).
  std::size_t end = s.frames.size();
  while (end > 0 && s.frames[end - 1].state.lineCompare == 0x3FF) --end;
  std::vector<int> seen;
  for (std::size_t i = 0; i < end; ++i) {
    int red = s.frames[i].state.dac[7 * 3];
    if (seen.empty() || seen.back() != red) seen.push_back(red);
  }
  std::vector<int> expected;
  for (int level = 32; level >= 0; --level) expected.push_back((42 * level) >> 5);
  for (int level = 1; level <= 32; ++level) expected.push_back((42 * level) >> 5);
  for (int level = 31; level >= 0; --level) expected.push_back((42 * level) >> 5);
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  // infoview writes its last (black) step in the retrace just before the
  // exit's mode set, which replaces it before the display restarts;
  // infoview2's second half-palette wait lets the black frame show.
  if (GetParam() == Build::kInfoview) expected.pop_back();
  EXPECT_EQ(seen, expected);
  // At rest: palette entry 1 is the reader's blue, at level 32 exactly.
  const auto& resting = s.FrameAt(2.9).state.dac;
  EXPECT_EQ(std::vector<int>(resting.begin() + 3, resting.begin() + 6), (std::vector<int>{8, 4, 15}));
  EXPECT_EQ(resting[0x3F * 3], 63);
  // Before the fade-in everything in entries 0-127 is black.
  bool black = false;
  for (const auto& f : s.frames)
    if (std::all_of(f.state.dac.begin(), f.state.dac.begin() + 384, [](auto c) { return c == 0; })) black = true;
  EXPECT_TRUE(black);
  // The fade-in steps: one a frame for infoview (half the palette fits one
  // retrace), one every two frames for infoview2 (two halves, two retraces);
  // the top of the image is already in place (start address 80).
  std::vector<std::uint64_t> rises;
  for (std::size_t i = 1; i < end; ++i) {
    if (s.frames[i].state.dac[7 * 3] > s.frames[i - 1].state.dac[7 * 3]) {
      rises.push_back(s.frames[i].number);
      EXPECT_EQ(s.frames[i].state.startAddress, 80);
    }
  }
  ASSERT_EQ(rises.size(), 32u);
  std::uint64_t apart = GetParam() == Build::kInfoview ? 1 : 2;
  for (std::size_t i = 1; i < rises.size(); ++i) EXPECT_EQ(rises[i] - rises[i - 1], apart) << i;
}

TEST_P(Builds, KeysThatAreNotScrollKeysChangeNothing) {
  Scenario s(GetParam(), MakeImage(60));
  for (auto [t, code] : std::vector<std::pair<double, std::uint8_t>>{
           {3.0, 0xE0}, {3.1, 0xD0}, {3.2, 0x1E}, {3.3, 0x9E}, {3.4, 0xFF}, {3.5, 0x4D}, {3.6, 0xCD}})
    s.Key(t, code);
  s.Key(4.0, 0x01);
  s.Run();
  for (const auto& f : s.frames) {
    if (f.state.lineCompare != 0x3FF) {
      EXPECT_EQ(f.state.startAddress, 80);
    }
  }
}

TEST_P(Builds, HeldDownStopsAtTheLastTopRowAndEndHomeGoAllTheWay) {
  Scenario held(GetParam(), MakeImage(30));  // last top row 6
  held.Key(3.0, 0x50);
  held.Key(6.0, 0xD0);
  held.Key(6.5, 0x01);
  held.Run();
  EXPECT_EQ(FinalStart(held), 80 * 7);
  // Held, it moves one step of 4 scan lines every frame, row after row.
  auto moving = ViewsAfterLeaving(Views(held.frames), {80, 0});
  ASSERT_GE(moving.size(), 24u);
  for (int i = 0; i < 24; ++i) {
    int scanLine = (moving[i].first / 80 - 1) * 16 + moving[i].second;
    EXPECT_EQ(scanLine, 4 * (i + 1)) << "frame " << i;
  }

  Scenario ends(GetParam(), MakeImage(90));  // last top row 66
  ends.Tap(3.0, 0x4F);                       // End
  ends.Tap(6.0, 0x47);                       // Home
  ends.Key(9.0, 0x01);
  ends.Run();
  EXPECT_EQ(ends.FrameAt(5.9).state.startAddress, 80 * 67);
  EXPECT_EQ(FinalStart(ends), 80);
  int highest = 0;
  for (const auto& f : ends.frames) highest = std::max<int>(highest, f.state.startAddress);
  EXPECT_EQ(highest, 80 * 67);
}

TEST_P(Builds, APressMovesOneRowForEachPassItIsHeldThrough) {
  // A held Down is read again each pass, and a pass with a row move takes
  // four frames: a press of up to three frames (infoview; four for
  // infoview2, whose pass reads the port later) moves one row, each four
  // frames more one row more. The keyboard reports no press shorter than
  // two frames, so a 1-frame tap counts as two.
  for (int frames = 1; frames <= 9; ++frames) {
    Scenario s(GetParam(), MakeImage(60));
    double press = 3.0, release = press + frames * static_cast<double>(platform::kVgaFrameNs) / 1e9;
    for (auto [at, code] : {std::pair{press, 0x50}, std::pair{release, 0xD0}}) {
      s.Key(at, 0xE0);
      s.Key(at, static_cast<std::uint8_t>(code));
    }
    s.Key(5.0, 0x01);
    s.Run();
    int rows = GetParam() == Build::kInfoview ? frames / 4 + 1 : (frames - 1) / 4 + 1;
    EXPECT_EQ(s.FrameAt(4.9).state.startAddress, 80 * (rows + 1)) << frames << " frames";
    // Every move is four steps of 4 scan lines, one a frame.
    auto moving = ViewsAfterLeaving(Views(s.frames), {80, 0});
    ASSERT_GE(moving.size(), std::size_t(4 * rows + 1));
    for (int i = 0; i < 4 * rows; ++i)
      EXPECT_EQ((moving[i].first / 80 - 1) * 16 + moving[i].second, 4 * (i + 1)) << frames << " frames, step " << i;
    EXPECT_EQ(moving[4 * rows], moving[4 * rows - 1]);
  }
}

TEST_P(Builds, PageUpNearTheTopStopsAtRowZero) {
  Scenario s(GetParam(), MakeImage(60));
  s.Tap(3.0, 0x50);
  s.Tap(3.5, 0x50);
  s.Tap(4.0, 0x50);
  s.Tap(5.0, 0x49);  // PgUp from row 3
  s.Key(7.0, 0x01);
  s.Run();
  EXPECT_EQ(s.FrameAt(4.9).state.startAddress, 80 * 4);
  int lowest = 0xFFFF;
  for (const auto& f : s.frames)
    if (f.state.lineCompare != 0x3FF) lowest = std::min<int>(lowest, f.state.startAddress);
  EXPECT_EQ(lowest, 80);
  EXPECT_EQ(FinalStart(s), 80);
}

TEST_P(Builds, AShortImageDoesNotScroll) {
  for (int lines : {1, 10, 23, 24}) {
    Scenario s(GetParam(), MakeImage(lines));
    s.Tap(3.0, 0x50);
    s.Tap(3.5, 0x51);
    s.Tap(4.0, 0x4F);
    s.Key(5.0, 0x01);
    s.Run();
    for (const auto& f : s.frames) {
      if (f.state.lineCompare != 0x3FF) {
        ASSERT_EQ(f.state.startAddress, 80) << lines << " lines";
      }
      if (GetParam() == Build::kInfoview2) {
        ASSERT_NE(f.textRow0[39 * 2 + 1], 11) << lines << " lines";
      }
    }
  }
}

TEST_P(Builds, BottomLineIsTheTitleOrTheEmbeddedLine) {
  Scenario s(GetParam(), MakeImage(30));
  fake_music::gLevels.fill(0);  // bars blank in attribute 8
  s.Tap(3.0, 0x1E);             // a key that is no scroll key goes to the BIOS buffer
  s.Key(3.5, 0x01);
  std::vector<std::uint16_t> leftInBuffer;
  s.after = [&] {
    while (platform::BiosKeyAvailable()) leftInBuffer.push_back(platform::BiosReadKey());
  };
  s.Run();
  const auto& row = s.FrameAt(2.9).textRow0;
  for (int cell = 0; cell < 80; ++cell) {
    bool bar = (cell >= 1 && cell <= 9) || (cell >= 70 && cell <= 78);
    std::uint8_t ch = bar ? 32 : GetParam() == Build::kInfoview2 ? s.bottom[cell * 2] : cell < 76 ? 'T' : 32;
    std::uint8_t attribute = bar ? 8 : GetParam() == Build::kInfoview2 ? s.bottom[cell * 2 + 1] : cell < 76 ? 8 : 7;
    EXPECT_EQ(row[cell * 2], ch) << cell;
    EXPECT_EQ(row[cell * 2 + 1], attribute) << cell;
  }
  // infoview takes every key itself; infoview2 empties the BIOS buffer each
  // pass, so only the Esc that ended the loop is left in it.
  EXPECT_EQ(leftInBuffer,
            GetParam() == Build::kInfoview ? std::vector<std::uint16_t>{} : std::vector<std::uint16_t>{0x011B});
}

TEST_P(Builds, MusicCallsComeInOrder) {
  Scenario s(GetParam(), MakeImage(30));
  s.Key(3.0, 0x01);
  s.Run();
  std::vector<std::string> expected;
  if (GetParam() == Build::kInfoview) expected.push_back("options 0 1");
  expected.insert(expected.end(), {"start 100", "levels", "fade", "levels", "stop"});
  EXPECT_EQ(fake_music::gCalls, expected);
}

TEST_P(Builds, TheRestingBottomLineShowsItsTopRowsBelowTheSplit) {
  Scenario s(GetParam(), MakeImage(40));
  s.keepPixels = true;
  s.Tap(3.0, 0x50);
  s.Key(4.0, 0x01);
  s.Run();
  const platform::VgaFrame& resting = s.FrameAt(2.9);
  ASSERT_TRUE(resting.pixels);
  // The bottom line on its own: memory row 0 at the top of a plain screen.
  std::vector<std::uint8_t> text(platform::kTextMemoryBytes, 0);
  std::copy(resting.textRow0.begin(), resting.textRow0.end(), text.begin());
  std::vector<std::uint8_t> font(platform::kFontBytes, 0);
  for (int ch = 0; ch < 256; ++ch) std::copy_n(s.font.begin() + ch * 16, 16, font.begin() + ch * 32);
  platform::VgaFrameState plain = resting.state;
  plain.startAddress = 0;
  plain.presetRowScan = 0;
  plain.lineCompare = 0x3FF;
  std::vector<std::uint8_t> mode13(platform::kMode13Bytes, 0);
  int w = 0, h = 0;
  std::vector<std::uint32_t> reference;
  platform::ComposeFrame(plain, text, font, mode13, w, h, reference);
  int shown = GetParam() == Build::kInfoview ? 15 : 16;
  const auto& px = *resting.pixels;
  for (int row = 0; row < shown; ++row)
    ASSERT_TRUE(std::equal(px.begin() + (400 - shown + row) * 720, px.begin() + (401 - shown + row) * 720,
                           reference.begin() + row * 720))
        << "bottom line pixel row " << row;
  // Above the split: image line 0 from its first pixel row on, untouched by it.
  EXPECT_FALSE(
      std::equal(px.begin() + (399 - shown) * 720, px.begin() + (400 - shown) * 720, reference.begin() + 15 * 720));
  // During the first frame of the Down move the upper part starts 4 rows lower
  // in the glyphs while the bottom line stays put (but for infoview2's down
  // arrow, cell 39, lit while Down is held).
  auto views = Views(s.frames);
  auto it = std::find(views.begin(), views.end(), View(80, 4));
  ASSERT_NE(it, views.end());
  const auto& moving = *s.frames[static_cast<std::size_t>(it - views.begin())].pixels;
  EXPECT_TRUE(std::equal(moving.begin(), moving.begin() + 720 * 12, px.begin() + 720 * 4));
  int differing = 0, outsideArrow = 0;
  for (int y = 400 - shown; y < 400; ++y)
    for (int x = 0; x < 720; ++x)
      if (moving[y * 720 + x] != px[y * 720 + x]) {
        ++differing;
        if (x < 39 * 9 || x >= 40 * 9) ++outsideArrow;
      }
  EXPECT_EQ(outsideArrow, 0);
  EXPECT_EQ(differing > 0, GetParam() == Build::kInfoview2);
}

INSTANTIATE_TEST_SUITE_P(Reader, Builds, ::testing::Values(Build::kInfoview, Build::kInfoview2),
                         [](const auto& p) { return p.param == Build::kInfoview ? "infoview" : "infoview2"; });

TEST(Infoview2, ArrowsLightWhileAScrollKeyIsHeldAndEscLightsTheKeyName) {
  Scenario s(Build::kInfoview2, MakeImage(60));
  s.Key(3.0, 0x48);  // Up at the top: no light
  s.Key(3.5, 0xC8);
  s.Key(4.0, 0x50);  // Down held
  s.Key(4.5, 0xD0);
  s.Key(5.5, 0x01);
  s.Run();
  auto attr = [](const platform::VgaFrame& f, int cell) { return f.textRow0[cell * 2 + 1]; };
  EXPECT_EQ(attr(s.FrameAt(3.3), 37), 3);
  EXPECT_EQ(attr(s.FrameAt(3.3), 39), 3);
  EXPECT_EQ(attr(s.FrameAt(4.3), 39), 11);
  EXPECT_EQ(attr(s.FrameAt(4.3), 37), 3);
  EXPECT_EQ(attr(s.FrameAt(5.3), 39), 3);
  EXPECT_EQ(attr(s.FrameAt(5.3), 50), 3);
  const auto& last = s.frames.back();
  for (int cell : {50, 51, 52}) EXPECT_EQ(attr(last, cell), 11);
  EXPECT_EQ(attr(last, 37), 3);
}

TEST(Infoview2, AKeyHeldThroughTheFadeInIsDroppedByThePortReset) {
  // infoview's handler keeps the held Down; infoview2 writes 0xFF to the
  // port after the fade-in, so it sees no key until the next byte comes.
  for (Build build : {Build::kInfoview, Build::kInfoview2}) {
    Scenario s(build, MakeImage(60));
    s.Key(0.7, 0x50);
    s.Key(4.0, 0x01);
    s.Run();
    EXPECT_EQ(s.FrameAt(3.9).state.startAddress, build == Build::kInfoview ? 80 * 37 : 80) << int(build);
    if (build == Build::kInfoview2) {
      EXPECT_EQ(s.portAfter, 0xFF);
    }
  }
}

TEST(Infoview, KeyboardHandlerIsRestoredAndThePortClearedAtExit) {
  Scenario s(Build::kInfoview, MakeImage(30));
  s.Key(3.0, 0x01);
  bool restored = false;
  s.after = [&] {
    restored = !platform::BiosKeyAvailable();
    // The BIOS handler is back: a key now reaches the BIOS buffer.
    platform::VgaQueueScanCode(s.nowUs(), 0x1E);
    for (int i = 0; i < 3; ++i) platform::VgaWaitFrame();
    restored = restored && platform::BiosKeyAvailable();
  };
  s.Run();
  EXPECT_TRUE(restored);
  EXPECT_EQ(s.portAfter, 0);
}
