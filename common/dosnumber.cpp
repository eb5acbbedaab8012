// dosnumber.cpp - reading DOS-era number fields.
#include "common/dosnumber.h"

#include <limits>

namespace common {
namespace {

// Turns the text of a number field into a sign and a magnitude, leaving range limits to the
// caller. ParseDosNumber walks the text once and DigitValue judges each character, so one bad
// character refuses the whole field. The resulting DosNumber then answers InRange, which refuses
// what does not fit, or Low16, which wraps instead.
std::optional<unsigned> DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (!hex) return std::nullopt;
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> DosNumber::InRange(std::int64_t low, std::int64_t high) const {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::int64_t>::max();
  if (overflowed || magnitude > kLargest + (negative ? 1 : 0)) return std::nullopt;
  // -2^63 has no positive counterpart: formed in unsigned arithmetic.
  const auto value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::uint16_t DosNumber::Low16() const {
  // Negating modulo 2^64 gives the two's complement bits: -1 becomes 0xFFFF, -32768 becomes
  // 0x8000.
  const std::uint64_t bits = negative ? 0 - magnitude : magnitude;
  return static_cast<std::uint16_t>(bits & 0xFFFFu);
}

std::optional<DosNumber> ParseDosNumber(std::string_view text, DosNumberSyntax syntax) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (syntax.tabsAreBlanks && text[i] == '\t'))) ++i;
  DosNumber number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
  bool hex = false;
  if (syntax.hexDigits && i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  }
  if (i == text.size()) return std::nullopt;  // no digits at all
  const unsigned base = hex ? 16 : 10;
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  for (; i < text.size(); ++i) {
    const auto digit = DigitValue(text[i], hex);
    if (!digit) return std::nullopt;
    // True exactly when magnitude * base + digit would pass 2^63. After 922337203685477580, a
    // digit 8 still fits and a 9 does not. The flag stays set, since a wrapped magnitude may look
    // small again.
    if (number.magnitude > (kLimit - *digit) / base) number.overflowed = true;
    number.magnitude = number.magnitude * base + *digit;  // wraps: the low bits stay exact
  }
  return number;
}

}  // namespace common
