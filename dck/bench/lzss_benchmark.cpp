// lzss_benchmark.cpp - encode and decode speed of the codec against the plain
// byte-at-a-time reference coder, on text, HTML, binary and random input.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "dck/bench/lzss_reference.h"
#include "dck/tests/lzss_helpers.h"

namespace {

// Times the fast codec and the reference coder, encoding and decoding, over the same four kinds of
// input. Each benchmark takes its kind from state.range(0) and fetches its data from Input or
// Packed before the timing loop, so making samples is not timed. The fast benchmarks need
// LzssStartup to succeed before RunInto drives the codec through its callbacks. After the loop
// they compare the last output with the reference encoding or the plain input, and throw on a
// difference instead of reporting a speed.
constexpr std::size_t kInputSize = 3 << 20;  // 3 MB of each kind
// The values index the names in Label, and kText to kRandom is the range registered below, so a
// new kind must be added in step with both.
enum Kind { kText, kHtml, kBinary, kRandom };

// Each sample is made on first use, an empty string marking one not made yet. The returned
// reference stays good because a std::map never moves its elements when others are added.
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

// Packed by the reference coder, so the decode benchmarks do not depend on the fast encoder.
const std::string& Packed(int kind) {
  static std::map<int, std::string> packed;
  auto& s = packed[kind];
  if (s.empty()) s = dck::reference::Encode(Input(kind));
  return s;
}

// Runs the fast codec over input into out, whose capacity is kept between runs
// so that neither side of the comparison pays for growing the result.
void RunInto(bool encode, std::string_view input, std::string& out) {
  out.clear();
  std::size_t pos = 0;
  dck::LzssReadFn read = [&](std::uint8_t* buffer, std::uint16_t& count) {
    // At most 8192 bytes a call, which fits the 16-bit count. The 3145728 bytes of a plain sample
    // go in 384 full blocks, then a count of 0 tells the codec that the input has ended.
    std::size_t n = std::min<std::size_t>(dck::kLzssBlockSize, input.size() - pos);
    std::memcpy(buffer, input.data() + pos, n);
    pos += n;
    count = static_cast<std::uint16_t>(n);
  };
  dck::LzssWriteFn write = [&](const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& result) {
    // Copied before returning, since the codec reuses its buffer for later blocks.
    out.append(reinterpret_cast<const char*>(buffer), count);
    result = count;
  };
  if (encode) {
    dck::LzssEncode(read, write);
  } else {
    dck::LzssDecode(read, write);
  }
}

void Label(benchmark::State& state, int kind) {
  static const char* names[] = {"text", "html", "binary", "random"};
  state.SetLabel(names[kind]);
}

void BM_EncodeFast(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::string& input = Input(kind);
  if (!dck::LzssStartup()) return state.SkipWithError("no memory for the codec's work areas");
  std::string out;
  for (auto _ : state) {
    RunInto(true, input, out);
    benchmark::DoNotOptimize(out.data());
  }
  // Outside the loop, so the comparison costs no measured time.
  if (out != Packed(kind)) throw std::runtime_error("fast encoder disagrees with the reference");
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

void BM_DecodeFast(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::string& packed = Packed(kind);
  if (!dck::LzssStartup()) return state.SkipWithError("no memory for the codec's work areas");
  std::string out;
  for (auto _ : state) {
    RunInto(false, packed, out);
    benchmark::DoNotOptimize(out.data());
  }
  if (out != Input(kind)) throw std::runtime_error("fast decoder disagrees with the input");
  // Counts decoded bytes, not packed ones, so decode and encode speeds are both per byte of plain
  // data.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
  Label(state, kind);
}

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

// DenseRange includes both ends: kinds 0, 1, 2 and 3 run in turn.
BENCHMARK(BM_EncodeFast)->DenseRange(kText, kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeReference)->DenseRange(kText, kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFast)->DenseRange(kText, kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeReference)->DenseRange(kText, kRandom)->Unit(benchmark::kMillisecond);
