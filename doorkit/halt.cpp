// halt.cpp - the door's one-line fatal stop, and the local-screen clear it shares
// with the exit report.
#include "doorkit/halt.h"

#include <cstdio>
#include <string>

#include "common/cp437.h"
#include "doorkit/doorkit.h"
#include "platform/host/process.h"
#include "platform/pc/textscreen.h"

namespace doorkit {

void ClearLocalScreen() {
  platform::TextScreen& screen = platform::LocalScreen();
  screen.SetTextAttr(0x07);
  screen.ClrScr();
  // The whole 80x50 area, status row and any rows outside the window included.
  screen.Fill(1, 1, 80, 50, platform::Cell{' ', 0x07});
  screen.GotoXY(1, 1);
}

bool LocalScreenShown() { return platform::LocalScreen().presenter() != nullptr; }

void DoorHalt(int code, std::string_view text) { DoorHalt(code, text, {}); }

void DoorHalt(int code, std::string_view text, std::string_view hint) {
  platform::TextScreen& screen = platform::LocalScreen();
  ClearLocalScreen();
  screen.TextColor(3);
  screen.WriteGlyphs(" \376 ");
  screen.TextColor(15);
  screen.WriteGlyphs(text);
  screen.CarriageReturn();
  screen.LineFeed();
  if (!hint.empty()) {
    screen.TextColor(7);
    screen.WriteGlyphs("   " + std::string(hint));
    screen.CarriageReturn();
    screen.LineFeed();
  }
  // A headless door has no local screen: the board's log gets the lines.
  if (!LocalScreenShown()) {
    const char* end = StandardErrorLineEnd();
    std::fprintf(stderr, "%s%s", common::Cp437ToUtf8(" \376 " + std::string(text)).c_str(), end);
    if (!hint.empty()) std::fprintf(stderr, "   %.*s%s", static_cast<int>(hint.size()), hint.data(), end);
  }
  platform::ExitProgram(code);
}

}  // namespace doorkit
