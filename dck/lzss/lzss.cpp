// lzss.cpp - LZSS encoder (binary search trees with a splay step) and decoder.
//
// The encoder keeps the classic forest of 256 ordered trees, one per first
// byte, over the 18-byte strings of the ring; its tree shapes decide which of
// several equal matches is sent, so every link update follows the one order
// that makes the archives byte-identical. What is made fast is only how each
// step is done: keys compared eight bytes at a time as big-endian numbers,
// the next node's links and bytes fetched while the current one is compared,
// branch-free choices where a guess would often be wrong, small node records
// that stay in the first-level cache, and bytes taken from the blocks
// without a call per byte.
//
// The decoder keeps its history as a straight window (the last 4096 output
// bytes in front of the area being filled) instead of the ring: a match names
// a ring position, which is a fixed distance back from the write position, so
// a copy becomes a short block move inside one buffer. Where the processor
// has SSSE3, whole batches of groups are first split by shuffles into their
// literal bytes and match fields, so that writing the output no longer
// branches on how a group mixes the two; elsewhere a portable path decodes
// group by group.
#include "dck/lzss/lzss.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DCK_LZSS_SPLIT_DECODER 1  // the decoder's SSSE3 path, chosen at run time
#else
#define DCK_LZSS_SPLIT_DECODER 0
#endif

namespace dck {
namespace {

constexpr int kRingSize = 4096;             // N: ring buffer size
constexpr int kMaxMatch = 18;               // F: longest match
constexpr int kThreshold = 2;               // matches of up to 2 bytes go as literals
constexpr int kNil = kRingSize;             // the empty tree link
constexpr int kStartPosition = kRingSize - kMaxMatch;  // 4078: first write position
constexpr int kRingMask = kRingSize - 1;
constexpr int kScratch = kRingSize + 257;  // a node slot that takes the link writes a case does not need
constexpr int kSplaySteps = 30;             // insertions this deep rotate the node to the top
constexpr std::size_t kBlock = kLzssBlockSize;
constexpr std::size_t kWindowHistory = kRingSize;
constexpr std::size_t kCopySlack = 32;     // room for the 24-byte copies that overrun a unit
constexpr std::size_t kInputSlack = 32;    // room behind an input block for wide reads
constexpr std::size_t kNearDistance = 16;  // matches closer than this read what they write
// The decoder's output area: two blocks, handed over when they are full, and
// room behind them for the group that fills them, so that the careful path
// is taken only near the end of the input.
constexpr std::size_t kDecodeArea = 2 * kBlock;
constexpr std::size_t kLongestGroupOutput = 8 * kMaxMatch;
constexpr std::size_t kLongestGroup = 1 + 8 * 2;  // a flags byte and eight matches
// The SSSE3 decoder takes up to this many groups at a time: first it splits
// them into literal bytes and match fields, then it writes their output.
constexpr int kSplitGroups = 32;
constexpr std::size_t kLongestSplitOutput = kSplitGroups * kLongestGroupOutput;

// One split batch: its literal bytes in order, and for each match the
// literals before it, its ring position and its length.
struct SplitBatch {
  alignas(16) std::uint8_t literals[kSplitGroups * 8 + 16];
  alignas(16) std::uint16_t runs[kSplitGroups * 8 + 8];
  alignas(16) std::uint16_t positions[kSplitGroups * 8 + 8];
  alignas(16) std::uint16_t lengths[kSplitGroups * 8 + 8];
};

// The links of one tree node (the string at that ring position), kept
// together so one load gives both children.
struct alignas(8) TreeNode {
  std::uint16_t child[2];     // [0] left (lson), [1] right (rson)
  std::uint16_t dad;          // parent; NIL when not in a tree
  std::uint16_t unused;
};

struct WorkAreas {
  alignas(64) std::uint8_t input[kBlock + kInputSlack];
  alignas(64) std::uint8_t output[kBlock];
  // Ring buffer; bytes N..N+16 mirror 0..16 so an 18-byte key never wraps.
  std::uint8_t text[kRingSize + kMaxMatch - 1];
  // The trees: node x is the string at ring position x; slot N absorbs
  // writes to the NIL link, N+1..N+256 are the 256 tree roots (right link only).
  TreeNode nodes[kRingSize + 258];
  // Decoder: 4096 bytes of history, then the output area being filled.
  alignas(64) std::uint8_t window[kWindowHistory + kDecodeArea + kLongestSplitOutput + kCopySlack];
  SplitBatch batch;
};

WorkAreas* gAreas = nullptr;
bool gFailStartup = false;

bool SplitDecoderSupported() {
#if DCK_LZSS_SPLIT_DECODER
  __builtin_cpu_init();  // this may run before the library's own start-up code
  return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

bool gPortableDecoder = !SplitDecoderSupported();
std::uint64_t gSplayCount = 0;

inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, sizeof v); }

inline std::uint64_t BigEndian64(std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    return __builtin_bswap64(v);
  } else {
    return v;
  }
}

