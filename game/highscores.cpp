// highscores.cpp - the two highscore screens (menu items 3 and 4).
#include "common/cp437.h"
#include "doorkit/doorkit.h"
#include "game/game.h"

namespace game {

using namespace doorkit;

namespace {

// Clears the screen, then draws rows 1 to 3 from the top. The title goes on after the bar because
// it overwrites part of it, from column 5. Rows 4 on stay blank for the entries.
void Header(std::string_view title, std::string_view line3) {
  DoorClrScr();
  SetColors(8, 0);
  WriteAt(1, 1, Repeat('\304', 79));
  SetColors(3, 0);
  WriteAt(1, 2, kTitleBar);
  SetColors(15, 3);
  WriteAt(5, 2, title);
  SetColors(8, 0);
  WriteAt(1, 3, line3);
}

struct Label {
  int col;
  const char* text;
  int color;
};

// Writes over the brackets Header put on row 3, so it must run after it. The last label's colour
// stays in force, which is why both screens set 15 on 0 before their rows.
void Labels(std::initializer_list<Label> labels) {
  for (const Label& l : labels) {
    SetColors(l.color, 0);
    WriteAt(l.col, 3, l.text);
  }
}

}  // namespace

void ShowSoloHighscores() {
  // The pieces add up to 79 columns: the first gap spans columns 3 to 10 and the second 32 to 38,
  // where the labels below must fit.
  Header("THE HiGHSCORES OF 'SINGLE GAME'",
         "\304[" + Repeat(' ', 8) + "]" + Repeat('\304', 19) + "[" + Repeat(' ', 7) + "]" + Repeat('\304', 40));
  Labels({{3, "\036", 3}, {10, "\037", 3}, {32, "\036", 3}, {38, "\037", 3}, {4, "HANDLE", 7}, {33, "SCORE", 7}});
  SetColors(15, 0);
  // The names come from a file another program may have damaged: shown, never obeyed.
  ReadSoloTableBestFirst();
  const SoloTable& t = Game().soloTable;
  for (int i = 1; i <= kTableSize; ++i) {
    // A zero score marks an unused slot; its row stays blank. Slot 1 lands on row 4 and slot 20 on
    // row 23.
    if (t[i].score == 0) continue;
    WriteAt(3, i + 3, common::ShownAsText(t[i].name.view()));
    WriteAt(32, i + 3, std::to_string(t[i].score));
  }
  DoorReadKey();
}

void ShowDuelHighscores() {
  Header("THE HiGHSCORES OF 'MULTIPLAYER GAME'", "[" + Repeat(' ', 8) + "]" + Repeat('\304', 19) + "[" +
                                                     Repeat(' ', 7) + "]" + Repeat('\304', 5) + "[" + Repeat(' ', 7) +
                                                     "]" + Repeat('\304', 18) + "[" + Repeat(' ', 7) + "]");
  Labels({{2, "\036", 3},
          {9, "\037", 3},
          {31, "\036", 3},
          {37, "\037", 3},
          {45, "\036", 3},
          {51, "\037", 3},
          {72, "\036", 3},
          {78, "\037", 3},
          {3, "HANDLE", 7},
          {32, "SCORE", 7},
          {46, "SYSOP", 7},
          {73, "SCORE", 7}});
  SetColors(15, 0);
  ReadDuelTableBestFirst();
  const DuelTable& t = Game().duelTable;
  for (int i = 1; i <= kTableSize; ++i) {
    // Only the caller's score decides: an entry of 0 to 50 for the sysop is not listed.
    if (t[i].callerScore == 0) continue;
    WriteAt(3, i + 3, common::ShownAsText(t[i].callerName.view()));
    WriteAt(32, i + 3, std::to_string(t[i].callerScore));
    WriteAt(46, i + 3, common::ShownAsText(t[i].sysopLabel.view()));
    WriteAt(73, i + 3, std::to_string(t[i].sysopScore));
  }
  DoorReadKey();
}

}  // namespace game
