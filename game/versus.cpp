// versus.cpp - the caller against the sysop: the page, the split screen with
// one lane for each, and the result.
#include "doorkit/doorkit.h"
#include "game/game.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/textscreen.h"

namespace game {

using namespace doorkit;

namespace {

// One key for a lane: a miss unless it is the first letter (or a space), a hit
// removes the letter, and a space behind it. Returns false on Esc.
bool LaneKey(Lane& lane, char k, std::uint16_t& hits, std::uint16_t& misses) {
  const bool hit = !lane.word.empty() && k == lane.word[0];
  if (!hit && k != ' ') ++misses;
  if (k == 27) return false;
  if (hit) {
    ++hits;
    DoorGotoXY(lane.column, lane.row);
    DoorWrite(Repeat(' ', static_cast<int>(lane.word.size()) + 1));
    lane.word.erase(0);
    if (!lane.word.empty() && lane.word[0] == ' ') lane.word.erase(0);
    WriteAt(lane.column, lane.row, lane.word + " ");
  }
  return true;
}

}  // namespace

void WaitForSysop() {
  GameState& g = Game();
  DoorClrScr();
  SetColors(8, 0);
  WriteAt(1, 1, "\304[");
  SetColors(3, 0);
  WriteAt(3, 1, "\036");
  SetColors(15, 0);
  WriteAt(4, 1, "Waiting for sysop to press a key");
  SetColors(3, 0);
  WriteAt(36, 1, "\037");
  SetColors(8, 0);
  WriteAt(37, 1, "]\304");

  g.sysopJoined = false;
  int i = 0;
  do {
    ++i;
    SetColors(8, 0);
    WriteAt(52, 2, "\304[");
    SetColors(3, 0);
    WriteAt(54, 2, "\036");
    SetColors(15, 0);
    WriteAt(55, 2, std::to_string(2 * i) + "%");
    SetColors(3, 0);
    WriteAt(59, 2, "\037");
    SetColors(8, 0);
    WriteAt(60, 2, "]\304");
    // The page tone, on the sysop's side only.
    platform::LocalScreen().Beep();
    platform::SleepMs(250);
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 0) SetColors(3, 0); else SetColors(11, 3);
      for (const char* shade : {"\260", "\261", "\262", "\333"}) {
        WriteAt(i, 2, shade);
        platform::SleepMs(50);
      }
    }
  } while (!LocalKeyPressed() && i != 50);
  // A key that only came during the last pass is too late.
  g.sysopJoined = i != 50;

  SetColors(8, 0);
  WriteAt(1, 3, "\304[");
  SetColors(3, 0);
  WriteAt(3, 3, "\036");
  if (g.sysopJoined) {
    SetColors(15, 0);
    WriteAt(4, 3, "Sysop joined!");
    SetColors(3, 0);
    WriteAt(17, 3, "\037");
    SetColors(8, 0);
    WriteAt(18, 3, "]\304");
    platform::SleepMs(1000);
    SetColors(15, 0);
  } else {
    PickExcuse();
    const int len = static_cast<int>(g.excuseText.size());
    SetColors(15, 0);
    WriteAt(4, 3, g.excuseText);
    SetColors(3, 0);
    WriteAt(len + 4, 3, "\037");
    SetColors(8, 0);
    WriteAt(len + 5, 3, "]\304");
    SetColors(15, 0);
  }
  DoorReadKey();
}

void DrawDuelField() {
  DoorSession& s = Door();
  if (s.localMode) s.setUserName("Sysop");
  const ShortString name = s.userName();
  const int len = static_cast<int>(name.size());
  SetColors(8, 0);
  WriteAt(1, 1, Repeat('\304', 79));
  SetColors(3, 0);
  WriteAt(1, 2, kTitleBar);
  SetColors(15, 3);
  WriteAt(5, 2, kDuelTitle);
  SetColors(8, 0);
  WriteAt(1, 3, "\304[" + Repeat(' ', 7) + "]" + Repeat('\304', 69));
  WriteAt(1, 12, "\304[" + Repeat(' ', 13) + "]" + Repeat('\304', 63));
  SetColors(15, 0);
  WriteAt(4, 3, "Sysop");
  SetColors(3, 0);
  WriteAt(3, 12, "\036");
  WriteAt(15, 12, "\036");
  WriteAt(3, 3, "\037");
  WriteAt(9, 3, "\037");
  SetColors(7, 0);
  WriteAt(4, 12, "SCORE:");
  SetColors(3, 0);
  WriteAt(1, 13, kTitleBar);
  SetColors(8, 0);
  WriteAt(1, 14, Repeat('\304', 79));
  WriteAt(2, 14, "[");
  WriteAt(len + 5, 14, "]");
  SetColors(3, 0);
  WriteAt(3, 14, "\037");
  WriteAt(len + 4, 14, "\037");
  SetColors(15, 0);
  WriteAt(4, 14, name);
  SetColors(8, 0);
  WriteAt(1, 24, "\304[" + Repeat(' ', 13) + "]" + Repeat('\304', 63));
  SetColors(3, 0);
  WriteAt(3, 24, "\036");
  WriteAt(15, 24, "\036");
  SetColors(7, 0);
  WriteAt(4, 24, "SCORE:");
}

