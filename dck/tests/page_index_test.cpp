// The page index: its field operations and how a page's item is rewritten or appended.
#include <gtest/gtest.h>

#include "dck/page_index.h"

using namespace dck;

namespace {

TEST(PageIndexFields, NextTokenReadsQuotedOrBlankSeparatedFields) {
  // Leading blanks are skipped, so a field can be read without trimming the line first.
  EXPECT_EQ(NextToken("  item 3 4"), "item");
  EXPECT_EQ(NextToken("\"My page\" 0 X"), "My page");
  // A missing closing quote is no error: the field then runs to the end of the text.
  EXPECT_EQ(NextToken("\"open to the end"), "open to the end");
  EXPECT_EQ(NextToken(""), "");
  EXPECT_EQ(NextToken("last"), "last");
}

TEST(PageIndexFields, DropTokenRemovesOneFieldAndItsBlanks) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"item 3 4", "3 4"}, {"item   3", "3"}, {"\"A caption\" 0 X", " 0 X"},  // the blank after a quoted field stays
      {" 0 X", "X"},                                                          // ... and goes with the next field
      {"single", ""},      {"", ""},          {"\"unclosed", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.before;
    // The blank left after a quoted field does no harm, since the next call skips leading blanks:
    // " 0 X" loses both the blank and the 0.
    DropToken(text);
    EXPECT_EQ(text, c.after) << c.before;
  }
}

TEST(PageIndexFields, WordsNumbersAndDotPairs) {
  EXPECT_TRUE(StartsWithWord("ITEM 1", "item"));
  // The test is for a prefix, not a whole word, which is why an ITEMS line counts as an item in
  // the rewrite cases below.
  EXPECT_TRUE(StartsWithWord("items", "item"));
  EXPECT_FALSE(StartsWithWord("ite", "item"));
  EXPECT_FALSE(StartsWithWord(" item", "item"));

  // Values wrap to 16 bits: 70000 - 65536 = 4464, and -1 gives 65535. A $ starts a hex number. The
  // whole text must be a number, so a trailing blank or letter gives 0, while leading blanks are
  // allowed.
  struct Number {
    const char* text;
    std::uint16_t value;
  } numbers[] = {{"10", 10}, {"  42", 42}, {"+7", 7}, {"-1", 65535}, {"$1F", 31}, {"70000", 4464},
                 {"7 ", 0},  {"x", 0},     {"", 0},   {"1a", 0},     {"$", 0},    {"-", 0}};
  for (const auto& n : numbers) EXPECT_EQ(ParseNumber(n.text), n.value) << n.text;

  // The backslash behind the dots stays, so the result still differs from MYPAGE\MAIN.HTM.
  EXPECT_EQ(RemoveDotPairs("..\\MYPAGE\\MAIN.HTM"), "\\MYPAGE\\MAIN.HTM");
  EXPECT_EQ(RemoveDotPairs("...."), "..");  // the pair that moves up is not looked at again
  EXPECT_EQ(RemoveDotPairs("a..b..c"), "abc");
  EXPECT_EQ(RemoveDotPairs("."), ".");
}

// An index text before and after RewritePageIndex, both with their line ends, as those are part of
// what is compared.
struct IndexCase {
  const char* what;
  std::string before;
  std::string after;
};

