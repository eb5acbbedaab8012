// Art sources (keys, paint rules, inline markup, titles) to cell images,
// the readers' screen image and ANSI files.
#include <gtest/gtest.h>

#include <string>

#include "tools/cp437art/art.h"

using namespace cp437art;

namespace {

// Both rows are shorter than the four columns, and the attribute rows are shorter still, so the
// source exercises the padding with blanks and the fallback to the default attribute. The empty
// line under @attr stands for row 2.
const char* kSource =
    "# a tiny picture\n"
    "@size 4 2\n"
    "@default 07\n"
    "@key B 1F\n"
    "@key r 0C\n"
    "@text\n"
    "╔═╗\n"
    "░é\n"
    "@attr\n"
    "BBr\n"
    "\n"
    "@end\n";

// Two rows of four cells give 16 bytes. Row 1 takes 1F, 1F and 0C from its keys, and its padded
// fourth cell gets 07; row 2 has no keys, so its four cells are all 07.
TEST(CP437Art, SourceBecomesCells) {
  Picture p;
  std::string error;
  ASSERT_TRUE(ParseArt(kSource, p, error)) << error;
  EXPECT_EQ(CellImage(p), std::string("\xC9\x1F\xCD\x1F\xBB\x0C \x07"
                                      "\xB0\x07\x82\x07 \x07 \x07",
                                      16));
}

// Attribute 1F is foreground 15 on background 1, sent as 1;37;44 because ANSI numbers red and blue
// the other way round from DOS. The padded blanks are on black and vanish, so row 1 is not full
// and needs its CR LF. The 11 bytes checked in the preview are reset (4), clear (4) and home (3).
TEST(CP437Art, AnsiFileColoursAndTrimsRows) {
  Picture p;
  std::string error;
  ASSERT_TRUE(ParseArt(kSource, p, error)) << error;
  EXPECT_EQ(AnsiFile(p, false), "\033[0m\033[0;1;37;44m\xC9\xCD\033[0;1;31;40m\xBB\r\n\033[0;37;40m\xB0\x82\033[0m");
  p.clear = true;
  std::string preview = AnsiFile(p, true);
  EXPECT_EQ(preview.substr(0, 11), "\033[0m\033[2J\033[H");
  EXPECT_NE(preview.find("\033[1;1H\033[0;1;37;44m\xE2\x95\x94"), std::string::npos);  // U+2554
  EXPECT_NE(preview.find("\033[2;1H"), std::string::npos);
}

// Each source breaks one rule, and only a fragment of the message is matched, so the wording
// around it can change without breaking the test.
TEST(CP437Art, KeyErrorsNameTheProblem) {
  struct Case {
    std::string source, message;
  } cases[] = {
      {"@size 2 1\n@text\nabc\n@end\n", "text row 1 is 3 wide"},
      {"@size 2 1\n@text\n€\n@end\n", "U+20AC is not in code page 437"},
      {"@size 2 1\n@text\nab\n@attr\nZ\n@end\n", "no @key"},
      {"@size 2 1\n@text\na\nb\n@end\n", "more than 1"},
      {"@colour red\n", "line 1: unknown line"},
  };
  for (const Case& c : cases) {
    Picture p;
    std::string error;
    EXPECT_FALSE(ParseArt(c.source, p, error)) << c.source;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(CP437Art, DoorAnsiSendsColourChangesOnlyAndKeepsABlanksForeground) {
  // 8 = bold black, B = bright cyan; the blank between keeps bright cyan,
  // the blank on blue (1F) is sent with its background (the lines leave
  // backgrounds out, so there it is a plain blank); trailing blanks go.
  struct Case {
    const char* text;
    const char* attr;
    // The block form carries the background and the lines form does not. In the second case the
    // blue blank therefore costs the block two colour changes, while the lines send 08 once for
    // the whole row.
    std::string block, lines;
  } cases[] = {
      {"AB C", "8BBB", "\033[0m\033[1;30;40mA\033[1;36;40mB C\r\n\033[0m", "\033[1;30mA\033[1;36mB C\r\n"},
      {"A B", "8W8", "\033[0m\033[1;30;40mA\033[1;37;44m \033[1;30;40mB\r\n\033[0m", "\033[1;30mA B\r\n"},
      {"A   ", "7", "\033[0m\033[0;37;40mA\r\n\033[0m", "\033[0;37mA\r\n"},
  };
  for (const Case& c : cases) {
    Picture p;
    std::string error;
    ASSERT_TRUE(ParseArt(std::string("@size 4 1\n@key 8 08\n@key B 0B\n@key 7 07\n@key W 1F\n@text\n") + c.text +
                             "\n@attr\n" + c.attr + "\n@end\n",
                         p, error))
        << error;
    EXPECT_EQ(DoorAnsi(p), c.block) << c.text;
    EXPECT_EQ(DoorAnsiLines(p), c.lines) << c.text;
  }
}

// The middle row holds only default blanks, so it shrinks to a bare CR LF and leaves the colour in
// force alone. Row 3 then needs no code in the block form, but as a separate piece it must send
// 1;30 again.
TEST(CP437Art, DoorAnsiCarriesTheColourAcrossRowsButLinesStartAfresh) {
  Picture p;
  std::string error;
  ASSERT_TRUE(ParseArt("@size 2 3\n@key d 08\n@text\nAB\n\nCD\n@attr\ndd\n\ndd\n@end\n", p, error)) << error;
  EXPECT_EQ(DoorAnsi(p), "\033[0m\033[1;30;40mAB\r\n\r\nCD\r\n\033[0m");
  EXPECT_EQ(DoorAnsiLines(p), "\033[1;30mAB\r\n\r\n\033[1;30mCD\r\n");
}

// Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
// function that returns a Picture. After a failed parse the test goes on with whatever the parser
// left in p.
Picture Parsed(bool (*parse)(const std::string&, Picture&, std::string&), const std::string& source) {
  Picture p;
  std::string error;
  EXPECT_TRUE(parse(source, p, error)) << error;
  return p;
}

// The second rule overrides the first on "b" alone, giving 4 + 16 x 1 = 0x14. Indexes count cells,
// not UTF-8 bytes, so the three-byte corner is cell 0 and "b" is cell 2. The rectangles may reach
// below the three rows of text. The @cursor line gives column then row, while the escape sequence
// at the end has row then column.
TEST(CP437Art, PaintRulesColourTheTextLayer) {
  // Row 1: a yellow frame corner, then "ab" where only "b" is painted red on blue.
  Picture p = Parsed(ParsePaintArt,
                     "# keyfray-style screen\n"
                     "@paint 1 1 79 24 14 0 ink\n"
                     "@paint 1 1 79 24 4 1 b\n"
                     "@cursor 5 3\n"
                     "@art\n"
                     "╔ab\n"
                     "\n"
                     "x       y   \n");
  ASSERT_EQ(p.columns, 79);
  ASSERT_EQ(p.rows, 3);
  EXPECT_EQ(p.chars[0], 0xC9);
  EXPECT_EQ(p.attrs[0], 0x0E);
  EXPECT_EQ(p.attrs[2], 0x14);
  EXPECT_EQ(p.attrs[3], 0x07);  // unpainted blank
  // Colours only on change, the empty row left out, the 7-blank run skipped,
  // and the cursor placed at the end.
  EXPECT_EQ(RowsAnsiFile(p),
            "\033[1;1H\033[0;1;33;40m\xC9"
            "a\033[0;31;44mb"
            "\033[3;1H\033[0;1;33;40mx\033[7Cy\033[0m\033[3;5H");
}

// The two leading blanks are skipped with a move to column 3, though they are fewer than four,
// because they stand at the row's start. The single blank inside the row is sent as a space.
// Without an @cursor line no cursor move follows the final reset.
TEST(CP437Art, RowsAnsiKeepsColourOverBlanksAndClears) {
  Picture p = Parsed(ParsePaintArt, "@clear\n@paint 1 1 3 1 2 0\n@paint 4 1 4 1 5 0\n@art\n  a b\n");
  // The magenta blank between a and b goes out in a's colour: a blank's
  // foreground is never seen. b (unpainted) gets 7 on 0.
  EXPECT_EQ(RowsAnsiFile(p), "\033[0m\033[2J\033[1;1H\033[1;3H\033[0;32;40ma \033[0;37;40mb\033[0m");
}

TEST(CP437Art, MarkupBecomesLinesOf80Cells) {
  // In "{{{07}" the first two braces make one literal brace and the third opens the attribute
  // change.
  Picture p = Parsed(ParseMarkupArt, ";; a comment\n{1E}A{*2:═}{{{07}▲\nz\n");
  ASSERT_EQ(p.rows, 2);
  std::string want = "\x41\x1E\xCD\x1E\xCD\x1E\x7B\x1E\x1E\x07";
  // Row 1 fills five cells (A, two box lines, the brace and the triangle), which leaves 80 - 5 =
  // 75 blanks in the attribute last set.
  for (int i = 0; i < 75; ++i) want += " \x07";
  want += "z\x07";  // the attribute carries on into the next line
  for (int i = 0; i < 79; ++i) want += " \x07";
  EXPECT_EQ(CellImage(p), want);
}

TEST(CP437Art, ReaderImageEndsWithATerminatingCellAndFitsTheTextMemory) {
  Picture p = Parsed(ParseMarkupArt, "{4F}ab\n");
  std::string out, error;
  ASSERT_TRUE(ReaderImage(p, out, error)) << error;
  // 160 bytes hold the 80 cells; the other three are the terminating cell and the closing 0 byte.
  ASSERT_EQ(out.size(), 160u + 3u);
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape before it.
  EXPECT_EQ(out.substr(0, 6),
            "a\x4F"
            "b\x4F \x4F");
  EXPECT_EQ(out.substr(160), std::string(3, '\0'));
  // 203 full lines and the terminating cell fit (16241 cells), 204 lines do not (16321).
  std::string lines;
  for (int i = 0; i < 203; ++i) lines += "x\n";
  EXPECT_TRUE(ReaderImage(Parsed(ParseMarkupArt, lines), out, error)) << error;
  // 203 x 80 + 1 = 16241 cells at two bytes each, plus the closing 0 byte, make 32483.
  EXPECT_EQ(out.size(), 32483u);
  EXPECT_FALSE(ReaderImage(Parsed(ParseMarkupArt, lines + "x\n"), out, error));
  EXPECT_NE(error.find("16321 cells"), std::string::npos) << error;
}

// Centring puts (80 - 4) / 2 = 38 blanks in front; the right side gets 34 instead of 38 because
// the row is kept to 76 columns.
TEST(CP437Art, TitleIsCentredOn80Columns) {
  Picture p = Parsed(ParseTitle, ";; title\nABCD\nignored\n");
  EXPECT_EQ(CharBytes(p), std::string(38, ' ') + "ABCD" + std::string(34, ' '));
}

// The length cases sit just over their limits: 80 letters against 79 columns, 81 against 80 and 77
// against 76. The title of 74 letters passes the length check, but centring puts three blanks in
// front, so it ends in column 77. Line numbers count from the top of the source, while art rows
// count from the line after @art.
TEST(CP437Art, SyntaxErrorsNameTheProblem) {
  struct Case {
    bool (*parse)(const std::string&, Picture&, std::string&);
    std::string source, message;
  } cases[] = {
      {ParsePaintArt, "@paint 1 1 2 2 16 0\n@art\n", "line 1: colour out of range"},
      {ParsePaintArt, "@paint 1 1\n@art\n", "@paint needs"},
      {ParsePaintArt, "@colour\n@art\n", "unknown directive @colour"},
      {ParsePaintArt, "@clear\n", "no @art section"},
      {ParsePaintArt, "@art\n" + std::string(80, 'a') + "\n", "line 2: row wider than 79 columns"},
      {ParsePaintArt, "@art\na\x01\n", "art row 1 column 2"},
      {ParseMarkupArt, std::string(81, 'a') + "\n", "line 1: line longer than 80 columns"},
      {ParseMarkupArt, "ok\nsnow ☃\n", "line 2: U+2603 is not in code page 437"},
      {ParseMarkupArt, "{1G}x\n", "unknown markup"},
      {ParseMarkupArt, "{*3x\n", "without a closing"},
      {ParseMarkupArt, "a\tb\n", "cannot show"},
      {ParseTitle, ";; only a comment\n", "need exactly one line"},
      {ParseTitle, std::string(77, 'a') + "\n", "longer than 76"},
      {ParseTitle, std::string(74, 'a') + "\n", "runs past column 75"},
  };
  for (const Case& c : cases) {
    Picture p;
    std::string error;
    EXPECT_FALSE(c.parse(c.source, p, error)) << c.source;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.source << " -> " << error;
  }
}

}  // namespace
