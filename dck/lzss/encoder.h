// encoder.h - the encoder's work areas and its one entry. Internal to the codec.
#pragma once

#include <cstdint>

#include "dck/lzss/format.h"

namespace dck::lzss {

// The links of one tree node (the string at that ring position), kept
// together so one load gives both children.
struct alignas(8) TreeNode {
  std::uint16_t child[2];  // [0] left (lson), [1] right (rson)
  std::uint16_t dad;       // parent; NIL when not in a tree
  std::uint16_t unused;
};

struct EncoderAreas {
  // Ring buffer; bytes N..N+16 mirror 0..16 so an 18-byte key never wraps.
  std::uint8_t text[kRingSize + kMaxMatch - 1];
  // The trees: node x is the string at ring position x; slot N absorbs
  // writes to the NIL link, N+1..N+256 are the 256 tree roots (right link
  // only), N+257 takes link writes a deletion does not need.
  TreeNode nodes[kRingSize + 258];
};

// Compresses one whole stream read through read into write, using input
// (kBlock + kInputSlack bytes) and output (kBlock bytes) as the block
// buffers. Returns how many times a deeply inserted node was rotated to the
// top of its tree.
std::uint64_t Encode(EncoderAreas& areas, std::uint8_t* input, std::uint8_t* output, const LzssReadFn& read,
                     const LzssWriteFn& write);

}  // namespace dck::lzss
