// screen.cpp - the game's drawing helpers over the door kit.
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

// 3 + 73 + 3 characters make 79 columns, the width of the lines DrawSoloField puts above and below
// it.
const std::string kTitleBar = "\260\261\262" + std::string(73, '\333') + "\262\261\260";

// Only a to z change, so Esc (27) and Enter (13) still compare as they came.
char UpperKey(std::uint8_t key) {
  char c = static_cast<char>(key);
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// All three rows must stay 14 columns wide; the bottom one is 1 + 7 for [enter] + 5 + 1.
void DrawResultBox(int col, int top, std::uint16_t score) {
  WriteAt(col, top, "\326" + Repeat('\304', 12) + "\267");
  WriteAt(col, top + 1, "\272" + Repeat(' ', 12) + "\272");
  WriteAt(col, top + 2, "\323[enter]" + Repeat('\304', 5) + "\275");
  WriteAt(col + 2, top + 1, "SCORE: " + std::to_string(score));
}

}  // namespace game
