// lzss_reference.h - a plain byte-at-a-time coder of the archive stream, kept
// as the yardstick for the fast codec: the same bytes, written the obvious way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dck::reference {

struct Stats {
  std::uint64_t splays = 0;
  std::uint64_t readCalls = 0;
  std::uint64_t writeCalls = 0;
};

// Encodes / decodes a whole stream, through 8192-byte blocks as the codec does.
std::string Encode(std::string_view input, Stats* stats = nullptr);
std::string Decode(std::string_view input, Stats* stats = nullptr);
// The same into out (cleared first; its capacity is kept, for benchmarks).
void EncodeInto(std::string_view input, std::string& out);
void DecodeInto(std::string_view input, std::string& out);

}  // namespace dck::reference
