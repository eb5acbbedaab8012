// solo.cpp - the single player round: words fly in from the right, the
// player types their letters before they reach column 1.
#include "doorkit/doorkit.h"
#include "game/game.h"
#include "platform/host/clock.h"
#include "platform/host/process.h"
#include "platform/host/random.h"

namespace game {

using namespace doorkit;

namespace {

// The word's preview box on the given row, drawn once per word.
void DrawPreview(int row, const ShortString& full) {
  const int len = static_cast<int>(full.size());
  SetColors(8, 0);
  WriteAt(40, row, "[");
  WriteAt(len + 43, row, "]");
  SetColors(3, 0);
  WriteAt(41, row, "\036");
  WriteAt(len + 42, row, "\037");
  SetColors(15, 0);
  WriteAt(42, row, full);
  SetColors(7, 0);
}

}  // namespace

// Shared with the versus round.
void DrawWordPreview(int row, const ShortString& full) { DrawPreview(row, full); }

void LoadWordList(std::string_view fileName) {
  if (ReadWordList(fileName)) return;
  DoorWipeScreen();
  SetColors(15, 0);
  DoorWriteLn("no DATAFILE");
  platform::SleepMs(1000);
  DoorDone();
  platform::ExitProgram(0);
}

void DrawSoloField() {
  SetColors(8, 0);
  WriteAt(1, 1, Repeat('\304', 79));
  SetColors(3, 0);
  WriteAt(1, 2, kTitleBar);
  SetColors(15, 3);
  WriteAt(5, 2, kSoloTitle);
  SetColors(8, 0);
  WriteAt(1, 3, Repeat('\304', 79));
  WriteAt(1, 24, "\304[" + Repeat(' ', 13) + "]" + Repeat('\304', 63));
  SetColors(3, 0);
  WriteAt(3, 24, "\036");
  WriteAt(15, 24, "\037");
  SetColors(7, 0);
  WriteAt(4, 24, "SCORE: ");
  SetColors(7, 0);
}

void ShowSoloScore() {
  GameState& g = Game();
  g.soloScore = g.soloHits > g.soloMisses ? static_cast<std::uint16_t>((g.soloHits - g.soloMisses) / 2) : 0;
  SetColors(15, 0);
  WriteAt(10, 24, "     ");
  WriteAt(10, 24, std::to_string(g.soloScore));
  SetColors(7, 0);
}

void RunWord(const ShortString& word) {
  GameState& g = Game();
  ShortString w = word.left(kMaxWordLength);
  platform::Random& random = platform::GetRandom();
  random.Randomize();
  int col = 80;
  int row = static_cast<int>(random.Next(24));
  if (row < 4) row = 4;
  g.wordRow = static_cast<std::uint8_t>(row);

  // Fly-in: the word slides out of the right edge, one more letter a step.
  const int len = static_cast<int>(w.size());
  for (int i = 1; i <= len; ++i) {
    DoorGotoXY(80 - i, row);
    for (int j = 0; j < i; ++j) DoorWrite(std::string(1, UpperKey(w.byte(static_cast<std::size_t>(j)))));
  }
  col = 80 - len;
  w = UpperCase(w);
  const ShortString full = w;
  SetColors(7, 0);
  if (g.soloScore >= 200) DrawPreview(24, full);

  for (;;) {
    g.wordColumn = static_cast<std::uint8_t>(col);
    if (!DoorKeyPressed()) {
      WriteAt(col, row, w + " ");  // the blank erases the letter left behind
      platform::SleepMs(g.soloDelay);
      if (col <= 1) {
        g.roundOver = true;
        return;
      }
      --col;
      continue;
    }
    const char k = UpperKey(DoorReadKey());
    const bool hit = !w.empty() && k == w[0];
    if (!hit && k != ' ') ++g.soloMisses;
    if (hit) ++g.soloHits;
    if (k == 27 || g.soloMisses > 150) {
      g.roundOver = true;
      return;
    }
    if (hit) {
      DoorGotoXY(col, row);
      DoorWrite(Repeat(' ', static_cast<int>(w.size()) + 1));
      w.erase(0);
      if (!w.empty() && w[0] == ' ') w.erase(0);  // a phrase's space is skipped for the player
      WriteAt(col, row, w + " ");
    }
    ShowSoloScore();
    SoloSpeed();
    if (w.empty()) {
      SetColors(8, 0);
      WriteAt(40, 24, Repeat('\304', 40));  // takes the preview box away
      return;
    }
  }
}

void PlaySolo() {
  GameState& g = Game();
  g.roundOver = false;
  g.soloHits = 0;
  g.soloScore = 0;
  g.soloMisses = 0;
  g.soloDelay = 450;
  SetColors(15, 0);
  DoorWipeScreen();
  DrawSoloField();
  LoadWordList(kWordFileName);
  ShowSoloScore();
  do {
    RunWord(PickWord());
    // Clear what a word may have left at the left edge of its row.
    DoorGotoXY(1, g.wordRow);
    DoorWrite(Repeat(' ', static_cast<int>(kMaxWordLength) + 1));
  } while (!g.roundOver);

  SetColors(15, 3);
  DrawResultBox(30, 11, g.soloScore);

  DoorSession& s = Door();
  if (s.localMode) s.setUserName("Sysop");
  SaveSoloScore({s.userName().left(kNameLength), g.soloScore});
  while (DoorReadKey() != 13) {
  }
  WriteSoloLog(s.userName().view(), g.soloScore);
}

}  // namespace game
