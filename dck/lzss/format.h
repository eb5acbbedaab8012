// format.h - what the encoder and the decoders share: the stream's
// constants, unaligned 8-byte moves and the input side over the read
// callback's blocks. Internal to the codec.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dck/lzss/lzss.h"

namespace dck::lzss {

constexpr int kRingSize = 4096;                        // N: ring buffer size
constexpr int kMaxMatch = 18;                          // F: longest match
constexpr int kThreshold = 2;                          // matches of up to 2 bytes go as literals
constexpr int kStartPosition = kRingSize - kMaxMatch;  // 4078: first write position
constexpr int kRingMask = kRingSize - 1;
constexpr std::size_t kBlock = kLzssBlockSize;
constexpr std::size_t kInputSlack = 32;  // room behind an input block for wide reads

inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, sizeof v); }

// Bytes from the read callback's blocks. The buffer holds kBlock +
// kInputSlack bytes, so a wide read near a block's end stays inside it.
class BlockInput {
 public:
  BlockInput(std::uint8_t* buffer, const LzssReadFn& read) : buffer_(buffer), read_(read) {}

  // One byte; false at the end of input (a later call asks the callback again).
  inline bool Get(std::uint8_t& c) {
    if (position_ < count_) {
      c = buffer_[position_++];
      return true;
    }
    return Refill(c);
  }
  std::size_t Available() const { return count_ - position_; }
  const std::uint8_t* Cursor() const { return buffer_ + position_; }
  void Advance(std::size_t n) { position_ += n; }

 private:
  bool Refill(std::uint8_t& c) {
    std::uint16_t count = 0;
    read_(buffer_, count);
    if (count == 0) return false;
    count_ = std::min<std::size_t>(count, kBlock);
    position_ = 1;
    c = buffer_[0];
    return true;
  }

  std::uint8_t* buffer_;
  const LzssReadFn& read_;
  std::size_t position_ = kBlock;
  std::size_t count_ = kBlock;
};

}  // namespace dck::lzss
