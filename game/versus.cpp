// versus.cpp - the versus round: the caller against the sysop, or against a
// caller on another node of the install. The page, the split screen with one
// lane for each, and the result.
//
// A duel of two callers runs on the node where the first caller waited (the
// host): lane 1 belongs to the caller on the other node (the guest), whose
// keys come over the lobby's socket. Everything the host draws of the duel
// is one drawing operation, sent to the guest as a message as well; the
// guest draws the same with the lanes swapped, so each caller sees his own
// lane at the bottom and both screens show the same words, positions and
// scores.
#include <deque>
#include <optional>

#include "common/le.h"
#include "doorkit/doorkit.h"
#include "game/game.h"
#include "game/lobby.h"
#include "platform/host/clock.h"
#include "platform/host/link.h"
#include "platform/host/random.h"
#include "platform/host/wait.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/textscreen.h"

namespace game {

using namespace doorkit;

namespace {

// The drawing operations of a duel, as message types from the host.
constexpr char kClearOp = 'c';      // colours 15 on 0, clear screen
constexpr char kColorsOp = 'k';     // fg, bg
constexpr char kFieldOp = 'f';      // the duel's frame and nameplates
constexpr char kScoresOp = 's';     // lane 1 score, lane 2 score (u16 LE each)
constexpr char kWordOp = 'w';       // lane, column, row, word: the word and a blank behind it
constexpr char kHitOp = 'h';        // lane, column, row, old length, word: erased and redrawn
constexpr char kPreviewsOp = 'p';   // length of lane 1's word, lane 1's word, lane 2's word
constexpr char kUnpreviewOp = 'u';  // lane: its preview drawn over
constexpr char kResultOp = 'r';     // lane 1 score, lane 2 score: the result boxes; the round is over

// The other node of a caller duel.
struct DuelPeer {
  platform::Link* link = nullptr;
  ShortString opponentName;
  bool host = true;  // this node runs the round; else it draws what it is told, lanes swapped
  FrameReader reader;
  std::deque<std::uint8_t> keys;  // the host's: the opponent's keys not yet played
};

DuelPeer* gPeer = nullptr;

// Sets gPeer for a scope.
class PeerScope {
 public:
  explicit PeerScope(DuelPeer& peer) { gPeer = &peer; }
  ~PeerScope() { gPeer = nullptr; }
  PeerScope(const PeerScope&) = delete;
  PeerScope& operator=(const PeerScope&) = delete;
};

bool Mirrored() { return gPeer && !gPeer->host; }
// Lane 1 is at the top unless the lanes are swapped.
bool OnTop(int lane) { return (lane == 1) != Mirrored(); }
int LaneRow(int lane, int row) {
  if (!Mirrored()) return row;
  return lane == 1 ? row + 11 : row - 11;
}
int PreviewRow(int lane) { return OnTop(lane) ? 3 : 14; }
int ScoreRow(int lane) { return OnTop(lane) ? 12 : 24; }
// Lane 1's preview line is two cells longer; it stays with the lane.
int UnpreviewWidth(int lane) { return lane == 1 ? 41 : 39; }

std::string U16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::uint16_t U16At(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}
char Byte(int v) { return static_cast<char>(v); }
int ByteAt(std::string_view s, std::size_t at) { return static_cast<unsigned char>(s[at]); }

void DrawField(const ShortString& topLabel) {
  DoorSession& s = Door();
  if (s.localMode) s.setUserName("Sysop");
  const ShortString name = s.userName();
  const int len = static_cast<int>(name.size());
  const int labelLen = static_cast<int>(topLabel.size());
  SetColors(8, 0);
  WriteAt(1, 1, Repeat('\304', 79));
  SetColors(3, 0);
  WriteAt(1, 2, kTitleBar);
  SetColors(15, 3);
  WriteAt(5, 2, kDuelTitle);
  SetColors(8, 0);
  WriteAt(1, 3, "\304[" + Repeat(' ', labelLen + 2) + "]" + Repeat('\304', 74 - labelLen));
  WriteAt(1, 12, "\304[" + Repeat(' ', 13) + "]" + Repeat('\304', 63));
  SetColors(15, 0);
  WriteAt(4, 3, topLabel);
  SetColors(3, 0);
  WriteAt(3, 12, "\036");
  WriteAt(15, 12, "\036");
  WriteAt(3, 3, "\037");
  WriteAt(labelLen + 4, 3, "\037");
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

// Draws one operation on this node's screen. Malformed payloads draw nothing.
void Apply(char op, std::string_view p) {
  switch (op) {
    case kClearOp:
      SetColors(15, 0);
      DoorClrScr();
      break;
    case kColorsOp:
      if (p.size() == 2) SetColors(ByteAt(p, 0), ByteAt(p, 1));
      break;
    case kFieldOp: DrawField(gPeer ? gPeer->opponentName : ShortString("Sysop")); break;
    case kScoresOp:
      if (p.size() != 4) break;
      for (int lane = 1; lane <= 2; ++lane) {
        WriteAt(10, ScoreRow(lane), "     ");
        SetColors(15, 0);
        WriteAt(10, ScoreRow(lane), std::to_string(U16At(p, lane == 1 ? 0 : 2)));
      }
      SetColors(7, 0);
      break;
    case kWordOp:
      if (p.size() < 3) break;
      WriteAt(ByteAt(p, 1), LaneRow(ByteAt(p, 0), ByteAt(p, 2)), std::string(p.substr(3)) + " ");
      break;
    case kHitOp: {
      if (p.size() < 4) break;
      const int col = ByteAt(p, 1), row = LaneRow(ByteAt(p, 0), ByteAt(p, 2));
      DoorGotoXY(col, row);
      DoorWrite(Repeat(' ', ByteAt(p, 3) + 1));
      WriteAt(col, row, std::string(p.substr(4)) + " ");
      break;
    }
    case kPreviewsOp: {
      if (p.empty() || p.size() < 1u + static_cast<std::size_t>(ByteAt(p, 0))) break;
      const std::size_t len1 = static_cast<std::size_t>(ByteAt(p, 0));
      DrawWordPreview(PreviewRow(1), ShortString(p.substr(1, len1)));
      DrawWordPreview(PreviewRow(2), ShortString(p.substr(1 + len1)));
      break;
    }
    case kUnpreviewOp:
      if (p.size() != 1) break;
      SetColors(8, 0);
      WriteAt(40, PreviewRow(ByteAt(p, 0)), Repeat('\304', UnpreviewWidth(ByteAt(p, 0))));
      SetColors(7, 0);
      break;
    case kResultOp:
      if (p.size() != 4) break;
      SetColors(15, 3);
      DrawResultBox(32, 6, U16At(p, OnTop(1) ? 0 : 2));
      DrawResultBox(32, 16, U16At(p, OnTop(1) ? 2 : 0));
      break;
    default: break;
  }
}

// Draws an operation of the round, and sends it to the guest when there is one.
void Show(char op, std::string_view payload = {}) {
  Apply(op, payload);
  if (gPeer && gPeer->host) gPeer->link->SendBytes(EncodeFrame(op, payload));
}

void ShowColors(int fg, int bg) { Show(kColorsOp, std::string{Byte(fg), Byte(bg)}); }

void ShowWord(int lane) {
  const Lane& l = Game().lanes[static_cast<std::size_t>(lane)];
  Show(kWordOp, std::string{Byte(lane), Byte(l.column), Byte(l.row)} + std::string(l.word.view()));
}

// One key for a lane: a miss unless it is the first letter (or a space), a hit
// removes the letter, and a space behind it. Returns false on Esc.
bool LaneKey(int lane, char k, std::uint16_t& hits, std::uint16_t& misses) {
  Lane& l = Game().lanes[static_cast<std::size_t>(lane)];
  const bool hit = !l.word.empty() && k == l.word[0];
  if (!hit && k != ' ') ++misses;
  if (k == 27) return false;
  if (hit) {
    ++hits;
    const int oldLength = static_cast<int>(l.word.size());
    l.word.erase(0);
    if (!l.word.empty() && l.word[0] == ' ') l.word.erase(0);
    Show(kHitOp, std::string{Byte(lane), Byte(l.column), Byte(l.row), Byte(oldLength)} + std::string(l.word.view()));
  }
  return true;
}

// The host's view of the guest: its keys, and whether it is still there.
bool PeerKeyWaiting() {
  while (auto f = gPeer->reader.Next(*gPeer->link)) {
    if (f->type == kKeyFrame && f->payload.size() == 1) gPeer->keys.push_back(static_cast<std::uint8_t>(f->payload[0]));
  }
  return !gPeer->keys.empty();
}
bool PeerGone() { return !gPeer->link->Carrier(); }

// The row 3 message when someone took up the duel: "<who> joined!".
void ShowJoined(std::string_view who) {
  const std::string text = std::string(who) + " joined!";
  const int len = static_cast<int>(text.size());
  SetColors(15, 0);
  WriteAt(4, 3, text);
  SetColors(3, 0);
  WriteAt(len + 4, 3, "\037");
  SetColors(8, 0);
  WriteAt(len + 5, 3, "]\304");
  platform::SleepMs(1000);
  SetColors(15, 0);
}

void MessageRowStart() {
  SetColors(8, 0);
  WriteAt(1, 3, "\304[");
  SetColors(3, 0);
  WriteAt(3, 3, "\036");
}

// The survivor's notice on the free row under the lower lane.
void ShowOpponentLeft() {
  constexpr std::string_view kText = "Your opponent left the duel";
  SetColors(8, 0);
  WriteAt(24, 23, "\304[");
  SetColors(3, 0);
  WriteAt(26, 23, "\036");
  SetColors(15, 0);
  WriteAt(27, 23, kText);
  SetColors(3, 0);
  WriteAt(27 + static_cast<int>(kText.size()), 23, "\037");
  SetColors(8, 0);
  WriteAt(28 + static_cast<int>(kText.size()), 23, "]\304");
}

// One entry and one log block for a duel of two callers; the better score
// is the entry's key (ties: this node's caller), the other caller its label.
void SaveCallerDuel(const ShortString& own, std::uint16_t ownScore, const ShortString& other,
                    std::uint16_t otherScore) {
  const bool otherFirst = otherScore > ownScore;
  const ShortString& first = otherFirst ? other : own;
  const ShortString& second = otherFirst ? own : other;
  const std::uint16_t firstScore = otherFirst ? otherScore : ownScore;
  const std::uint16_t secondScore = otherFirst ? ownScore : otherScore;
  SaveDuelScore({first.left(kNameLength), firstScore, second.left(kNameLength), secondScore});
  WriteCallerDuelLog(first.view(), firstScore, second.view(), secondScore);
}

ShortString OwnName() {
  const DoorSession& s = Door();
  return s.localMode ? ShortString("Sysop") : s.userName();
}

void WaitForEnter() {
  while (DoorReadKey() != 13) {
  }
}

// One key for each lane of a caller duel, as far as keys wait: lane 1's
// from the opponent, lane 2's from this node's caller (or its keyboard). A
// lane whose word is done takes no key until it has its next word. False
// when the round is over.
bool PlayWaitingKeys(bool& played) {
  GameState& g = Game();
  played = false;
  if (!g.lanes[1].word.empty() && PeerKeyWaiting()) {
    const std::uint8_t k = gPeer->keys.front();
    gPeer->keys.pop_front();
    played = true;
    if (!LaneKey(1, UpperKey(k), g.sysopHits, g.sysopMisses)) return false;
  }
  if (!g.lanes[2].word.empty()) {
    std::uint8_t own = 0;
    if (RemoteKeyPressed()) own = RemoteReadKey();
    else if (LocalKeyPressed()) own = LocalReadKey();  // 0 after a sysop's function key
    if (own != 0) {
      played = true;
      if (!LaneKey(2, UpperKey(own), g.callerHits, g.callerMisses)) return false;
    }
  }
  if (played) ShowDuelScores();
  return true;
}

// A wait of a caller duel's step, playing keys as they come. False when the
// round is over (an Esc, or the opponent gone).
bool CallerDuelWait(std::uint32_t ms) {
  GameState& g = Game();
  platform::Clock& clock = platform::GetClock();
  const std::uint64_t deadline = clock.MonotonicUs() + std::uint64_t{ms} * 1000;
  for (;;) {
    if (PeerGone()) {
      g.opponentLeft = true;
      return false;
    }
    DoorKeyPressed();  // the session watch and the carrier
    bool played = false;
    if (!PlayWaitingKeys(played)) return false;
    if (played) continue;
    const std::uint64_t now = clock.MonotonicUs();
    if (now >= deadline) return true;
    // Only the sources of lanes that take keys now: others wait for the step's end.
    std::vector<platform::Waitable*> sources;
    if (!g.lanes[1].word.empty()) sources.push_back(gPeer->link);
    if (!g.lanes[2].word.empty()) {
      sources = platform::LocalKeyboard().waitables();
      if (!g.lanes[1].word.empty()) sources.push_back(gPeer->link);
      if (!Door().localMode && DoorLink()) sources.push_back(DoorLink());
    }
    platform::WaitForInput(sources, deadline - now);
  }
}

// One step of a caller duel: both words drawn a delay apart and moved one
// column; keys are played during the waits. False when the round is over.
bool CallerDuelStep() {
  GameState& g = Game();
  Lane& top = g.lanes[1];
  Lane& bottom = g.lanes[2];
  DuelSpeed();
  ShowWord(1);
  if (!CallerDuelWait(g.duelDelay)) return false;
  if (!bottom.word.empty()) ShowWord(2);
  if (!CallerDuelWait(g.duelDelay)) return false;
  // A word typed to its end during the step does not move any more.
  if (!top.word.empty()) {
    if (top.column <= 1) return false;
    --top.column;
  }
  if (!bottom.word.empty()) {
    if (bottom.column <= 1) return false;
    --bottom.column;
  }
  return true;
}

}  // namespace

std::optional<Opponent> WaitForOpponent(Lobby* lobby) {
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
  std::optional<Opponent> caller;
  bool keyed = false;
  int i = 0;
  for (;;) {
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
      if (pass == 0) SetColors(3, 0);
      else SetColors(11, 3);
      for (const char* shade : {"\260", "\261", "\262", "\333"}) {
        WriteAt(i, 2, shade);
        platform::SleepMs(50);
      }
    }
    // A sysop's key that only came during the last pass is too late; a
    // caller who has come by then plays.
    keyed = LocalKeyPressed();
    if (keyed && i != 50) break;
    if (lobby && (caller = lobby->Arrival())) break;
    if (i == 50) break;
  }
  g.sysopJoined = keyed && i != 50;
  if (lobby) lobby->Leave();

