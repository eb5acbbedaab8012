// decoder_ssse3.cpp - the SSSE3 group decoder: batches of groups split by
// shuffles into their literal bytes and match fields, so that writing the
// output no longer branches on how a group mixes the two. Chosen at run time
// where the processor has SSSE3 and POPCNT.
#include "dck/lzss/decoder.h"

#if DCK_LZSS_SSSE3
#include <immintrin.h>

#include <algorithm>

namespace dck::lzss {
namespace {

// One split batch: its literal bytes in order, and for each match the
// literals before it, its ring position and its length.
struct SplitBatch {
  alignas(16) std::uint8_t literals[kSsse3BatchGroups * 8 + 16];
  alignas(16) std::uint16_t runs[kSsse3BatchGroups * 8 + 8];
  alignas(16) std::uint16_t positions[kSsse3BatchGroups * 8 + 8];
  alignas(16) std::uint16_t lengths[kSsse3BatchGroups * 8 + 8];
};

// The SSSE3 decoder's tables, by flags byte: the shuffles that gather a
// group's literal bytes and its match fields (two bytes each) to the front,
// the literals before each match (0 past the last one), the number of
// matches and the literals after the last.
struct SplitShapes {
  alignas(16) std::uint8_t literals[256][16];
  alignas(16) std::uint8_t matches[256][16];
  alignas(16) std::uint16_t runs[256][8];
  std::uint8_t matchCount[256];
  std::uint8_t lastRun[256];
};

constexpr SplitShapes kSplitShapes = [] {
  SplitShapes t{};
  for (int flags = 0; flags < 256; ++flags) {
    int offset = 0, literals = 0, matches = 0, run = 0;
    for (int i = 0; i < 16; ++i) t.literals[flags][i] = t.matches[flags][i] = 0x80;  // 0x80: a zero byte
    for (int unit = 0; unit < 8; ++unit) {
      if ((flags >> unit) & 1) {
        t.literals[flags][literals++] = static_cast<std::uint8_t>(offset);
        ++offset;
        ++run;
      } else {
        t.matches[flags][2 * matches] = static_cast<std::uint8_t>(offset);
        t.matches[flags][2 * matches + 1] = static_cast<std::uint8_t>(offset + 1);
        t.runs[flags][matches++] = static_cast<std::uint16_t>(run);
        offset += 2;
        run = 0;
      }
    }
    t.matchCount[flags] = static_cast<std::uint8_t>(matches);
    t.lastRun[flags] = static_cast<std::uint8_t>(run);
  }
  return t;
}();

// For a match closer than 16 bytes: the shuffle that repeats its first d
// bytes over 16, and the smallest multiple of d of at least 8 (a step back
// from which the bytes after the first 16 can be taken eight at once).
struct Periods {
  alignas(16) std::uint8_t shuffles[16][16];
  std::uint8_t steps[16];
};

constexpr Periods kPeriods = [] {
  Periods t{};
  for (int d = 1; d < 16; ++d) {
    for (int i = 0; i < 16; ++i) t.shuffles[d][i] = static_cast<std::uint8_t>(i % d);
    t.steps[d] = static_cast<std::uint8_t>(d * ((8 + d - 1) / d));
  }
  return t;
}();

}  // namespace

// Up to kSsse3BatchGroups whole groups from the input in two passes. The
// first gathers each group's literal bytes and match fields with shuffles, a
// group at a time and without a branch on its flags; the second writes the
// output, a literal run and a match at a time. A group's number of matches
// then never decides a branch, and a literal run may span groups.
__attribute__((target("ssse3,popcnt"))) std::size_t DecodeGroupsSsse3(const std::uint8_t* src, std::size_t available,
                                                                      std::uint8_t* area, std::size_t& out) {
  SplitBatch batch;
  auto load = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
  auto store = [](void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); };
  const std::uint8_t* const start = src;
  // The last place a group may start at: a whole group must be in the input,
  // and groups of at least 9 bytes starting no further on are at most
  // kSsse3BatchGroups.
  const std::uint8_t* const srcLimit =
      src + std::min(available - kLongestGroup, static_cast<std::size_t>(9 * (kSsse3BatchGroups - 1)));
  std::uint8_t* dst = area + out;
  // Added to an output address, gives its ring position minus one (mod 4096).
  const std::uintptr_t ringBias = kStartPosition - 1 - reinterpret_cast<std::uintptr_t>(area);
  // Literal groups ahead of the first match go straight to the output.
  while (*src == 0xFF) {
    Store64(dst, Load64(src + 1));
    dst += 8;
    src += 9;
    if (src > srcLimit) break;
  }
  std::size_t literals = 0;
  std::size_t matches = 0;
  unsigned pending = 0;  // literals after the last match split so far
  if (src <= srcLimit) {
    const __m128i low4 = _mm_set1_epi16(0x0F), low8 = _mm_set1_epi16(0xFF), high4 = _mm_set1_epi16(0xF00);
    const __m128i shortest = _mm_set1_epi16(kThreshold + 1);
    do {
      const unsigned flags = *src;
      if (flags == 0xFF) {
        Store64(batch.literals + literals, Load64(src + 1));
        literals += 8;
        pending += 8;
        src += 9;
        continue;
      }
      // The 16 bytes after the flags byte hold the group; shuffles gather
      // its literals and its matches' two bytes each.
      const __m128i units = load(src + 1);
      store(batch.literals + literals,
            _mm_shuffle_epi8(units, _mm_load_si128(reinterpret_cast<const __m128i*>(kSplitShapes.literals[flags]))));
      const __m128i fields =
          _mm_shuffle_epi8(units, _mm_load_si128(reinterpret_cast<const __m128i*>(kSplitShapes.matches[flags])));
      // Position: the low byte and the second byte's high nibble; length:
      // the second byte's low nibble + 3. The literals still pending go
      // before the group's first match.
      store(batch.positions + matches,
            _mm_or_si128(_mm_and_si128(fields, low8), _mm_and_si128(_mm_srli_epi16(fields, 4), high4)));
      store(batch.lengths + matches, _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(fields, 8), low4), shortest));
      store(batch.runs + matches,
            _mm_add_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(kSplitShapes.runs[flags])),
                          _mm_cvtsi32_si128(static_cast<int>(pending))));
      const unsigned count = kSplitShapes.matchCount[flags];
      literals += 8 - count;
      matches += count;
      pending = kSplitShapes.lastRun[flags];                         // the group has a match
      src += 17 - static_cast<unsigned>(__builtin_popcount(flags));  // a literal is 1 byte, a match 2
    } while (src <= srcLimit);
  }
  // Each step writes 16 bytes of literals and 24 of match where it keeps
  // fewer; what follows overwrites the rest.
  const std::uint8_t* literal = batch.literals;
  for (std::size_t k = 0; k < matches; ++k) {
    const unsigned run = batch.runs[k];
    if (run <= 16) [[likely]] {
      store(dst, load(literal));
    } else {
      for (unsigned i = 0; i < run; i += 16) store(dst + i, load(literal + i));
    }
    dst += run;
    literal += run;
    const std::size_t back = (reinterpret_cast<std::uintptr_t>(dst) + ringBias - batch.positions[k]) & kRingMask;
    if (back < kNearDistance - 1) [[unlikely]] {
      // Closer than 16: the first bytes repeated by a shuffle, and the rest
      // from a whole number of periods back inside those.
      const std::size_t distance = back + 1;
      store(dst, _mm_shuffle_epi8(load(dst - distance),
                                  _mm_load_si128(reinterpret_cast<const __m128i*>(kPeriods.shuffles[distance]))));
      Store64(dst + 16, Load64(dst + 16 - kPeriods.steps[distance]));
    } else {
      const std::uint8_t* from = dst - 1 - back;
      store(dst, load(from));
      Store64(dst + 16, Load64(from + 16));
    }
    dst += batch.lengths[k];
  }
  for (unsigned i = 0; i < pending; i += 16) store(dst + i, load(literal + i));
  dst += pending;
  out = static_cast<std::size_t>(dst - area);
  return static_cast<std::size_t>(src - start);
}

bool Ssse3DecoderSupported() {
  __builtin_cpu_init();  // this may run before the library's own start-up code
  return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
}

}  // namespace dck::lzss

#else

namespace dck::lzss {

bool Ssse3DecoderSupported() { return false; }

}  // namespace dck::lzss

#endif
