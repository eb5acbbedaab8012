// reader.cpp - the info-file reader: fades, split-screen bottom line,
// scan-line scrolling through the CRT controller, key loop and level bars.
#include "infoview/reader.h"

#include <algorithm>

#include "platform/host/clock.h"
#include "platform/host/music.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/vga.h"

namespace infoview {

// Shows a text image on a VGA text screen and scrolls it by scan lines until Esc. RunReader blanks
// the screen and prepares it through ScreenSetup, copies the image below row 0, then gives control
// to KeyLoop, which ends by calling Exit. The hardware start address begins at row 1, while the
// line-compare split shows row 0 at the bottom of the screen with the level bars in it. gView
// holds the scroll and split state that the register writers send out, and gBuild selects between
// the two programs' keyboard, palette and bottom-line handling.
Build gBuild = Build::kInfoview;
ViewState gView;
// Last byte the keyboard handler read. It stays until the next key event, so a held key keeps
// acting until its release code replaces it.
std::uint8_t gKeyState = 0;

namespace {

using platform::port::kCrtcData;
using platform::port::kCrtcIndex;
using platform::port::kDacData;
using platform::port::kDacReadIndex;
using platform::port::kDacWriteIndex;
using platform::port::kKeyboardData;
namespace scan = platform::scan;

// infoview2's bottom line: the arrows and the key name light up.
constexpr int kUpArrowCell = 37;
constexpr int kDownArrowCell = 39;
constexpr int kEscCells[3] = {50, 51, 52};
constexpr std::uint8_t kIndicatorOff = 3;  // cyan
constexpr std::uint8_t kIndicatorOn = 11;  // bright cyan

constexpr std::uint8_t kTitleAttribute = 8;  // dark grey on black
std::uint8_t gTextAttribute = 7;             // the attribute a screen clear uses

// One word write reaches both ports: the low byte goes to the index port and the high byte to the
// data port after it.
void WriteCrtc(std::uint8_t index, std::uint8_t value) {
  platform::PortOutW(kCrtcIndex, static_cast<std::uint16_t>(index | (value << 8)));
}

// Read-modify-write of one bit of a CRTC register.
void SetCrtcBit(std::uint8_t index, std::uint8_t bit, bool on) {
  platform::PortOut(kCrtcIndex, index);
  std::uint8_t value = platform::PortIn(kCrtcData);
  value = static_cast<std::uint8_t>(on ? (value | bit) : (value & ~bit));
  platform::PortOut(kCrtcData, value);
}

void WaitRetraceSet() { platform::WaitInputStatus(platform::kStatusRetrace, true); }
void WaitRetraceClear() { platform::WaitInputStatus(platform::kStatusRetrace, false); }
void WaitDisplayActive() { platform::WaitInputStatus(platform::kStatusDisplayDisabled, false); }

void SetPresetRowScan(std::uint8_t value) { WriteCrtc(0x08, value); }  // bits 0-4: lines skipped in row 1

// Step times (stepCount + 1) must equal the 16-line row: 4 * 4 here and 8 * 2 in the fast setting.
// The extra step is the move of the start address or the return to row scan 0.
void UseSlowSpeed() {
  gView.step = 4;
  gView.stepCount = 3;
}

void UseFastSpeed() {
  gView.step = 8;
  gView.stepCount = 1;
}

void SetCellAttribute(int cell, std::uint8_t attribute) { platform::TextMemory()[cell * 2 + 1] = attribute; }

// Level 32 gives the full colour and 0 black: a component of 63 at level 16 becomes 63 * 16 >> 5 =
// 31.
void FadeTo(const Palette& palette, int level) {
  Palette scratch;
  for (std::size_t i = 0; i < scratch.size(); ++i) scratch[i] = static_cast<std::uint8_t>((palette[i] * level) >> 5);
  WritePalette(scratch);
}

// Does no range check; callers test topRow against lastTopRow first. The bars are redrawn on both
// sides of the scroll so they keep moving during long jumps.
void MoveForward() {
  DrawLevelBars();
  ScrollForwardRow();
  DrawLevelBars();
  ++gView.topRow;
}

void MoveBack() {
  DrawLevelBars();
  ScrollBackRow();
  DrawLevelBars();
  --gView.topRow;
}

// Runs before CopyImage, since the clear in the infoview branch would wipe the image. The palette
// is read before the fade so that its full values survive for the later fade in.
void ScreenSetup(const ReaderData& data, Palette& working) {
  ReadPalette(working);
  FadeOut(working);
  platform::BiosSetCursorShape(0xFF, 0xFF);  // hide the cursor
  LoadFont(data.font);
  if (gBuild == Build::kInfoview) platform::MusicSetOptions(false, true);  // timer-driven playback
  if (!data.song.empty()) platform::MusicStart(data.song);
  WaitRetraceEnd();
  if (gBuild == Build::kInfoview) {
    platform::BiosSetCursorPosition(0, 0);
    platform::TextClearScreen(gTextAttribute);
    gTextAttribute = kTitleAttribute;
    platform::TextWriteAt(0, 0, data.title.first(std::min<std::size_t>(data.title.size(), kTitleLength)),
                          gTextAttribute);
  } else {
    std::copy_n(data.bottomLine.begin(), std::min<std::size_t>(data.bottomLine.size(), kBottomLineBytes),
                platform::TextMemory());
  }
}

void Exit(const Palette& working) {
  if (gBuild == Build::kInfoview2)
    for (int cell : kEscCells) SetCellAttribute(cell, kIndicatorOn);
  platform::MusicFadeOut();
  if (gBuild == Build::kInfoview2) platform::PortOut(kKeyboardData, 0xFF);
  // Lowers the split one scan line at a time until the bottom line has left the 400-line screen.
  // The 17 sleeps add up to 850 ms, in which the music can fade.
  for (int lc = 384; lc <= 400; ++lc) {
    gView.lineCompare = static_cast<std::uint16_t>(lc);
    SetLineCompare();
    platform::SleepMs(50);
    DrawLevelBars();
  }
  FadeOut(working);
  platform::TextClearScreen(gTextAttribute);
  platform::MusicStop();
  // Setting the mode reprograms the CRT controller, which also undoes the split and the moved
  // start address.
  platform::BiosSetMode(platform::kTextMode);
}

// Filled from the DAC in ScreenSetup, altered in KeyLoop and used again for the fade in Exit.
Palette gWorking{};

}  // namespace

void SetStartAddress() {
  WriteCrtc(0x0C, static_cast<std::uint8_t>(gView.startAddress >> 8));    // start address high
  WriteCrtc(0x0D, static_cast<std::uint8_t>(gView.startAddress & 0xFF));  // start address low
}

// The 10-bit value is spread over three registers. 384 is 0x180, so register 0x18 gets 0x80, bit 8
// is set and bit 9 is clear. The last two registers also hold unrelated bits, hence the
// read-modify-write.
void SetLineCompare() {
  WriteCrtc(0x18, static_cast<std::uint8_t>(gView.lineCompare & 0xFF));  // line compare bits 0-7
  SetCrtcBit(0x07, 0x10, gView.lineCompare & 0x100);                     // overflow bit 4: line compare bit 8
  SetCrtcBit(0x09, 0x40, gView.lineCompare & 0x200);                     // maximum scan line bit 6: line compare bit 9
}

// In slow mode the row scan goes 4, 8, 12; then the start address moves on one row and the scan
// returns to 0, completing 16 lines.
void ScrollForwardRow() {
  gView.startAddress = static_cast<std::uint16_t>(gView.startAddress + gView.rowStride);
  std::uint8_t v = 0;
  for (int i = 0; i < gView.stepCount; ++i) {
    WaitRetraceSet();
    WaitDisplayActive();
    v = static_cast<std::uint8_t>(v + gView.step);
    SetPresetRowScan(v);
  }
  WaitRetraceClear();
  WaitRetraceSet();
  SetStartAddress();
  WaitRetraceSet();
  WaitDisplayActive();
  SetPresetRowScan(0);
}

// Mirror of the forward scroll: the address moves first, and the row scan then hides most of the
// newly exposed row. With a row height of 16, slow mode goes 12, 8, 4, 0.
void ScrollBackRow() {
  gView.startAddress = static_cast<std::uint16_t>(gView.startAddress - gView.rowStride);
  WaitRetraceClear();
  WaitRetraceSet();
  SetStartAddress();
  std::uint8_t v = gView.rowHeight;
  for (int i = 0; i < gView.stepCount; ++i) {
    WaitRetraceSet();
    WaitDisplayActive();
    v = static_cast<std::uint8_t>(v - gView.step);
    SetPresetRowScan(v);
  }
  WaitRetraceSet();
  WaitDisplayActive();
  SetPresetRowScan(0);
}

void WaitRetraceEnd() {
  platform::WaitInputStatus(0x07, true);
  WaitRetraceClear();
}

void ReadPalette(Palette& palette) {
  platform::PortOut(kDacReadIndex, 0);
  for (auto& c : palette) c = platform::PortIn(kDacData);
}

void WritePalette(const Palette& palette) {
  platform::PortOut(kDacWriteIndex, 0);
  WaitRetraceSet();
  // The DAC advances its index after three bytes, so one index write serves the whole run. These
  // 384 bytes are entries 0-127; infoview leaves the upper half as it was.
  for (int i = 0; i < 384; ++i) platform::PortOut(kDacData, palette[i]);
  if (gBuild == Build::kInfoview2) {
    WaitRetraceSet();
    for (int i = 384; i < 768; ++i) platform::PortOut(kDacData, palette[i]);
  }
}

void FadeIn(const Palette& palette) {
  for (int level = 0; level <= 32; ++level) FadeTo(palette, level);
}

void FadeOut(const Palette& palette) {
  for (int level = 32; level >= 0; --level) FadeTo(palette, level);
}

// 256 glyphs of 16 bytes, so the font needs 4096 bytes.
void LoadFont(std::span<const std::uint8_t> font) { platform::BiosLoadFont(font, 16, 0, 256, 0); }

std::size_t ImageCells(std::span<const std::uint8_t> image) {
  std::size_t cells = 0;
  // Testing at + 1 leaves out a lone trailing byte.
  for (std::size_t at = 0; at + 1 < image.size() && cells < kMaxImageCells; at += 2) {
    ++cells;
    // Attribute 0 followed by a 0 byte ends the image; this cell still belongs to it.
    if (image[at + 1] == 0 && (at + 2 >= image.size() || image[at + 2] == 0)) break;
  }
  return cells;
}

std::int16_t CopyImage(std::span<const std::uint8_t> image) {
  std::size_t cells = ImageCells(image);
  std::copy_n(image.begin(), cells * 2, platform::TextMemory() + kBottomLineBytes);
  auto bytes = static_cast<std::int32_t>(cells * 2);
  // This is the index of the last row, not a count: 4000 bytes give 3997 / 160 = 24. One end cell
  // alone on a further row, 4002 bytes, still gives 24, and an empty image gives 0.
  return static_cast<std::int16_t>((bytes - 3) / 160);  // truncates toward zero
}

// Later tests override earlier ones, so their order matters: 10 ends at glyph 7, and 13 at glyph
// 254 with attribute 3. An idle channel's 255 passes them all, so the blank must come last.
BarCell LevelBarCell(std::uint8_t level) {
  BarCell cell;
  if (level > 2) cell.glyph = 250;
  if (level > 4) cell.glyph = 249;
  if (level > 6) cell.glyph = 45;
  if (level > 8) cell.glyph = 7;
  if (level > 10) cell.glyph = 4;
  if (level > 12) cell.glyph = 254;
  if (level > 14) cell.glyph = 254;
  if (level > 12) cell.attribute = 3;
  if (level == 255) cell.glyph = 32;
  return cell;
}

void DrawLevelBars() {
  if (gBuild == Build::kInfoview2) WaitRetraceEnd();
  std::uint8_t levels[platform::kMusicStatusBytes] = {};
  platform::MusicGetLevels(levels);
  BarCell cells[10];
  for (int i = 1; i <= 9; ++i) cells[i] = LevelBarCell(levels[platform::kMusicLevelOffset + i]);
  WaitRetraceEnd();
  std::uint8_t* row0 = platform::TextMemory();
  // Channels are mirrored about the middle of the row: channel 1 lands in cells 1 and 78, channel
  // 9 in cells 9 and 70.
  for (int i = 1; i <= 9; ++i) {
    row0[2 * i] = cells[i].glyph;
    row0[2 * i + 1] = cells[i].attribute;
    row0[158 - 2 * i] = cells[i].glyph;
    row0[159 - 2 * i] = cells[i].attribute;
  }
}

void KeyboardInterrupt() { gKeyState = platform::ReadKeyboardByte(); }

void KeyLoop(std::int16_t lineCount) {
  gView.step = 4;
  gView.stepCount = 3;
  // Counted in cells, not bytes: 80 is the start of the second text row.
  gView.startAddress = 80;
  SetStartAddress();
  gWorking[3] = 8;  // entry 1: the image's blue
  gWorking[4] = 4;
  gWorking[5] = 15;
  FadeIn(gWorking);
  if (gBuild == Build::kInfoview2) platform::PortOut(kKeyboardData, 0xFF);
  // The split rises one line per step, ending at 384 for infoview and 383 for infoview2.
  int slideSteps = gBuild == Build::kInfoview ? 16 : 17;
  for (int i = 1; i <= slideSteps; ++i) {
    gView.lineCompare = static_cast<std::uint16_t>(400 - i);
    SetLineCompare();
    platform::SleepMs(50);
    DrawLevelBars();
  }
  gView.topRow = 0;
  // With the split covering one of 25 rows, 24 remain for the image. A last row index of 99 gives
  // 76, showing rows 76-99. A short image gives zero or less, so forward scrolling never starts.
  gView.lastTopRow = static_cast<std::int16_t>(lineCount - 23);
  for (;;) {
    WaitRetraceEnd();
    DrawLevelBars();
    std::uint8_t code = gBuild == Build::kInfoview ? gKeyState : platform::PortIn(kKeyboardData);
    // Codes from kBreak up are releases and become 0xFF, meaning no key.
    std::uint8_t key = code < scan::kBreak ? code : 0xFF;
    if (key == scan::kEsc) break;
    if (gBuild == Build::kInfoview2) {
      bool upKey = key == scan::kHome || key == scan::kUp || key == scan::kPgUp;
      bool downKey = key == scan::kEnd || key == scan::kDown || key == scan::kPgDn;
      SetCellAttribute(kUpArrowCell, upKey && gView.topRow > 0 ? kIndicatorOn : kIndicatorOff);
      SetCellAttribute(kDownArrowCell, downKey && gView.topRow < gView.lastTopRow ? kIndicatorOn : kIndicatorOff);
    }
    if (key == scan::kPgUp) {
      // A page is the 24 visible image rows; the topRow test cuts it short at the top.
      for (int n = 0; n < 24 && gView.topRow > 0; ++n) {
        UseFastSpeed();
        MoveBack();
      }
    }
    if (key == scan::kPgDn) {
      for (int n = 0; n < 24 && gView.topRow < gView.lastTopRow; ++n) {
        UseFastSpeed();
        MoveForward();
      }
    }
    if (key == scan::kHome) {
      while (gView.topRow > 0) {
        UseFastSpeed();
        MoveBack();
      }
    }
    if (key == scan::kEnd) {
      while (gView.topRow < gView.lastTopRow) {
        UseFastSpeed();
        MoveForward();
      }
    }
    if (key == scan::kDown && gView.topRow < gView.lastTopRow) {
      WaitRetraceEnd();
      UseSlowSpeed();
      MoveForward();
    }
    if (key == scan::kUp && gView.topRow > 0) {
      WaitRetraceEnd();
      UseSlowSpeed();
      MoveBack();
    }
    // infoview2 installs no handler, so keystrokes still collect in the system buffer and must be
    // drained.
    if (gBuild == Build::kInfoview2) platform::DosFlushKeyBuffer();
    DrawLevelBars();
  }
  Exit(gWorking);
}

void RunReader(Build build, const ReaderData& data) {
  gBuild = build;
  gView = ViewState{};
  gTextAttribute = 7;
  platform::KeyboardHandler saved;
  if (build == Build::kInfoview) {
    saved = platform::GetKeyboardVector();
    platform::SetKeyboardVector(KeyboardInterrupt);
    // An earlier run leaves Esc or a later code here; a stale Esc would end the new loop at once.
    gKeyState = 0;
  }
  ScreenSetup(data, gWorking);
  std::int16_t lineCount = CopyImage(data.image);
  KeyLoop(lineCount);
  if (build == Build::kInfoview) {
    platform::SetKeyboardVector(saved);
    platform::PortOut(kKeyboardData, 0);
  }
}

}  // namespace infoview
