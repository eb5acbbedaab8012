// lzss.cpp - LZSS encoder (binary search trees with a splay step) and decoder.
//
// The encoder keeps the classic forest of 256 ordered trees, one per first
// byte, over the 18-byte strings of the ring; its tree shapes decide which of
// several equal matches is sent, so every link update follows the one order
// that makes the archives byte-identical. What is made fast is only how each
// step is done: key compares eight bytes at a time, bytes taken from the
// blocks without a call per byte.
//
// The decoder keeps its history as a straight window (the last 4096 output
// bytes in front of the block being filled) instead of the ring: a match names
// a ring position, which is a fixed distance back from the write position, so
// a copy becomes a short block move inside one buffer.
#include "dck/lzss/lzss.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace dck {
namespace {

constexpr int kRingSize = 4096;             // N: ring buffer size
constexpr int kMaxMatch = 18;               // F: longest match
constexpr int kThreshold = 2;               // matches of up to 2 bytes go as literals
constexpr int kNil = kRingSize;             // the empty tree link
constexpr int kStartPosition = kRingSize - kMaxMatch;  // 4078: first write position
constexpr int kRingMask = kRingSize - 1;
constexpr int kSplaySteps = 30;             // insertions this deep rotate the node to the top
constexpr std::size_t kBlock = kLzssBlockSize;
constexpr std::size_t kWindowHistory = kRingSize;
constexpr std::size_t kCopySlack = 32;      // room for 8-byte copies that overrun a match

struct WorkAreas {
  std::uint8_t input[kBlock];
  std::uint8_t output[kBlock];
  // Ring buffer; bytes N..N+16 mirror 0..16 so an 18-byte key never wraps.
  std::uint8_t text[kRingSize + kMaxMatch - 1];
  std::uint16_t lson[kRingSize + 1];         // slot N absorbs writes to the NIL link
  std::uint16_t dad[kRingSize + 1];          // NIL: not in any tree
  std::uint16_t rson[kRingSize + 257];       // N+1..N+256: the 256 tree roots
  // Decoder: 4096 bytes of history, then the 8192-byte block being filled.
  std::uint8_t window[kWindowHistory + kBlock + kCopySlack];
};

WorkAreas* gAreas = nullptr;
bool gFailStartup = false;
std::uint64_t gSplayCount = 0;

inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, sizeof v); }

// Index of the first differing byte (in memory order) of two unequal words.
inline int FirstDifference(std::uint64_t diff) {
  if constexpr (std::endian::native == std::endian::little) {
    return std::countr_zero(diff) >> 3;
  } else {
    return std::countl_zero(diff) >> 3;
  }
}

// Input side shared by both directions: bytes from the read callback's blocks.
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

// ---------------------------------------------------------------- encoder

class Encoder {
 public:
  Encoder(WorkAreas& a, const LzssReadFn& read, const LzssWriteFn& write)
      : a_(a), text_(a.text), lson_(a.lson), dad_(a.dad), rson_(a.rson), in_(a.input, read), write_(write) {}

  void Run();

 private:
  void InsertNode(int r);
  void DeleteNode(int p);
  void Splay(int x);
  void Put(const std::uint8_t* bytes, std::size_t n);
  void Flush(std::size_t count) {
    std::uint16_t result = 0;
    write_(a_.output, static_cast<std::uint16_t>(count), result);
  }

  WorkAreas& a_;
  std::uint8_t* text_;
  std::uint16_t* lson_;
  std::uint16_t* dad_;
  std::uint16_t* rson_;
  BlockInput in_;
  const LzssWriteFn& write_;
  std::size_t outPosition_ = 0;
  int matchPosition_ = 0;
  int matchLength_ = 0;
};

void Encoder::Put(const std::uint8_t* bytes, std::size_t n) {
  if (outPosition_ + n < kBlock) {
    std::memcpy(a_.output + outPosition_, bytes, n);
    outPosition_ += n;
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    a_.output[outPosition_++] = bytes[i];
    if (outPosition_ == kBlock) {
      Flush(kBlock);
      outPosition_ = 0;
    }
  }
}

