// art.cpp - the art front ends (keys, paint rules, inline markup, title)
// over one cell grid, and the writers: cell images, ANSI files, the door
// kit's ANSI forms.
#include "tools/cp437art/art.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "common/cp437.h"

namespace cp437art {
namespace {

// Parses several text syntaxes into one Picture, a row-major grid of code page 437 characters and
// attribute bytes, and writes that grid out as raw cells or as ANSI sequences. Each parser splits
// its source into lines, decodes the UTF-8, sizes the grid through Reset and then fills cells by
// index. On bad input a parser returns false with a message, and the picture may by then be partly
// filled. The ANSI writers remember the colour last sent, so that a new sequence goes out only
// when the colour has to change.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  // Text after the last newline still counts as a line, but a final newline adds no empty one:
  // "a\nb" and "a\nb\n" both give two lines.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<char32_t> DecodeUtf8(const std::string& line) {
  std::vector<char32_t> out;
  // Each line gets a fresh decoder, so an unfinished sequence at the end of one line cannot spill
  // into the next.
  common::Utf8Decoder decoder;
  for (char c : line)
    if (auto cp = decoder.Feed(static_cast<std::uint8_t>(c))) out.push_back(*cp);
  return out;
}

std::string NotInCp437(char32_t c) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "U+%04X is not in code page 437", static_cast<unsigned>(c));
  return buf;
}

int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// Takes one or two digits: "7" gives 0x07 and "1F" gives 1 * 16 + 15 = 31. The value is left
// untouched on failure.
bool ParseHexByte(const std::string& text, std::uint8_t& value) {
  if (text.empty() || text.size() > 2) return false;
  unsigned v = 0;
  for (char c : text) {
    const int digit = HexDigit(static_cast<unsigned char>(c));
    if (digit < 0) return false;
    v = (v << 4) | static_cast<unsigned>(digit);
  }
  value = static_cast<std::uint8_t>(v);
  return true;
}

// Discards the old cells and fills the grid with spaces in attr. The clear flag and the cursor
// position are not touched.
void Reset(Picture& picture, int columns, int rows, std::uint8_t attr) {
  picture.columns = columns;
  picture.rows = rows;
  const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  picture.chars.assign(cells, ' ');
  picture.attrs.assign(cells, attr);
}

// Row and column count from 0: row 2, column 5 of an 80-column picture is cell 165. Nothing is
// range-checked here, so callers must check first.
std::size_t At(const Picture& picture, int row, int col) {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(picture.columns) + static_cast<std::size_t>(col);
}

