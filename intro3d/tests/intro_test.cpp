// The intro sequence on the headless device: mode, ramp, frames, key, fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "intro3d/headless_device.h"
#include "intro3d/intro.h"
#include "platform/process.h"

namespace intro3d {
namespace {

// One small triangle, enough to put pixels on the screen.
const std::vector<ModelVertex> kVertices = {{-20, 0, 20}, {20, 0, 20}, {0, 0, 60}};
const std::vector<ModelFace> kFaces = {{0, 1, 2}};
const Model kTriangle{kVertices, kFaces};

Palette Ramp() {
  Palette p{};
  for (int i = 0; i < 64; ++i) {
    p[static_cast<std::size_t>(3 * (100 + i) + 1)] = static_cast<std::uint8_t>(i / 2);
    p[static_cast<std::size_t>(3 * (100 + i) + 2)] = static_cast<std::uint8_t>(i);
  }
  return p;
}

TEST(Intro, ShowsTheRampedFramesUntilAKeyThenFadesInSixtyFiveSteps) {
  HeadlessDevice device(9);  // the key arrives at the tenth poll
  device.set_recording(true);
  RunIntro(device, kTriangle, IntroOptions{});
  // Ten animation frames, one per display frame, then one per fade level.
  ASSERT_EQ(device.frames().size(), 10u + 65u);
  EXPECT_EQ(device.keysRead(), 1);
  EXPECT_EQ(device.keyPolls(), 10);
  const Palette ramp = Ramp();
  for (int f = 0; f < 10; ++f) {
    EXPECT_EQ(device.frames()[f].dac, ramp) << "frame " << f;
    const auto& px = device.frames()[f].pixels;
    EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](std::uint8_t c) { return c == 0 || (c >= 116 && c <= 144); }));
    EXPECT_GT(std::count_if(px.begin(), px.end(), [](std::uint8_t c) { return c != 0; }), 100) << "frame " << f;
  }
  // Fade: every entry, on screen or not, scaled by level div 64 each frame.
  for (int step = 0; step <= 64; ++step) {
    const int level = 64 - step;
    const Palette& dac = device.frames()[static_cast<std::size_t>(10 + step)].dac;
    for (std::size_t i = 0; i < dac.size(); ++i)
      ASSERT_EQ(dac[i], ramp[i] * level / 64) << "step " << step << " component " << i;
  }
  EXPECT_EQ(device.frames().back().dac, Palette{});
  EXPECT_EQ(device.modes(), (std::vector<std::uint8_t>{0x13, 0x03}));
  EXPECT_TRUE(std::all_of(device.screen().begin(), device.screen().end(), [](std::uint8_t c) { return c == 0; }));
}

TEST(Intro, AKeyBeforeTheFirstFrameEndsAfterThatFrame) {
  HeadlessDevice device(0);
  device.set_recording(true);
  RunIntro(device, kTriangle, IntroOptions{});
  EXPECT_EQ(device.frames().size(), 1u + 65u);
  EXPECT_EQ(device.keyPolls(), 1);
  EXPECT_EQ(device.keysRead(), 1);
}

TEST(Intro, UnpacedFramesDoNotWaitForTheRetrace) {
  HeadlessDevice device(30);
  IntroOptions options;
  options.paced = false;
  RunIntro(device, kTriangle, options);
  EXPECT_EQ(device.keyPolls(), 31);
  EXPECT_EQ(device.retraces(), 65);  // the fade only
}

TEST(Intro, ThePacedTurnTakesFortyFiveDisplayFrames) {
  HeadlessDevice device(45);
  device.set_recording(true);
  RunIntro(device, IntroOptions{});  // the shipped model
  ASSERT_GE(device.frames().size(), 46u);
  EXPECT_EQ(device.frames()[45].pixels, device.frames()[0].pixels);
  EXPECT_NE(device.frames()[44].pixels, device.frames()[0].pixels);
}

TEST(Intro, FrameBuffersThatCannotBeHadEndWithAMessageAndExitCode1) {
  HeadlessDevice device(0);
  IntroOptions options;
  int calls = 0;
  options.allocate = [&calls]() -> std::unique_ptr<std::uint8_t[]> {
    // The first buffer is had, the second not.
    if (calls++ == 0) return std::make_unique<std::uint8_t[]>(kFrameBytes);
    return nullptr;
  };
  testing::internal::CaptureStderr();
  try {
    RunIntro(device, kTriangle, options);
    ADD_FAILURE() << "the intro ran without its buffers";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "intro3d: not enough memory for the frame buffers\n");
  EXPECT_EQ(device.modes(), (std::vector<std::uint8_t>{0x13, 0x03}));
  EXPECT_EQ(device.keyPolls(), 0);
}

TEST(SetDacRange, ScalesEachComponentAndSkipsAnEmptyRange) {
  HeadlessDevice device;
  Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i % 64);
  SetDacRange(device, 10, 12, palette, 32);
  for (int entry = 9; entry <= 13; ++entry)
    for (int c = 0; c < 3; ++c) {
      const std::size_t i = static_cast<std::size_t>(entry * 3 + c);
      EXPECT_EQ(device.dac()[i], (entry >= 10 && entry <= 12) ? palette[i] / 2 : 0) << entry;
    }
  SetDacRange(device, 12, 10, palette, 64);
  EXPECT_EQ(device.dac()[10 * 3 + 1], palette[10 * 3 + 1] / 2);  // untouched
}

}  // namespace
}  // namespace intro3d
