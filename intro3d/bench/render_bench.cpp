// One unpaced frame of the shipped model: rotate, project, sort, shade, fill
// and copy. Reported as frames per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "intro3d/model.h"
#include "intro3d/renderer.h"

namespace {

void BM_RenderFrame(benchmark::State& st) {
  std::vector<std::uint8_t> background(intro3d::kFrameBytes, 0), back(intro3d::kFrameBytes, 0),
      screen(intro3d::kFrameBytes, 0);
  auto state = std::make_unique<intro3d::RenderState>();
  state->model = intro3d::ShippedModel().View();
  state->background = background.data();
  state->backBuffer = back.data();
  intro3d::BuildTrigTables(state->tables);
  const std::span<std::uint8_t, intro3d::kFrameBytes> out(screen.data(), intro3d::kFrameBytes);
  for (auto _ : st) {
    intro3d::RenderFrame(*state, out);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  st.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrame);

}  // namespace