// a when condition holds, else b, without a branch: for choices that go
// either way about as often, where a guess would be wrong half the time.
inline int Select(bool condition, int a, int b) {
#if defined(__x86_64__)
  asm("test %1, %1\n\tcmovne %2, %0" : "+r"(b) : "r"(static_cast<int>(condition)), "r"(a) : "cc");
  return b;
#else
  const int mask = -static_cast<int>(condition);
  return (a & mask) | (b & ~mask);
#endif
}

#if !defined(__x86_64__)
// The same for 64-bit values (on x86-64 its users choose in their own asm).
inline std::uint64_t Select64(bool condition, std::uint64_t a, std::uint64_t b) {
  const std::uint64_t mask = 0 - static_cast<std::uint64_t>(condition);
  return (a & mask) | (b & ~mask);
}
#endif

// shortfall, position = i, p when i < shortfall, without a branch: shortfall
// counts how many bytes a match falls short of 8, so less is longer.
inline void KeepShorter(int i, int p, int& shortfall, int& position) {
#if defined(__x86_64__)
  asm("cmp %[s], %[i]\n\tcmovl %[i], %[s]\n\tcmovl %[p], %[position]"
      : [s] "+r"(shortfall), [position] "+r"(position)
      : [i] "r"(i), [p] "r"(p)
      : "cc");
#else
  const bool shorter = i < shortfall;
  position = Select(shorter, p, position);
  shortfall = Select(shorter, i, shortfall);
#endif
}

// TakeRight with the condition key > nodeKey, tested where it is used.
inline void TakeRightWhenAbove(std::uint64_t key, std::uint64_t nodeKey, int right, int rightLinks,
                               std::uint64_t rightHead, int& next, int& nextLinks, std::uint64_t& nextHead) {
#if defined(__x86_64__)
  asm("cmp %[k], %[nk]\n\tcmovb %[r], %[n]\n\tcmovb %[rl], %[nl]\n\tcmovb %[rh], %[nh]"
      : [n] "+r"(next), [nl] "+r"(nextLinks), [nh] "+r"(nextHead)
      : [k] "r"(key), [nk] "r"(nodeKey), [r] "r"(right), [rl] "r"(rightLinks), [rh] "r"(rightHead)
      : "cc");
#else
  const bool goRight = key > nodeKey;
  next = Select(goRight, right, next);
  nextLinks = Select(goRight, rightLinks, nextLinks);
  nextHead = Select64(goRight, rightHead, nextHead);
#endif
}

