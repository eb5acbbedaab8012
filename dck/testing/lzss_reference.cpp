// lzss_reference.cpp - the classic tree coder, one byte and one compare at a time.
#include "dck/testing/lzss_reference.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace dck::reference {
namespace {

// Codes a byte stream as groups of a flag byte and up to eight units, each a literal or a two-byte
// reference into the 4096-byte ring text_. Encode keeps one search tree for each first byte:
// InsertNode files the string at a position and, on the way down, leaves the longest match in
// matchPosition_ and matchLength_, DeleteNode unlinks positions about to be overwritten, and Splay
// lifts a deeply placed node to the top. Decode rebuilds the same ring without trees. Both must
// begin from the same zeroed ring, so a Coder serves one run.
constexpr int N = 4096;
constexpr int F = 18;
constexpr int kThreshold = 2;
// Index N stands for no node. The link arrays have a slot for it, so links may be written through
// kNil without a test, as dad_[q] is when a leaf is deleted.
constexpr int kNil = N;
constexpr std::size_t kBlock = 8192;

class Coder {
 public:
  Coder(std::string_view input, Stats* stats, std::string& result) : source_(input), stats_(stats), result_(result) {
    result_.clear();
  }

  void Encode();
  void Decode();

 private:
  // Byte input through the block buffer; -1 at the end.
  int GetByte() {
    if (inPos_ < inCount_) return in_[inPos_++];
    if (stats_) ++stats_->readCalls;
    std::size_t n = std::min(kBlock, source_.size() - sourcePos_);
    std::memcpy(in_, source_.data() + sourcePos_, n);
    sourcePos_ += n;
    if (n == 0) return -1;
    inCount_ = n;
    inPos_ = 1;
    return in_[0];
  }
  void PutByte(int c) {
    out_[outPos_++] = static_cast<std::uint8_t>(c);
    if (outPos_ == kBlock) {
      Hand(kBlock);
      outPos_ = 0;
    }
  }
  void Hand(std::size_t n) {
    if (stats_) ++stats_->writeCalls;
    result_.append(reinterpret_cast<const char*>(out_), n);
  }
  void InsertNode(int r);
  void DeleteNode(int p);
  void Splay(int x);

