// output.cpp - the output channel: every byte to the local ANSI screen and,
// while a caller is connected, to the caller's link.
#include <string>

#include "doorkit/art_data.h"
#include "doorkit/doorkit.h"
#include "platform/host/files.h"
#include "platform/host/link.h"
#include "platform/host/random.h"
#include "platform/pc/textscreen.h"

namespace doorkit {
namespace {

// PC colour number -> ANSI colour digit.
constexpr char kPcToAnsi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
constexpr std::uint8_t kStatusMarker = 219;  // the status bar's first cell

}  // namespace

const std::array<std::string_view, 3>& SeparatorLines() { return art::kSeparatorLines; }

std::string TextColorSequence(int color) {
  if (color < 0 || color > 15) return {};
  return std::string(color < 8 ? "\033[0;3" : "\033[1;3") + kPcToAnsi[color % 8] + "m";
}

std::string TextBackgroundSequence(int color) {
  if (color < 0) return {};
  if (color < 8) return std::string("\033[4") + kPcToAnsi[color] + "m";
  if (color < 16) return "\033[5m" + TextBackgroundSequence(color - 8);
  return "\033[5m";
}

std::string ColorPairSequence(int fg, int bg) {
  fg &= 0x0F;
  bg &= 0x07;
  return std::string("\033[") + (fg >= 8 ? "1" : "0") + ";3" + kPcToAnsi[fg % 8] + ";4" + kPcToAnsi[bg] + "m";
}

void DoorEmit(std::string_view text) {
  DoorSession& s = Door();
  platform::TextScreen& screen = platform::LocalScreen();
  const int barRow = s.screenLines;
  for (char c : text) {
    // Anything that scrolled or cleared the bar brings it back.
    if (barRow >= 1 && screen.GetCell(1, barRow).ch != kStatusMarker) StatusBarDraw();
    AnsiPutChar(static_cast<std::uint8_t>(c));
  }
  // The caller gets the same bytes in the same order as one transmit per
  // byte: the link gathers them and writes them before the next wait. Once
  // the carrier is gone, nothing more reaches the caller.
  platform::Link* link = DoorLink();
  if (!s.localMode && link && link->Carrier()) link->SendBytes(text);
}

void DoorWrite(std::string_view text) {
  SessionWatch();
  DoorEmit(text);
}

void DoorWriteLn(std::string_view text) {
  std::string line(text);
  line += "\n\r";
  DoorWrite(line);
}

void DoorGotoXY(int col, int row) { DoorWrite("\033[" + std::to_string(row) + ";" + std::to_string(col) + "H"); }

void DoorTextColor(int color) {
  std::string seq = TextColorSequence(color);
  if (!seq.empty()) DoorWrite(seq);
}

void DoorTextBackground(int color) {
  std::string seq = TextBackgroundSequence(color);
  if (!seq.empty()) DoorWrite(seq);
}

void DoorColorPair(int fg, int bg) { DoorWrite(ColorPairSequence(fg, bg)); }

void DoorClrScr() {
  DoorTextColor(7);
  DoorWrite("\033[40m\033[2J");
  StatusBarDraw();
  platform::LocalScreen().GotoXY(1, 1);
}

void DoorClrEol() { DoorWrite("\033[K"); }

void DoorWipeScreen() {
  platform::Random& random = platform::GetRandom();
  random.Randomize();
  const auto style = random.Next(4);
  DoorTextColor(7);
  if (Door().screenLines == 25) {
    auto clearRow = [](int row) {
      DoorGotoXY(1, row);
      DoorClrEol();
    };
    switch (style) {
      case 0:
        for (int row = 24; row >= 1; --row) {
          clearRow(row);
          DoorDelay(5);
        }
        break;
      case 1:
        for (int row = 1; row <= 24; ++row) {
          clearRow(row);
          DoorDelay(5);
        }
        break;
      case 2:  // outwards from the middle; the last step names row 0 as it is
        for (int i = 0; i <= 12; ++i) {
          clearRow(12 + i);
          clearRow(12 - i);
          DoorDelay(5);
        }
        break;
      default:  // inwards from the top and bottom
        for (int i = 1; i <= 12; ++i) {
          clearRow(i);
          clearRow(25 - i);
          DoorDelay(5);
        }
        break;
    }
  }
  DoorClrScr();
}

void DoorShowFile(const std::string& name) {
  auto data = platform::ReadFile(name);
  if (!data) return;
  std::string_view text = *data;
  if (auto eof = text.find('\x1A'); eof != std::string_view::npos) text = text.substr(0, eof);
  DoorEmit(text);
}

void DoorSeparator() { DoorWrite(SeparatorLines()[platform::GetRandom().Next(3)]); }

}  // namespace doorkit
