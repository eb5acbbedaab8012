// idle_cpu_benchmark.cpp - what browsing costs: the reader sits idle in its
// key loop for 10 s on the real clock; reported is the process's CPU time
// over wall time in that span. Headless, and in an SDL window where a
// display is available (run it under Xvfb for a window without a desktop).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "infoview/reader.h"
#include "platform/host/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/vga.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void IdleReader(benchmark::State& state, infoview::Build build, bool window) {
  for (auto _ : state) {
    std::string error;
    bool started = true;
    // The reader runs on its own thread (it owns the model); this one only
    // reads the CPU counters at 3 s (start-up done) and at 13 s.
    std::thread reader([&] {
      platform::HeadlessOptions options;
      options.record = false;
      std::optional<platform::VgaSession> vga;
      if (window) vga.emplace("infoview idle benchmark");
      else vga.emplace(options);
      started = vga->started();
      error = vga->error();
      if (!started) return;
      platform::VgaQueueScanCode(platform::GetClock().MonotonicUs() + 13500000, platform::scan::kEsc);
      infoview::RunReader(build, infoview::EmbeddedData());
    });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    double cpu0 = CpuSeconds();
    auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double cpu1 = CpuSeconds();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    reader.join();
    if (!started) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.counters["idle_cpu_percent"] = 100.0 * (cpu1 - cpu0) / wall;
  }
}

}  // namespace

BENCHMARK_CAPTURE(IdleReader, infoview_headless, infoview::Build::kInfoview, false)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleReader, infoview2_headless, infoview::Build::kInfoview2, false)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleReader, infoview_window, infoview::Build::kInfoview, true)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleReader, infoview2_window, infoview::Build::kInfoview2, true)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
