// menu.cpp - keyfray's program flow: start-up, the main menu, help and goodbye.
#include "doorkit/doorkit.h"
#include "game/game.h"
#include "platform/host/process.h"

namespace game {

using namespace doorkit;

namespace {

// 27 characters each, so the highlight bar keeps one width.
constexpr std::string_view kMenuItems[] = {
    " pLAY kEYFRAY sINGLE gAME! ", " mULTIPLAYER gAME vS sYSOP ", " sINGLE pLAYER hiGHSCORES! ",
    "  mULTIPLAYER hIGHSCORES!  ", "  wHAT tHE fUCK iS tHIS??  ", "    bEAM mE bACK, nOW!!    ",
};

}  // namespace

std::string_view MenuItemText(int item) { return item >= 1 && item <= 6 ? kMenuItems[item - 1] : std::string_view(); }

void DrawMenuItem(int item, bool highlighted) {
  if (highlighted) SetColors(15, 3);
  else SetColors(7, 0);
  WriteAt(26, 8 + item, MenuItemText(item));
}

void MenuLoop() {
  GameState& g = Game();
  std::uint8_t key;
  do {
    key = DoorReadKey();
    if (key == KeyDown) {
      DrawMenuItem(g.menuChoice, false);
      g.menuChoice = g.menuChoice >= 6 ? 1 : static_cast<std::uint8_t>(g.menuChoice + 1);
      DrawMenuItem(g.menuChoice, true);
    } else if (key == KeyUp) {
      DrawMenuItem(g.menuChoice, false);
      g.menuChoice = g.menuChoice <= 1 ? 6 : static_cast<std::uint8_t>(g.menuChoice - 1);
      DrawMenuItem(g.menuChoice, true);
    }
  } while (key != 13);
  switch (g.menuChoice) {
    case 1: PlaySolo(); break;
    case 2: PlayVersus(); break;
    case 3: ShowSoloHighscores(); break;
    case 4: ShowDuelHighscores(); break;
    case 5: ShowHelp(); break;
    default: SayGoodbye();
  }
}

void ShowHelp() {
  // The first page goes over the menu: the pages clear the screen themselves.
  for (const char* page : {"HELP1.ANS", "HELP2.ANS", "HELP3.ANS"}) {
    DoorShowFile(GameFile(page));
    DoorReadKey();
    SetColors(0, 0);
    DoorClrScr();
  }
}

void SayGoodbye() {
  SetColors(15, 0);
  DoorWipeScreen();
  SetColors(11, 0);
  WriteAt(1, 1, "\376");
  SetColors(15, 0);
  WriteAt(3, 1, "Thanx for using KEYFRAY, the new challenge.");
  DoorDone();
  GameState& g = Game();
  if (g.wordSlotsObtained) {
    g.wordList.reset();
    g.wordSlotsObtained = false;
  }
  platform::ExitProgram(0);
}

void KeyfrayStart() {
  SetDoorProgramName(kProgramName);
  ExitReportInit();
  AnsiInit();
  DoorInit();
  DoorSession& s = Door();
  if (s.localMode) s.comPort = 3;
  DoorOpenPort();
  GameState& g = Game();
  g.menuChoice = 1;
  g.wordSlotsObtained = false;
  g.wordList.reset();
}

// A guest of an inetd or systemd service gives the name the tables and the
// log show: 1 to 35 printable characters. Esc ends the door.
void AskGuestName() {
  SetColors(15, 0);
  DoorClrScr();
  SetColors(11, 0);
  WriteAt(1, 1, "\376");
  SetColors(15, 0);
  WriteAt(3, 1, "Welcome to KEYFRAY, the typing duel.");
  SetColors(7, 0);
  WriteAt(3, 3, "Your name (Esc leaves): ");
  SetColors(15, 0);
  std::string name;
  for (;;) {
    const std::uint8_t key = DoorReadKey();
    if (key == 27) DoorEndSession();
    if (key == 13) {
      // A name starts with its first letter; blanks at its end go.
      name.erase(name.find_last_not_of(' ') + 1);
      if (!name.empty()) break;
    }
    if (key == 8 && !name.empty()) {
      name.pop_back();
      DoorWrite("\b \b");
    } else if (key >= 32 && key < 127 && name.size() < 35 && !(key == ' ' && name.empty())) {
      name += static_cast<char>(key);
      DoorWrite(std::string(1, static_cast<char>(key)));
    }
  }
  Door().setUserName(name);
  Door().setUserLocation("Guest");
  DoorWriteLn("");
}

void KeyfrayMenu() {
  GameState& g = Game();
  if (Door().guest && Door().userName().empty()) AskGuestName();
  for (;;) {
    SetColors(15, 0);
    DoorClrScr();
    DoorShowFile(GameFile("KEYFRAY.ANS"));
    for (int i = 1; i <= 6; ++i) DrawMenuItem(i, false);
    DrawMenuItem(g.menuChoice, true);
    MenuLoop();
  }
}

void KeyfrayMain() {
  KeyfrayStart();
  KeyfrayMenu();
}

}  // namespace game