  std::string_view source_;
  std::size_t sourcePos_ = 0;
  Stats* stats_;
  std::string& result_;
  std::uint8_t in_[kBlock] = {};
  std::uint8_t out_[kBlock] = {};
  std::size_t inPos_ = kBlock, inCount_ = kBlock, outPos_ = 0;
  // The first F - 1 bytes are mirrored behind the ring, so a compare starting at 4095 can read on
  // to 4112 without wrapping.
  std::uint8_t text_[N + F - 1] = {};
  int lson_[N + 1] = {}, dad_[N + 1] = {}, rson_[N + 257] = {};
  int matchPosition_ = 0, matchLength_ = 0;
};

void Coder::InsertNode(int r) {
  int cmp = 1;
  int p = N + 1 + text_[r];
  rson_[r] = lson_[r] = kNil;
  matchLength_ = 0;
  int steps = 0;
  for (;;) {
    ++steps;
    if (cmp >= 0) {
      if (rson_[p] != kNil) {
        p = rson_[p];
      } else {
        rson_[p] = r;
        dad_[r] = p;
        break;
      }
    } else {
      if (lson_[p] != kNil) {
        p = lson_[p];
      } else {
        lson_[p] = r;
        dad_[r] = p;
        break;
      }
    }
    int i;
    for (i = 1; i < F; ++i) {
      cmp = text_[r + i] - text_[p + i];
      if (cmp != 0) break;
    }
    if (i > matchLength_) {
      matchPosition_ = p;
      matchLength_ = i;
      if (i >= F) {
        // A match of all 18 bytes means an equal string: r takes over p's place and links, so the
        // newer position stays and no duplicate enters the tree.
        dad_[r] = dad_[p];
        lson_[r] = lson_[p];
        rson_[r] = rson_[p];
        dad_[lson_[p]] = r;
        dad_[rson_[p]] = r;
        if (rson_[dad_[p]] == p) rson_[dad_[p]] = r;
        else lson_[dad_[p]] = r;
        dad_[p] = kNil;
        break;
      }
    }
  }
  // Splaying alters the tree's shape and with it which of several equally long matches is met
  // first, so changing this limit can change the encoded bytes.
  if (steps >= 30) Splay(r);
}

void Coder::Splay(int x) {
  if (stats_) ++stats_->splays;
  for (;;) {
    int y = dad_[x];
    if (y > N) return;
    int z = dad_[y];
    if (z > N) {
      int m;
      if (x == lson_[y]) {
        m = rson_[x];
        lson_[y] = m;
        rson_[x] = y;
      } else {
        m = lson_[x];
        rson_[y] = m;
        lson_[x] = y;
      }
      rson_[z] = x;
      dad_[m] = y;
      dad_[y] = x;
      dad_[x] = z;
      return;
    }
    int w = dad_[z];
    int lx = lson_[x], rx = rson_[x], ly = lson_[y], ry = rson_[y];
    if (x == ly && y == lson_[z]) {
      lson_[z] = ry;
      dad_[ry] = z;
      lson_[y] = rx;
      dad_[rx] = y;
      rson_[y] = z;
      rson_[x] = y;
      dad_[z] = y;
      dad_[y] = x;
    } else if (x == ly) {
      rson_[z] = lx;
      dad_[lx] = z;
      lson_[y] = rx;
      dad_[rx] = y;
      lson_[x] = z;
      rson_[x] = y;
      dad_[y] = x;
      dad_[z] = x;
    } else if (y == rson_[z]) {
      rson_[z] = ly;
      dad_[ly] = z;
      rson_[y] = lx;
      dad_[lx] = y;
      lson_[y] = z;
      lson_[x] = y;
      dad_[z] = y;
      dad_[y] = x;
    } else {
      lson_[z] = rx;
      dad_[rx] = z;
      rson_[y] = lx;
      dad_[lx] = y;
      rson_[x] = z;
      lson_[x] = y;
      dad_[y] = x;
      dad_[z] = x;
    }
    // A root has only a right link, and lson_ has no slot above N, so this test must come first.
    if (w > N) rson_[w] = x;
    else if (lson_[w] == z) lson_[w] = x;
    else rson_[w] = x;
    dad_[x] = w;
  }
}

void Coder::DeleteNode(int p) {
  if (dad_[p] == kNil) return;
  int q;
  if (rson_[p] == kNil) {
    q = lson_[p];
  } else if (lson_[p] == kNil) {
    q = rson_[p];
  } else {
    // With two children, the largest node of the left subtree takes p's place, which keeps the
    // order. When it lies deeper, its left child first fills the gap it leaves.
    q = lson_[p];
    if (rson_[q] != kNil) {
      do q = rson_[q];
      while (rson_[q] != kNil);
      rson_[dad_[q]] = lson_[q];
      dad_[lson_[q]] = dad_[q];
      lson_[q] = lson_[p];
      dad_[lson_[p]] = q;
    }
    rson_[q] = rson_[p];
    dad_[rson_[p]] = q;
  }
  dad_[q] = dad_[p];
  if (rson_[dad_[p]] == p) rson_[dad_[p]] = q;
  else lson_[dad_[p]] = q;
  dad_[p] = kNil;
}

void Coder::Encode() {
  for (int i = N + 1; i <= N + 256; ++i) rson_[i] = kNil;
  for (int i = 0; i < N; ++i) dad_[i] = kNil;
  std::uint8_t code[17] = {};
  int codePtr = 1;
  int mask = 1;
  int s = 0, r = N - F;
  int len = 0, c = 0;
  for (; len < F && (c = GetByte()) != -1; ++len) text_[r + len] = static_cast<std::uint8_t>(c);
  if (len == 0) {
    Hand(0);
    return;
  }
  for (int i = 1; i <= F; ++i) InsertNode(r - i);
  InsertNode(r);
  do {
    // Near the end a compare also covers old bytes beyond the input, so the match is cut to what
    // is left.
    if (matchLength_ > len) matchLength_ = len;
    if (matchLength_ <= kThreshold) {
      matchLength_ = 1;
      code[0] = static_cast<std::uint8_t>(code[0] | mask);
      code[codePtr++] = text_[r];
    } else {
      code[codePtr++] = static_cast<std::uint8_t>(matchPosition_);
      // Position 0x123 with length 5 becomes 0x23, 0x12: the low byte, then the top four position
      // bits above the length minus 3. Lengths 3 to 18 thus fit in four bits.
      code[codePtr++] = static_cast<std::uint8_t>(((matchPosition_ >> 4) & 0xF0) | (matchLength_ - (kThreshold + 1)));
    }
    mask = (mask << 1) & 0xFF;
    if (mask == 0) {
      for (int i = 0; i < codePtr; ++i) PutByte(code[i]);
      code[0] = 0;
      codePtr = mask = 1;
    }
    // InsertNode overwrites matchLength_, so the number of positions to advance is saved first.
    // Through both loops s stays F ahead of r, modulo N.
    int last = matchLength_;
    int i;
    for (i = 0; i < last && (c = GetByte()) != -1; ++i) {
      DeleteNode(s);
      text_[s] = static_cast<std::uint8_t>(c);
      if (s < F - 1) text_[s + N] = static_cast<std::uint8_t>(c);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      InsertNode(r);
    }
    while (i++ < last) {
      DeleteNode(s);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (--len) InsertNode(r);
    }
  } while (len > 0);
  // If the last group was just completed, this writes a lone zero flag byte; Decode then finds no
  // unit behind it and stops.
  for (int i = 0; i < codePtr; ++i) PutByte(code[i]);
  Hand(outPos_);
}

void Coder::Decode() {
  int r = N - F;
  unsigned flags = 0;
  for (;;) {
    int c;
    if (((flags >>= 1) & 256) == 0) {
      if ((c = GetByte()) == -1) break;
      // The high byte counts the flags: after eight shifts bit 8 is clear and the next flag byte
      // is read.
      flags = static_cast<unsigned>(c) | 0xFF00;
    }
    if (flags & 1) {
      if ((c = GetByte()) == -1) break;
      PutByte(c);
      text_[r++] = static_cast<std::uint8_t>(c);
      r &= N - 1;
    } else {
      int i = GetByte();
      if (i == -1) break;
      int j = GetByte();
      if (j == -1) break;
      i |= (j & 0xF0) << 4;
      j = (j & 0x0F) + kThreshold;
      for (int k = 0; k <= j; ++k) {
        // Reading and writing one byte at a time lets a reference overlap its own output: one
        // position back with length 5 repeats the last byte five times.
        c = text_[(i + k) & (N - 1)];
        PutByte(c);
        text_[r++] = static_cast<std::uint8_t>(c);
        r &= N - 1;
      }
    }
  }
  Hand(outPos_);
}

}  // namespace

std::string Encode(std::string_view input, Stats* stats) {
  std::string out;
  std::make_unique<Coder>(input, stats, out)->Encode();
  return out;
}

std::string Decode(std::string_view input, Stats* stats) {
  std::string out;
  std::make_unique<Coder>(input, stats, out)->Decode();
  return out;
}

void EncodeInto(std::string_view input, std::string& out) { std::make_unique<Coder>(input, nullptr, out)->Encode(); }
void DecodeInto(std::string_view input, std::string& out) { std::make_unique<Coder>(input, nullptr, out)->Decode(); }

}  // namespace dck::reference
