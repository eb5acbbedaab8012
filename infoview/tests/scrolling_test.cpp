// The reader run headless on the virtual clock with scripted keys: row
// moves, speeds, slides, fades, limits and the infoview2 indicators.
#include <gtest/gtest.h>

#include <cstdio>

#include "infoview/reader.h"
#include "infoview/tests/fake_music.h"
#include "infoview/tests/reader_fixture.h"
#include "platform/clock.h"
#include "platform/vga.h"

using namespace infoview;
using namespace reader_test;

TEST(Debug, Frames) {
  Scenario s(Build::kInfoview2, MakeImage(60));
  s.Key(3.0, 0x01);
  s.Run();
  std::printf("frames %zu\n", s.frames.size());
  for (std::size_t i = 0; i < s.frames.size() && i < 400; ++i) {
    auto& f = s.frames[i];
    std::printf("%llu sa=%u rs=%u lc=%u dac1=%u\n", static_cast<unsigned long long>(f.number), f.state.startAddress,
                f.state.presetRowScan, f.state.lineCompare, f.state.dac[7 * 3]);
  }
}
TEST(Debug, RealClock) {
  platform::VgaStartHeadless({});
  platform::PortOut(0x3C8, 0);
  for (int step = 0; step < 10; ++step) {
    platform::WaitInputStatus(8, true);
    for (int i = 0; i < 384; ++i) platform::PortOut(0x3C9, static_cast<std::uint8_t>(step));
    platform::WaitInputStatus(8, true);
    std::printf("step %d frame %llu\n", step, static_cast<unsigned long long>(platform::VgaCurrentFrame()));
  }
}
