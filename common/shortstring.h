// shortstring.h - the DOS-era length-prefixed string and its fixed-width file fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace common {

// A byte string of at most 255 bytes: every text in the programs has this
// form. Longer input is cut at 255, as the original string type did.
class ShortString {
 public:
  static constexpr std::size_t kMaxLength = 255;

  ShortString() = default;
  ShortString(std::string_view text) { assign(text); }  // NOLINT: implicit like the original
  ShortString(const char* text) : ShortString(std::string_view(text)) {}
  ShortString(const std::string& text) : ShortString(std::string_view(text)) {}

  void assign(std::string_view text) { bytes_.assign(text.substr(0, std::min(text.size(), kMaxLength))); }

  std::size_t size() const { return bytes_.size(); }
  std::size_t length() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  const std::string& str() const { return bytes_; }
  std::string_view view() const { return bytes_; }
  operator std::string_view() const { return bytes_; }
  char operator[](std::size_t i) const { return bytes_[i]; }
  char& operator[](std::size_t i) { return bytes_[i]; }
  unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }

  ShortString& operator+=(std::string_view more) {
    assign(bytes_ + std::string(more));
    return *this;
  }
  ShortString& operator+=(char c) {
    if (bytes_.size() < kMaxLength) bytes_.push_back(c);
    return *this;
  }
  void erase(std::size_t pos, std::size_t count = 1) { bytes_.erase(pos, count); }
  void insert(std::size_t pos, char c) {
    if (bytes_.size() < kMaxLength) bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(pos), c);
  }
  void resize(std::size_t n) { bytes_.resize(std::min(n, kMaxLength)); }
  void pop_back() { bytes_.pop_back(); }
  void clear() { bytes_.clear(); }
  // The first n bytes (all of them when shorter).
  ShortString left(std::size_t n) const { return ShortString(std::string_view(bytes_).substr(0, n)); }

  friend bool operator==(const ShortString& a, std::string_view b) { return a.bytes_ == b; }
  friend ShortString operator+(const ShortString& a, std::string_view b) {
    ShortString r(a);
    r += b;
    return r;
  }

 private:
  std::string bytes_;
};

// Reads a ShortString field of maxLength + 1 bytes: a length byte, then the
// text. A length byte above maxLength (a damaged record) is read as maxLength.
ShortString ReadStringField(std::span<const std::uint8_t> record, std::size_t offset, std::size_t maxLength);

// Writes text (cut to maxLength) as a length byte and its bytes at offset.
// The bytes behind the text are left as they are unless zeroFill is set.
void WriteStringField(std::span<std::uint8_t> record, std::size_t offset, std::size_t maxLength, std::string_view text,
                      bool zeroFill = false);

// Upper-cases a..z only; every other byte stays as it is.
std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);

}  // namespace common
