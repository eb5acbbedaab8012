// The data compiled into the readers: image, font, title, bottom line.
#include <gtest/gtest.h>

#include <string>

#include "infoview/reader.h"

using namespace infoview;

// Holds the compiled-in data to the sizes, end rule and cell positions that the reader's drawing
// code counts on.
TEST(EmbeddedData, ImageIsLongEnoughAndEndsByTheRule) {
  ReaderData data = EmbeddedData();
  std::size_t cells = ImageCells(data.image);
  EXPECT_LE(cells, kMaxImageCells);
  EXPECT_GE(cells / 80, 100u);
  // Two bytes a cell plus the one zero byte after the last attribute: 3 cells take 7 bytes.
  EXPECT_EQ(cells, (data.image.size() - 1) / 2);  // nothing ignored behind the end
  EXPECT_EQ(data.image[cells * 2 - 1], 0);
  EXPECT_EQ(data.image.back(), 0);
}

TEST(EmbeddedData, FontTitleAndBottomLine) {
  ReaderData data = EmbeddedData();
  EXPECT_EQ(data.font.size(), 4096u);
  ASSERT_EQ(data.title.size(), 76u);
  std::string title(data.title.begin(), data.title.end());
  const std::string text = "vortanic info file reader v1.3";
  // Centred on the 80-column screen, not within the 76 title characters: (80 - 30) / 2 = 25.
  EXPECT_EQ(title.find(text), (80 - text.size()) / 2);
  ASSERT_EQ(data.bottomLine.size(), 160u);
  EXPECT_EQ(data.bottomLine[37 * 2], 30);
  EXPECT_EQ(data.bottomLine[39 * 2], 31);
  EXPECT_EQ(std::string(data.bottomLine.begin() + 100, data.bottomLine.begin() + 106), "E\3S\3C\3");
  // The level bars overwrite cells 1-9 and 70-78, so no text may sit there.
  for (int cell = 1; cell <= 9; ++cell) {
    EXPECT_EQ(data.bottomLine[cell * 2], ' ');
    EXPECT_EQ(data.bottomLine[(79 - cell) * 2], ' ');
  }
  for (std::uint8_t b : data.title.subspan(0, 10)) EXPECT_EQ(b, ' ');
}