void ShowDuelScores() {
  GameState& g = Game();
  g.sysopScore = g.sysopHits > g.sysopMisses ? static_cast<std::uint16_t>((g.sysopHits - g.sysopMisses) / 2) : 0;
  WriteAt(10, 12, "     ");
  SetColors(15, 0);
  WriteAt(10, 12, std::to_string(g.sysopScore));
  g.callerScore =
      g.callerHits > g.callerMisses ? static_cast<std::uint16_t>((g.callerHits - g.callerMisses) / 2) : 0;
  WriteAt(10, 24, "     ");
  SetColors(15, 0);
  WriteAt(10, 24, std::to_string(g.callerScore));
  SetColors(7, 0);
}

void RunDuel() {
  GameState& g = Game();
  Lane& top = g.lanes[1];
  Lane& bottom = g.lanes[2];
  top.active = false;
  bottom.active = false;
  DrawDuelField();
  ShowDuelScores();
  platform::Random& random = platform::GetRandom();
  for (;;) {
    // New-word pass: only a lane that finished gets a new row and column.
    random.Randomize();
    if (!top.active) {
      top.row = static_cast<std::uint8_t>(4 + random.Next(8));
      top.column = static_cast<std::uint8_t>(80 - top.word.size());
      top.word = UpperCase(top.word);
      top.full = top.word;
    }
    if (!bottom.active) {
      int row = 4 + static_cast<int>(random.Next(19));
      if (row < 15) row = 15;
      bottom.row = static_cast<std::uint8_t>(row);
      bottom.column = static_cast<std::uint8_t>(80 - bottom.word.size());
      bottom.word = UpperCase(bottom.word);
      bottom.full = bottom.word;
    }
    top.active = true;
    bottom.active = true;
    SetColors(7, 0);
    if (g.sysopScore >= 200 || g.callerScore >= 200) {
      DrawWordPreview(3, top.full);
      DrawWordPreview(14, bottom.full);
    }

    // Play until a lane needs a new word (or the round ends).
    for (;;) {
      if (!DoorKeyPressed()) {
        DuelSpeed();
        WriteAt(top.column, top.row, top.word + " ");
        platform::SleepMs(g.duelDelay);
        WriteAt(bottom.column, bottom.row, bottom.word + " ");
        platform::SleepMs(g.duelDelay);
        if (top.column <= 1) {
          g.roundOver = true;
          return;
        }
        --top.column;
        if (bottom.column <= 1) {
          g.roundOver = true;
          return;
        }
        --bottom.column;
        continue;
      }
      if (LocalKeyPressed()) {
        if (!LaneKey(top, UpperKey(LocalReadKey()), g.sysopHits, g.sysopMisses)) {
          g.roundOver = true;
          return;
        }
      }
      if (RemoteKeyPressed()) {
        if (!LaneKey(bottom, UpperKey(RemoteReadKey()), g.callerHits, g.callerMisses)) {
          g.roundOver = true;
          return;
        }
      }
      ShowDuelScores();
      if (top.word.empty()) {
        top.active = false;
        SetColors(8, 0);
        WriteAt(40, 3, Repeat('\304', 41));
        SetColors(7, 0);
        top.word = PickWord();
        break;
      }
      if (bottom.word.empty()) {
        bottom.active = false;
        SetColors(8, 0);
        WriteAt(40, 14, Repeat('\304', 39));
        SetColors(7, 0);
        bottom.word = PickWord();
        break;
      }
    }
  }
}

void PlayVersus() {
  GameState& g = Game();
  WaitForSysop();
  if (!g.sysopJoined) return;
  g.roundOver = false;
  g.sysopHits = g.sysopMisses = g.sysopScore = 0;
  g.callerHits = g.callerMisses = g.callerScore = 0;
  g.duelDelay = 240;
  platform::GetRandom().Randomize();
  SetColors(15, 0);
  DoorClrScr();
  LoadWordList(kWordFileName);
  DrawDuelField();
  ShowDuelScores();
  SetColors(7, 0);
  do {
    g.lanes[1].word = PickWord();
    g.lanes[2].word = PickWord();
    RunDuel();
  } while (!g.roundOver);

  SetColors(15, 3);
  DrawResultBox(32, 6, g.sysopScore);
  DrawResultBox(32, 16, g.callerScore);

  DoorSession& s = Door();
  if (s.localMode) s.setUserName("Sysop");
  SaveDuelScore({s.userName().left(kNameLength), g.callerScore, "Sysop", g.sysopScore});
  while (DoorReadKey() != 13) {
  }
  WriteDuelLog(s.userName().view(), g.sysopScore, g.callerScore);
}

}  // namespace game
