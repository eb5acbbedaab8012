// decoder.h - the decoder's window, its two group decoders and its one
// entry. Internal to the codec.
//
// The decoder keeps its history as a straight window (the last 4096 output
// bytes in front of the area being filled) instead of the ring: a match names
// a ring position, which is a fixed distance back from the write position, so
// a copy becomes a short block move inside one buffer. The frame (decoder.cpp)
// hands blocks over and decodes unit by unit near the end of the input; in
// between, a group decoder takes whole groups back to back: the portable one
// (decoder_portable.cpp) or, where the processor has SSSE3 and POPCNT, the
// one that splits batches of groups with shuffles (decoder_ssse3.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dck/lzss/format.h"

#if defined(__x86_64__) || defined(__i386__)
#define DCK_LZSS_SSSE3 1  // the SSSE3 group decoder is built, and chosen at run time
#else
#define DCK_LZSS_SSSE3 0
#endif

namespace dck::lzss {

constexpr std::size_t kWindowHistory = kRingSize;
constexpr std::size_t kCopySlack = 32;            // room for the 24-byte copies that overrun a unit
constexpr std::size_t kNearDistance = 16;         // matches closer than this read what they write
constexpr std::size_t kLongestGroup = 1 + 8 * 2;  // a flags byte and eight matches
constexpr std::size_t kLongestGroupOutput = 8 * kMaxMatch;
// The output area: two blocks, handed over when they are full, and room
// behind them for what a group decoder writes past them in its last step,
// so that the careful path is taken only near the end of the input.
constexpr std::size_t kDecodeArea = 2 * kBlock;
// The SSSE3 decoder takes up to this many groups at a time.
constexpr int kSsse3BatchGroups = 32;
constexpr std::size_t kLongestBatchOutput = kSsse3BatchGroups * kLongestGroupOutput;

struct DecoderWindow {
  // 4096 bytes of history, then the output area being filled.
  alignas(64) std::uint8_t bytes[kWindowHistory + kDecodeArea + kLongestBatchOutput + kCopySlack];
};

// How far back the ring position lies from the byte at area offset out
// (1..4096). The area starts on a block boundary, so the write position of
// offset out is 4078 + out (mod 4096); position = write position means the
// byte written 4096 steps ago.
inline std::size_t Distance(std::size_t out, std::size_t position) {
  return ((static_cast<std::size_t>(kStartPosition) + out - position - 1) & static_cast<std::size_t>(kRingMask)) + 1;
}

// A group decoder: whole groups from src (available bytes, at least
// kLongestGroup) into the output area at offset out (below kDecodeArea),
// while a whole group is left in the input and the area has room. Moves out
// on and returns the number of input bytes taken.
using GroupDecoder = std::size_t (*)(const std::uint8_t* src, std::size_t available, std::uint8_t* area,
                                     std::size_t& out);

std::size_t DecodeGroupsPortable(const std::uint8_t* src, std::size_t available, std::uint8_t* area, std::size_t& out);
#if DCK_LZSS_SSSE3
// Only where Ssse3DecoderSupported() holds.
std::size_t DecodeGroupsSsse3(const std::uint8_t* src, std::size_t available, std::uint8_t* area, std::size_t& out);
#endif
// True where the processor runs DecodeGroupsSsse3.
bool Ssse3DecoderSupported();

// Expands one whole compressed stream read through read into write, using
// input (kBlock + kInputSlack bytes) as the block buffer.
void Decode(DecoderWindow& window, std::uint8_t* input, GroupDecoder groups, const LzssReadFn& read,
            const LzssWriteFn& write);

}  // namespace dck::lzss
