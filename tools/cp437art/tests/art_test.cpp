// Art sources to cell images and ANSI files.
#include <gtest/gtest.h>

#include <string>

#include "tools/cp437art/art.h"

using namespace cp437art;

namespace {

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

TEST(CP437Art, SourceBecomesCells) {
  Picture p;
  std::string error;
  ASSERT_TRUE(ParseArt(kSource, p, error)) << error;
  EXPECT_EQ(CellImage(p), std::string("\xC9\x1F\xCD\x1F\xBB\x0C \x07"
                                      "\xB0\x07\x82\x07 \x07 \x07",
                                      16));
}

TEST(CP437Art, AnsiFileColoursAndTrimsRows) {
  Picture p;
  std::string error;
  ASSERT_TRUE(ParseArt(kSource, p, error)) << error;
  EXPECT_EQ(AnsiFile(p, false, false),
            "\033[0m\033[0;1;37;44m\xC9\xCD\033[0;1;31;40m\xBB\r\n\033[0;37;40m\xB0\x82\033[0m");
  std::string preview = AnsiFile(p, true, true);
  EXPECT_EQ(preview.substr(0, 11), "\033[0m\033[2J\033[H");
  EXPECT_NE(preview.find("\033[1;1H\033[0;1;37;44m\xE2\x95\x94"), std::string::npos);  // U+2554
  EXPECT_NE(preview.find("\033[2;1H"), std::string::npos);
}

TEST(CP437Art, ErrorsNameTheProblem) {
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

TEST(CP437Art, CppSourceDefinesTheArray) {
  Picture p;
  std::string error;
  ASSERT_TRUE(ParseArt("@size 1 1\n@text\nA\n", p, error)) << error;
  std::string cpp = CppSource(p, "ns::kPic");
  EXPECT_NE(cpp.find("namespace ns {"), std::string::npos);
  EXPECT_NE(cpp.find("const std::uint8_t kPic[2] = {\n    0x41, 0x07,\n};"), std::string::npos) << cpp;
}

}  // namespace
