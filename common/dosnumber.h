// dosnumber.h - numbers in DOS-era text fields (drop-file lines, index
// entries, command-line options), read as the Pascal run-time's Val read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace common {

// What a field may hold besides an optional sign and decimal digits.
struct DosNumberSyntax {
  bool hexDigits = true;       // "$" and hexadecimal digits (either case)
  bool tabsAreBlanks = false;  // leading tabs are skipped like blanks
};

// A number read from a field: its sign and digits, before any range applies.
struct DosNumber {
  bool negative = false;
  std::uint64_t magnitude = 0;  // modulo 2^64 when the digits go beyond
  bool overflowed = false;      // the digits went beyond 2^63

  // The value when it lies in [low, high]; nullopt otherwise.
  std::optional<std::int64_t> InRange(std::int64_t low, std::int64_t high) const;
  // The value's low 16 bits, as a 16-bit variable held it whatever its size.
  std::uint16_t Low16() const;
};

// Reads text as a whole: leading blanks, an optional "+" or "-", then the
// digits up to the end. nullopt when there are no digits or anything else
// follows (trailing blanks included).
std::optional<DosNumber> ParseDosNumber(std::string_view text, DosNumberSyntax syntax = {});

}  // namespace common
