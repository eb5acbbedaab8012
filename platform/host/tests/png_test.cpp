// Palette PNG files keep their pixel bytes exactly (the golden frames rely
// on it); what cannot be a palette image is refused.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/host/png.h"

namespace platform {
namespace {

struct PngFiles : ::testing::Test {
  std::string dir;
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "png_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(PngFiles, APaletteImageReadsBackAsWritten) {
  IndexedImage image;
  image.width = 7;
  image.height = 3;
  for (int i = 0; i < 21; ++i) image.indices.push_back(static_cast<std::uint8_t>((i * 37) % 200));
  for (std::uint32_t i = 0; i < 200; ++i) image.palette.push_back(0x010203u * i);
  ASSERT_TRUE(WriteIndexedPng(dir + "/a.png", image));
  const std::optional<IndexedImage> back = ReadIndexedPng(dir + "/a.png");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 7);
  EXPECT_EQ(back->height, 3);
  EXPECT_EQ(back->indices, image.indices);
  EXPECT_EQ(back->palette, image.palette);
}

TEST_F(PngFiles, WhatIsNoPaletteImageIsRefused) {
  IndexedImage image{2, 2, {0, 1, 1, 2}, {0, 0xFFFFFF}};  // index 2 names no entry
  EXPECT_FALSE(WriteIndexedPng(dir + "/bad.png", image));
  image.indices = {0, 1, 1};  // too few pixels
  EXPECT_FALSE(WriteIndexedPng(dir + "/bad.png", image));
  image.indices = {0, 1, 1, 0};
  EXPECT_FALSE(WriteIndexedPng(dir + "/missing/dir.png", image));
  // An RGB picture, a missing file and one that is not PNG read as nothing.
  const std::uint32_t rgb[4] = {0, 1, 2, 3};
  ASSERT_TRUE(WritePng(dir + "/rgb.png", 2, 2, rgb));
  EXPECT_FALSE(ReadIndexedPng(dir + "/rgb.png"));
  EXPECT_FALSE(ReadIndexedPng(dir + "/none.png"));
  std::FILE* f = std::fopen((dir + "/text.png").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a picture", f);
  std::fclose(f);
  EXPECT_FALSE(ReadIndexedPng(dir + "/text.png"));
}

}  // namespace
}  // namespace platform
