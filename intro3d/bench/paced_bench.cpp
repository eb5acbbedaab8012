// The paced intro on the software VGA (real clock): 5 seconds of animation
// and the fade, reported as the share of one core it used. Headless, and in
// an SDL window where a display is available (run it under Xvfb for a
// window without a desktop).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <optional>
#include <string>

#include "intro3d/intro.h"
#include "platform/host/clock.h"
#include "platform/pc/vga.h"

namespace {

// CPU time of the whole process (the window system's client threads too).
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void PacedIntro(benchmark::State& st, bool window) {
  for (auto _ : st) {
    platform::HeadlessOptions options;
    options.record = false;
    std::optional<platform::VgaSession> vga;
    if (window) vga.emplace("intro3d paced benchmark");
    else vga.emplace(options);
    if (!vga->started()) {
      st.SkipWithError(vga->error().c_str());
      return;
    }
    const std::uint64_t startUs = platform::GetClock().MonotonicUs();
    platform::VgaQueueScanCode(startUs + 5'000'000, 0x01);  // Esc make
    platform::VgaQueueScanCode(startUs + 5'100'000, 0x81);  // Esc break
    const double cpuStart = CpuSeconds();
    intro3d::RunIntro(intro3d::IntroOptions{});
    const double cpuS = CpuSeconds() - cpuStart;
    const double wallS = static_cast<double>(platform::GetClock().MonotonicUs() - startUs) / 1e6;
    st.counters["cpu_percent_of_one_core"] = 100.0 * cpuS / wallS;
    st.counters["display_frames"] = static_cast<double>(platform::VgaCurrentFrame());
  }
}
BENCHMARK_CAPTURE(PacedIntro, headless, false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(PacedIntro, window, true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
