// screen.cpp - the game's two drawing helpers over the door kit.
#include "doorkit/doorkit.h"
#include "game/game.h"

namespace game {

void SetColors(int fg, int bg) {
  doorkit::DoorTextColor(fg);
  doorkit::DoorTextBackground(bg);
}

void WriteAt(int col, int row, std::string_view text) {
  doorkit::DoorGotoXY(col, row);
  doorkit::DoorWrite(text);
}

}  // namespace game
