// decoder_portable.cpp - the portable group decoder: group by group, with
// the common shapes (eight literals, eight matches, up to three matches)
// each in a fixed sequence of moves.
#include <array>
#include <bit>
#include <cstring>

#include "dck/lzss/decoder.h"

namespace dck::lzss {
namespace {

// Mixed groups of up to this many matches (most of them in binary files)
// are decoded in a fixed number of steps, without a branch on their flags.
constexpr int kShortGroupMatches = 3;

// A short group's layout by its flags byte: the literal run before each of
// its matches (0 for the steps past its last match), the run after the last
// match, the number of matches and the group's size after the flags byte.
struct GroupShape {
  std::uint8_t runs[kShortGroupMatches];
  std::uint8_t lengthMasks[kShortGroupMatches];  // 0xFF for a step with a match, else 0
  std::uint8_t lastRun;
  std::uint8_t matches;
  std::uint8_t size;
};

constexpr auto kGroupShapes = [] {
  std::array<GroupShape, 256> shapes{};
  for (int flags = 0; flags < 256; ++flags) {
    GroupShape& shape = shapes[flags];
    int run = 0;
    for (int unit = 0; unit < 8; ++unit) {
      if ((flags >> unit) & 1) {
        ++run;
        ++shape.size;
      } else {
        if (shape.matches < kShortGroupMatches) {
          shape.runs[shape.matches] = static_cast<std::uint8_t>(run);
          shape.lengthMasks[shape.matches] = 0xFF;
        }
        ++shape.matches;
        run = 0;
        shape.size += 2;
      }
    }
    shape.lastRun = static_cast<std::uint8_t>(run);
  }
  return shapes;
}();

// Copies a match from distance back; the source may overlap what it
// produces. Writes 24 bytes (the caller keeps the match's length of them):
// the area needs kCopySlack bytes of room.
inline void CopyMatch(std::uint8_t* dst, std::size_t distance) {
  const std::uint8_t* src = dst - distance;
  if (distance >= kNearDistance) {
    // Each 8-byte step reads only bytes already written.
    Store64(dst, Load64(src));
    Store64(dst + 8, Load64(src + 8));
    Store64(dst + 16, Load64(src + 16));
    return;
  }
  // Closer: the copy reads bytes it makes itself.
  if (distance < 8) {
    // Four bytes one by one, four more from a source moved so that the
    // next copies may take eight bytes at a time at a distance of 8 or more
    // that is a multiple of the period.
    static constexpr std::uint8_t kForward[8] = {0, 1, 2, 1, 0, 4, 4, 4};
    static constexpr std::int8_t kBack[8] = {0, 0, 0, -1, -4, 1, 2, 3};
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = src[3];
    src += kForward[distance];
    std::memcpy(dst + 4, src, 4);
    src -= kBack[distance];
  } else {
    Store64(dst, Load64(src));
    src += 8;
  }
  Store64(dst + 8, Load64(src));
  Store64(dst + 16, Load64(src + 8));
}

// A group of at most kShortGroupMatches matches as that many steps of a
// literal run (one 8-byte move; what follows overwrites the bytes past the
// run) and a match. A step past the group's last match copies nothing (a
// run of 0, a match of length 0 from far back) but costs the same: in
// binary files the number of matches changes from group to group, and a
// branch on it would be mispredicted about every second group.
inline std::uint8_t* DecodeShortGroup(const GroupShape& shape, const std::uint8_t* src, std::uint8_t* dst,
                                      std::uintptr_t ringBias) {
  for (int step = 0; step < kShortGroupMatches; ++step) {
    const int run = shape.runs[step];
    Store64(dst, Load64(src));
    dst += run;
    src += run;
    const unsigned b1 = src[1];
    const std::size_t position = src[0] | ((b1 & 0xF0u) << 4);
    // An empty step reads the bytes behind the group as a match and keeps
    // none of what it copies.
    const std::size_t length = ((b1 & 0x0Fu) + kThreshold + 1) & shape.lengthMasks[step];
    const std::size_t back = (reinterpret_cast<std::uintptr_t>(dst) + ringBias - position) & kRingMask;
    if (back < kNearDistance - 1) [[unlikely]] {
      CopyMatch(dst, back + 1);
    } else {
      const std::uint8_t* from = dst - 1 - back;
      Store64(dst, Load64(from));
      Store64(dst + 8, Load64(from + 8));
      Store64(dst + 16, Load64(from + 16));
    }
    dst += length;
    src += 2;
  }
  // The literals after the last match (src went 2 bytes on per empty step).
  Store64(dst, Load64(src - 2 * (kShortGroupMatches - shape.matches)));
  return dst + shape.lastRun;
}

}  // namespace

std::size_t DecodeGroupsPortable(const std::uint8_t* src, std::size_t available, std::uint8_t* area, std::size_t& out) {
  const std::uint8_t* const start = src;
  // The last places a whole group may start at, in the input and the area.
  const std::uint8_t* const srcLimit = src + (available - kLongestGroup);
  std::uint8_t* const dstLimit = area + kDecodeArea;
  std::uint8_t* dst = area + out;
  // Added to an output address, gives its ring position minus one (mod 4096).
  const std::uintptr_t ringBias = kStartPosition - 1 - reinterpret_cast<std::uintptr_t>(area);
  do {
    const unsigned bits = *src++;
    if (bits == 0xFF) {  // eight literals, as in stored or compressed files
      std::memcpy(dst, src, 8);
      dst += 8;
      src += 8;
      continue;
    }
    if (bits == 0x00) {  // eight matches, as in text
      for (int units = 8; units > 0; --units) {
        const std::size_t position = src[0] | ((src[1] & 0xF0u) << 4);
        const std::size_t length = (src[1] & 0x0Fu) + kThreshold + 1;
        src += 2;
        CopyMatch(dst, Distance(static_cast<std::size_t>(dst - area), position));
        dst += length;
      }
      continue;
    }
    const GroupShape& shape = kGroupShapes[bits];
    if (shape.matches <= kShortGroupMatches) {
      dst = DecodeShortGroup(shape, src, dst, ringBias);
      src += shape.size;
      continue;
    }
    for (unsigned rest = bits, units = 8;;) {
      // A run of literals goes in one 8-byte move; bytes past the run
      // are overwritten by what follows.
      const unsigned literals = static_cast<unsigned>(std::countr_one(rest));
      std::memcpy(dst, src, 8);
      dst += literals;
      src += literals;
      units -= literals;
      if (units == 0) break;
      rest >>= literals + 1;
      const std::size_t position = src[0] | ((src[1] & 0xF0u) << 4);
      const std::size_t length = (src[1] & 0x0Fu) + kThreshold + 1;
      src += 2;
      CopyMatch(dst, Distance(static_cast<std::size_t>(dst - area), position));
      dst += length;
      if (--units == 0) break;
    }
  } while (src <= srcLimit && dst <= dstLimit);
  out = static_cast<std::size_t>(dst - area);
  return static_cast<std::size_t>(src - start);
}

}  // namespace dck::lzss
