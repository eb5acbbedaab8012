// dostext.cpp - DOS text-file lines.
#include "common/dostext.h"

namespace common {

// Serves the characters before the first Ctrl-Z. ReadLine and ReadChar move the same pos_, so
// mixed calls continue where the last one stopped.
DosTextReader::DosTextReader(std::string data) : data_(std::move(data)) {
  std::size_t z = data_.find('\x1A');
  end_ = (z == std::string::npos) ? data_.size() : z;
}

bool DosTextReader::Eof() const { return pos_ >= end_; }

bool DosTextReader::ReadChar(char& c) {
  if (pos_ >= end_) return false;
  c = data_[pos_++];
  return true;
}

std::string DosTextReader::ReadLine() {
  std::string line;
  while (pos_ < end_) {
    char c = data_[pos_];
    if (c == '\r' || c == '\n') break;
    if (line.size() < kMaxLine) line.push_back(c);
    ++pos_;
  }
  // Tested in this order, CR LF is one line end, but LF CR is two.
  if (pos_ < end_ && data_[pos_] == '\r') ++pos_;
  if (pos_ < end_ && data_[pos_] == '\n') ++pos_;
  return line;
}

}  // namespace common
