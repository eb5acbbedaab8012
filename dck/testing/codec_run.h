// codec_run.h - whole-buffer encode and decode through the codec's
// callbacks, for the tests, the benchmark and the fuzz targets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dck/lzss/lzss.h"

namespace dck::testing {

struct Coded {
  std::string bytes;
  std::vector<std::uint16_t> writeCounts;  // count of every write call, in order
  int readCalls = 0;
};

// Runs the codec over input into out, feeding it blocks of at most blockSize
// bytes (to try short reads too). out is cleared first; its capacity is kept,
// so that a benchmark's runs do not pay for growing it.
inline void RunCodecInto(bool encode, std::string_view input, Coded& out, std::size_t blockSize = kLzssBlockSize) {
  out.bytes.clear();
  out.writeCounts.clear();
  out.readCalls = 0;
  std::size_t pos = 0;
  LzssReadFn read = [&](std::uint8_t* buffer, std::uint16_t& count) {
    ++out.readCalls;
    std::size_t n = std::min(blockSize, input.size() - pos);
    std::memcpy(buffer, input.data() + pos, n);
    pos += n;
    count = static_cast<std::uint16_t>(n);
  };
  LzssWriteFn write = [&](const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& result) {
    out.writeCounts.push_back(count);
    out.bytes.append(reinterpret_cast<const char*>(buffer), count);
    result = count;
  };
  if (encode) {
    LzssEncode(read, write);
  } else {
    LzssDecode(read, write);
  }
}

inline Coded RunCodec(bool encode, std::string_view input, std::size_t blockSize = kLzssBlockSize) {
  Coded out;
  RunCodecInto(encode, input, out, blockSize);
  return out;
}

inline std::string Encode(std::string_view input) { return RunCodec(true, input).bytes; }
inline std::string Decode(std::string_view input) { return RunCodec(false, input).bytes; }

inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

}  // namespace dck::testing
