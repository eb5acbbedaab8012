// shortstring.cpp - length-prefixed string fields.
#include "common/shortstring.h"

#include <algorithm>
#include <stdexcept>

namespace common {

// Reads and writes text fields of maxLength + 1 bytes inside a record, and changes the case of
// ASCII letters. Both field functions check the whole field against the record, not just the
// text's part, and throw before touching a byte. Both also limit the length to maxLength, so
// neighbouring fields stay out of reach.
ShortString ReadStringField(std::span<const std::uint8_t> record, std::size_t offset, std::size_t maxLength) {
  if (offset + 1 + maxLength > record.size()) throw std::out_of_range("string field outside record");
  std::size_t length = std::min<std::size_t>(record[offset], maxLength);
  return ShortString(std::string_view(reinterpret_cast<const char*>(record.data() + offset + 1), length));
}

void WriteStringField(std::span<std::uint8_t> record, std::size_t offset, std::size_t maxLength, std::string_view text,
                      bool zeroFill) {
  if (offset + 1 + maxLength > record.size()) throw std::out_of_range("string field outside record");
  std::size_t length = std::min(text.size(), maxLength);
  // Must come before the next writes, as it clears the length byte too.
  if (zeroFill) std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(offset), maxLength + 1, std::uint8_t{0});
  record[offset] = static_cast<std::uint8_t>(length);
  std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), length,
              record.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

// Bytes from 0x80 up fall outside both bounds, so accented letters keep their case.
std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace common
