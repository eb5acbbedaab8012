// cp437.h - code page 437 (the PC text screen's character set) to Unicode and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// The glyph a PC text screen shows for each byte, as a Unicode code point.
// Bytes 0x01-0x1F and 0x7F are the screen glyphs (smileys, arrows, house),
// byte 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The code page 437 byte for a code point, if the code page has it. Plain
// ASCII 0x00-0x7F maps to itself (control characters included), so text
// typed on a UTF-8 terminal comes back as the bytes a PC would have sent.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

// The UTF-8 text of code page 437 bytes, each byte as its screen glyph.
std::string Cp437ToUtf8(std::string_view bytes);

// True for the bytes a terminal acts on instead of showing their glyph:
// NUL, BEL, BS, TAB, LF, VT, FF, CR and ESC.
bool TerminalActsOn(std::uint8_t byte);

// Text read from a file, made fit to show: every byte a terminal acts on
// becomes a printable one (NUL a blank, the others the block 0xFE), so the
// text can neither move the cursor nor start a control sequence. All other
// bytes stay, and show as their screen glyphs on a PC screen, on an ANSI
// terminal and through a UTF-8 link alike.
std::string ShownAsText(std::string_view bytes);

// Decodes UTF-8 input incrementally: feed bytes, get a code point once a
// sequence is complete. Malformed sequences give U+FFFD.
class Utf8Decoder {
 public:
  // Returns a code point when byte completes one; nothing while inside a sequence.
  std::optional<char32_t> Feed(std::uint8_t byte);

 private:
  char32_t value_ = 0;
  int remaining_ = 0;
};

}  // namespace common
