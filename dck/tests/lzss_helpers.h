// lzss_helpers.h - whole-buffer encode/decode through the codec's callbacks, for tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dck/lzss/lzss.h"

namespace dck::testing {

// What one codec run did. The calls are recorded beside the bytes because tests also check the
// hand-over: empty input must give writeCounts {0}, while a codec that is not ready leaves it
// empty.
struct Coded {
  std::string bytes;
  std::vector<std::uint16_t> writeCounts;  // count of every write call, in order
  int readCalls = 0;
};

// Feeds input in blocks of at most blockSize bytes (to try short reads too).
inline Coded RunCodec(bool encode, std::string_view input, std::size_t blockSize = kLzssBlockSize) {
  Coded out;
  std::size_t pos = 0;
  LzssReadFn read = [&](std::uint8_t* buffer, std::uint16_t& count) {
    ++out.readCalls;
    // Once the input is used up n is 0, which tells the codec that it is over. With 2000 bytes and
    // a blockSize of 777 the counts run 777, 777, 446, 0.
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
  return out;
}

// Both need LzssStartup first. On a codec that is not ready no callback runs and the result is an
// empty string, the same as for empty input.
inline std::string Encode(std::string_view input) { return RunCodec(true, input).bytes; }
inline std::string Decode(std::string_view input) { return RunCodec(false, input).bytes; }

// Takes ints so that a value such as 0xFF can stand in the braces without a narrowing error.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Sample inputs of the kinds a web page holds, made from a fixed seed.
inline std::string SampleText(std::size_t size, unsigned seed = 1) {
  static const char* words[] = {"the", "page", "caller", "board", "door", "of", "and", "a", "sysop", "files",
                                "web", "upload", "news", "to", "is", "in", "welcome", "modem", "night", "games"};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < size) {
    s += words[rng() % 20];
    s += (rng() % 12 == 0) ? ".\r\n" : " ";
  }
  // The last word may run past size, so the text is cut to the exact length, possibly inside a
  // word.
  s.resize(size);
  return s;
}

inline std::string SampleHtml(std::size_t size, unsigned seed = 2) {
  std::mt19937 rng(seed);
  std::string s = "<html><head><title>My page</title></head><body>\r\n";
  while (s.size() < size) {
    switch (rng() % 4) {
      case 0: s += "<p class=\"news\">" + SampleText(40 + rng() % 80, static_cast<unsigned>(rng())) + "</p>\r\n"; break;
      case 1: s += "<a href=\"page" + std::to_string(rng() % 50) + ".htm\">link " + std::to_string(rng() % 9) + "</a><br>\r\n"; break;
      case 2: s += "<img src=\"pic" + std::to_string(rng() % 20) + ".gif\" width=" + std::to_string(rng() % 640) + ">\r\n"; break;
      default: s += "<table><tr><td>" + std::to_string(rng()) + "</td></tr></table>\r\n"; break;
    }
  }
  s.resize(size);
  return s;
}

// Binary: records of small integers, counters and zero padding, like a program or a picture.
inline std::string SampleBinary(std::size_t size, unsigned seed = 3) {
  std::mt19937 rng(seed);
  std::string s;
  std::uint32_t counter = 0;
  while (s.size() < size) {
    // A braced list is evaluated left to right, so the two draws keep their order and one seed
    // gives the same records.
    std::uint32_t fields[4] = {counter++, static_cast<std::uint32_t>(rng() % 256), 0, static_cast<std::uint32_t>(rng())};
    if (rng() % 8 == 0) fields[3] = 0;
    s.append(reinterpret_cast<const char*>(fields), sizeof fields);
    if (rng() % 16 == 0) s.append(rng() % 64, '\0');
  }
  s.resize(size);
  return s;
}

inline std::string SampleRandom(std::size_t size, unsigned seed = 4) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  // One draw per byte, so with the same seed a short sample is the start of a longer one.
  for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

}  // namespace dck::testing
