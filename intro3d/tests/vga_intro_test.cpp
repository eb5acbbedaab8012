// The intro on the software VGA with a virtual clock: paced to the 70 Hz
// frame clock, ended by a key from the keyboard, faded in 65 frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "intro3d/vga_device.h"
#include "platform/clock.h"
#include "platform/vga.h"

namespace intro3d {
namespace {

constexpr std::uint8_t kEscMake = 0x01, kEscBreak = 0x81;

TEST(IntroOnVga, TurnsOncePerFortyFiveDisplayFramesThenFadesToBlack) {
  platform::VirtualClock clock;
  platform::ScopedClock useClock(clock);
  platform::HeadlessOptions options;
  options.keepPixels = true;
  platform::VgaStartHeadless(options);
  const std::uint64_t startUs = clock.MonotonicUs();
  platform::VgaQueueScanCode(startUs + 900'000, kEscMake);
  platform::VgaQueueScanCode(startUs + 950'000, kEscBreak);

  VgaIntroDevice device;
  RunIntro(device, IntroOptions{});
  EXPECT_EQ(platform::BiosVideoMode(), 0x03);

  // The frames shown in mode 13h: the animation, then the fade.
  std::vector<const platform::VgaFrame*> shown;
  for (const platform::VgaFrame& f : platform::VgaRecordedFrames())
    if (f.state.mode == 0x13 && f.pixels) shown.push_back(&f);
  ASSERT_GT(shown.size(), 60u + 65u);
  // One new picture per display frame, the same again 45 frames on.
  int turns = 0;
  for (std::size_t i = 2; i + 45 < shown.size() - 66; ++i) {
    EXPECT_NE(*shown[i]->pixels, *shown[i + 1]->pixels) << "frame " << i;
    EXPECT_EQ(*shown[i]->pixels, *shown[i + 45]->pixels) << "frame " << i;
    ++turns;
  }
  EXPECT_GT(turns, 5);
  // The last shown frame is black: every DAC entry faded to 0.
  const auto& lastDac = shown.back()->state.dac;
  EXPECT_TRUE(std::all_of(lastDac.begin(), lastDac.end(), [](std::uint8_t c) { return c == 0; }));
  // About 900 ms of animation (63 frames) and 65 fade frames of 14.27 ms.
  const double elapsedMs = static_cast<double>(clock.MonotonicUs() - startUs) / 1000.0;
  EXPECT_GT(elapsedMs, 900.0 + 64 * 14.2);
  EXPECT_LT(elapsedMs, 900.0 + 70 * 14.3);
  platform::VgaShutdown();
}

}  // namespace
}  // namespace intro3d