// ANSI colour digits of the PC colours 0-7.
constexpr int kAnsiDigit[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The leading 0 drops bold and blink left from the previous colour. Attribute 0x1E has foreground
// 14, sent as bold plus digit 3, and background 1, sent as digit 4: "0;1;33;44".
std::string Sgr(std::uint8_t attr) {
  std::string s = "\033[0;";
  if (attr & 0x08) s += "1;";
  if (attr & 0x80) s += "5;";
  s += "3" + std::to_string(kAnsiDigit[attr & 7]) + ";4" + std::to_string(kAnsiDigit[(attr >> 4) & 7]) + "m";
  return s;
}

// The mask looks at the three background bits only, so foreground and blink do not stop a space
// from counting as blank.
bool BlackBlank(const Picture& picture, std::size_t i) {
  return picture.chars[i] == ' ' && (picture.attrs[i] & 0x70) == 0;
}

// The markup and title syntaxes' characters: control and undecodable ones
// cannot be shown.
bool MarkupChar(char32_t c, std::uint8_t& byte, std::string& error) {
  if (c == 0 || c == '\t' || c == U'\uFFFD') {
    error = "a character the screen cannot show";
    return false;
  }
  auto b = common::UnicodeToCp437(c);
  if (!b) {
    error = NotInCp437(c);
    return false;
  }
  byte = *b;
  return true;
}

// One markup line into the picture's row `row` (80 cells).
bool MarkupLine(const std::string& text, std::uint8_t& attribute, Picture& picture, int row, std::string& error) {
  std::vector<char32_t> cps = DecodeUtf8(text);
  int col = 0;
  // The attribute is captured by reference, so a colour change in the markup applies to the cells
  // put after it and not to earlier ones.
  auto put = [&](std::uint8_t ch) {
    if (col >= picture.columns) {
      error = "line longer than 80 columns";
      return false;
    }
    picture.chars[At(picture, row, col)] = ch;
    picture.attrs[At(picture, row, col)] = attribute;
    ++col;
    return true;
  };
  for (std::size_t i = 0; i < cps.size(); ++i) {
    std::uint8_t ch = 0;
    if (cps[i] != '{') {
      if (!MarkupChar(cps[i], ch, error) || !put(ch)) return false;
      continue;
    }
    // The doubled brace has to be tested before the search for '}', or it would be read as the
    // start of markup.
    if (i + 1 < cps.size() && cps[i + 1] == '{') {
      if (!put('{')) return false;
      ++i;
      continue;
    }
    std::size_t close = i + 1;
    while (close < cps.size() && cps[close] != '}') ++close;
    if (close >= cps.size()) {
      error = "markup without a closing '}'";
      return false;
    }
    std::vector<char32_t> inner(cps.begin() + static_cast<long>(i) + 1, cps.begin() + static_cast<long>(close));
    // "{1E}" sets 1 * 16 + 14 = 0x1E and fills no cell. The attribute belongs to the caller and so
    // outlives this line.
    if (inner.size() == 2 && HexDigit(inner[0]) >= 0 && HexDigit(inner[1]) >= 0) {
      attribute = static_cast<std::uint8_t>(HexDigit(inner[0]) * 16 + HexDigit(inner[1]));
    } else if (inner.size() >= 4 && inner[0] == '*' && inner[inner.size() - 2] == ':') {
      // For "{*12:-}" the inner text is "*12:-", k runs over 1 and 2, and count becomes 1 * 10 + 2
      // = 12. The last character is the one repeated.
      int count = 0;
      for (std::size_t k = 1; k + 2 < inner.size(); ++k) {
        // The test on count comes before each further digit, so count can reach 80 * 10 + 9 = 809
        // at most and cannot overflow; put then refuses whatever passes the row's end.
        if (inner[k] < '0' || inner[k] > '9' || count > 80) {
          error = "bad repeat count";
          return false;
        }
        count = count * 10 + static_cast<int>(inner[k] - '0');
      }
      if (!MarkupChar(inner.back(), ch, error)) return false;
      for (int k = 0; k < count; ++k)
        if (!put(ch)) return false;
    } else {
      error = "unknown markup";
      return false;
    }
    // The loop's own increment then steps past the closing brace.
    i = close;
  }
  // Only attributes are written, because Reset has already filled the characters with spaces.
  for (; col < picture.columns; ++col) picture.attrs[At(picture, row, col)] = attribute;  // padding blanks
  return true;
}

}  // namespace