// The next node of a walk with its links and bytes: the right child's when
// goRight holds, else (as passed in) the left child's. One test for all three.
inline void TakeRight(bool goRight, int right, int rightLinks, std::uint64_t rightHead, int& next, int& nextLinks,
                      std::uint64_t& nextHead) {
#if defined(__x86_64__)
  asm("test %[c], %[c]\n\tcmovne %[r], %[n]\n\tcmovne %[rl], %[nl]\n\tcmovne %[rh], %[nh]"
      : [n] "+r"(next), [nl] "+r"(nextLinks), [nh] "+r"(nextHead)
      : [c] "r"(static_cast<int>(goRight)), [r] "r"(right), [rl] "r"(rightLinks), [rh] "r"(rightHead)
      : "cc");
#else
  next = Select(goRight, right, next);
  nextLinks = Select(goRight, rightLinks, nextLinks);
  nextHead = Select64(goRight, rightHead, nextHead);
#endif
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
      : a_(a), text_(a.text), nodes_(a.nodes), in_(a.input, read), write_(write) {}

  void Run();

 private:
  void InsertNode(int r);
  void DeleteNode(int p);
  void DeleteDeepNode(int p);
  void TakePlace(int p, int q, int parent);
  void Splay(int x);
  void Put(const std::uint8_t* bytes, std::size_t n);
  void Flush(std::size_t count) {
    std::uint16_t result = 0;
    write_(a_.output, static_cast<std::uint16_t>(count), result);
  }

  std::uint16_t& lson(int x) { return nodes_[x].child[0]; }
  std::uint16_t& rson(int x) { return nodes_[x].child[1]; }
  std::uint16_t& dad(int x) { return nodes_[x].dad; }

  WorkAreas& a_;
  std::uint8_t* text_;
  TreeNode* nodes_;
  BlockInput in_;
  const LzssWriteFn& write_;
  std::size_t outPosition_ = 0;
  int matchPosition_ = 0;
  int matchLength_ = 0;
  // The first node of the next insertion's walk with its links and bytes,
  // fetched while this insertion walks; nextStart_ is the ring position it
  // serves, or -1 when this insertion or the deletion before the next one
  // may change that tree.
  int nextStart_ = -1;
  int nextFirst_ = 0;
  int nextFirstLinks_ = 0;
  std::uint64_t nextFirstHead_ = 0;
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
  TreeNode* const nodes = nodes_;
  const std::uint8_t* const text = text_;
  const std::uint8_t* const key = text + r;
  // Key bytes 1..8 and 9..16 as big-endian numbers: comparing the numbers
  // compares the bytes in order, and the highest differing bit gives the
  // first differing byte.
  const std::uint64_t key8 = BigEndian64(Load64(key + 1));
  const std::uint64_t key16 = BigEndian64(Load64(key + 9));
  const std::uint8_t key17 = key[17];
  const auto node = static_cast<std::uint16_t>(r);
  TreeNode& self = nodes[r];
  self.child[0] = self.child[1] = kNil;
  // What a step needs of a node: its two links and its bytes 1..8.
  auto links = [nodes](int x) { return nodes[x].child[0] | (nodes[x].child[1] << 16); };
  auto head = [text](int x) { return Load64(text + x + 1); };  // turned big-endian when compared

  int p = kRingSize + 1 + key[0];  // the tree's root: the first step takes its right link
  int shortfall = 8;  // 8 - the longest match so far
  int position = 0;
  int steps = 1;
  int next;
  int nextLinks;
  std::uint64_t nextHead;
  if (nextStart_ == r) {
    next = nextFirst_;
    nextLinks = nextFirstLinks_;
    nextHead = nextFirstHead_;
  } else {
    next = nodes[p].child[1];
    nextLinks = links(next);
    nextHead = head(next);
  }
  {
    // The next insertion (at r + 1) comes after the deletion of the string at
    // r + 18. When neither that deletion nor this insertion works in its
    // tree, its first node is fetched now, while this walk runs, instead of
    // after it.
    const int upcoming = (r + 1) & kRingMask;
    const int first = nodes[kRingSize + 1 + text[upcoming]].child[1];
    nextFirst_ = first;
    nextFirstLinks_ = links(first);
    nextFirstHead_ = head(first);
    const bool untouched = (text[upcoming] != key[0]) & (text[upcoming] != text[(r + kMaxMatch) & kRingMask]);
    nextStart_ = Select(untouched, upcoming, -1);
  }
  if (next == kNil) {
    nodes[p].child[1] = node;
    self.dad = static_cast<std::uint16_t>(p);
  } else {
    // The walk keeps the next node's links and bytes in hand and fetches its
    // children's while it compares, so a step waits for a compare, not for
    // a load after the compare.
    for (;;) {
      p = next;
      const int left = nextLinks & 0xFFFF;
      const int right = nextLinks >> 16;
      const int leftLinks = links(left), rightLinks = links(right);  // slot N stands in for NIL
      const std::uint64_t leftHead = head(left), rightHead = head(right);
      // Compare bytes 1..17 of the key with the node's string. The first
      // node on the path that reaches a length keeps it.
      const std::uint64_t nextKey = BigEndian64(nextHead);
      next = left;
      nextLinks = leftLinks;
      nextHead = leftHead;
      if (nextKey != key8) [[likely]] {
        // They differ within bytes 1..8: the highest differing bit's byte
        // tells how many bytes short of 8 the match falls, and one compare
        // both picks the child and (at the end of the path) the side.
        KeepShorter((63 - std::countl_zero(key8 ^ nextKey)) >> 3, p, shortfall, position);
        ++steps;
        TakeRightWhenAbove(key8, nextKey, right, rightLinks, rightHead, next, nextLinks, nextHead);
        if (next == kNil) {
          nodes[p].child[key8 > nextKey ? 1 : 0] = node;
          self.dad = static_cast<std::uint16_t>(p);
          break;
        }
        continue;
      }
      int i;
      bool goRight;
      const std::uint64_t other16 = BigEndian64(Load64(text + p + 9));
      if (other16 != key16) {
        i = 9 + (std::countl_zero(key16 ^ other16) >> 3);
        goRight = key16 > other16;
      } else {
        const int cmp = key17 - text[p + 17];
        goRight = cmp >= 0;
        i = cmp != 0 ? 17 : kMaxMatch;
      }
      KeepShorter(8 - i, p, shortfall, position);
      if (i >= kMaxMatch) {
        // Same 18 bytes: r takes p's place, p leaves the tree.
        dad(r) = dad(p);
        lson(r) = lson(p);
        rson(r) = rson(p);
        dad(lson(p)) = node;
        dad(rson(p)) = node;
        if (rson(dad(p)) == p) {
          rson(dad(p)) = node;
        } else {
          lson(dad(p)) = node;
        }
        dad(p) = kNil;
        break;
      }
      ++steps;
      TakeRight(goRight, right, rightLinks, rightHead, next, nextLinks, nextHead);
      if (next == kNil) {
        nodes[p].child[goRight ? 1 : 0] = node;
        self.dad = static_cast<std::uint16_t>(p);
        break;
      }
    }
  }
  matchPosition_ = position;
  matchLength_ = 8 - shortfall;
  if (steps >= kSplaySteps) Splay(r);
}

