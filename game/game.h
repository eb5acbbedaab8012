// game.h - keyfray, the typing game: its one state record and its operations
// (menu, word list, solo and versus rounds, highscore tables and log).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/shortstring.h"
#include "game/lobby.h"

namespace game {

using common::ShortString;

// The program's name, which the door kit's messages begin with.
inline constexpr const char* kProgramName = "keyfray";

// ---- Word list --------------------------------------------------------------

inline constexpr int kWordSlots = 1000;    // slots 1..1000
inline constexpr int kMaxWordLines = 999;  // lines read from the file at most
inline constexpr std::size_t kMaxWordLength = 25;
inline constexpr const char* kWordFileName = "KEYFRAY.DAT";
using WordList = std::array<ShortString, kWordSlots + 1>;  // index 0 unused

// ---- Highscore records --------------------------------------------------------

inline constexpr int kTableSize = 20;
inline constexpr std::size_t kNameLength = 25;
inline constexpr std::size_t kScoreEntrySize = 28;
inline constexpr std::size_t kDuelEntrySize = 56;
inline constexpr const char* kSoloTableName = "scores.dat";
inline constexpr const char* kDuelTableName = "sysop.dat";
inline constexpr const char* kLogName = "keyfray.log";

// A record of scores.dat: name (length byte + 25), score (u16 LE) at 26.
struct ScoreEntry {
  ShortString name;
  std::uint16_t score = 0;
  std::uint16_t key() const { return score; }
  friend bool operator==(const ScoreEntry& a, const ScoreEntry& b) {
    return a.name.str() == b.name.str() && a.score == b.score;
  }
};

// A record of sysop.dat: caller's name (26) and score (u16 LE) at 26, the
// sysop label (26) at 28 and the sysop's score (u16 LE) at 54.
struct DuelEntry {
  ShortString callerName;
  std::uint16_t callerScore = 0;
  ShortString sysopLabel;
  std::uint16_t sysopScore = 0;
  std::uint16_t key() const { return callerScore; }
  friend bool operator==(const DuelEntry& a, const DuelEntry& b) {
    return a.callerName.str() == b.callerName.str() && a.callerScore == b.callerScore &&
           a.sysopLabel.str() == b.sysopLabel.str() && a.sysopScore == b.sysopScore;
  }
};

// Slots 1..20; index 0 unused. Ascending: slot 1 the lowest kept score.
using SoloTable = std::array<ScoreEntry, kTableSize + 1>;
using DuelTable = std::array<DuelEntry, kTableSize + 1>;

std::string EncodeScoreEntry(const ScoreEntry& entry);
ScoreEntry DecodeScoreEntry(std::string_view record);
std::string EncodeDuelEntry(const DuelEntry& entry);
DuelEntry DecodeDuelEntry(std::string_view record);

// ---- The game's state ---------------------------------------------------------

// One lane of the versus round (1 = sysop, top; 2 = caller, bottom).
struct Lane {
  ShortString word;  // consumed from the front as it is typed
  ShortString full;  // the whole word, for the preview
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  bool active = false;
};

struct GameState {
  std::uint8_t menuChoice = 1;

  // Word list: the slots exist once the first load obtained them.
  bool wordSlotsObtained = false;
  std::unique_ptr<WordList> wordList;
  std::uint16_t wordCount = 0;

  // Solo round.
  bool roundOver = false;
  std::uint16_t soloHits = 0, soloMisses = 0, soloScore = 0, soloDelay = 450;
  std::uint8_t wordColumn = 0, wordRow = 0;

  // Versus round.
  std::uint16_t sysopHits = 0, sysopMisses = 0, sysopScore = 0;
  std::uint16_t callerHits = 0, callerMisses = 0, callerScore = 0;
  std::uint16_t duelDelay = 240;
  bool sysopJoined = false;
  bool opponentLeft = false;  // a caller duel ended because the other node went
  ShortString excuseText;
  std::array<Lane, 3> lanes;  // 1 and 2