bool ParseArt(const std::string& source, Picture& picture, std::string& error) {
  std::vector<std::string> lines = SplitLines(source);
  std::map<char32_t, std::uint8_t> keys;
  std::uint8_t defaultAttr = 0x07;
  int columns = 80, rows = 25;
  enum class Section { kHeader, kText, kAttr, kDone } section = Section::kHeader;
  std::vector<std::vector<char32_t>> text, attr;
  auto fail = [&](std::size_t lineIndex, const std::string& message) {
    error = "line " + std::to_string(lineIndex + 1) + ": " + message;
    return false;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (section == Section::kDone) break;
    // The markers are tested before the section's own handling, so an art row that begins with one
    // of these words is taken as a marker. Once a section has begun, header lines are no longer
    // recognised.
    if (line.rfind("@text", 0) == 0) {
      section = Section::kText;
      continue;
    }
    if (line.rfind("@attr", 0) == 0) {
      section = Section::kAttr;
      continue;
    }
    if (line.rfind("@end", 0) == 0) {
      section = Section::kDone;
      continue;
    }
    if (section == Section::kText) {
      // Rows are kept as they stand: an empty line is an empty row, and '#' starts no comment
      // here.
      text.push_back(DecodeUtf8(line));
      continue;
    }
    if (section == Section::kAttr) {
      attr.push_back(DecodeUtf8(line));
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "@size") {
      if (!(in >> columns >> rows) || columns < 1 || rows < 1 || columns > 255 || rows > 255)
        return fail(i, "@size wants columns and rows");
    } else if (word == "@default") {
      std::string hex;
      in >> hex;
      if (!ParseHexByte(hex, defaultAttr)) return fail(i, "@default wants a hex attribute");
    } else if (word == "@key") {
      std::string keyText, hex;
      in >> keyText >> hex;
      std::vector<char32_t> key = DecodeUtf8(keyText);
      std::uint8_t value = 0;
      if (key.size() != 1 || !ParseHexByte(hex, value)) return fail(i, "@key wants a character and a hex attribute");
      // A later @key for the same character replaces the earlier one.
      keys[key[0]] = value;
    } else {
      return fail(i, "unknown line \"" + line + "\"");
    }
  }
  // Both row counts are checked before any cell is filled, since At would index outside the grid
  // for a row too many.
  if (text.size() > static_cast<std::size_t>(rows)) {
    error = "the text has " + std::to_string(text.size()) + " rows, more than " + std::to_string(rows);
    return false;
  }
  if (attr.size() > static_cast<std::size_t>(rows)) {
    error = "the colours have more than " + std::to_string(rows) + " rows";
    return false;
  }
  // Cells that the text or colour rows do not reach stay spaces in the default attribute, so short
  // and absent rows are accepted.
  Reset(picture, columns, rows, defaultAttr);
  for (std::size_t row = 0; row < text.size(); ++row) {
    // The width is counted in decoded characters, not in UTF-8 bytes.
    if (text[row].size() > static_cast<std::size_t>(columns)) {
      error = "text row " + std::to_string(row + 1) + " is " + std::to_string(text[row].size()) + " wide";
      return false;
    }
    for (std::size_t col = 0; col < text[row].size(); ++col) {
      auto byte = common::UnicodeToCp437(text[row][col]);
      if (!byte) {
        error = "text row " + std::to_string(row + 1) + " column " + std::to_string(col + 1) + ": " +
                NotInCp437(text[row][col]);
        return false;
      }
      picture.chars[At(picture, static_cast<int>(row), static_cast<int>(col))] = *byte;
    }
  }
  for (std::size_t row = 0; row < attr.size(); ++row) {
    if (attr[row].size() > static_cast<std::size_t>(columns)) {
      error = "colour row " + std::to_string(row + 1) + " is too wide";
      return false;
    }
    for (std::size_t col = 0; col < attr[row].size(); ++col) {
      char32_t key = attr[row][col];
      // A space in the colour map keeps the default attribute and needs no key.
      if (key == U' ') continue;
      auto it = keys.find(key);
      if (it == keys.end()) {
        error = "colour row " + std::to_string(row + 1) + " column " + std::to_string(col + 1) + ": no @key for it";
        return false;
      }
      picture.attrs[At(picture, static_cast<int>(row), static_cast<int>(col))] = it->second;
    }
  }
  return true;
}