// Rotates x up to the top of its tree by zig-zig / zig-zag steps and a final
// single rotation; links above N are tree roots.
void Encoder::Splay(int x) {
  ++gSplayCount;
  const auto ux = static_cast<std::uint16_t>(x);
  for (;;) {
    const int y = dad(x);
    if (y > kRingSize) return;  // x hangs directly on its root
    const int z = dad(y);
    const auto uy = static_cast<std::uint16_t>(y);
    if (z > kRingSize) {
      int m;
      if (x == lson(y)) {
        m = rson(x);
        lson(y) = static_cast<std::uint16_t>(m);
        rson(x) = uy;
      } else {
        m = lson(x);
        rson(y) = static_cast<std::uint16_t>(m);
        lson(x) = uy;
      }
      rson(z) = ux;
      dad(m) = uy;
      dad(y) = ux;
      dad(x) = static_cast<std::uint16_t>(z);
      return;
    }
    const int w = dad(z);
    const auto uz = static_cast<std::uint16_t>(z);
    if (x == lson(y)) {
      if (y == lson(z)) {
        const std::uint16_t a = rson(y), b = rson(x);
        lson(z) = a;
        dad(a) = uz;
        lson(y) = b;
        dad(b) = uy;
        rson(y) = uz;
        rson(x) = uy;
        dad(z) = uy;
        dad(y) = ux;
      } else {
        const std::uint16_t a = lson(x), b = rson(x);
        rson(z) = a;
        dad(a) = uz;
        lson(y) = b;
        dad(b) = uy;
        lson(x) = uz;
        rson(x) = uy;
        dad(y) = ux;
        dad(z) = ux;
      }
    } else {
      if (y == rson(z)) {
        const std::uint16_t a = lson(y), b = lson(x);
        rson(z) = a;
        dad(a) = uz;
        rson(y) = b;
        dad(b) = uy;
        lson(y) = uz;
        lson(x) = uy;
        dad(z) = uy;
        dad(y) = ux;
      } else {
        const std::uint16_t a = rson(x), b = lson(x);
        lson(z) = a;
        dad(a) = uz;
        rson(y) = b;
        dad(b) = uy;
        rson(x) = uz;
        lson(x) = uy;
        dad(y) = ux;
        dad(z) = ux;
      }
    }
    // Hang x where z hung.
    if (w > kRingSize) {
      rson(w) = ux;
    } else if (lson(w) == z) {
      lson(w) = ux;
    } else {
      rson(w) = ux;
    }
    dad(x) = static_cast<std::uint16_t>(w);
  }
}

