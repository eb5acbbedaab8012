// The screen image's end rule and the line count it gives.
#include <gtest/gtest.h>

#include <vector>

#include "infoview/reader.h"
#include "infoview/tests/reader_fixture.h"
#include "platform/host/clock.h"
#include "platform/pc/vga.h"

using namespace infoview;

TEST(ImageRules, EndsAtAttributeZeroFollowedByAZeroByte) {
  struct Case {
    std::vector<std::uint8_t> image;
    std::size_t cells;
  } cases[] = {
      {{'a', 7, 'b', 7, 0, 0, 0}, 3},        // terminating cell belongs to the image
      {{'a', 0, 0, 7, 'c', 7, 0, 0, 0}, 1},  // attribute 0 then character 0: ends inside a line
      {{'a', 0, 'b', 7, 0, 0, 0}, 3},        // attribute 0 alone does not end it
      {{'a', 7, 0, 7, 'c', 7, 0, 0, 0}, 4},  // character 0 alone does not end it
      {{'a', 7, 'b', 7}, 2},                 // no terminator: the data's end
  };
  for (const auto& c : cases) EXPECT_EQ(ImageCells(c.image), c.cells);
  std::vector<std::uint8_t> huge(2 * 20000, 7);
  EXPECT_EQ(ImageCells(huge), kMaxImageCells);
}

TEST(ImageRules, LineCountAndLastTopRow) {
  platform::VirtualClock clock;
  platform::ScopedClock use(clock);
  platform::VgaSession vga(platform::HeadlessOptions{});
  struct Case {
    int lines;
    std::int16_t lineCount;
  } cases[] = {{1, 0}, {23, 22}, {24, 23}, {25, 24}, {100, 99}, {203, 202}};  // R lines: R - 1
  for (auto c : cases) {
    auto image = reader_test::MakeImage(c.lines);
    EXPECT_EQ(CopyImage(image), c.lineCount) << c.lines;
    // Copied from memory row 1 on; the terminating cell too, nothing after.
    EXPECT_EQ(platform::TextMemory()[160], 'A');
    EXPECT_EQ(platform::TextMemory()[160 + c.lines * 160 + 1], 0);
  }
  // One cell: (2 - 3) / 160 truncates toward zero, to 0 and not -1.
  EXPECT_EQ(CopyImage(std::vector<std::uint8_t>{'x', 0, 0}), 0);
  // Without the extra cell: exactly R lines still reach R - 24.
  auto exact = reader_test::MakeImage(30);
  exact.resize(30 * 160);
  exact[30 * 160 - 1] = 0;  // last cell's attribute 0, then the end of the data
  EXPECT_EQ(CopyImage(exact) - 23, 30 - 24);
  // Data after the end rule is neither copied nor counted.
  std::vector<std::uint8_t> cut = {'x', 0, 0, 7};
  for (int i = 0; i < 4000; ++i) cut.push_back(static_cast<std::uint8_t>('y'));
  platform::TextMemory()[162] = 0x55;
  EXPECT_EQ(CopyImage(cut), 0);
  EXPECT_EQ(platform::TextMemory()[160], 'x');
  EXPECT_EQ(platform::TextMemory()[162], 0x55);
}
