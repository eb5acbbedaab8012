// art.cpp - parsing art sources and writing cell images and ANSI files.
#include "tools/cp437art/art.h"

#include <cstdio>
#include <map>
#include <sstream>

#include "common/cp437.h"

namespace cp437art {
namespace {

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
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<char32_t> DecodeUtf8(const std::string& line) {
  std::vector<char32_t> out;
  common::Utf8Decoder decoder;
  for (char c : line)
    if (auto cp = decoder.Feed(static_cast<std::uint8_t>(c))) out.push_back(*cp);
  return out;
}

bool ParseHexByte(const std::string& text, std::uint8_t& value) {
  if (text.empty() || text.size() > 2) return false;
  unsigned v = 0;
  for (char c : text) {
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
    else return false;
  }
  value = static_cast<std::uint8_t>(v);
  return true;
}

// ANSI colour digits of the PC colours 0-7.
constexpr int kAnsiDigit[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Sgr(std::uint8_t attr) {
  std::string s = "\033[0;";
  if (attr & 0x08) s += "1;";
  if (attr & 0x80) s += "5;";
  s += "3" + std::to_string(kAnsiDigit[attr & 7]) + ";4" + std::to_string(kAnsiDigit[(attr >> 4) & 7]) + "m";
  return s;
}

}  // namespace

bool ParseArt(const std::string& source, Picture& picture, std::string& error) {
  std::vector<std::string> lines = SplitLines(source);
  std::map<char32_t, std::uint8_t> keys;
  std::uint8_t defaultAttr = 0x07;
  enum class Section { kHeader, kText, kAttr, kDone } section = Section::kHeader;
  std::vector<std::vector<char32_t>> text, attr;
  auto fail = [&](std::size_t lineIndex, const std::string& message) {
    error = "line " + std::to_string(lineIndex + 1) + ": " + message;
    return false;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (section == Section::kDone) break;
    if (line.rfind("@text", 0) == 0) { section = Section::kText; continue; }
    if (line.rfind("@attr", 0) == 0) { section = Section::kAttr; continue; }
    if (line.rfind("@end", 0) == 0) { section = Section::kDone; continue; }
    if (section == Section::kText) { text.push_back(DecodeUtf8(line)); continue; }
    if (section == Section::kAttr) { attr.push_back(DecodeUtf8(line)); continue; }
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "@size") {
      if (!(in >> picture.columns >> picture.rows) || picture.columns < 1 || picture.rows < 1 ||
          picture.columns > 255 || picture.rows > 255)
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
      keys[key[0]] = value;
    } else {
      return fail(i, "unknown line \"" + line + "\"");
    }
  }
  if (text.size() > static_cast<std::size_t>(picture.rows)) {
    error = "the text has " + std::to_string(text.size()) + " rows, more than " + std::to_string(picture.rows);
    return false;
  }
  if (attr.size() > static_cast<std::size_t>(picture.rows)) {
    error = "the colours have more than " + std::to_string(picture.rows) + " rows";
    return false;
  }
  const std::size_t cells = static_cast<std::size_t>(picture.columns * picture.rows);
  picture.chars.assign(cells, ' ');
  picture.attrs.assign(cells, defaultAttr);
  for (std::size_t row = 0; row < text.size(); ++row) {
    if (text[row].size() > static_cast<std::size_t>(picture.columns)) {
      error = "text row " + std::to_string(row + 1) + " is " + std::to_string(text[row].size()) + " wide";
      return false;
    }
    for (std::size_t col = 0; col < text[row].size(); ++col) {
      auto byte = common::UnicodeToCp437(text[row][col]);
      if (!byte) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "text row %zu column %zu: U+%04X is not in code page 437", row + 1, col + 1,
                      static_cast<unsigned>(text[row][col]));
        error = buf;
        return false;
      }
      picture.chars[row * static_cast<std::size_t>(picture.columns) + col] = *byte;
    }
  }
  for (std::size_t row = 0; row < attr.size(); ++row) {
    if (attr[row].size() > static_cast<std::size_t>(picture.columns)) {
      error = "colour row " + std::to_string(row + 1) + " is too wide";
      return false;
    }
    for (std::size_t col = 0; col < attr[row].size(); ++col) {
      char32_t key = attr[row][col];
      if (key == U' ') continue;
      auto it = keys.find(key);
      if (it == keys.end()) {
        error = "colour row " + std::to_string(row + 1) + " column " + std::to_string(col + 1) + ": no @key for it";
        return false;
      }
      picture.attrs[row * static_cast<std::size_t>(picture.columns) + col] = it->second;
    }
  }
  return true;
}

std::string CellImage(const Picture& picture) {
  std::string out;
  out.reserve(picture.chars.size() * 2);
  for (std::size_t i = 0; i < picture.chars.size(); ++i) {
    out.push_back(static_cast<char>(picture.chars[i]));
    out.push_back(static_cast<char>(picture.attrs[i]));
  }
  return out;
}

std::string AnsiFile(const Picture& picture, bool utf8, bool clear) {
  std::string out = "\033[0m";
  if (clear) out += "\033[2J\033[H";
  int current = -1;
  for (int row = 0; row < picture.rows; ++row) {
    const std::size_t base = static_cast<std::size_t>(row * picture.columns);
    const bool lastRow = row == picture.rows - 1;
    // The preview places each row itself, so it also looks right on a terminal wider than the picture.
    if (utf8) out += "\033[" + std::to_string(row + 1) + ";1H";
    int end = lastRow && !utf8 ? picture.columns - 1 : picture.columns;
    while (end > 0 && picture.chars[base + end - 1] == ' ' && (picture.attrs[base + end - 1] & 0x70) == 0) --end;
    for (int col = 0; col < end; ++col) {
      const std::uint8_t a = picture.attrs[base + col], c = picture.chars[base + col];
      if (a != current) {
        out += Sgr(a);
        current = a;
      }
      if (utf8) common::AppendUtf8(out, c == 0 ? U' ' : common::Cp437ToUnicode(c));
      else out.push_back(static_cast<char>(c));
    }
    if (!utf8 && !lastRow && end < picture.columns) {
      if (current != -1 && (current & 0x70) != 0) {
        out += "\033[0m";  // a new line must not start in a coloured background
        current = -1;
      }
      out += "\r\n";
    }
  }
  out += utf8 ? "\033[0m\r\n" : "\033[0m";
  return out;
}

std::string CppSource(const Picture& picture, const std::string& qualifiedName) {
  std::string ns, name = qualifiedName;
  if (auto pos = qualifiedName.rfind("::"); pos != std::string::npos) {
    ns = qualifiedName.substr(0, pos);
    name = qualifiedName.substr(pos + 2);
  }
  const std::string image = CellImage(picture);
  const std::string size = std::to_string(image.size());
  std::string out = "// Generated by cp437art from the picture's source: edit that, not this.\n#include <cstdint>\n\n";
  if (!ns.empty()) out += "namespace " + ns + " {\n\n";
  out += "extern const std::uint8_t " + name + "[" + size + "];\n";
  out += "const std::uint8_t " + name + "[" + size + "] = {";
  for (std::size_t i = 0; i < image.size(); ++i) {
    if (i % 16 == 0) out += "\n   ";
    char buf[8];
    std::snprintf(buf, sizeof buf, " 0x%02X,", static_cast<unsigned>(static_cast<std::uint8_t>(image[i])));
    out += buf;
  }
  out += "\n};\n";
  if (!ns.empty()) out += "\n}  // namespace " + ns + "\n";
  return out;
}

}  // namespace cp437art
