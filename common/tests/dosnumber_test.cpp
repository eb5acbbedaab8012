// Number fields read as the DOS run-time read them, under each range the
// programs put on them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "common/dosnumber.h"

using namespace common;

namespace {

// Checks which field texts parse, and what InRange and Low16 make of the numbers. The first test
// runs through Whole, which folds "does not parse" and "out of range" into kNone, so a table row
// needs just one expected value. The second test calls ParseDosNumber directly to tell a refused
// range from a failed parse.
constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();  // does not parse

// The low bound is one above the minimum, so no number that parses can be mistaken for kNone.
std::int64_t Whole(std::string_view text, DosNumberSyntax syntax) {
  auto n = ParseDosNumber(text, syntax);
  return n ? n->InRange(std::numeric_limits<std::int64_t>::min() + 1, std::numeric_limits<std::int64_t>::max())
                 .value_or(kNone)
           : kNone;
}

TEST(DosNumber, SyntaxOfAField) {
  const DosNumberSyntax hex{};
  const DosNumberSyntax decimal{.hexDigits = false};
  const DosNumberSyntax tabs{.hexDigits = true, .tabsAreBlanks = true};
  // The sign stands before the dollar sign, so "-$ff" is -255 while "$-1" is refused. Just one
  // sign is taken, hence "+-5" fails at its second character.
  struct Case {
    const char* text;
    DosNumberSyntax syntax;
    std::int64_t value;
  } cases[] = {
      {"57600", hex, 57600},   {"  -12", hex, -12},  {"+7", hex, 7},      {"$1F", hex, 31},        {"-$ff", hex, -255},
      {"$1F", decimal, kNone}, {"12", decimal, 12},  {"", hex, kNone},    {"   ", hex, kNone},     {"-", hex, kNone},
      {"$", hex, kNone},       {"12 ", hex, kNone},  {"1x", hex, kNone},  {"+-5", decimal, kNone}, {"\t9", hex, kNone},
      {"\t 9", tabs, 9},       {"9\t", tabs, kNone}, {"$-1", hex, kNone}, {"0x10", hex, kNone},    {"007", decimal, 7},
  };
  for (const auto& c : cases) EXPECT_EQ(Whole(c.text, c.syntax), c.value) << '"' << c.text << '"';
}

TEST(DosNumber, RangesAndWrapping) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> int16;  // InRange(-32768, 32767)
    std::uint16_t low16;
  } cases[] = {
      {"32767", 32767, 0x7FFF},
      {"-32768", -32768, 0x8000},
      {"32768", std::nullopt, 0x8000},
      {"65536", std::nullopt, 0},
      {"-1", -1, 0xFFFF},
      {"115200", std::nullopt, 49664},
      // Far beyond 64 bits: out of every range, yet its low 16 bits are exact
      // (10^30 is a multiple of 2^16).
      {"1000000000000000000000000000000", std::nullopt, 0},
      {"$10001", std::nullopt, 1},
      {"-$10001", std::nullopt, 0xFFFF},
  };
  for (const auto& c : cases) {
    auto n = ParseDosNumber(c.text);
    ASSERT_TRUE(n) << c.text;
    EXPECT_EQ(n->InRange(-32768, 32767), c.int16) << c.text;
    // Low16 is checked even where InRange refuses: 115200 - 65536 = 49664.
    EXPECT_EQ(n->Low16(), c.low16) << c.text;
  }
  // The ends of the 64-bit range, and one past them.
  EXPECT_EQ(ParseDosNumber("-9223372036854775808")->InRange(std::numeric_limits<std::int64_t>::min(), 0),
            std::numeric_limits<std::int64_t>::min());
  // 2^63 does not set overflowed, because it is valid with a minus sign; InRange has to refuse the
  // positive one.
  EXPECT_EQ(ParseDosNumber("9223372036854775808")->InRange(0, std::numeric_limits<std::int64_t>::max()), std::nullopt);
  // One further, the parser itself sets overflowed, and the sign no longer helps.
  EXPECT_EQ(ParseDosNumber("-9223372036854775809")->InRange(std::numeric_limits<std::int64_t>::min(), 0), std::nullopt);
}

}  // namespace
