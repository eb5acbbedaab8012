// art.h - text-mode art from an editable UTF-8 source to code page 437
// bytes. One core (a grid of cells, each a code page 437 character and an
// attribute) with four source syntaxes in front and the writers behind. The
// writers give bytes; the build embeds them with bbspack_embed.
//
// Syntax "keys" (ParseArt), a picture with a separate colour layer:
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
//
// Syntax "paint" (ParsePaintArt), a text layer coloured by rules:
//   # ...                                 comment (before @art only)
//   @clear                                start with reset, clear and home
//   @paint C1 R1 C2 R2 FG BG [GLYPHS]     colour the cells of a rectangle;
//                                         with GLYPHS only cells showing one of
//                                         them (UTF-8, written together; "ink"
//                                         means every non-blank cell)
//   @cursor C R                           leave the cursor there at the end
//   @art                                  the text layer follows, row 1 first
// Rules apply in order, later ones over earlier ones; cells start as 7 on 0.
// The text layer is at most 24 rows of at most 79 columns (the picture is 79
// columns wide), so nothing on a DOS screen wraps or scrolls the status row.
//
// Syntax "markup" (ParseMarkupArt), colours inline, 80 columns a line:
//   "{XY}" sets the attribute (X background, Y foreground, hex digits),
//   "{*N:c}" repeats the character c N times, "{{" is a "{". The attribute
//   carries on into the next line; a short line is padded with spaces in the
//   attribute in force at its end. Lines starting with ";;" are comments.
//
// Syntax "title" (ParseTitle): the first line that is not a ";;" comment,
// plain text centred on an 80-column line, kept as its first 76 columns.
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
  bool clear = false;               // the ANSI file starts by clearing the screen
  int cursorColumn = 0;             // where RowsAnsiFile leaves the cursor (1-based; 0 = not moved)
  int cursorRow = 0;
};

// The front ends. On an error each returns false with a message naming the
// line (and column, where there is one).
bool ParseArt(const std::string& source, Picture& picture, std::string& error);
bool ParsePaintArt(const std::string& source, Picture& picture, std::string& error);
bool ParseMarkupArt(const std::string& source, Picture& picture, std::string& error);
bool ParseTitle(const std::string& source, Picture& picture, std::string& error);

// (character, attribute) pairs, row by row: columns * rows * 2 bytes.
std::string CellImage(const Picture& picture);

// The characters alone, row by row.
std::string CharBytes(const Picture& picture);

// The cell image followed by a terminating cell (0, attribute 0) and a 0
// byte: the readers' screen image. Refused (false) above kMaxReaderCells
// cells, terminating cell included: the text memory holds no more.
constexpr std::size_t kMaxReaderCells = 16304;  // 32 KB text window less the bottom line
bool ReaderImage(const Picture& picture, std::string& out, std::string& error);

// An ANSI file drawing the picture from the top left: SGR colours, trailing
// blanks on black left out, CR LF between rows (none after a full row, which
// wraps by itself; the last row stops short of the bottom right cell so the
// screen does not scroll). utf8 writes the characters as UTF-8 instead of
// code page 437 and places each row with a cursor move (a preview for
// today's terminals, of any width). picture.clear starts with ESC[2J.
std::string AnsiFile(const Picture& picture, bool utf8);

// An ANSI file that places each row with a cursor move: colours sent only
// when they change (a blank's foreground does not matter), runs of four or
// more black blanks skipped with a cursor move, black blanks at a row's ends
// and empty rows left out; at the end the cursor goes to picture's cursor.
// Draws over a screen without touching what lies around the picture.
std::string RowsAnsiFile(const Picture& picture);

// The door kit's ANSI forms, for text it writes inline with its own output.
// Each row runs up to its last cell that is not a blank on black; a colour
// change is sent only where the colour changes, as ESC[B;3F;4Gm (B 1 for a
// bright foreground; blink is not shown), and a blank on black keeps the
// foreground in force. DoorAnsi: the picture as one block, framed by ESC[0m,
// every row ended by CR LF, the colour carried from row to row.
// DoorAnsiLines: each row a piece of its own, starting with no colour in
// force and sending the foreground alone (ESC[B;3Fm), the pieces each ended
// by CR LF (which is not part of the piece).
std::string DoorAnsi(const Picture& picture);
std::string DoorAnsiLines(const Picture& picture);

}  // namespace cp437art