// Inserts the string text[r..r+17] into its tree; leaves the longest match
// met on the way (the first node reaching a length keeps it) in
// matchPosition_/matchLength_. A node with all 18 bytes equal is replaced by r.
void Encoder::InsertNode(int r) {
  std::uint16_t* const lson = lson_;
  std::uint16_t* const rson = rson_;
  std::uint16_t* const dad = dad_;
  const std::uint8_t* const key = text_ + r;
  const std::uint64_t key1 = Load64(key + 1);
  const std::uint64_t key9 = Load64(key + 9);
  const std::uint8_t key17 = key[17];
  const auto node = static_cast<std::uint16_t>(r);

  int cmp = 1;
  int p = kRingSize + 1 + key[0];
  rson[r] = lson[r] = kNil;
  int length = 0;
  int position = 0;
  int steps = 0;
  for (;;) {
    ++steps;
    if (cmp >= 0) {
      if (rson[p] != kNil) {
        p = rson[p];
      } else {
        rson[p] = node;
        dad[r] = static_cast<std::uint16_t>(p);
        break;
      }
    } else {
      if (lson[p] != kNil) {
        p = lson[p];
      } else {
        lson[p] = node;
        dad[r] = static_cast<std::uint16_t>(p);
        break;
      }
    }
    // Compare bytes 1..17 of the key with the node's string.
    const std::uint8_t* other = text_ + p;
    int i;
    std::uint64_t diff = key1 ^ Load64(other + 1);
    if (diff != 0) {
      i = 1 + FirstDifference(diff);
      cmp = key[i] - other[i];
    } else if ((diff = key9 ^ Load64(other + 9)) != 0) {
      i = 9 + FirstDifference(diff);
      cmp = key[i] - other[i];
    } else {
      cmp = key17 - other[17];
      i = cmp != 0 ? 17 : kMaxMatch;
    }
    if (i > length) {
      position = p;
      length = i;
      if (i >= kMaxMatch) {
        // Same 18 bytes: r takes p's place, p leaves the tree.
        dad[r] = dad[p];
        lson[r] = lson[p];
        rson[r] = rson[p];
        dad[lson[p]] = node;
        dad[rson[p]] = node;
        if (rson[dad[p]] == p) {
          rson[dad[p]] = node;
        } else {
          lson[dad[p]] = node;
        }
        dad[p] = kNil;
        break;
      }
    }
  }
  matchPosition_ = position;
  matchLength_ = length;
  if (steps >= kSplaySteps) Splay(r);
}

// Rotates x up to the top of its tree by zig-zig / zig-zag steps and a final
// single rotation; links above N are tree roots.
void Encoder::Splay(int x) {
  std::uint16_t* const lson = lson_;
  std::uint16_t* const rson = rson_;
  std::uint16_t* const dad = dad_;
  ++gSplayCount;
  const auto ux = static_cast<std::uint16_t>(x);
  for (;;) {
    const int y = dad[x];
    if (y > kRingSize) return;  // x hangs directly on its root
    const int z = dad[y];
    const auto uy = static_cast<std::uint16_t>(y);
    if (z > kRingSize) {
      int m;
      if (x == lson[y]) {
        m = rson[x];
        lson[y] = static_cast<std::uint16_t>(m);
        rson[x] = uy;
      } else {
        m = lson[x];
        rson[y] = static_cast<std::uint16_t>(m);
        lson[x] = uy;
      }
      rson[z] = ux;
      dad[m] = uy;
      dad[y] = ux;
      dad[x] = static_cast<std::uint16_t>(z);
      return;
    }
    const int w = dad[z];
    const auto uz = static_cast<std::uint16_t>(z);
    if (x == lson[y]) {
      if (y == lson[z]) {
        const std::uint16_t a = rson[y], b = rson[x];
        lson[z] = a;
        dad[a] = uz;
        lson[y] = b;
        dad[b] = uy;
        rson[y] = uz;
        rson[x] = uy;
        dad[z] = uy;
        dad[y] = ux;
      } else {
        const std::uint16_t a = lson[x], b = rson[x];
        rson[z] = a;
        dad[a] = uz;
        lson[y] = b;
        dad[b] = uy;
        lson[x] = uz;
        rson[x] = uy;
        dad[y] = ux;
        dad[z] = ux;
      }
    } else {
      if (y == rson[z]) {
        const std::uint16_t a = lson[y], b = lson[x];
        rson[z] = a;
        dad[a] = uz;
        rson[y] = b;
        dad[b] = uy;
        lson[y] = uz;
        lson[x] = uy;
        dad[z] = uy;
        dad[y] = ux;
      } else {
        const std::uint16_t a = rson[x], b = lson[x];
        lson[z] = a;
        dad[a] = uz;
        rson[y] = b;
        dad[b] = uy;
        rson[x] = uz;
        lson[x] = uy;
        dad[y] = ux;
        dad[z] = ux;
      }
    }
    // Hang x where z hung.
    if (w > kRingSize) {
      rson[w] = ux;
    } else if (lson[w] == z) {
      lson[w] = ux;
    } else {
      rson[w] = ux;
    }
    dad[x] = static_cast<std::uint16_t>(w);
  }
}

