// Composition of the 400 scan lines: split screen, preset row scan, 9-dot
// cells, blink, mode 13h doubling.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/clock.h"
#include "platform/pc/vga.h"

using namespace platform;

namespace {

// Text memory whose memory row r shows character r in every cell, and a font
// whose glyph c has row k set to c * 16 + k (so a pixel tells row and glyph).
struct TextScene {
  std::vector<std::uint8_t> text = std::vector<std::uint8_t>(kTextMemoryBytes, 0);
  std::vector<std::uint8_t> font = std::vector<std::uint8_t>(kFontBytes, 0);
  std::vector<std::uint8_t> mode13 = std::vector<std::uint8_t>(kMode13Bytes, 0);
  VgaFrameState state;
  TextScene() {
    for (int cell = 0; cell < kTextMemoryBytes / 2; ++cell) {
      text[cell * 2] = static_cast<std::uint8_t>(cell / 80);
      text[cell * 2 + 1] = 0x0F;
    }
    state.dac.fill(0);
    state.dac[0x3F * 3] = 63;  // white foreground, black background
    state.lineCompare = 400;
  }
  // For every scan line: which memory row and glyph row it shows, read back
  // from the pixels of the first cell (the glyph bits are the row's number).
  std::vector<std::pair<int, int>> Lines() {
    // glyph of memory row r: all 8 dots set on glyph row k only when
    // (r * 16 + k) has its bit set; decode from 8 pixels.
    for (int ch = 0; ch < 256; ++ch)
      for (int k = 0; k < 16; ++k) font[ch * 32 + k] = static_cast<std::uint8_t>((ch * 16 + k) & 0xFF);
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ComposeFrame(state, text, font, mode13, w, h, px);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 400);
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < h; ++y) {
      int value = 0;
      for (int x = 0; x < 8; ++x)
        if (px[std::size_t(y) * w + x] & 0xFF0000) value |= 0x80 >> x;
      out.push_back({value / 16, value % 16});  // (memory row mod 16, glyph row)
    }
    return out;
  }
};

}  // namespace

TEST(VgaCompose, SplitScreenAndPresetRowScan) {
  struct Case {
    int startRow, presetRowScan, lineCompare;
  } cases[] = {{1, 0, 384}, {1, 0, 383}, {1, 4, 384}, {5, 12, 383}, {1, 0, 400}, {3, 8, 1023}};
  for (auto c : cases) {
    TextScene scene;
    scene.state.startAddress = static_cast<std::uint16_t>(c.startRow * 80);
    scene.state.presetRowScan = static_cast<std::uint8_t>(c.presetRowScan);
    scene.state.lineCompare = static_cast<std::uint16_t>(c.lineCompare);
    auto lines = scene.Lines();
    for (int y = 0; y < 400; ++y) {
      int row, glyphRow;
      if (y <= c.lineCompare) {
        row = c.startRow + (y + c.presetRowScan) / 16;
        glyphRow = (y + c.presetRowScan) % 16;
      } else {
        row = (y - c.lineCompare - 1) / 16;
        glyphRow = (y - c.lineCompare - 1) % 16;
      }
      ASSERT_EQ(lines[y], std::make_pair(row % 16, glyphRow))
          << "line " << y << " start row " << c.startRow << " scan " << c.presetRowScan << " L " << c.lineCompare;
    }
  }
}

TEST(VgaCompose, BottomLineRowsShownBelowTheSplit) {
  TextScene scene;
  scene.state.startAddress = 80;
  scene.state.lineCompare = 384;
  auto lines = scene.Lines();
  // 15 lines of memory row 0, glyph rows 0..14
  for (int y = 385; y < 400; ++y) EXPECT_EQ(lines[y], std::make_pair(0, y - 385));
  scene.state.lineCompare = 383;
  lines = scene.Lines();
  for (int y = 384; y < 400; ++y) EXPECT_EQ(lines[y], std::make_pair(0, y - 384));
}

TEST(VgaCompose, NinthDotRepeatsTheEighthOnlyForLineDrawing) {
  TextScene scene;
  scene.font.assign(kFontBytes, 0x01);  // rightmost dot set in every glyph
  for (int column = 0; column < 3; ++column)
    scene.text[column * 2] = static_cast<std::uint8_t>(0xBF + column);  // BF C0 C1
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  scene.state.startAddress = 0;
  ComposeFrame(scene.state, scene.text, scene.font, scene.mode13, w, h, px);
  auto lit = [&](int x) { return (px[x] & 0xFFFFFF) != 0; };
  EXPECT_TRUE(lit(7));
  EXPECT_FALSE(lit(8));      // 0xBF: ninth dot background
  EXPECT_TRUE(lit(9 + 8));   // 0xC0: ninth dot repeats
  EXPECT_TRUE(lit(18 + 8));  // 0xC1
}