// Takes the string at p out of its tree. The common shapes (p with at most
// one child, or with two whose left subtree's largest node is at most two
// steps down) are handled by one sequence of link writes without a branch
// on the shape: the writes a shape does not need go to a scratch slot.
void Encoder::DeleteNode(int p) {
  if (dad(p) == kNil) return;
  const int left = lson(p);
  const int right = rson(p);
  const int parent = dad(p);
  // Conditions are joined with & rather than &&: a branch on each would go
  // either way about as often.
  const bool two = (left != kNil) & (right != kNil);
  // The largest node of the left subtree, 0, 1 or 2 steps down its right links.
  const int q1 = rson(left), q2 = rson(q1), q3 = rson(q2);
  if (Select(two, q3, kNil) != kNil) [[unlikely]] {
    DeleteDeepNode(p);
    return;
  }
  const int largest = Select(q1 != kNil, Select(q2 != kNil, q2, q1), left);
  const bool splice = two & (q1 != kNil);  // largest leaves its place below left
  const int q = Select(two, largest, left + right - kNil);
  const int largestDad = dad(largest);
  const int largestLeft = lson(largest);
  rson(Select(splice, largestDad, kScratch)) = static_cast<std::uint16_t>(largestLeft);
  dad(Select(splice, largestLeft, kScratch)) = static_cast<std::uint16_t>(largestDad);
  lson(Select(splice, largest, kScratch)) = static_cast<std::uint16_t>(left);
  dad(Select(splice, left, kScratch)) = static_cast<std::uint16_t>(largest);
  rson(Select(two, q, kScratch)) = static_cast<std::uint16_t>(right);
  dad(Select(two, right, kScratch)) = static_cast<std::uint16_t>(q);
  TakePlace(p, q, parent);
}

// The same for any shape, step by step.
void Encoder::DeleteDeepNode(int p) {
  TreeNode& gone = nodes_[p];
  const int left = gone.child[0];
  const int right = gone.child[1];
  int q;
  if (left == kNil || right == kNil) {
    q = left + right - kNil;  // the only child, or NIL
  } else {
    // Two children: the largest node of the left subtree takes p's place.
    q = left;
    if (rson(q) != kNil) {
      do {
        q = rson(q);
      } while (rson(q) != kNil);
      rson(dad(q)) = lson(q);
      dad(lson(q)) = dad(q);
      lson(q) = static_cast<std::uint16_t>(left);
      dad(left) = static_cast<std::uint16_t>(q);
    }
    rson(q) = static_cast<std::uint16_t>(right);
    dad(right) = static_cast<std::uint16_t>(q);
  }
  TakePlace(p, q, dad(p));
}

// q (a node or NIL) hangs where p hung below parent; p leaves its tree.
void Encoder::TakePlace(int p, int q, int parent) {
  dad(q) = static_cast<std::uint16_t>(parent);
  // In p's parent, the link that pointed to p (right if it is p, else left).
  TreeNode& up = nodes_[parent];
  up.child[up.child[1] == p ? 1 : 0] = static_cast<std::uint16_t>(q);
  dad(p) = kNil;
}

