// Code page 437 to Unicode and back.
#include <gtest/gtest.h>

#include "common/cp437.h"

using namespace common;

// Checks the code page tables in both directions, the filter for text from files, and the UTF-8
// encoder and decoder. The table tests pair chosen glyphs with their bytes and then send each high
// byte to Unicode and back. The filter and the decoder are run on whole strings and compared with
// the full expected result.
TEST(Cp437, KnownGlyphs) {
  struct Case {
    std::uint8_t byte;
    char32_t code;
  } cases[] = {
      {0x41, U'A'},      {0xC4, U'\u2500'}, {0xDB, U'\u2588'}, {0xB0, U'\u2591'}, {0xFE, U'\u25A0'},
      {0x1E, U'\u25B2'}, {0x1F, U'\u25BC'}, {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0xE1, U'\u00DF'},
      {0x7F, U'\u2302'}, {0xFF, U'\u00A0'}, {0x00, U' '},      {0xF9, U'\u2219'}, {0xFA, U'\u00B7'},
  };
  for (auto c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.code) << int(c.byte);
}

// The way back can succeed for all 128 bytes only if no two of them share a glyph.
TEST(Cp437, EveryHighByteRoundTrips) {
  for (int b = 0x80; b < 256; ++b) {
    auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_EQ(UnicodeToCp437(U'\r'), 13);
  // The smiley is the screen glyph of byte 1, so a glyph from the control range also finds its way
  // back.
  EXPECT_EQ(UnicodeToCp437(U'\u263A'), 1);
  EXPECT_FALSE(UnicodeToCp437(U'\u4E00').has_value());
}

TEST(Cp437, TextFromFilesShowsWhatTerminalsWouldActOn) {
  std::string every;
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
  const std::string shown = ShownAsText(every);
  ASSERT_EQ(shown.size(), 256u);
  // The explicit length is needed because the text starts with NUL, which would otherwise end it
  // at once.
  const std::string actedOn = std::string("\0\a\b\t\n\v\f\r\033", 9);
  for (int b = 0; b < 256; ++b) {
    const char expected = actedOn.find(static_cast<char>(b)) == std::string::npos ? static_cast<char>(b)
                          : b == 0                                                ? ' '
                                                                                  : '\xFE';
    EXPECT_EQ(shown[static_cast<std::size_t>(b)], expected) << b;
    EXPECT_EQ(TerminalActsOn(static_cast<std::uint8_t>(b)), actedOn.find(static_cast<char>(b)) != std::string::npos)
        << b;
  }
}

TEST(Utf8, EncodesAndDecodesIncrementally) {
  // The literal is split because A is a hexadecimal digit and would be taken into the \xC4 escape.
  std::string s = Cp437ToUtf8(
      "\xC4"
      "A\xDB");
  EXPECT_EQ(s, "\u2500A\u2588");
  Utf8Decoder d;
  std::u32string got;
  for (char c : s + "\xE2\x94"
                    "B")  // a cut-off sequence, then B
    if (auto cp = d.Feed(static_cast<std::uint8_t>(c))) got.push_back(*cp);
  // The two bytes of the cut-off sequence add nothing here, and the B that interrupts them must
  // not be lost.
  EXPECT_EQ(got, U"\u2500A\u2588B");
}