TEST(VgaCompose, ColoursGoThroughTheAttributePaletteAndBlink) {
  TextScene scene;
  scene.font.assign(kFontBytes, 0xF0);
  scene.text[0] = 'A';
  scene.text[1] = 0x86;  // blinking brown on black
  for (int i = 0; i < 768; ++i) scene.state.dac[i] = static_cast<std::uint8_t>(i / 3 % 64);
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  ComposeFrame(scene.state, scene.text, scene.font, scene.mode13, w, h, px);
  std::uint8_t brown = WidenDac(0x14);
  EXPECT_EQ(px[0], 0xFF000000u | (brown << 16) | (brown << 8) | brown);
  EXPECT_EQ(px[4], 0xFF000000u);  // background: entry 0
  scene.state.blinkOn = false;
  ComposeFrame(scene.state, scene.text, scene.font, scene.mode13, w, h, px);
  EXPECT_EQ(px[0], 0xFF000000u);
}

TEST(VgaCompose, Mode13PixelsAreDoubled) {
  TextScene scene;
  scene.state.mode = 0x13;
  scene.mode13[0] = 1;
  scene.mode13[321] = 2;
  scene.state.dac[3] = 63;
  scene.state.dac[7] = 63;
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  ComposeFrame(scene.state, scene.text, scene.font, scene.mode13, w, h, px);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 400);
  for (int y : {0, 1})
    for (int x : {0, 1}) EXPECT_EQ(px[std::size_t(y) * 640 + x], 0xFFFF0000u);
  for (int y : {2, 3})
    for (int x : {2, 3}) EXPECT_EQ(px[std::size_t(y) * 640 + x], 0xFF00FF00u);
  EXPECT_EQ(px[2], 0xFF000000u);
}

TEST(VgaModes, ModeSetLoadsMemoryPaletteAndFont) {
  VgaStartHeadless({});
  BiosSetMode(0x13);
  EXPECT_EQ(BiosVideoMode(), 0x13);
  EXPECT_EQ(Mode13Memory()[100], 0);
  Mode13Memory()[100] = 7;
  BiosSetMode(0x03);
  EXPECT_EQ(BiosVideoMode(), 0x03);
  EXPECT_EQ(TextMemory()[0], 0x20);
  EXPECT_EQ(TextMemory()[1], 0x07);
  ASSERT_EQ(StandardFont().size(), 4096u);
  std::uint8_t glyph[16] = {};
  glyph[3] = 0xAA;
  BiosLoadFont(glyph, 16, 'Z', 1, 0);
  TextClearScreen(0x1E);
  const std::uint8_t text[] = {'H', 'i'};
  TextWriteAt(0, 78, text, 0x4F);
  EXPECT_EQ(TextMemory()[156], 'H');
  EXPECT_EQ(TextMemory()[159], 0x4F);
  EXPECT_EQ(TextMemory()[161], 0x1E);
  VgaShutdown();
}

TEST(VgaPng, WritesAFrame) {
  std::vector<std::uint32_t> px(4 * 2, 0xFF102030u);
  std::string path = ::testing::TempDir() + "/vga_png_test.png";
  ASSERT_TRUE(WritePng(path, 4, 2, px));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char magic[8] = {};
  EXPECT_EQ(std::fread(magic, 1, 8, f), 8u);
  std::fclose(f);
  EXPECT_EQ(magic[1], 'P');
  EXPECT_FALSE(WritePng(path, 4, 3, px));  // too few pixels
}

TEST(VgaModes, Mode13FramesAreRecordedWithTheirPictureAfterTheRetrace) {
  VirtualClock clock;
  ScopedClock use(clock);
  HeadlessOptions options;
  options.keepPixels = true;
  VgaStartHeadless(options);
  BiosSetMode(0x13);
  PortOut(0x3C8, 9);
  for (int c : {63, 32, 0}) PortOut(0x3C9, static_cast<std::uint8_t>(c));
  for (int x = 0; x < 320; ++x) Mode13Memory()[100 * 320 + x] = 9;
  VgaWaitFrame();
  WaitInputStatus(kStatusDisplayDisabled, false);
  const VgaFrame& frame = VgaRecordedFrames().back();
  EXPECT_EQ(frame.state.mode, 0x13);
  ASSERT_TRUE(frame.pixels);
  ASSERT_EQ(frame.width, 640);
  std::uint32_t orange = 0xFF000000u | (255u << 16) | (std::uint32_t{WidenDac(32)} << 8);
  EXPECT_EQ((*frame.pixels)[200 * 640 + 10], orange);
  EXPECT_EQ((*frame.pixels)[201 * 640 + 639], orange);
  EXPECT_EQ((*frame.pixels)[202 * 640], 0xFF000000u);
  VgaShutdown();
}
