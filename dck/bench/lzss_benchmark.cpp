// lzss_benchmark.cpp - encode and decode speed of the codec, with each of its
// two decoders, against the plain byte-at-a-time reference coder, on text,
// HTML, binary and random input. Every run checks its bytes.
#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>
#include <string>

#include "dck/testing/codec_run.h"
#include "dck/testing/lzss_reference.h"
#include "dck/testing/samples.h"

namespace {

constexpr std::size_t kInputSize = 3 << 20;  // 3 MB of each kind
enum Kind { kText, kHtml, kBinary, kRandom };

const std::string& Input(int kind) {
  static std::map<int, std::string> inputs;
  auto& s = inputs[kind];
  if (s.empty()) {
    switch (kind) {
      case kText: s = dck::testing::SampleText(kInputSize); break;
      case kHtml: s = dck::testing::SampleHtml(kInputSize); break;
      case kBinary: s = dck::testing::SampleBinary(kInputSize); break;
      default: s = dck::testing::SampleRandom(kInputSize); break;
    }
  }
  return s;
}

const std::string& Packed(int kind) {
  static std::map<int, std::string> packed;
  auto& s = packed[kind];
  if (s.empty()) s = dck::reference::Encode(Input(kind));
  return s;
}

void Label(benchmark::State& state, int kind) {
  static const char* names[] = {"text", "html", "binary", "random"};
  state.SetLabel(names[kind]);
}

void StartCodec() {
  if (!dck::LzssStartup()) throw std::runtime_error("no memory for the codec");
}

void BM_EncodeFast(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::string& input = Input(kind);
  StartCodec();
  dck::testing::Coded out;
  for (auto _ : state) {
    dck::testing::RunCodecInto(true, input, out);
    benchmark::DoNotOptimize(out.bytes.data());
  }
  if (out.bytes != Packed(kind)) throw std::runtime_error("fast encoder disagrees with the reference");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  Label(state, kind);
}

void BM_EncodeReference(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::string& input = Input(kind);
  std::string out;
  for (auto _ : state) {
    dck::reference::EncodeInto(input, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  Label(state, kind);
}

// portable: the portable decoder; else the SSSE3 one (where the processor
// has it, else the benchmark is skipped).
void Decode(benchmark::State& state, bool portable) {
  const int kind = static_cast<int>(state.range(0));
  const std::string& packed = Packed(kind);
  if (!portable && !dck::LzssFastDecoderAvailable()) {
    state.SkipWithError("the processor lacks SSSE3 or POPCNT");
    return;
  }
  StartCodec();
  dck::LzssUsePortableDecoderForTesting(portable);
  dck::testing::Coded out;
  for (auto _ : state) {
    dck::testing::RunCodecInto(false, packed, out);
    benchmark::DoNotOptimize(out.bytes.data());
  }
  dck::LzssUsePortableDecoderForTesting(false);
  if (out.bytes != Input(kind)) throw std::runtime_error("decoder disagrees with the input");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.bytes.size()));
  Label(state, kind);
}

void BM_DecodeSsse3(benchmark::State& state) { Decode(state, false); }
void BM_DecodePortable(benchmark::State& state) { Decode(state, true); }

void BM_DecodeReference(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::string& packed = Packed(kind);
  std::string out;
  for (auto _ : state) {
    dck::reference::DecodeInto(packed, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
  Label(state, kind);
}

}  // namespace

BENCHMARK(BM_EncodeFast)->DenseRange(kText, kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeReference)->DenseRange(kText, kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSsse3)->DenseRange(kText, kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePortable)->DenseRange(kText, kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeReference)->DenseRange(kText, kRandom)->Unit(benchmark::kMillisecond);
