// font_text.cpp - converts the editable font text (256 glyphs, "glyph 0xNN"
// then 16 rows of 8 dots, '#' set and '.' clear) into the 4096-byte font:
// 16 bytes a glyph, the top row first, the leftmost dot in bit 7.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// Reads the text line by line: glyph is the number being filled, -1 before the first header, and
// row counts its finished rows. Each header, and the end of the input, checks that the glyph
// before got its 16 rows. The output is opened only after all 256 glyphs are present, so rejected
// text leaves an existing font file untouched.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: font_text FONT.txt OUTPUT.bin\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "font_text: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> font(4096, 0);
  std::vector<bool> seen(256, false);
  std::string line;
  int lineNumber = 0, glyph = -1, row = 0;
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "%s:%d: %s\n", argv[1], lineNumber, what);
    return 1;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    // A row may start with '#' too, so such a line is a comment only if it holds some other
    // character: "# A" is skipped, "#......#" is a row.
    if (line.empty() || (line[0] == '#' && line.find_first_not_of("#.") != std::string::npos)) continue;
    if (line.rfind("glyph ", 0) == 0) {
      if (glyph >= 0 && row != 16) return fail("glyph before has fewer than 16 rows");
      glyph = static_cast<int>(std::stoul(line.substr(6, 4), nullptr, 16));
      if (glyph < 0 || glyph > 255 || seen[glyph]) return fail("bad or repeated glyph number");
      seen[glyph] = true;
      row = 0;
      continue;
    }
    if (glyph < 0 || row >= 16) return fail("row outside a glyph");
    if (line.size() != 8 || line.find_first_not_of("#.") != std::string::npos)
      return fail("a row is 8 dots of '#' and '.'");
    unsigned char bits = 0;
    for (int x = 0; x < 8; ++x)
      if (line[x] == '#') bits = static_cast<unsigned char>(bits | (0x80 >> x));
    // Row 2 of glyph 0x41 lands at 65 * 16 + 2 = 1042.
    font[glyph * 16 + row++] = bits;
  }
  if (glyph >= 0 && row != 16) return fail("last glyph has fewer than 16 rows");
  for (int i = 0; i < 256; ++i)
    if (!seen[i]) {
      std::fprintf(stderr, "%s: glyph 0x%02X is missing\n", argv[1], i);
      return 1;
    }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  return out ? 0 : 1;
}
