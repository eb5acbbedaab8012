// halt.cpp - DoorHalt.
#include "doorkit/halt.h"

#include <cstdio>
#include <string>

#include "platform/process.h"
#include "platform/textscreen.h"

namespace doorkit {

void DoorHalt(int code, std::string_view text) {
  platform::TextScreen& screen = platform::LocalScreen();
  screen.SetTextAttr(0x07);
  screen.Fill(1, 1, 80, screen.rows(), platform::Cell{' ', 0x07});
  screen.SetCursorAbsolute(1, 1);
  screen.TextColor(3);
  screen.WriteGlyphs(" \376 ");
  screen.TextColor(15);
  screen.WriteGlyphs(text);
  screen.CarriageReturn();
  screen.LineFeed();
  // Headless doors have no local screen: the board's log gets the line.
  if (!screen.presenter()) std::fprintf(stderr, " * %.*s\n", static_cast<int>(text.size()), text.data());
  platform::ExitProgram(code);
}

}  // namespace doorkit
