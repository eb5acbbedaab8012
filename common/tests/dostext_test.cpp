// DOS text-file line reading.
#include <gtest/gtest.h>

#include "common/dostext.h"

using namespace common;

// Runs whole texts through DosTextReader and compares the lines or characters that come out.
// AllLines reads before it asks Eof, so empty data still gives one empty line.
static std::vector<std::string> AllLines(std::string data) {
  DosTextReader r(std::move(data));
  std::vector<std::string> out;
  do out.push_back(r.ReadLine());
  while (!r.Eof());
  return out;
}

TEST(DosText, LineEndsAndEndOfFile) {
  struct Case {
    std::string data;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r\n", {"a", "b"}},
      {"a\r\n\r\nc", {"a", "", "c"}},
      {"a\r\nb\x1A"
       "c\r\nd",
       {"a", "b"}},
      {"", {""}},
      {"\x1A"
       "junk",
       {""}},
  };
  // A line end at the very end of the data starts no further line: "a\r\nb\r\n" gives two.
  for (const auto& c : cases) EXPECT_EQ(AllLines(c.data), c.lines) << c.data;
}

TEST(DosText, LongLinesKeep255AndSkipTheRest) {
  std::string longLine(300, 'x');
  auto lines = AllLines(longLine + "\r\nnext");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "next");
}

TEST(DosText, CharactersStopAtCtrlZ) {
  DosTextReader r(
      "ab\r\n\x1A"
      "cd");
  std::string got;
  char c;
  while (r.ReadChar(c)) got.push_back(c);
  // Line ends come through unchanged, while the Ctrl-Z itself is not handed out.
  EXPECT_EQ(got, "ab\r\n");
}