// Takes the string at p out of its tree.
void Encoder::DeleteNode(int p) {
  std::uint16_t* const lson = lson_;
  std::uint16_t* const rson = rson_;
  std::uint16_t* const dad = dad_;
  if (dad[p] == kNil) return;
  int q;
  if (rson[p] == kNil) {
    q = lson[p];
  } else if (lson[p] == kNil) {
    q = rson[p];
  } else {
    q = lson[p];
    if (rson[q] != kNil) {
      do {
        q = rson[q];
      } while (rson[q] != kNil);
      rson[dad[q]] = lson[q];
      dad[lson[q]] = dad[q];
      lson[q] = lson[p];
      dad[lson[p]] = static_cast<std::uint16_t>(q);
    }
    rson[q] = rson[p];
    dad[rson[p]] = static_cast<std::uint16_t>(q);
  }
  dad[q] = dad[p];
  const auto uq = static_cast<std::uint16_t>(q);
  if (rson[dad[p]] == p) {
    rson[dad[p]] = uq;
  } else {
    lson[dad[p]] = uq;
  }
  dad[p] = kNil;
}

void Encoder::Run() {
  // Per-stream reset: everything zero, then all trees empty.
  std::memset(a_.text, 0, sizeof a_.text);
  std::memset(a_.lson, 0, sizeof a_.lson);
  std::memset(a_.dad, 0, sizeof a_.dad);
  std::memset(a_.rson, 0, sizeof a_.rson);
  for (int i = kRingSize + 1; i <= kRingSize + 256; ++i) rson_[i] = kNil;
  for (int i = 0; i < kRingSize; ++i) dad_[i] = kNil;
  gSplayCount = 0;

  std::uint8_t code[17] = {};  // flags byte, then up to 8 units of 1 or 2 bytes
  std::size_t codePointer = 1;
  std::uint8_t mask = 1;
  int s = 0;
  int r = kStartPosition;

  int len = 0;
  std::uint8_t c;
  while (len < kMaxMatch && in_.Get(c)) text_[r + len++] = c;
  if (len == 0) {
    Flush(0);
    return;
  }
  for (int i = 1; i <= kMaxMatch; ++i) InsertNode(r - i);
  InsertNode(r);
  do {
    if (matchLength_ > len) matchLength_ = len;
    if (matchLength_ <= kThreshold) {
      matchLength_ = 1;
      code[0] = static_cast<std::uint8_t>(code[0] | mask);
      code[codePointer++] = text_[r];
    } else {
      // Match: low 8 bits of the position, then its high 4 bits over length - 3.
      code[codePointer++] = static_cast<std::uint8_t>(matchPosition_ & 0xFF);
      code[codePointer++] =
          static_cast<std::uint8_t>(((matchPosition_ >> 8) << 4) | (matchLength_ - (kThreshold + 1)));
    }
    mask = static_cast<std::uint8_t>(mask << 1);
    if (mask == 0) {
      Put(code, codePointer);
      code[0] = 0;
      codePointer = 1;
      mask = 1;
    }
    const int last = matchLength_;
    int i = 0;
    for (; i < last && in_.Get(c); ++i) {
      DeleteNode(s);
      text_[s] = c;
      if (s < kMaxMatch - 1) text_[s + kRingSize] = c;
      s = (s + 1) & kRingMask;
      r = (r + 1) & kRingMask;
      InsertNode(r);
    }
    while (i++ < last) {
      DeleteNode(s);
      s = (s + 1) & kRingMask;
      r = (r + 1) & kRingMask;
      if (--len != 0) InsertNode(r);
    }
  } while (len > 0);
  // The last group is always written, even when it holds no unit.
  Put(code, codePointer);
  Flush(outPosition_);
}

// ---------------------------------------------------------------- decoder

class Decoder {
 public:
  Decoder(WorkAreas& a, const LzssReadFn& read, const LzssWriteFn& write)
      : a_(a), block_(a.window + kWindowHistory), in_(a.input, read), write_(write) {}

  void Run();