bool ParsePaintArt(const std::string& source, Picture& picture, std::string& error) {
  constexpr int kMaxColumns = 79;
  constexpr int kMaxRows = 24;
  struct Paint {
    int c1, r1, c2, r2, fg, bg;
    std::vector<char32_t> glyphs;
    bool ink = false;
  };
  std::vector<Paint> paints;
  std::vector<std::vector<char32_t>> rows;
  bool clear = false, inArt = false;
  int cursorCol = 0, cursorRow = 0;
  const std::vector<std::string> lines = SplitLines(source);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    auto fail = [&](const std::string& message) {
      error = "line " + std::to_string(i + 1) + ": " + message;
      return false;
    };
    // After @art every line is a row, including empty ones and those that start with '#' or '@'.
    if (inArt) {
      // Trailing spaces are dropped before the width test, so padding left by an editor does not
      // make a row too wide.
      auto cps = DecodeUtf8(line);
      while (!cps.empty() && cps.back() == U' ') cps.pop_back();
      if (static_cast<int>(cps.size()) > kMaxColumns) return fail("row wider than 79 columns");
      rows.push_back(cps);
      if (static_cast<int>(rows.size()) > kMaxRows) return fail("more than 24 rows");
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string directive;
    words >> directive;
    if (directive == "@clear") {
      clear = true;
    } else if (directive == "@art") {
      inArt = true;
    } else if (directive == "@cursor") {
      if (!(words >> cursorCol >> cursorRow)) return fail("@cursor needs C R");
    } else if (directive == "@paint") {
      Paint p{};
      if (!(words >> p.c1 >> p.r1 >> p.c2 >> p.r2 >> p.fg >> p.bg)) return fail("@paint needs C1 R1 C2 R2 FG BG");
      if (p.fg < 0 || p.fg > 15 || p.bg < 0 || p.bg > 7) return fail("colour out of range");
      std::string glyphs;
      // The glyph list is optional and ends at white space, so a space cannot be one of its
      // glyphs.
      if (words >> glyphs) {
        if (glyphs == "ink") p.ink = true;
        else p.glyphs = DecodeUtf8(glyphs);
      }
      paints.push_back(p);
    } else {
      return fail("unknown directive " + directive);
    }
  }
  if (!inArt) {
    error = "no @art section";
    return false;
  }
  // The grid is as high as the number of art rows, which may be none, and rules reaching below it
  // are clipped.
  Reset(picture, kMaxColumns, static_cast<int>(rows.size()), 0x07);
  picture.clear = clear;
  picture.cursorColumn = cursorCol;
  picture.cursorRow = cursorRow;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      auto byte = common::UnicodeToCp437(rows[r][c]);
      // Terminals act on control bytes instead of drawing them, so these are refused even where
      // the code page has a glyph for them.
      if (!byte || *byte < 32 || *byte == 127) {
        error = "art row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) +
                ": glyph not printable in code page 437";
        return false;
      }
      picture.chars[At(picture, static_cast<int>(r), static_cast<int>(c))] = *byte;
    }
  }
  // Rules run after all glyphs are in place because they can select cells by glyph; where
  // rectangles overlap, the later rule wins.
  for (const Paint& p : paints) {
    // Coordinates count from 1 and are clipped: with 10 rows, a rectangle from 0,0 to 100,30
    // covers columns 1 to 79 and rows 1 to 10. One whose end lies before its start paints nothing.
    for (int r = std::max(p.r1, 1); r <= std::min(p.r2, picture.rows); ++r) {
      for (int c = std::max(p.c1, 1); c <= std::min(p.c2, kMaxColumns); ++c) {
        const std::size_t i = At(picture, r - 1, c - 1);
        if (p.ink && picture.chars[i] == ' ') continue;
        // Glyphs are compared as code page bytes, so one without a byte there matches no cell.
        if (!p.glyphs.empty() && std::none_of(p.glyphs.begin(), p.glyphs.end(), [&](char32_t g) {
              return common::UnicodeToCp437(g) == picture.chars[i];
            }))
          continue;
        // The shift binds before the or: 14 on 1 gives 14 | 16 = 0x1E. A background of at most 7
        // leaves the blink bit clear.
        picture.attrs[i] = static_cast<std::uint8_t>(p.fg | p.bg << 4);
      }
    }
  }
  return true;
}

bool ParseMarkupArt(const std::string& source, Picture& picture, std::string& error) {
  const std::vector<std::string> lines = SplitLines(source);
  std::vector<std::size_t> used;  // the lines that are rows, comments left out
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(";;", 0) != 0) used.push_back(i);
  // The rows have to be counted first, without the comments, because the grid is sized before any
  // line is converted.
  Reset(picture, 80, static_cast<int>(used.size()), 0x07);
  // Declared outside the loop so that a colour carries on into the next line.
  std::uint8_t attribute = 0x07;
  for (std::size_t row = 0; row < used.size(); ++row) {
    if (!MarkupLine(lines[used[row]], attribute, picture, static_cast<int>(row), error)) {
      error = "line " + std::to_string(used[row] + 1) + ": " + error;
      return false;
    }
  }
  return true;
}

