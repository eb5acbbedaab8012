// cp437_art.cpp - converts the readers' screen text (UTF-8 with colour
// markup) into text-mode cells: a character byte (code page 437) and an
// attribute byte each.
//
//   cp437_art image SOURCE OUTPUT   the screen image: 80 cells a line, then a
//                                   terminating cell (0, attribute 0) and a
//                                   0 byte; refused above 16304 cells
//   cp437_art line SOURCE OUTPUT    exactly one line: 160 bytes
//   cp437_art title SOURCE OUTPUT   plain text centred on the 80-column line,
//                                   written as 76 characters
//
// Markup: "{XY}" sets the attribute (X background, Y foreground, hex digits),
// "{*N:c}" repeats the character c N times, "{{" is a "{". The attribute
// carries on into the next line; a short line is padded with spaces in the
// attribute in force at its end. Lines starting with ";;" are comments.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp437.h"

namespace {

constexpr int kColumns = 80;
constexpr std::size_t kMaxImageCells = 16304;  // 32 KB text window less the bottom line

struct Failure {
  std::string message;
};

std::vector<char32_t> DecodeUtf8(const std::string& line) {
  std::vector<char32_t> out;
  common::Utf8Decoder decoder;
  for (unsigned char c : line)
    if (auto cp = decoder.Feed(c)) out.push_back(*cp);
  return out;
}

int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

std::uint8_t ToCp437(char32_t c) {
  if (c == 0 || c == '\t' || c == U'\uFFFD') throw Failure{"a character the screen cannot show"};
  auto byte = common::UnicodeToCp437(c);
  if (!byte) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "U+%04X is not in code page 437", static_cast<unsigned>(c));
    throw Failure{buf};
  }
  return *byte;
}

// One source line into exactly 80 cells.
void ConvertLine(const std::string& text, std::uint8_t& attribute, std::vector<std::uint8_t>& cells) {
  std::vector<char32_t> cps = DecodeUtf8(text);
  std::size_t start = cells.size();
  auto put = [&](std::uint8_t ch) {
    if (cells.size() - start >= kColumns * 2) throw Failure{"line longer than 80 columns"};
    cells.push_back(ch);
    cells.push_back(attribute);
  };
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] != '{') {
      put(ToCp437(cps[i]));
      continue;
    }
    if (i + 1 < cps.size() && cps[i + 1] == '{') {
      put('{');
      ++i;
      continue;
    }
    std::size_t close = i + 1;
    while (close < cps.size() && cps[close] != '}') ++close;
    if (close >= cps.size()) throw Failure{"markup without a closing '}'"};
    std::vector<char32_t> inner(cps.begin() + static_cast<long>(i) + 1, cps.begin() + static_cast<long>(close));
    if (inner.size() == 2 && HexDigit(inner[0]) >= 0 && HexDigit(inner[1]) >= 0) {
      attribute = static_cast<std::uint8_t>(HexDigit(inner[0]) * 16 + HexDigit(inner[1]));
    } else if (inner.size() >= 4 && inner[0] == '*' && inner[inner.size() - 2] == ':') {
      int count = 0;
      for (std::size_t k = 1; k + 2 < inner.size(); ++k) {
        if (inner[k] < '0' || inner[k] > '9') throw Failure{"bad repeat count"};
        count = count * 10 + static_cast<int>(inner[k] - '0');
      }
      std::uint8_t ch = ToCp437(inner.back());
      for (int k = 0; k < count; ++k) put(ch);
    } else {
      throw Failure{"unknown markup"};
    }
    i = close;
  }
  while (cells.size() - start < kColumns * 2) {
    cells.push_back(' ');
    cells.push_back(attribute);
  }
}

std::vector<std::string> SourceLines(std::istream& in) {
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: cp437_art image|line|title SOURCE OUTPUT\n");
    return 2;
  }
  std::string mode = argv[1];
  std::ifstream in(argv[2]);
  if (!in) {
    std::fprintf(stderr, "cp437_art: cannot read %s\n", argv[2]);
    return 1;
  }
  std::vector<std::string> lines = SourceLines(in);
  std::vector<std::uint8_t> out;
  std::size_t lineNumber = 0;
  try {
    std::uint8_t attribute = 0x07;
    int converted = 0;
    for (const auto& line : lines) {
      ++lineNumber;
      if (line.rfind(";;", 0) == 0) continue;
      if (mode == "title") {
        std::vector<char32_t> cps = DecodeUtf8(line);
        if (cps.size() > 76) throw Failure{"title longer than 76 characters"};
        std::size_t left = (kColumns - cps.size()) / 2;
        if (left + cps.size() > 76) throw Failure{"centred title runs past column 75"};
        out.assign(76, ' ');
        for (std::size_t k = 0; k < cps.size(); ++k) out[left + k] = ToCp437(cps[k]);
        ++converted;
        break;
      }
      ConvertLine(line, attribute, out);
      ++converted;
    }
    if ((mode == "line" || mode == "title") && converted != 1) throw Failure{"need exactly one line"};
    if (mode == "image") {
      // The terminating cell (attribute 0) and the 0 byte after it.
      out.push_back(0);
      out.push_back(0);
      out.push_back(0);
      std::size_t cells = (out.size() - 1) / 2;
      if (cells > kMaxImageCells) {
        std::fprintf(stderr, "%s: image of %zu cells is larger than the %zu cells the text memory holds\n",
                     argv[2], cells, kMaxImageCells);
        return 1;
      }
    } else if (mode != "line" && mode != "title") {
      std::fprintf(stderr, "cp437_art: unknown mode %s\n", mode.c_str());
      return 2;
    }
  } catch (const Failure& f) {
    std::fprintf(stderr, "%s:%zu: %s\n", argv[2], lineNumber, f.message.c_str());
    return 1;
  }
  std::ofstream file(argv[3], std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return file ? 0 : 1;
}
