// What the music costs: one second of the readers' song, synthesised (the
// audio callback's work) and silent (the headless kit's work).
#include <benchmark/benchmark.h>

#include <vector>

#include "infoview/data/song/song.h"
#include "platform/pc/music_engine.h"

namespace {

constexpr int kRate = 44100;

void BM_RenderOneSecond(benchmark::State& state) {
  platform::MusicEngine engine(kRate, true);
  engine.Load(infoview::EmbeddedSong());
  std::vector<std::int16_t> buffer(2 * 2048);
  for (auto _ : state) {
    for (int done = 0; done < kRate; done += 2048) engine.Render(buffer.data(), 2048, true);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetLabel("one second of audio per iteration");
}
BENCHMARK(BM_RenderOneSecond)->Unit(benchmark::kMillisecond);

void BM_SilentOneSecond(benchmark::State& state) {
  platform::MusicEngine engine(kRate, false);
  engine.Load(infoview::EmbeddedSong());
  for (auto _ : state) {
    engine.Advance(kRate);
    benchmark::DoNotOptimize(engine.TickCount());
  }
}
BENCHMARK(BM_SilentOneSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