void Encoder::Run() {
  // Per-stream reset: everything zero, then all trees empty.
  std::memset(a_.text, 0, sizeof a_.text);
  std::memset(a_.nodes, 0, sizeof a_.nodes);
  for (int i = kRingSize + 1; i <= kRingSize + 256; ++i) rson(i) = kNil;
  // NIL's own links lead back to NIL, so that a walk may run past the end of a path.
  lson(kNil) = rson(kNil) = kNil;
  for (int i = 0; i < kRingSize; ++i) dad(i) = kNil;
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

class Decoder {
 public:
  Decoder(WorkAreas& a, const LzssReadFn& read, const LzssWriteFn& write)
      : a_(a), area_(a.window + kWindowHistory), in_(a.input, read), write_(write) {}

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
    std::memmove(a_.window, area_ + kept - kWindowHistory, kWindowHistory + out_ - kept);
    out_ -= kept;
  }
  // How far back the ring position lies from the byte at area offset out
  // (1..4096). The area starts on a block boundary, so the write position of
  // offset out is 4078 + out (mod 4096); position = write position means the
  // byte written 4096 steps ago.
  static inline std::size_t Distance(std::size_t out, std::size_t position) {
    return ((static_cast<std::size_t>(kStartPosition) + out - position - 1) & static_cast<std::size_t>(kRingMask)) + 1;
  }
  // Copies a match from distance back; the source may overlap what it
  // produces. Writes 24 bytes (the caller keeps the match's length of them):
  // the area needs kCopySlack bytes of room.
  static inline void CopyMatch(std::uint8_t* dst, std::size_t distance) {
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
  inline std::uint8_t* DecodeShortGroup(const GroupShape& shape, const std::uint8_t* src, std::uint8_t* dst) const {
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
      const std::size_t back = (reinterpret_cast<std::uintptr_t>(dst) + ringBias_ - position) & kRingMask;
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

  void DecodeGroups();
#if DCK_LZSS_SPLIT_DECODER
  __attribute__((target("ssse3,popcnt"))) void DecodeGroupsSplit();
#endif

  WorkAreas& a_;
  std::uint8_t* area_;
  // Added to an output address, gives its ring position minus one (mod 4096).
  std::uintptr_t ringBias_ = kStartPosition - 1 - reinterpret_cast<std::uintptr_t>(area_);
  BlockInput in_;
  const LzssWriteFn& write_;
  std::size_t out_ = 0;  // bytes in the area not yet handed over
};

// Whole groups from the input, group after group while input and room last.
void Decoder::DecodeGroups() {
  const std::uint8_t* src = in_.Cursor();
  const std::uint8_t* const start = src;
  // The last places a whole group may start at, in the input and the area.
  const std::uint8_t* const srcLimit = src + (in_.Available() - kLongestGroup);
  std::uint8_t* const outStart = area_ + out_;
  std::uint8_t* const dstLimit = area_ + kDecodeArea;
  std::uint8_t* dst = outStart;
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
        CopyMatch(dst, Distance(static_cast<std::size_t>(dst - area_), position));
        dst += length;
      }
      continue;
    }
    const GroupShape& shape = kGroupShapes[bits];
    if (shape.matches <= kShortGroupMatches) {
      dst = DecodeShortGroup(shape, src, dst);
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
      CopyMatch(dst, Distance(static_cast<std::size_t>(dst - area_), position));
      dst += length;
      if (--units == 0) break;
    }
  } while (src <= srcLimit && dst <= dstLimit);
  in_.Advance(static_cast<std::size_t>(src - start));
  out_ += static_cast<std::size_t>(dst - outStart);
}

#if DCK_LZSS_SPLIT_DECODER
// Up to kSplitGroups whole groups from the input in two passes. The first
// gathers each group's literal bytes and match fields with shuffles, a
// group at a time and without a branch on its flags; the second writes the
// output, a literal run and a match at a time. A group's number of matches
// then never decides a branch, and a literal run may span groups.
__attribute__((target("ssse3,popcnt"))) void Decoder::DecodeGroupsSplit() {
  SplitBatch& batch = a_.batch;
  auto load = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
  auto store = [](void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); };
  const std::uint8_t* src = in_.Cursor();
  const std::uint8_t* const start = src;
  // The last place a group may start at: a whole group must be in the input,
  // and groups of at least 9 bytes starting no further on are at most
  // kSplitGroups.
  const std::uint8_t* const srcLimit =
      src + std::min(in_.Available() - kLongestGroup, static_cast<std::size_t>(9 * (kSplitGroups - 1)));
  std::uint8_t* dst = area_ + out_;
  const std::uintptr_t ringBias = ringBias_;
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
      pending = kSplitShapes.lastRun[flags];  // the group has a match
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
  in_.Advance(static_cast<std::size_t>(src - start));
  out_ = static_cast<std::size_t>(dst - area_);
}
#endif

void Decoder::Run() {
  std::memset(a_.window, 0, kWindowHistory);  // the zero-filled ring
  unsigned flags = 0;  // bit 8 and up: flag bits still left in the group
  for (;;) {
    if ((flags & 0x100) == 0) {
      if (out_ >= kDecodeArea) HandOverBlocks();
      // At a group boundary: a whole group in the input goes without
      // per-byte checks, group after group while input and room last.
      if (in_.Available() >= kLongestGroup) {
#if DCK_LZSS_SPLIT_DECODER
        if (!gPortableDecoder) {
          DecodeGroupsSplit();
          continue;
        }
#endif
        DecodeGroups();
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
      for (int k = 0; k < length; ++k, ++out_) area_[out_] = a_.window[kWindowHistory + out_ - distance];
    }
    flags >>= 1;
  }
  HandOverBlocks();
  std::uint16_t result = 0;
  write_(area_, static_cast<std::uint16_t>(out_), result);
}

}  // namespace

bool LzssStartup() {
  if (gAreas) return true;
  if (gFailStartup) return false;
  gAreas = new (std::nothrow) WorkAreas();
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

void LzssUsePortableDecoderForTesting(bool portable) { gPortableDecoder = portable || !SplitDecoderSupported(); }

}  // namespace dck