  MessageRowStart();
  if (caller) {
    ShowJoined(caller->name.view());
    return caller;  // no key of the sysop's to take
  }
  if (g.sysopJoined) {
    ShowJoined("Sysop");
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
  return std::nullopt;
}

void WaitForSysop() { WaitForOpponent(nullptr); }

void DrawDuelField() { Show(kFieldOp); }

void ShowDuelScores() {
  GameState& g = Game();
  g.sysopScore = g.sysopHits > g.sysopMisses ? static_cast<std::uint16_t>((g.sysopHits - g.sysopMisses) / 2) : 0;
  g.callerScore = g.callerHits > g.callerMisses ? static_cast<std::uint16_t>((g.callerHits - g.callerMisses) / 2) : 0;
  Show(kScoresOp, U16(g.sysopScore) + U16(g.callerScore));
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
  auto over = [&g] { g.roundOver = true; };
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
    ShowColors(7, 0);
    if (g.sysopScore >= 200 || g.callerScore >= 200) {
      Show(kPreviewsOp,
           Byte(static_cast<int>(top.full.size())) + std::string(top.full.view()) + std::string(bottom.full.view()));
    }

    // Play until a lane needs a new word (or the round ends).
    for (;;) {
      if (gPeer) {
        // A caller duel plays keys as they come (also during a step's waits),
        // so a key shows on both screens at once; a lane that finished gets
        // its new word before the next step.
        if (!top.word.empty() && !bottom.word.empty()) {
          if (!CallerDuelStep()) return over();
          continue;
        }
      } else {
        if (!DoorKeyPressed()) {
          DuelSpeed();
          ShowWord(1);
          platform::SleepMs(g.duelDelay);
          ShowWord(2);
          platform::SleepMs(g.duelDelay);
          if (top.column <= 1) return over();
          --top.column;
          if (bottom.column <= 1) return over();
          --bottom.column;
          continue;
        }
        if (LocalKeyPressed() && !LaneKey(1, UpperKey(LocalReadKey()), g.sysopHits, g.sysopMisses)) return over();
        if (RemoteKeyPressed() && !LaneKey(2, UpperKey(RemoteReadKey()), g.callerHits, g.callerMisses)) return over();
        ShowDuelScores();
      }
      if (top.word.empty()) {
        top.active = false;
        Show(kUnpreviewOp, std::string{Byte(1)});
        top.word = PickWord();
        break;
      }
      if (bottom.word.empty()) {
        bottom.active = false;
        Show(kUnpreviewOp, std::string{Byte(2)});
        bottom.word = PickWord();
        break;
      }
    }
  }
}

namespace {

// Steps 2-4 of the round: counters, the field, the words, until it is over.
void PlayRound() {
  GameState& g = Game();
  g.roundOver = false;
  g.opponentLeft = false;
  g.sysopHits = g.sysopMisses = g.sysopScore = 0;
  g.callerHits = g.callerMisses = g.callerScore = 0;
  g.duelDelay = 240;
  platform::GetRandom().Randomize();
  Show(kClearOp);
  LoadWordList(kWordFileName);
  DrawDuelField();
  ShowDuelScores();
  ShowColors(7, 0);
  do {
    g.lanes[1].word = PickWord();
    g.lanes[2].word = PickWord();
    RunDuel();
  } while (!g.roundOver);
}

}  // namespace

void HostCallerDuel(Opponent& opponent) {
  GameState& g = Game();
  {
    DuelPeer peer{opponent.link.get(), opponent.name, true, {}, {}};
    PeerScope scope(peer);
    PlayRound();
    if (g.opponentLeft) ShowOpponentLeft();
    Show(kResultOp, U16(g.sysopScore) + U16(g.callerScore));
  }
  opponent.link.reset();  // the guest has its result: let it go
  SaveCallerDuel(OwnName(), g.callerScore, opponent.name, g.sysopScore);
  WaitForEnter();
}

void FollowCallerDuel(Opponent& opponent) {
  DuelPeer peer{opponent.link.get(), opponent.name, false, {}, {}};
  bool started = false, over = false;
  std::string lastScores = U16(0) + U16(0);
  {
    PeerScope scope(peer);
    platform::Link& link = *opponent.link;
    while (!over) {
      // The caller's keys (and this node's keyboard) go to the host.
      DoorKeyPressed();
      while (RemoteKeyPressed()) {
        if (std::uint8_t k = RemoteReadKey()) link.SendBytes(EncodeFrame(kKeyFrame, std::string{static_cast<char>(k)}));
      }
      while (LocalKeyPressed()) {
        if (std::uint8_t k = LocalReadKey()) link.SendBytes(EncodeFrame(kKeyFrame, std::string{static_cast<char>(k)}));
      }
      while (auto f = peer.reader.Next(link)) {
        Apply(f->type, f->payload);
        if (f->type == kFieldOp) started = true;
        if (f->type == kScoresOp && f->payload.size() == 4) lastScores = f->payload;
        if (f->type == kResultOp) {
          over = true;
          break;
        }
      }
      if (over || (!link.Carrier() && !peer.reader.Ready(link))) break;
      std::vector<platform::Waitable*> sources = platform::LocalKeyboard().waitables();
      if (!Door().localMode && DoorLink()) sources.push_back(DoorLink());
      sources.push_back(&link);
      platform::WaitForInput(sources, 1'000'000);
    }
    if (!over) {
      ShowOpponentLeft();
      if (started) Apply(kResultOp, lastScores);
    }
  }
  opponent.link.reset();
  if (over) {
    WaitForEnter();
  } else if (started) {
    // The host is gone before the end: the result is this node's to keep.
    SaveCallerDuel(OwnName(), U16At(lastScores, 0), opponent.name, U16At(lastScores, 2));
    WaitForEnter();
  } else {
    DoorReadKey();
  }
}

void PlayVersus() {
  GameState& g = Game();
  Lobby lobby;
  if (std::optional<Opponent> waiting = lobby.Enter(OwnName())) {
    DoorClrScr();
    MessageRowStart();
    ShowJoined(waiting->name.view());
    FollowCallerDuel(*waiting);
    return;
  }
  if (std::optional<Opponent> caller = WaitForOpponent(lobby.waiting() ? &lobby : nullptr)) {
    HostCallerDuel(*caller);
    return;
  }
  if (!g.sysopJoined) return;
  PlayRound();

  SetColors(15, 3);
  DrawResultBox(32, 6, g.sysopScore);
  DrawResultBox(32, 16, g.callerScore);

  DoorSession& s = Door();
  if (s.localMode) s.setUserName("Sysop");
  SaveDuelScore({s.userName().left(kNameLength), g.callerScore, "Sysop", g.sysopScore});
  WaitForEnter();
  WriteDuelLog(s.userName().view(), g.sysopScore, g.callerScore);
}

}  // namespace game