bool ParseTitle(const std::string& source, Picture& picture, std::string& error) {
  constexpr std::size_t kWidth = 76;
  const std::vector<std::string> lines = SplitLines(source);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(";;", 0) == 0) continue;
    auto fail = [&](const std::string& message) {
      error = "line " + std::to_string(i + 1) + ": " + message;
      return false;
    };
    const std::vector<char32_t> cps = DecodeUtf8(lines[i]);
    if (cps.size() > kWidth) return fail("title longer than 76 characters");
    // Centring is on 80 columns though only 76 are stored. A title of 73 gets left = 3 and ends
    // exactly at 76; one of 74 also gets 3 and is refused at 77.
    const std::size_t left = (80 - cps.size()) / 2;
    if (left + cps.size() > kWidth) return fail("centred title runs past column 75");
    Reset(picture, static_cast<int>(kWidth), 1, 0x07);
    for (std::size_t k = 0; k < cps.size(); ++k) {
      std::uint8_t byte = 0;
      if (!MarkupChar(cps[k], byte, error)) return fail(error);
      picture.chars[left + k] = byte;
    }
    return true;
  }
  // Reached only when the source is empty or holds nothing but comments.
  error = "need exactly one line";
  return false;
}

// Each cell is its character byte followed by its attribute byte, so 80 x 25 cells give 4000
// bytes.
std::string CellImage(const Picture& picture) {
  std::string out;
  out.reserve(picture.chars.size() * 2);
  for (std::size_t i = 0; i < picture.chars.size(); ++i) {
    out.push_back(static_cast<char>(picture.chars[i]));
    out.push_back(static_cast<char>(picture.attrs[i]));
  }
  return out;
}

std::string CharBytes(const Picture& picture) { return std::string(picture.chars.begin(), picture.chars.end()); }

bool ReaderImage(const Picture& picture, std::string& out, std::string& error) {
  // The extra one is the terminating cell, which counts against the limit; the single byte after
  // it does not.
  const std::size_t cells = picture.chars.size() + 1;
  if (cells > kMaxReaderCells) {
    error = "image of " + std::to_string(cells) + " cells is larger than the " + std::to_string(kMaxReaderCells) +
            " cells the text memory holds";
    return false;
  }
  out = CellImage(picture);
  // Two zeros form the terminating cell and the third is the closing byte, so 3 picture cells give
  // 6 + 3 = 9 bytes.
  out.append(3, '\0');
  return true;
}

std::string AnsiFile(const Picture& picture, bool utf8) {
  std::string out = "\033[0m";
  if (picture.clear) out += "\033[2J\033[H";
  // No attribute byte equals -1, so the first cell written sends its colour.
  int current = -1;
  for (int row = 0; row < picture.rows; ++row) {
    const std::size_t base = At(picture, row, 0);
    const bool lastRow = row == picture.rows - 1;
    // The preview places each row itself, so it also looks right on a terminal wider than the picture.
    if (utf8) out += "\033[" + std::to_string(row + 1) + ";1H";
    // The byte form leaves out the bottom right cell, because a character there can make a
    // terminal wrap and scroll the screen.
    int end = lastRow && !utf8 ? picture.columns - 1 : picture.columns;
    while (end > 0 && BlackBlank(picture, base + static_cast<std::size_t>(end) - 1)) --end;
    for (int col = 0; col < end; ++col) {
      const std::uint8_t a = picture.attrs[base + static_cast<std::size_t>(col)];
      const std::uint8_t c = picture.chars[base + static_cast<std::size_t>(col)];
      if (a != current) {
        out += Sgr(a);
        current = a;
      }
      if (utf8) common::AppendUtf8(out, c == 0 ? U' ' : common::Cp437ToUnicode(c));
      else out.push_back(static_cast<char>(c));
    }
    // A row written to its full width gets no line break, as the terminal wraps by itself and a
    // break would add an empty line. This relies on the screen being as wide as the picture.
    if (!utf8 && !lastRow && end < picture.columns) {
      if (current != -1 && (current & 0x70) != 0) {
        out += "\033[0m";  // a new line must not start in a coloured background
        // The reset dropped the colour on the terminal too, so the next cell must send its own
        // again.
        current = -1;
      }
      out += "\r\n";
    }
  }
  out += utf8 ? "\033[0m\r\n" : "\033[0m";
  return out;
}

