// ansiart.cpp - turns an editable art source (UTF-8 text layer plus paint
// rules) into code page 437 ANSI bytes for BBS screens.
//
// Source format, line by line:
//   # ...                                 comment (before @art only)
//   @clear                                start with reset, clear and home
//   @paint C1 R1 C2 R2 FG BG [GLYPHS]     colour the cells of a rectangle;
//                                         with GLYPHS only cells showing one of
//                                         them (UTF-8, written together; "ink"
//                                         means every non-blank cell)
//   @cursor C R                           leave the cursor there at the end
//   @art                                  the text layer follows, row 1 first
// Rules apply in order, later ones over earlier ones; cells start as 7 on 0.
// The text layer is at most 24 rows of at most 79 columns, so nothing on a
// DOS screen wraps or scrolls the status bar row. The output positions each
// row itself and is the same for the same source, byte for byte.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp437.h"

namespace {

constexpr int kMaxColumns = 79;
constexpr int kMaxRows = 24;

struct Cell {
  std::uint8_t ch = ' ';
  int fg = 7;
  int bg = 0;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  std::cerr << "ansiart: " << where << ": " << what << "\n";
  std::exit(1);
}

std::vector<char32_t> DecodeUtf8(const std::string& text) {
  std::vector<char32_t> out;
  common::Utf8Decoder decoder;
  for (char c : text) {
    if (auto cp = decoder.Feed(static_cast<std::uint8_t>(c))) out.push_back(*cp);
  }
  return out;
}

// PC colour to ANSI colour digit.
int AnsiDigit(int pc) {
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[pc & 7];
}

std::string Sgr(int fg, int bg) {
  std::string s = "\033[0;";
  if (fg >= 8) s += "1;";
  s += "3" + std::to_string(AnsiDigit(fg)) + ";4" + std::to_string(AnsiDigit(bg)) + "m";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: ansiart SOURCE.art OUTPUT.ANS\n";
    return 2;
  }
  const std::string sourceName = argv[1];
  std::ifstream in(sourceName, std::ios::binary);
  if (!in) Fail(sourceName, "cannot open");

  struct Paint {
    int c1, r1, c2, r2, fg, bg;
    std::vector<char32_t> glyphs;
    bool ink = false;
  };
  std::vector<Paint> paints;
  std::vector<std::vector<char32_t>> rows;
  bool clear = false, inArt = false;
  int cursorCol = 0, cursorRow = 0;

  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = sourceName + ":" + std::to_string(lineNo);
    if (inArt) {
      auto cps = DecodeUtf8(line);
      while (!cps.empty() && cps.back() == U' ') cps.pop_back();
      if (static_cast<int>(cps.size()) > kMaxColumns) Fail(where, "row wider than 79 columns");
      rows.push_back(cps);
      if (static_cast<int>(rows.size()) > kMaxRows) Fail(where, "more than 24 rows");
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
      if (!(words >> cursorCol >> cursorRow)) Fail(where, "@cursor needs C R");
    } else if (directive == "@paint") {
      Paint p{};
      if (!(words >> p.c1 >> p.r1 >> p.c2 >> p.r2 >> p.fg >> p.bg)) Fail(where, "@paint needs C1 R1 C2 R2 FG BG");
      if (p.fg < 0 || p.fg > 15 || p.bg < 0 || p.bg > 7) Fail(where, "colour out of range");
      std::string glyphs;
      if (words >> glyphs) {
        if (glyphs == "ink") p.ink = true; else p.glyphs = DecodeUtf8(glyphs);
      }
      paints.push_back(p);
    } else {
      Fail(where, "unknown directive " + directive);
    }
  }
  if (!inArt) Fail(sourceName, "no @art section");

  // Text layer to cells.
  std::vector<std::vector<Cell>> cells(rows.size(), std::vector<Cell>(kMaxColumns));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      auto byte = common::UnicodeToCp437(rows[r][c]);
      if (!byte || *byte < 32 || *byte == 127) {
        Fail(sourceName + " art row " + std::to_string(r + 1) + " column " + std::to_string(c + 1),
             "glyph not printable in code page 437");
      }
      cells[r][c].ch = *byte;
    }
  }
  for (const Paint& p : paints) {
    for (int r = std::max(p.r1, 1); r <= std::min<int>(p.r2, static_cast<int>(rows.size())); ++r) {
      for (int c = std::max(p.c1, 1); c <= std::min(p.c2, kMaxColumns); ++c) {
        Cell& cell = cells[r - 1][c - 1];
        if (p.ink && cell.ch == ' ') continue;
        if (!p.glyphs.empty()) {
          bool match = false;
          for (char32_t g : p.glyphs) match = match || common::UnicodeToCp437(g) == cell.ch;
          if (!match) continue;
        }
        cell.fg = p.fg;
        cell.bg = p.bg;
      }
    }
  }

  // Cells to ANSI: each row positioned, colours sent only when they change,
  // runs of black blanks skipped with a cursor move, trailing ones left out.
  std::string out;
  if (clear) out += "\033[0m\033[2J\033[1;1H";
  int curFg = -1, curBg = -1;
  auto isBlank = [](const Cell& c) { return c.ch == ' ' && c.bg == 0; };
  for (std::size_t r = 0; r < cells.size(); ++r) {
    int last = kMaxColumns;
    while (last > 0 && isBlank(cells[r][last - 1])) --last;
    if (last == 0) continue;
    int first = 0;
    while (isBlank(cells[r][first])) ++first;
    out += "\033[" + std::to_string(r + 1) + ";" + std::to_string(first + 1) + "H";
    for (int c = first; c < last;) {
      if (isBlank(cells[r][c])) {
        int run = 0;
        while (c + run < last && isBlank(cells[r][c + run])) ++run;
        if (run >= 4) {
          out += "\033[" + std::to_string(run) + "C";
          c += run;
          continue;
        }
      }
      const Cell& cell = cells[r][c];
      // A blank shows only its background, so its foreground may be anything.
      bool same = cell.bg == curBg && (cell.fg == curFg || cell.ch == ' ');
      if (!same) {
        out += Sgr(cell.fg, cell.bg);
        curFg = cell.fg;
        curBg = cell.bg;
      }
      out += static_cast<char>(cell.ch);
      ++c;
    }
  }
  out += "\033[0m";
  if (cursorCol > 0 && cursorRow > 0) {
    out += "\033[" + std::to_string(cursorRow) + ";" + std::to_string(cursorCol) + "H";
  }

  std::ofstream outFile(argv[2], std::ios::binary | std::ios::trunc);
  outFile << out;
  if (!outFile.flush()) Fail(argv[2], "cannot write");
  return 0;
}
