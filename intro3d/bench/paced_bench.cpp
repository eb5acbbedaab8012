// The paced intro on the software VGA (headless, real clock): 5 seconds of
// animation and the fade, reported as the share of one core it used.
#include <benchmark/benchmark.h>

#include <ctime>

#include "intro3d/intro.h"
#include "intro3d/vga_device.h"
#include "platform/clock.h"
#include "platform/vga.h"

namespace {

void BM_PacedIntroCpuShare(benchmark::State& st) {
  for (auto _ : st) {
    platform::HeadlessOptions options;
    options.record = false;
    platform::VgaStartHeadless(options);
    const std::uint64_t startUs = platform::GetClock().MonotonicUs();
    platform::VgaQueueScanCode(startUs + 5'000'000, 0x01);  // Esc make
    platform::VgaQueueScanCode(startUs + 5'100'000, 0x81);  // Esc break
    const std::clock_t cpuStart = std::clock();
    intro3d::VgaIntroDevice device;
    intro3d::RunIntro(device, intro3d::IntroOptions{});
    const double cpuS = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double wallS = static_cast<double>(platform::GetClock().MonotonicUs() - startUs) / 1e6;
    st.counters["cpu_percent_of_one_core"] = 100.0 * cpuS / wallS;
    st.counters["display_frames"] = static_cast<double>(platform::VgaCurrentFrame());
    platform::VgaShutdown();
  }
}
BENCHMARK(BM_PacedIntroCpuShare)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
