// art.h - text-mode art from an editable UTF-8 source to code page 437
// bytes: a cell image ((character, attribute) pairs, row by row) and an ANSI
// file.
//
// Source format (UTF-8):
//   # a comment (before @text)
//   @size 80 25          columns and rows of the picture
//   @default 07          attribute (hex, foreground + 16 x background, bit 7 blink)
//                        of cells whose colour key is a blank or missing
//   @key B 1F            colour key character -> attribute
//   @text                then one line per row: the picture, characters as
//                        they look (box lines, shades, blocks); short lines
//                        are padded with blanks
//   @attr                then one line per row: a colour key per cell
//   @end
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cp437art {

struct Picture {
  int columns = 80;
  int rows = 25;
  std::vector<std::uint8_t> chars;  // columns * rows code page 437 bytes
  std::vector<std::uint8_t> attrs;  // columns * rows attributes
};

// Parses a source; on an error returns false with a message naming the line.
bool ParseArt(const std::string& source, Picture& picture, std::string& error);

// (character, attribute) pairs, row by row: columns * rows * 2 bytes.
std::string CellImage(const Picture& picture);

// An ANSI file drawing the picture from the top left: SGR colours, trailing
// blanks on black left out, CR LF between rows (none after a full row, which
// wraps by itself; the last row stops short of the bottom right cell so the
// screen does not scroll). utf8 writes the characters as UTF-8 instead of
// code page 437 and places each row with a cursor move (a preview for
// today's terminals, of any width). clear starts with ESC[2J.
std::string AnsiFile(const Picture& picture, bool utf8, bool clear);

// A C++ source defining `const std::uint8_t name[size]` (name may carry a
// namespace, "ns::kName") with the cell image.
std::string CppSource(const Picture& picture, const std::string& qualifiedName);

}  // namespace cp437art
