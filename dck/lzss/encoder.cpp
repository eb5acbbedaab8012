// encoder.cpp - the LZSS encoder: binary search trees with a splay step.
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
#include "dck/lzss/encoder.h"

#include <bit>
#include <cstring>

namespace dck::lzss {
namespace {

constexpr int kNil = kRingSize;            // the empty tree link
constexpr int kScratch = kRingSize + 257;  // a node slot that takes the link writes a case does not need
constexpr int kSplaySteps = 30;            // insertions this deep rotate the node to the top

inline std::uint64_t BigEndian64(std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    return __builtin_bswap64(v);
  } else {
    return v;
  }
}

// The branch-free choices of the tree walk and the deletion. On x86-64 they
// are inline asm (cmov): from the plain forms in the #else branches the
// compiler makes branches again, and the trees' data mispredicts them.
// Measured with lzss_benchmark (g++ 12 -O3, 3 MB of text, HTML, binary and
// random input, medians of 7 alternating runs), encoding takes this much
// longer with the plain form of:
//   all four helpers     +41% to +57%
//   TakeRightWhenAbove   +31% to +47%  (the walk's common step)
//   KeepShorter          +7% to +14%
//   Select               +6% to +15%
//   TakeRight            +2% to +8%    (the walk's step after a long match)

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

class Encoder {
 public:
  Encoder(EncoderAreas& areas, std::uint8_t* input, std::uint8_t* output, const LzssReadFn& read,
          const LzssWriteFn& write)
      : text_(areas.text), nodes_(areas.nodes), output_(output), in_(input, read), write_(write) {}

  // Returns how many times a deeply inserted node was rotated to the top.
  std::uint64_t Run();

 private:
  void InsertNode(int r);
  void DeleteNode(int p);
  void DeleteDeepNode(int p);
  void TakePlace(int p, int q, int parent);
  void Splay(int x);
  void Put(const std::uint8_t* bytes, std::size_t n);
  void Flush(std::size_t count) {
    std::uint16_t result = 0;
    write_(output_, static_cast<std::uint16_t>(count), result);
  }

  std::uint16_t& lson(int x) { return nodes_[x].child[0]; }
  std::uint16_t& rson(int x) { return nodes_[x].child[1]; }
  std::uint16_t& dad(int x) { return nodes_[x].dad; }

  std::uint8_t* text_;
  TreeNode* nodes_;
  std::uint8_t* output_;
  BlockInput in_;
  const LzssWriteFn& write_;
  std::size_t outPosition_ = 0;
  int matchPosition_ = 0;
  int matchLength_ = 0;
  std::uint64_t splays_ = 0;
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
    std::memcpy(output_ + outPosition_, bytes, n);
    outPosition_ += n;
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    output_[outPosition_++] = bytes[i];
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
  int shortfall = 8;               // 8 - the longest match so far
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
  ++splays_;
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

std::uint64_t Encoder::Run() {
  // Per-stream reset: everything zero, then all trees empty.
  std::memset(text_, 0, sizeof(EncoderAreas::text));
  std::memset(nodes_, 0, sizeof(EncoderAreas::nodes));
  for (int i = kRingSize + 1; i <= kRingSize + 256; ++i) rson(i) = kNil;
  // NIL's own links lead back to NIL, so that a walk may run past the end of a path.
  lson(kNil) = rson(kNil) = kNil;
  for (int i = 0; i < kRingSize; ++i) dad(i) = kNil;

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
    return 0;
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
      code[codePointer++] = static_cast<std::uint8_t>(((matchPosition_ >> 8) << 4) | (matchLength_ - (kThreshold + 1)));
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
  return splays_;
}

}  // namespace

std::uint64_t Encode(EncoderAreas& areas, std::uint8_t* input, std::uint8_t* output, const LzssReadFn& read,
                     const LzssWriteFn& write) {
  return Encoder(areas, input, output, read, write).Run();
}

}  // namespace dck::lzss
