// The intro on the VGA model, headless on a virtual clock: mode 13h with the
// shading ramp, one frame per display frame until a key, the fade to black
// in 65 frames, back to text mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "intro3d/intro.h"
#include "platform/host/clock.h"
#include "platform/host/process.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/vga.h"

namespace intro3d {
namespace {

using platform::scan::kBreak;
using platform::scan::kEsc;

// One small triangle, enough to put pixels on the screen.
const std::vector<ModelVertex> kVertices = {{-20, 0, 20}, {20, 0, 20}, {0, 0, 60}};
const std::vector<ModelFace> kFaces = {{0, 1, 2}};
const Model kTriangle{kVertices, kFaces};

// A headless VGA session on a virtual clock that keeps every frame's picture.
struct IntroOnVga : ::testing::Test {
  platform::VirtualClock clock;
  platform::ScopedClock useClock{clock};
  platform::VgaSession vga{platform::HeadlessOptions{true, true, {}}};
  std::uint64_t startUs = clock.MonotonicUs();

  void PressEscAt(std::uint64_t ms) {
    platform::VgaQueueScanCode(startUs + ms * 1000, kEsc);
    platform::VgaQueueScanCode(startUs + ms * 1000 + 50'000, kEsc | kBreak);
  }
  // The frames shown in mode 13h, in order.
  static std::vector<const platform::VgaFrame*> Mode13Frames() {
    std::vector<const platform::VgaFrame*> shown;
    for (const platform::VgaFrame& f : platform::VgaRecordedFrames())
      if (f.state.mode == platform::kMode13 && f.pixels) shown.push_back(&f);
    return shown;
  }
  std::uint64_t ElapsedUs() { return clock.MonotonicUs() - startUs; }
};

std::size_t LitPixels(const platform::VgaFrame& f) {
  return static_cast<std::size_t>(
      std::count_if(f.pixels->begin(), f.pixels->end(), [](std::uint32_t p) { return (p & 0xFFFFFF) != 0; }));
}

TEST_F(IntroOnVga, TurnsOncePerFortyFiveDisplayFramesThenFadesToBlack) {
  PressEscAt(900);
  RunIntro(IntroOptions{});  // the shipped model
  EXPECT_EQ(platform::BiosVideoMode(), platform::kTextMode);
  const auto shown = Mode13Frames();
  ASSERT_GT(shown.size(), 60u + 65u);
  // One new picture per display frame, the same again 45 frames on.
  int turns = 0;
  for (std::size_t i = 2; i + 45 < shown.size() - 66; ++i) {
    EXPECT_NE(*shown[i]->pixels, *shown[i + 1]->pixels) << "frame " << i;
    EXPECT_EQ(*shown[i]->pixels, *shown[i + 45]->pixels) << "frame " << i;
    ++turns;
  }
  EXPECT_GT(turns, 5);
  // About 900 ms of animation (63 frames) and 65 fade frames of 14.27 ms.
  const double elapsedMs = static_cast<double>(ElapsedUs()) / 1000.0;
  EXPECT_GT(elapsedMs, 900.0 + 64 * 14.2);
  EXPECT_LT(elapsedMs, 900.0 + 70 * 14.3);
}

TEST_F(IntroOnVga, ShowsTheRampUntilAKeyThenFadesEveryEntryInSixtyFiveSteps) {
  PressEscAt(150);
  RunIntro(kTriangle, IntroOptions{});
  const auto shown = Mode13Frames();
  ASSERT_GT(shown.size(), 65u + 5u);
  // The animation: the ramp in DAC entries 100-163, the object drawn.
  const std::size_t animation = shown.size() - 64;  // the fade's first level (64) changes nothing
  for (std::size_t f = 1; f < animation; ++f) {
    const auto& dac = shown[f]->state.dac;
    for (int i = 0; i < 64; ++i) {
      const auto entry = static_cast<std::size_t>(kRampFirst + i) * 3;
      ASSERT_EQ(dac[entry], 0) << "frame " << f;
      ASSERT_EQ(dac[entry + 1], i / 2) << "frame " << f;
      ASSERT_EQ(dac[entry + 2], i) << "frame " << f;
    }
    EXPECT_GT(LitPixels(*shown[f]), 100u) << "frame " << f;
  }
  // The fade: one level a frame, every entry (on screen or not) scaled by
  // level div 64, over the last picture drawn.
  const platform::VgaFrame& before = *shown[animation - 1];
  for (int step = 1; step <= kFadeLevels; ++step) {
    const platform::VgaFrame& f = *shown[animation - 1 + static_cast<std::size_t>(step)];
    const int level = kFadeLevels - step;
    for (std::size_t i = 0; i < f.state.dac.size(); ++i)
      ASSERT_EQ(f.state.dac[i], before.state.dac[i] * level / 64) << "step " << step << " component " << i;
  }
  EXPECT_EQ(LitPixels(*shown.back()), 0u);
  // Back in text mode with the mode 13h memory cleared.
  EXPECT_EQ(platform::BiosVideoMode(), platform::kTextMode);
  const std::uint8_t* memory = platform::Mode13Memory();
  EXPECT_TRUE(std::all_of(memory, memory + kFrameBytes, [](std::uint8_t c) { return c == 0; }));
}

TEST_F(IntroOnVga, AKeyBeforeTheFirstFrameShowsThatFrameOnlyAndUnpacedSkipsItsWait) {
  // Paced: the first frame waits for its retrace, then the key ends it.
  PressEscAt(0);
  RunIntro(kTriangle, IntroOptions{});
  // One picture, then the 65 fade levels: the first at full brightness.
  const auto shown = Mode13Frames();
  ASSERT_EQ(shown.size(), 65u);
  EXPECT_GT(LitPixels(*shown.front()), 100u);
  const std::uint64_t pacedUs = ElapsedUs();

  // Unpaced: the same, less the wait for the first retrace.
  platform::VgaSession again{platform::HeadlessOptions{true, true, {}}};
  startUs = clock.MonotonicUs();
  PressEscAt(0);
  IntroOptions unpaced;
  unpaced.paced = false;
  RunIntro(kTriangle, unpaced);
  const std::uint64_t unpacedUs = ElapsedUs();
  // Level 64 is written before the first frame shows; 63 replaces it at once.
  EXPECT_EQ(Mode13Frames().size(), 64u);
  EXPECT_GT(pacedUs, unpacedUs + platform::kVgaFrameNs / 1000 - 2000);
  EXPECT_LT(pacedUs, unpacedUs + platform::kVgaFrameNs / 1000 + 2000);
}

TEST_F(IntroOnVga, FrameBuffersThatCannotBeHadEndWithAMessageAndExitCode1) {
  IntroOptions options;
  int calls = 0;
  options.allocate = [&calls]() -> std::unique_ptr<std::uint8_t[]> {
    // The first buffer is had, the second not.
    if (calls++ == 0) return std::make_unique<std::uint8_t[]>(kFrameBytes);
    return nullptr;
  };
  PressEscAt(0);
  testing::internal::CaptureStderr();
  try {
    RunIntro(kTriangle, options);
    ADD_FAILURE() << "the intro ran without its buffers";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "intro3d: not enough memory for the frame buffers\n");
  EXPECT_EQ(platform::BiosVideoMode(), platform::kTextMode);
  EXPECT_TRUE(platform::BiosKeyAvailable());  // the key was never read
}

TEST_F(IntroOnVga, SetDacRangeScalesEachComponentAndSkipsAnEmptyRange) {
  auto readDac = [] {
    Palette dac{};
    platform::PortOut(platform::port::kDacReadIndex, 0);
    for (auto& c : dac) c = platform::PortIn(platform::port::kDacData);
    return dac;
  };
  const Palette start = readDac();
  Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i % 64);
  SetDacRange(10, 12, palette, 32);
  Palette dac = readDac();
  for (int entry = 9; entry <= 13; ++entry)
    for (int c = 0; c < 3; ++c) {
      const auto i = static_cast<std::size_t>(entry * 3 + c);
      EXPECT_EQ(dac[i], (entry >= 10 && entry <= 12) ? palette[i] / 2 : start[i]) << entry;
    }
  SetDacRange(12, 10, palette, 64);
  EXPECT_EQ(readDac(), dac);  // untouched
}

}  // namespace
}  // namespace intro3d