  // Highscore tables as last read or saved.
  SoloTable soloTable{};
  DuelTable duelTable{};
};

GameState& Game();
// Back to the state at program start (tests).
void ResetGameState();

// ---- Shared screen helpers (colours, positioned text, file names) -------------

void SetColors(int fg, int bg);
void WriteAt(int col, int row, std::string_view text);
// The directory of the program, ending in "/".
std::string ProgramDirectory();
// Where the shipped data (word list, screens) is, ending in "/": beside the
// program, or ../share/bbspack/ from it in a system install.
std::string SharedDataDirectory();
// Where the state (score tables, their locks, the log) is kept, ending in "/":
// /S:DIR, else $KEYFRAY_STATE, else the system state directory in a system
// install, else beside the program.
std::string StateDirectory();
// The path of one of the game's files: the state directory's copy when there is
// one (a sysop's edited KEYFRAY.DAT wins over the shipped one), else the
// shipped file, else the name in the state directory (a file to create).
std::string GameFile(std::string_view name);
// Only a..z change.
ShortString UpperCase(std::string_view text);
std::string Repeat(char c, int n);
// The shaded bar of the screens' title rows: 80 cells of shade and block.
extern const std::string kTitleBar;
// A key as the rounds compare it: a..z upper-cased, everything else as it is.
char UpperKey(std::uint8_t key);
// A round's result box in 15 on 3 (the colours in force): the frame from
// (col, top), "SCORE: " + score two columns in on its middle row.
void DrawResultBox(int col, int top, std::uint16_t score);

// ---- Word list ------------------------------------------------------------------

// Fills the word list from the game's directory; the "no DATAFILE" stop
// when it cannot be opened.
void LoadWordList(std::string_view fileName);
// The file part of LoadWordList: false when the file cannot be opened.
bool ReadWordList(std::string_view fileName);
ShortString PickWord();

// ---- Solo round -----------------------------------------------------------------

void PlaySolo();
void RunWord(const ShortString& word);
void DrawSoloField();
void ShowSoloScore();
void SoloSpeed();
// The preview box of a word on a row (columns 40 on).
void DrawWordPreview(int row, const ShortString& full);
// The step delay for a score (current kept when the score is 25 or less).
std::uint16_t SoloDelayFor(std::uint16_t score, std::uint16_t current);
extern const char* const kSoloTitle;  // 41 characters

// ---- Versus round ---------------------------------------------------------------

void PlayVersus();
void WaitForSysop();
// The page of the sysop; with a lobby, a caller on another node may take up
// the duel instead: he is returned (and sysopJoined stays false).
std::optional<Opponent> WaitForOpponent(Lobby* lobby);
// A duel of two callers: on the node that runs it (lane 1 is the opponent's),
// and on the node that draws what the other sends. Both end at the result.
void HostCallerDuel(Opponent& opponent);
void FollowCallerDuel(Opponent& opponent);
void PickExcuse();
void RunDuel();
void DrawDuelField();
void ShowDuelScores();
void DuelSpeed();
std::uint16_t DuelDelayFor(std::uint16_t sysopScore, std::uint16_t callerScore, std::uint16_t current);
// Message r (1..10) of the sysop-absent excuses.
std::string_view ExcuseMessage(int r);
extern const char* const kDuelTitle;  // 40 characters

// ---- Scores, tables and log -----------------------------------------------------

void SaveSoloScore(const ScoreEntry& entry);
void SaveDuelScore(const DuelEntry& entry);
// Re-read a table file into the table in memory, best score in slot 1.
void ReadSoloTableBestFirst();
void ReadDuelTableBestFirst();
void ShowSoloHighscores();
void ShowDuelHighscores();
void AppendLog(std::string_view line);
void WriteSoloLog(std::string_view userName, std::uint16_t score);
void WriteDuelLog(std::string_view userName, std::uint16_t sysopScore, std::uint16_t callerScore);
// The log block of a duel of two callers: the entry's caller first, its label second.
void WriteCallerDuelLog(std::string_view caller, std::uint16_t callerScore, std::string_view label,
                        std::uint16_t labelScore);

// ---- Menu and program flow ------------------------------------------------------

// The whole program: KeyfrayStart, then KeyfrayMenu; never returns.
[[noreturn]] void KeyfrayMain();
// The kit's start-up (which may end the program), the port, the game's state.
void KeyfrayStart();
// The name prompt of a /GUEST start (before the menu).
void AskGuestName();
// The menu loop; leaves only through the program's ends.
[[noreturn]] void KeyfrayMenu();
void DrawMenuItem(int item, bool highlighted);
void MenuLoop();
void ShowHelp();
[[noreturn]] void SayGoodbye();
std::string_view MenuItemText(int item);

}  // namespace game
