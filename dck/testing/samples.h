// samples.h - sample inputs of the kinds a web page holds (text, HTML,
// binary records, random bytes), each made from a fixed seed, for the
// codec's and the archive tools' tests and the codec's benchmark.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace dck::testing {

// Sample inputs of the kinds a web page holds, made from a fixed seed.
inline std::string SampleText(std::size_t size, unsigned seed = 1) {
  static const char* words[] = {"the", "page",   "caller", "board", "door", "of", "and",     "a",     "sysop", "files",
                                "web", "upload", "news",   "to",    "is",   "in", "welcome", "modem", "night", "games"};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < size) {
    s += words[rng() % 20];
    s += (rng() % 12 == 0) ? ".\r\n" : " ";
  }
  s.resize(size);
  return s;
}

inline std::string SampleHtml(std::size_t size, unsigned seed = 2) {
  std::mt19937 rng(seed);
  std::string s = "<html><head><title>My page</title></head><body>\r\n";
  while (s.size() < size) {
    switch (rng() % 4) {
      case 0: s += "<p class=\"news\">" + SampleText(40 + rng() % 80, static_cast<unsigned>(rng())) + "</p>\r\n"; break;
      case 1:
        s +=
            "<a href=\"page" + std::to_string(rng() % 50) + ".htm\">link " + std::to_string(rng() % 9) + "</a><br>\r\n";
        break;
      case 2:
        s += "<img src=\"pic" + std::to_string(rng() % 20) + ".gif\" width=" + std::to_string(rng() % 640) + ">\r\n";
        break;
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
    std::uint32_t fields[4] = {counter++, static_cast<std::uint32_t>(rng() % 256), 0,
                               static_cast<std::uint32_t>(rng())};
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
  for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

}  // namespace dck::testing
