// reader.h - the smooth-scroll info-file reader behind infoview and
// infoview2: one source, two builds that differ in the points Build names.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace infoview {

// kInfoview: own keyboard interrupt handler, title line, 16-step slide-in,
// half-palette writes. kInfoview2: polled keyboard port, embedded bottom line
// with scroll indicators, 17-step slide-in, full-palette writes, extra
// retrace wait in the level bars.
enum class Build { kInfoview, kInfoview2 };

// The embedded data a build needs.
struct ReaderData {
  std::span<const std::uint8_t> image;       // cells (character, attribute) until the end rule
  std::span<const std::uint8_t> font;        // 4096 bytes: 256 glyphs of 16 rows
  std::span<const std::uint8_t> title;       // infoview: 76 characters for memory row 0
  std::span<const std::uint8_t> bottomLine;  // infoview2: 160 bytes (80 cells) for memory row 0
  std::span<const std::uint8_t> song;        // HSC module (empty: no music)
};

// The data compiled into the programs.
ReaderData EmbeddedData();

// The viewer's globals.
struct ViewState {
  std::uint16_t startAddress = 0;   // CRTC start address in cells
  std::uint16_t lineCompare = 400;  // scan line where the split (bottom line) begins
  std::uint8_t step = 4;            // scan lines per intermediate frame of a row move
  std::uint16_t stepCount = 3;      // intermediate frames per row move
  std::uint8_t rowHeight = 16;      // scan lines per text row
  std::uint16_t rowStride = 80;     // cells per text row
  std::int16_t topRow = 0;          // image line at the top of the scrolling area
  std::int16_t lastTopRow = 0;      // largest allowed top row
};

using Palette = std::array<std::uint8_t, 768>;

inline constexpr int kBottomLineBytes = 160;
inline constexpr int kTitleLength = 76;
inline constexpr std::size_t kMaxImageCells = 16304;  // 32 KB text window less the bottom line

extern Build gBuild;
extern ViewState gView;
extern std::uint8_t gKeyState;  // infoview: last byte the keyboard handler read from port 0x60

// CRTC writes.
void SetStartAddress();
void SetLineCompare();
// One row move; the caller keeps the top row.
void ScrollForwardRow();
void ScrollBackRow();
void WaitRetraceEnd();

void ReadPalette(Palette& palette);
void WritePalette(const Palette& palette);
void FadeIn(const Palette& palette);
void FadeOut(const Palette& palette);
void LoadFont(std::span<const std::uint8_t> font);

// Copies the image into text memory from memory row 1 by the end rule
// (at most kMaxImageCells cells) and returns the line count value.
std::int16_t CopyImage(std::span<const std::uint8_t> image);
// Number of cells of an image by the end rule (capped at kMaxImageCells).
std::size_t ImageCells(std::span<const std::uint8_t> image);

// Level bars on the bottom line.
struct BarCell {
  std::uint8_t glyph = 32, attribute = 8;
};
BarCell LevelBarCell(std::uint8_t level);
void DrawLevelBars();

// The keyboard interrupt handler of infoview.
void KeyboardInterrupt();

// Screen setup, image copy, key loop and exit of one build; returns when the
// user has left with Esc (the program then ends with exit code 0).
void RunReader(Build build, const ReaderData& data);
// The key loop alone (after screen setup and image copy).
void KeyLoop(std::int16_t lineCount);

}  // namespace infoview
