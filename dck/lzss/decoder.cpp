// decoder.cpp - the decoder's frame: the zero-filled history, the hand-over
// of whole blocks, a group decoder for the stretches of whole groups, and
// unit by unit decoding near the end of the input, where a stream cut short
// stops at its last complete unit.
#include "dck/lzss/decoder.h"

#include <cstring>

namespace dck::lzss {
namespace {

class Decoder {
 public:
  Decoder(DecoderWindow& window, std::uint8_t* input, GroupDecoder groups, const LzssReadFn& read,
          const LzssWriteFn& write)
      : window_(window.bytes), area_(window.bytes + kWindowHistory), groups_(groups), in_(input, read), write_(write) {}

  void Run();

 private:
  // Hands the whole 8192-byte blocks in the area to the write callback, in
  // order, and moves the bytes behind them with their 4096 bytes of history
  // to the front. Blocks are whole rings, so offsets keep their ring positions.
  void HandOverBlocks() {
    const std::size_t blocks = out_ / kBlock;
    if (blocks == 0) return;
    for (std::size_t b = 0; b < blocks; ++b) {
      std::uint16_t result = 0;
      write_(area_ + b * kBlock, static_cast<std::uint16_t>(kBlock), result);
    }
    const std::size_t kept = blocks * kBlock;
    std::memmove(window_, area_ + kept - kWindowHistory, kWindowHistory + out_ - kept);
    out_ -= kept;
  }

  std::uint8_t* window_;
  std::uint8_t* area_;
  GroupDecoder groups_;
  BlockInput in_;
  const LzssWriteFn& write_;
  std::size_t out_ = 0;  // bytes in the area not yet handed over
};

void Decoder::Run() {
  std::memset(window_, 0, kWindowHistory);  // the zero-filled ring
  unsigned flags = 0;                       // bit 8 and up: flag bits still left in the group
  for (;;) {
    if ((flags & 0x100) == 0) {
      if (out_ >= kDecodeArea) HandOverBlocks();
      // At a group boundary: a whole group in the input goes without
      // per-byte checks, group after group while input and room last.
      if (in_.Available() >= kLongestGroup) {
        in_.Advance(groups_(in_.Cursor(), in_.Available(), area_, out_));
        continue;
      }
      std::uint8_t c;
      if (!in_.Get(c)) break;
      flags = c | 0xFF00u;
    }
    // Near the end of the input: unit by unit, stopping where it ends.
    if (flags & 1) {
      std::uint8_t c;
      if (!in_.Get(c)) break;
      area_[out_++] = c;
    } else {
      std::uint8_t b0, b1;
      if (!in_.Get(b0) || !in_.Get(b1)) break;
      const std::size_t position = b0 | ((b1 & 0xF0u) << 4);
      const int length = (b1 & 0x0F) + kThreshold + 1;
      const std::size_t distance = Distance(out_, position);
      for (int k = 0; k < length; ++k, ++out_) area_[out_] = window_[kWindowHistory + out_ - distance];
    }
    flags >>= 1;
  }
  HandOverBlocks();
  std::uint16_t result = 0;
  write_(area_, static_cast<std::uint16_t>(out_), result);
}

}  // namespace

void Decode(DecoderWindow& window, std::uint8_t* input, GroupDecoder groups, const LzssReadFn& read,
            const LzssWriteFn& write) {
  Decoder(window, input, groups, read, write).Run();
}

}  // namespace dck::lzss