// Places each row that shows something by cursor position and uses no line breaks. Skipped blanks
// are not drawn, so unless the picture clears the screen, what was there before shows through.
std::string RowsAnsiFile(const Picture& picture) {
  std::string out;
  if (picture.clear) out += "\033[0m\033[2J\033[1;1H";
  int current = -1;
  for (int r = 0; r < picture.rows; ++r) {
    const std::size_t base = At(picture, r, 0);
    auto blank = [&](int c) { return BlackBlank(picture, base + static_cast<std::size_t>(c)); };
    int last = picture.columns;
    while (last > 0 && blank(last - 1)) --last;
    if (last == 0) continue;
    // Since last is above 0, the row holds a cell that is not blank, and this search stops there.
    int first = 0;
    while (blank(first)) ++first;
    out += "\033[" + std::to_string(r + 1) + ";" + std::to_string(first + 1) + "H";
    for (int c = first; c < last;) {
      if (blank(c)) {
        int run = 0;
        while (c + run < last && blank(c + run)) ++run;
        // A move over 4 cells takes 4 bytes, as many as the spaces it replaces, so shorter runs
        // are cheaper written out as spaces.
        if (run >= 4) {
          out += "\033[" + std::to_string(run) + "C";
          c += run;
          continue;
        }
      }
      const std::uint8_t a = picture.attrs[base + static_cast<std::size_t>(c)];
      const std::uint8_t ch = picture.chars[base + static_cast<std::size_t>(c)];
      // A blank shows only its background, so its foreground may be anything.
      const bool same = current >= 0 && (a & 0xF0) == (current & 0xF0) && ((a & 0x0F) == (current & 0x0F) || ch == ' ');
      // When a blank is let through, current keeps the colour last sent, so the next visible glyph
      // is compared with what the terminal really has.
      if (!same) {
        out += Sgr(a);
        current = a;
      }
      out.push_back(static_cast<char>(ch));
      ++c;
    }
  }
  out += "\033[0m";
  // The cursor move comes last, since drawing would move the cursor again; a zero in either field
  // leaves it where the drawing ended.
  if (picture.cursorColumn > 0 && picture.cursorRow > 0)
    out += "\033[" + std::to_string(picture.cursorRow) + ";" + std::to_string(picture.cursorColumn) + "H";
  return out;
}

namespace {

// One row in the door kit's form; current is the colour in force (-1 none).
void DoorAnsiRow(const Picture& picture, int row, bool background, int& current, std::string& out) {
  const std::size_t base = At(picture, row, 0);
  int end = picture.columns;
  while (end > 0 && BlackBlank(picture, base + static_cast<std::size_t>(end) - 1)) --end;
  for (int col = 0; col < end; ++col) {
    const std::uint8_t a = picture.attrs[base + static_cast<std::size_t>(col)];
    const std::uint8_t ch = picture.chars[base + static_cast<std::size_t>(col)];
    int fg = a & 0x0F;
    // Without backgrounds each cell counts as black, so a space inside a row keeps the colour in
    // force. The mask drops the blink bit, which this form does not send.
    const int bg = background ? (a >> 4) & 7 : 0;
    if (ch == ' ' && bg == 0) fg = current >= 0 ? current & 0x0F : 7;  // a blank shows its background only
    const int colour = fg | bg << 4;
    if (colour != current) {
      // The first number is 1 for foregrounds 8 to 15 and otherwise 0, which also resets.
      // Foreground 14 on 1 gives "1;33;44", or "1;33" without the background.
      out += "\033[" + std::to_string(fg >> 3) + ";3" + std::to_string(kAnsiDigit[fg & 7]);
      if (background) out += ";4" + std::to_string(kAnsiDigit[bg]);
      out += "m";
      current = colour;
    }
    out.push_back(static_cast<char>(ch));
  }
}

}  // namespace

std::string DoorAnsi(const Picture& picture) {
  std::string out = "\033[0m";
  // The colour in force carries over from row to row, as the rows are sent as one stream.
  int current = -1;
  for (int row = 0; row < picture.rows; ++row) {
    DoorAnsiRow(picture, row, true, current, out);
    out += "\r\n";
  }
  return out + "\033[0m";
}

std::string DoorAnsiLines(const Picture& picture) {
  std::string out;
  for (int row = 0; row < picture.rows; ++row) {
    // Starting afresh makes each line that shows anything set its own colour, so it does not
    // depend on the line before it.
    int current = -1;
    DoorAnsiRow(picture, row, false, current, out);
    out += "\r\n";
  }
  return out;
}

}  // namespace cp437art
