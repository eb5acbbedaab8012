// reader.cpp - the info-file reader: fades, split-screen bottom line,
// scan-line scrolling through the CRT controller, key loop and level bars.
#include "infoview/reader.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/music.h"
#include "platform/vga.h"

namespace infoview {

Build gBuild = Build::kInfoview;
ViewState gView;
std::uint8_t gKeyState = 0;

namespace {

constexpr std::uint16_t kCrtcIndex = 0x3D4;
constexpr std::uint16_t kCrtcData = 0x3D5;
constexpr std::uint16_t kDacReadIndex = 0x3C7;
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;
constexpr std::uint16_t kKeyboardData = 0x60;

// Scan codes (set 1 make codes).
constexpr std::uint8_t kScanEsc = 0x01;
constexpr std::uint8_t kScanHome = 0x47;
constexpr std::uint8_t kScanUp = 0x48;
constexpr std::uint8_t kScanPgUp = 0x49;
constexpr std::uint8_t kScanEnd = 0x4F;
constexpr std::uint8_t kScanDown = 0x50;
constexpr std::uint8_t kScanPgDn = 0x51;

// infoview2's bottom line: the arrows and the key name light up.
constexpr int kUpArrowCell = 37;
constexpr int kDownArrowCell = 39;
constexpr int kEscCells[3] = {50, 51, 52};
constexpr std::uint8_t kIndicatorOff = 3;   // cyan
constexpr std::uint8_t kIndicatorOn = 11;   // bright cyan

constexpr std::uint8_t kTitleAttribute = 8;  // dark grey on black
std::uint8_t gTextAttribute = 7;             // the attribute a screen clear uses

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

void UseSlowSpeed() {
  gView.step = 4;
  gView.stepCount = 3;
}

void UseFastSpeed() {
  gView.step = 8;
  gView.stepCount = 1;
}

void SetCellAttribute(int cell, std::uint8_t attribute) { platform::TextMemory()[cell * 2 + 1] = attribute; }

void FadeTo(const Palette& palette, int level) {
  Palette scratch;
  for (std::size_t i = 0; i < scratch.size(); ++i)
    scratch[i] = static_cast<std::uint8_t>((palette[i] * level) >> 5);
  WritePalette(scratch);
}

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
  for (int lc = 384; lc <= 400; ++lc) {
    gView.lineCompare = static_cast<std::uint16_t>(lc);
    SetLineCompare();
    platform::SleepMs(50);
    DrawLevelBars();
  }
  FadeOut(working);
  platform::TextClearScreen(gTextAttribute);
  platform::MusicStop();
  platform::BiosSetMode(0x03);
}

Palette gWorking{};

}  // namespace

void SetStartAddress() {
  WriteCrtc(0x0C, static_cast<std::uint8_t>(gView.startAddress >> 8));   // start address high
  WriteCrtc(0x0D, static_cast<std::uint8_t>(gView.startAddress & 0xFF)); // start address low
}

void SetLineCompare() {
  WriteCrtc(0x18, static_cast<std::uint8_t>(gView.lineCompare & 0xFF));  // line compare bits 0-7
  SetCrtcBit(0x07, 0x10, gView.lineCompare & 0x100);  // overflow bit 4: line compare bit 8
  SetCrtcBit(0x09, 0x40, gView.lineCompare & 0x200);  // maximum scan line bit 6: line compare bit 9
}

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

void LoadFont(std::span<const std::uint8_t> font) { platform::BiosLoadFont(font, 16, 0, 256, 0); }

std::size_t ImageCells(std::span<const std::uint8_t> image) {
  std::size_t cells = 0;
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
  return static_cast<std::int16_t>((bytes - 3) / 160);  // truncates toward zero
}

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
  for (int i = 1; i <= 9; ++i) {
    row0[2 * i] = cells[i].glyph;
    row0[2 * i + 1] = cells[i].attribute;
    row0[158 - 2 * i] = cells[i].glyph;
    row0[159 - 2 * i] = cells[i].attribute;
  }
}

void KeyboardInterrupt() {
  gKeyState = platform::PortIn(kKeyboardData);
  std::uint8_t control = platform::PortIn(0x61);
  platform::PortOut(0x61, static_cast<std::uint8_t>(control | 0x80));  // acknowledge the keyboard
  platform::PortOut(0x61, control);
  platform::PortOut(0x20, 0x20);  // end of interrupt
}

void KeyLoop(std::int16_t lineCount) {
  gView.step = 4;
  gView.stepCount = 3;
  gView.startAddress = 80;
  SetStartAddress();
  gWorking[3] = 8;  // entry 1: the image's blue
  gWorking[4] = 4;
  gWorking[5] = 15;
  FadeIn(gWorking);
  if (gBuild == Build::kInfoview2) platform::PortOut(kKeyboardData, 0xFF);
  int slideSteps = gBuild == Build::kInfoview ? 16 : 17;
  for (int i = 1; i <= slideSteps; ++i) {
    gView.lineCompare = static_cast<std::uint16_t>(400 - i);
    SetLineCompare();
    platform::SleepMs(50);
    DrawLevelBars();
  }
  gView.topRow = 0;
  gView.lastTopRow = static_cast<std::int16_t>(lineCount - 23);
  for (;;) {
    WaitRetraceEnd();
    DrawLevelBars();
    std::uint8_t scan = gBuild == Build::kInfoview ? gKeyState : platform::PortIn(kKeyboardData);
    std::uint8_t key = scan < 0x80 ? scan : 0xFF;
    if (key == kScanEsc) break;
    if (gBuild == Build::kInfoview2) {
      bool upKey = key == kScanHome || key == kScanUp || key == kScanPgUp;
      bool downKey = key == kScanEnd || key == kScanDown || key == kScanPgDn;
      SetCellAttribute(kUpArrowCell, upKey && gView.topRow > 0 ? kIndicatorOn : kIndicatorOff);
      SetCellAttribute(kDownArrowCell, downKey && gView.topRow < gView.lastTopRow ? kIndicatorOn : kIndicatorOff);
    }
    if (key == kScanPgUp) {
      for (int n = 0; n < 24 && gView.topRow > 0; ++n) {
        UseFastSpeed();
        MoveBack();
      }
    }
    if (key == kScanPgDn) {
      for (int n = 0; n < 24 && gView.topRow < gView.lastTopRow; ++n) {
        UseFastSpeed();
        MoveForward();
      }
    }
    if (key == kScanHome) {
      while (gView.topRow > 0) {
        UseFastSpeed();
        MoveBack();
      }
    }
    if (key == kScanEnd) {
      while (gView.topRow < gView.lastTopRow) {
        UseFastSpeed();
        MoveForward();
      }
    }
    if (key == kScanDown && gView.topRow < gView.lastTopRow) {
      WaitRetraceEnd();
      UseSlowSpeed();
      MoveForward();
    }
    if (key == kScanUp && gView.topRow > 0) {
      WaitRetraceEnd();
      UseSlowSpeed();
      MoveBack();
    }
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
