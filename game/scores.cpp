// scores.cpp - the highscore table files (scores.dat, sysop.dat) and the game log.
#include <cerrno>
#include <initializer_list>

#include "common/le.h"
#include "doorkit/doorkit.h"
#include "game/game.h"
#include "platform/host/files.h"
#include "platform/host/process.h"
#include "platform/host/wait.h"

namespace game {

namespace {

using common::AsBytes;

// ScoreEntry, 28 bytes: the name, then its score.
namespace score_record {
constexpr std::size_t kName = 0;    // ShortString, max kNameLength (25)
constexpr std::size_t kScore = 26;  // 16-bit unsigned, the sort key
}  // namespace score_record

// DuelEntry, 56 bytes: the caller as in a ScoreEntry, then the sysop.
namespace duel_record {
constexpr std::size_t kCallerName = 0;    // ShortString, max kNameLength
constexpr std::size_t kCallerScore = 26;  // 16-bit unsigned, the sort key
constexpr std::size_t kSysopLabel = 28;   // ShortString, max kNameLength
constexpr std::size_t kSysopScore = 54;   // 16-bit unsigned
}  // namespace duel_record

std::string Encode(const ScoreEntry& e) { return EncodeScoreEntry(e); }
std::string Encode(const DuelEntry& e) { return EncodeDuelEntry(e); }
void Decode(std::string_view r, ScoreEntry& e) { e = DecodeScoreEntry(r); }
void Decode(std::string_view r, DuelEntry& e) { e = DecodeDuelEntry(r); }

// Reads the table file's records into the slots (record k into slot k, or
// into slot 21 - k when bestFirst); slots without a record keep their
// contents, and so does the whole table when the file cannot be read. A
// missing file is no failure.
template <typename Table>
common::Status ReadTable(const std::string& path, std::size_t recordSize, Table& table, bool bestFirst) {
  auto data = platform::ReadFile(path);
  if (!data) return data.error().missing() ? common::Status{} : common::Status{data.error()};
  std::size_t records = std::min<std::size_t>(data->size() / recordSize, kTableSize);
  for (std::size_t k = 1; k <= records; ++k) {
    std::size_t slot = bestFirst ? kTableSize + 1 - k : k;
    Decode(std::string_view(*data).substr((k - 1) * recordSize, recordSize), table[slot]);
  }
  return {};
}

// Inserts entry above every slot whose score it reaches (so among equal
// scores the newest ranks higher); the lowest slot drops out. Nothing
// changes when the score is below all 20.
template <typename Table, typename Entry>
void InsertEntry(Table& table, const Entry& entry) {
  int pos = 0;
  for (int i = 1; i <= kTableSize; ++i) {
    if (entry.key() >= table[i].key()) pos = i;
  }
  if (pos == 0) return;
  for (int j = 2; j <= pos; ++j) table[j - 1] = table[j];
  table[pos] = entry;
}

// Another node holds a table or the log only for the moment of its own
// save; a lock held longer than this belongs to a stuck program.
constexpr std::uint64_t kLockTimeoutUs = 5'000'000;

// Waiting for another node's lock: the session watch keeps going (time,
// carrier) and what has been drawn reaches both screens.
platform::LockWait GameLockWait() {
  return {kLockTimeoutUs, [] {
            if (doorkit::Door().doorReady) doorkit::SessionWatch();
            platform::FlushOutputs();
          }};
}

constexpr int kNoticeColumn = 2;
constexpr int kNoticeRow = 23;  // the last playfield row, free once the round is over
constexpr std::size_t kNoticeWidth = 77;

// One line on the round's last screen about a file the save had trouble
// with; a long path loses its beginning so the file's name stays in view.
void ShowFileTrouble(const std::string& what, const std::string& file, const std::string& reason) {
  const std::string before = what + ": ";
  const std::string after = " (" + reason + ")";
  std::string shown = file;
  const std::size_t fixed = before.size() + after.size();
  const std::size_t room = kNoticeWidth > fixed + 3 ? kNoticeWidth - fixed : 3;
  if (shown.size() > room) shown = "..." + shown.substr(shown.size() - (room - 3));
  SetColors(12, 0);
  WriteAt(kNoticeColumn, kNoticeRow, before + shown + after);
  doorkit::DoorClrEol();
}

// One save, under the table's lock so several nodes finishing at once all
// keep their results: re-read, insert, replace the file whole. A lock that
// stays held, a table that is there but cannot be read (replacing it would
// lose its scores) or a file that cannot be written leaves the result
// unstored; a lock file that cannot be made leaves the save unguarded. Each
// is told to the caller with the file and the reason.
template <typename Table, typename Entry>
void SaveEntry(const char* fileName, std::size_t recordSize, Table& table, const Entry& entry) {
  const std::string path = GameFile(fileName);
  platform::FileLock lock(path, GameLockWait());
  const common::Status read = ReadTable(path, recordSize, table, false);
  InsertEntry(table, entry);
  const common::Status& locked = lock.status();
  if (!locked && locked.error().code == ETIMEDOUT) {
    ShowFileTrouble("Score not saved", lock.lockPath(), "still locked");
    return;
  }
  if (!read) {
    ShowFileTrouble("Score not saved", platform::ResolvePath(path), read.error().message());
    return;
  }
  std::string out;
  for (int i = 1; i <= kTableSize; ++i) out += Encode(table[i]);
  if (auto written = platform::WriteFileAtomic(path, out); !written) {
    ShowFileTrouble("Score not saved", platform::ResolvePath(path), written.error().message());
  } else if (!locked) {
    ShowFileTrouble("Saved unlocked", lock.lockPath(), locked.error().message());
  }
}

// Adds lines to the log as one block: every line and its CR LF in one
// append, so blocks of nodes ending at the same moment never mix. A log that
// cannot be written ends the program with a report naming it.
void AppendLogBlock(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  const std::string path = GameFile(kLogName);
  if (auto appended = platform::AppendToFile(path, text, GameLockWait()); !appended) {
    platform::RaiseFileError(platform::ResolvePath(path), appended.error().code, true);
  }
}

}  // namespace

std::string EncodeScoreEntry(const ScoreEntry& entry) {
  std::string r(kScoreEntrySize, '\0');
  common::WriteStringField(AsBytes(r), score_record::kName, kNameLength, entry.name.view(), true);
  common::PutU16(AsBytes(r), score_record::kScore, entry.score);
  return r;
}

ScoreEntry DecodeScoreEntry(std::string_view record) {
  ScoreEntry e;
  e.name = common::ReadStringField(AsBytes(record), score_record::kName, kNameLength);
  e.score = common::GetU16(AsBytes(record), score_record::kScore);
  return e;
}

std::string EncodeDuelEntry(const DuelEntry& entry) {
  std::string r(kDuelEntrySize, '\0');
  common::WriteStringField(AsBytes(r), duel_record::kCallerName, kNameLength, entry.callerName.view(), true);
  common::PutU16(AsBytes(r), duel_record::kCallerScore, entry.callerScore);
  common::WriteStringField(AsBytes(r), duel_record::kSysopLabel, kNameLength, entry.sysopLabel.view(), true);
  common::PutU16(AsBytes(r), duel_record::kSysopScore, entry.sysopScore);
  return r;
}

DuelEntry DecodeDuelEntry(std::string_view record) {
  DuelEntry e;
  e.callerName = common::ReadStringField(AsBytes(record), duel_record::kCallerName, kNameLength);
  e.callerScore = common::GetU16(AsBytes(record), duel_record::kCallerScore);
  e.sysopLabel = common::ReadStringField(AsBytes(record), duel_record::kSysopLabel, kNameLength);
  e.sysopScore = common::GetU16(AsBytes(record), duel_record::kSysopScore);
  return e;
}

void SaveSoloScore(const ScoreEntry& entry) {
  ScoreEntry cut = entry;
  cut.name = entry.name.left(kNameLength);
  SaveEntry(kSoloTableName, kScoreEntrySize, Game().soloTable, cut);
}

void SaveDuelScore(const DuelEntry& entry) {
  DuelEntry cut = entry;
  cut.callerName = entry.callerName.left(kNameLength);
  cut.sysopLabel = entry.sysopLabel.left(kNameLength);
  SaveEntry(kDuelTableName, kDuelEntrySize, Game().duelTable, cut);
}

// A table that cannot be read shows what this session holds of it.
void ReadSoloTableBestFirst() { (void)ReadTable(GameFile(kSoloTableName), kScoreEntrySize, Game().soloTable, true); }
void ReadDuelTableBestFirst() { (void)ReadTable(GameFile(kDuelTableName), kDuelEntrySize, Game().duelTable, true); }

void AppendLog(std::string_view line) { AppendLogBlock({line}); }

// One line of the log: a name's control bytes (a CR LF in a board's record)
// become blanks, so a name never adds lines of its own to the log.
std::string ScoreLine(std::string_view name, std::uint16_t score) {
  std::string line = "   ";
  for (char c : name) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
  return line + " scored " + std::to_string(score) + " points";
}

void WriteSoloLog(std::string_view userName, std::uint16_t score) {
  const std::string rule = "-[ keyfray single player game ]----------";
  AppendLogBlock({rule, ScoreLine(userName, score), rule, std::string(41, ' ')});
}

void WriteDuelLog(std::string_view userName, std::uint16_t sysopScore, std::uint16_t callerScore) {
  const std::string rule = "-[ keyfray vs sysop player game ]--------";
  AppendLogBlock({rule, ScoreLine("Sysop", sysopScore), ScoreLine(userName, callerScore), rule, std::string(41, ' ')});
}

void WriteCallerDuelLog(std::string_view caller, std::uint16_t callerScore, std::string_view label,
                        std::uint16_t labelScore) {
  const std::string rule = "-[ keyfray caller vs caller game ]-------";
  AppendLogBlock({rule, ScoreLine(label, labelScore), ScoreLine(caller, callerScore), rule, std::string(41, ' ')});
}

}  // namespace game
