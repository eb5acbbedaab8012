// dostext.h - reading DOS text files line by line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// Reads lines the way a DOS program's text file did: a line ends at CR LF,
// a lone LF or a lone CR; a Ctrl-Z (26) ends the file; a line longer than
// 255 characters keeps its first 255 and the rest of it is skipped.
// ReadLine at the end gives an empty line, so "repeat read until Eof" loops
// read at least once, as they did on DOS.
class DosTextReader {
 public:
  static constexpr std::size_t kMaxLine = 255;
  explicit DosTextReader(std::string data);

  std::string ReadLine();
  bool Eof() const;
  // Reads characters one at a time (line ends included), stopping at Ctrl-Z.
  bool ReadChar(char& c);

 private:
  std::string data_;
  std::size_t pos_ = 0;
  std::size_t end_;  // first Ctrl-Z, or the data's size
};

}  // namespace common