 private:
  // One output byte, handing the block over when it is full.
  inline void Put(std::uint8_t c) {
    block_[out_++] = c;
    if (out_ == kBlock) HandOver();
  }
  void HandOver() {
    std::uint16_t result = 0;
    write_(block_, static_cast<std::uint16_t>(kBlock), result);
    // The block's last 4096 bytes become the history in front of the next one.
    std::memcpy(a_.window, block_ + kBlock - kWindowHistory, kWindowHistory);
    out_ = 0;
  }
  static inline std::size_t Distance(int ringPosition, int position) {
    const int d = (ringPosition - position) & kRingMask;
    return d == 0 ? kRingSize : static_cast<std::size_t>(d);
  }
  // Copies length bytes from distance back; the source may overlap what it
  // produces. Needs the block to have room for length + kCopySlack bytes.
  static inline void CopyMatch(std::uint8_t* dst, std::size_t distance, std::size_t length) {
    const std::uint8_t* src = dst - distance;
    if (distance >= 8) {
      for (std::size_t k = 0; k < length; k += 8) Store64(dst + k, Load64(src + k));
    } else {
      for (std::size_t k = 0; k < length; ++k) dst[k] = src[k];
    }
  }

  WorkAreas& a_;
  std::uint8_t* block_;
  BlockInput in_;
  const LzssWriteFn& write_;
  std::size_t out_ = 0;
};

void Decoder::Run() {
  std::memset(a_.window, 0, sizeof a_.window);  // the zero-filled ring
  int r = kStartPosition;
  unsigned flags = 0;  // bit 8 and up: flag bits still left in the group
  constexpr std::size_t kLongestGroup = 1 + 8 * 2;
  constexpr std::size_t kLongestGroupOutput = 8 * kMaxMatch;
  for (;;) {
    if ((flags & 0x100) == 0) {
      // At a group boundary: a whole group in the input and room for its
      // output goes without per-byte checks.
      if (in_.Available() >= kLongestGroup && out_ + kLongestGroupOutput + kCopySlack <= kBlock) {
        const std::uint8_t* src = in_.Cursor();
        std::uint8_t* dst = block_ + out_;
        const std::uint8_t* const start = src;
        std::uint8_t* const outStart = dst;
        unsigned bits = *src++;
        for (int unit = 0; unit < 8; ++unit, bits >>= 1) {
          if (bits & 1) {
            *dst++ = *src++;
            r = (r + 1) & kRingMask;
          } else {
            const int b0 = src[0], b1 = src[1];
            src += 2;
            const int position = b0 | ((b1 & 0xF0) << 4);
            const std::size_t length = static_cast<std::size_t>(b1 & 0x0F) + kThreshold + 1;
            CopyMatch(dst, Distance(r, position), length);
            dst += length;
            r = (r + static_cast<int>(length)) & kRingMask;
          }
        }
        in_.Advance(static_cast<std::size_t>(src - start));
        out_ += static_cast<std::size_t>(dst - outStart);
        continue;
      }
      std::uint8_t c;
      if (!in_.Get(c)) break;
      flags = c | 0xFF00u;
    }
    if (flags & 1) {
      std::uint8_t c;
      if (!in_.Get(c)) break;
      Put(c);
      r = (r + 1) & kRingMask;
    } else {
      std::uint8_t b0, b1;
      if (!in_.Get(b0) || !in_.Get(b1)) break;
      const int position = b0 | ((b1 & 0xF0) << 4);
      const int length = (b1 & 0x0F) + kThreshold + 1;
      const std::size_t distance = Distance(r, position);
      for (int k = 0; k < length; ++k) Put(a_.window[kWindowHistory + out_ - distance]);
      r = (r + length) & kRingMask;
    }
    flags >>= 1;
  }
  std::uint16_t result = 0;
  write_(block_, static_cast<std::uint16_t>(out_), result);
}

}  // namespace

bool LzssStartup() {
  if (gAreas) return true;
  if (gFailStartup) return false;
  gAreas = new (std::nothrow) WorkAreas;
  return gAreas != nullptr;
}

void LzssShutdown() {
  delete gAreas;
  gAreas = nullptr;
}

bool LzssReady() { return gAreas != nullptr; }

void LzssEncode(const LzssReadFn& read, const LzssWriteFn& write) {
  if (!gAreas) return;
  Encoder(*gAreas, read, write).Run();
}

void LzssDecode(const LzssReadFn& read, const LzssWriteFn& write) {
  if (!gAreas) return;
  Decoder(*gAreas, read, write).Run();
}

std::uint64_t LzssSplayCount() { return gSplayCount; }

void LzssFailStartupForTesting(bool fail) { gFailStartup = fail; }

}  // namespace dck