TEST(PageIndexRewrite, ItemsAreRewrittenInPlaceOrAppended) {
  const std::string page = "MYPAGE\\MAIN.HTM";
  // An appended item takes its column from xpos, or 5 without one, and the row after the highest
  // so far. Rows 8, 3 and +0 resolve to 8, 3 and 3, so the new item gets row 9. Comment lines do
  // not count towards the rows.
  const IndexCase cases[] = {
      {"absent or empty index", "", "\r\nitem 5 1 \"My page\" 0 MYPAGE\\MAIN.HTM\r\n"},
      {"the page's item is rewritten with xpos and the resolved row",
       "xpos 10\r\nitem 3 4 \"A\" 1 X\\MAIN.HTM\r\nitem 7 +2 \"B\" 0 MYPAGE\\MAIN.HTM\r\n",
       "xpos 10\r\nitem 3 4 \"A\" 1 X\\MAIN.HTM\r\nitem 10 6 \"B\" 0 MYPAGE\\MAIN.HTM\r\n"},
      {"a target climbing out with ..\\ does not match", "item 1 2 \"Old\" 0 ..\\MYPAGE\\MAIN.HTM\r\n",
       "item 1 2 \"Old\" 0 ..\\MYPAGE\\MAIN.HTM\r\nitem 5 3 \"My page\" 0 MYPAGE\\MAIN.HTM\r\n"},
      {"xpos with a trailing blank is 0", "xpos 7 \r\n", "xpos 7 \r\nitem 0 1 \"My page\" 0 MYPAGE\\MAIN.HTM\r\n"},
      {"a bare item line is row 0 and copied", "item 1 7 \"A\" 1 A\r\nitem\r\nitem 1 + \"B\" 0 MYPAGE\\MAIN.HTM\r\n",
       "item 1 7 \"A\" 1 A\r\nitem\r\nitem 5 1 \"B\" 0 MYPAGE\\MAIN.HTM\r\n"},
      {"a plus sign alone steps one row", "item\r\nitem 1 + \"B\" 1 B\\MAIN.HTM\r\n",
       "item\r\nitem 1 + \"B\" 1 B\\MAIN.HTM\r\nitem 5 2 \"My page\" 0 MYPAGE\\MAIN.HTM\r\n"},
      {"only flag 0 items are the door's pages", "item 1 1 \"Mine\" 1 MYPAGE\\MAIN.HTM\r\n",
       "item 1 1 \"Mine\" 1 MYPAGE\\MAIN.HTM\r\nitem 5 2 \"My page\" 0 MYPAGE\\MAIN.HTM\r\n"},
      {"targets match without case", "item 1 3 \"Mine\" 0 mypage\\main.htm\r\n",
       "item 5 3 \"Mine\" 0 MYPAGE\\MAIN.HTM\r\n"},
      {"comments are left alone", ";item 1 9 \"C\" 0 MYPAGE\\MAIN.HTM\r\n",
       ";item 1 9 \"C\" 0 MYPAGE\\MAIN.HTM\r\nitem 5 1 \"My page\" 0 MYPAGE\\MAIN.HTM\r\n"},
      {"rows follow relative steps and the highest row",
       "item 1 8 \"A\" 1 A\r\nitem 1 3 \"B\" 1 B\r\nitem 1 +0 \"C\" 1 C\r\n",
       "item 1 8 \"A\" 1 A\r\nitem 1 3 \"B\" 1 B\r\nitem 1 +0 \"C\" 1 C\r\nitem 5 9 \"My page\" 0 "
       "MYPAGE\\MAIN.HTM\r\n"},
      {"every matching item is rewritten, a prefix keyword counts",
       "ITEMS 2 4 \"X\" 0 MYPAGE\\MAIN.HTM\r\nitem 2 5 \"Y\" 0 MYPAGE\\MAIN.HTM\r\nite\r\n",
       "item 5 4 \"X\" 0 MYPAGE\\MAIN.HTM\r\nitem 5 5 \"Y\" 0 MYPAGE\\MAIN.HTM\r\nite\r\n"},
      {"a last line without its line end", "; board pages",
       "; board pages\r\nitem 5 1 \"My page\" 0 MYPAGE\\MAIN.HTM\r\n"},
  };
  for (const auto& c : cases) {
    // The caption passed in serves appended items only. In the second case the item at 7 +2 keeps
    // its caption B; its column becomes the 10 of xpos and its row 4 + 2 = 6.
    EXPECT_EQ(RewritePageIndex(c.before, page, "My page"), c.after) << c.what;
  }
}

TEST(PageIndexRewrite, RunningTwiceKeepsOneItem) {
  std::string once =
      RewritePageIndex("; pages\r\nitem 3 2 \"Other\" 0 OTHER\\MAIN.HTM\r\n", "MYPAGE\\INDEX.HTM", "Mine");
  // The first call appended the item at column 5 and row 2 + 1 = 3. This one finds it and must
  // write the same column and row again, not count on to row 4.
  std::string twice = RewritePageIndex(once, "MYPAGE\\INDEX.HTM", "Mine");
  EXPECT_EQ(twice, once);
  EXPECT_EQ(once, "; pages\r\nitem 3 2 \"Other\" 0 OTHER\\MAIN.HTM\r\nitem 5 3 \"Mine\" 0 MYPAGE\\INDEX.HTM\r\n");
}

TEST(PageIndexRewrite, TheCaptionWrittenIsTheCaptionReadBack) {
  const std::string description = "a\r\nitem 1 1 \"pwn\" 0 x\x1B[2J\x7F\xE1";
  // Quotes, line breaks and other control characters each become one blank, while 0xE1 stays. A
  // quote left in would end the caption field early, and a line break would start a second item
  // line of the description's own making.
  EXPECT_EQ(CaptionText(description), "a  item 1 1  pwn  0 x [2J \xE1");
  const std::string out = RewritePageIndex("", "P\\MAIN.HTM", description);
  EXPECT_EQ(out, "\r\nitem 5 1 \"a  item 1 1  pwn  0 x [2J \xE1\" 0 P\\MAIN.HTM\r\n");
  // Read back, the line is one item with that caption and the page's target.
  std::string line = out.substr(2, out.size() - 4);
  // Drops the keyword, column and row, so that the caption is the next field.
  for (int field = 0; field < 3; ++field) DropToken(line);
  EXPECT_EQ(NextToken(line), CaptionText(description));
  // The item is found although the target differs in case. It keeps its caption and takes the
  // target as now given, in lower case.
  EXPECT_EQ(RewritePageIndex(out, "p\\main.htm", "other"),
            "\r\nitem 5 1 \"a  item 1 1  pwn  0 x [2J \xE1\" 0 p\\main.htm\r\n")
      << "its own item, found in any letter case";
}

TEST(PageIndexRewrite, LongLinesAreCutTo255) {
  // Uncut, the item line would have 324 characters: 10 up to the opening quote, 300 of caption,
  // the closing quote and 13 for the flag and target.
  std::string caption(300, 'c');
  std::string out = RewritePageIndex("", "P\\MAIN.HTM", caption);
  auto second = out.substr(2);
  // The limit does not include the line end, so the two bytes of CR LF come on top: 257 after the
  // empty first line.
  EXPECT_EQ(second.size(), 255u + 2);
}

}  // namespace
