// scores.cpp - the highscore table files (scores.dat, sysop.dat) and the game log.
#include <cerrno>

#include "common/le.h"
#include "game/game.h"
#include "platform/files.h"
#include "platform/process.h"

namespace game {

namespace {

std::span<std::uint8_t> Bytes(std::string& s) {
  return {reinterpret_cast<std::uint8_t*>(s.data()), s.size()};
}
std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string Encode(const ScoreEntry& e) { return EncodeScoreEntry(e); }
std::string Encode(const DuelEntry& e) { return EncodeDuelEntry(e); }
void Decode(std::string_view r, ScoreEntry& e) { e = DecodeScoreEntry(r); }
void Decode(std::string_view r, DuelEntry& e) { e = DecodeDuelEntry(r); }

// Reads the table file's records into the slots (record k into slot k, or
// into slot 21 - k when bestFirst); slots without a record keep their
// contents, and so does the whole table when the file cannot be read.
template <typename Table>
void ReadTable(const std::string& path, std::size_t recordSize, Table& table, bool bestFirst) {
  auto data = platform::ReadFile(path);
  if (!data) return;
  std::size_t records = std::min<std::size_t>(data->size() / recordSize, kTableSize);
  for (std::size_t k = 1; k <= records; ++k) {
    std::size_t slot = bestFirst ? kTableSize + 1 - k : k;
    Decode(std::string_view(*data).substr((k - 1) * recordSize, recordSize), table[slot]);
  }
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

// One save, under the table's lock so several nodes finishing at once all
// keep their results: re-read, insert, replace the file whole. A file that
// cannot be written leaves the result unstored, without a message.
template <typename Table, typename Entry>
void SaveEntry(const char* fileName, std::size_t recordSize, Table& table, const Entry& entry) {
  const std::string path = GameFile(fileName);
  platform::FileLock lock(path);
  ReadTable(path, recordSize, table, false);
  InsertEntry(table, entry);
  std::string out;
  for (int i = 1; i <= kTableSize; ++i) out += Encode(table[i]);
  platform::WriteFileAtomic(path, out);
}

}  // namespace

std::string EncodeScoreEntry(const ScoreEntry& entry) {
  std::string r(kScoreEntrySize, '\0');
  common::WriteStringField(Bytes(r), 0, kNameLength, entry.name.view(), true);
  common::PutU16(Bytes(r), 26, entry.score);
  return r;
}

ScoreEntry DecodeScoreEntry(std::string_view record) {
  ScoreEntry e;
  e.name = common::ReadStringField(Bytes(record), 0, kNameLength);
  e.score = common::GetU16(Bytes(record), 26);
  return e;
}

std::string EncodeDuelEntry(const DuelEntry& entry) {
  std::string r(kDuelEntrySize, '\0');
  common::WriteStringField(Bytes(r), 0, kNameLength, entry.callerName.view(), true);
  common::PutU16(Bytes(r), 26, entry.callerScore);
  common::WriteStringField(Bytes(r), 28, kNameLength, entry.sysopLabel.view(), true);
  common::PutU16(Bytes(r), 54, entry.sysopScore);
  return r;
}

DuelEntry DecodeDuelEntry(std::string_view record) {
  DuelEntry e;
  e.callerName = common::ReadStringField(Bytes(record), 0, kNameLength);
  e.callerScore = common::GetU16(Bytes(record), 26);
  e.sysopLabel = common::ReadStringField(Bytes(record), 28, kNameLength);
  e.sysopScore = common::GetU16(Bytes(record), 54);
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

void ReadSoloTableBestFirst() { ReadTable(GameFile(kSoloTableName), kScoreEntrySize, Game().soloTable, true); }
void ReadDuelTableBestFirst() { ReadTable(GameFile(kDuelTableName), kDuelEntrySize, Game().duelTable, true); }

void AppendLog(std::string_view line) {
  // One write per line on an O_APPEND descriptor: lines of nodes logging at
  // the same moment never interleave.
  std::string text(line);
  text += "\r\n";
  if (!platform::AppendToFile(GameFile(kLogName), text)) {
    platform::RaiseRunError(platform::RunErrorFromErrno(errno, true));
  }
}

void WriteSoloLog(std::string_view userName, std::uint16_t score) {
  const std::string rule = "-[ keyfray single player game ]----------";
  AppendLog(rule);
  AppendLog("   " + std::string(userName) + " scored " + std::to_string(score) + " points");
  AppendLog(rule);
  AppendLog(std::string(41, ' '));
}

void WriteDuelLog(std::string_view userName, std::uint16_t sysopScore, std::uint16_t callerScore) {
  const std::string rule = "-[ keyfray vs sysop player game ]--------";
  AppendLog(rule);
  AppendLog("   Sysop scored " + std::to_string(sysopScore) + " points");
  AppendLog("   " + std::string(userName) + " scored " + std::to_string(callerScore) + " points");
  AppendLog(rule);
  AppendLog(std::string(41, ' '));
}

void WriteCallerDuelLog(std::string_view caller, std::uint16_t callerScore, std::string_view label,
                        std::uint16_t labelScore) {
  const std::string rule = "-[ keyfray caller vs caller game ]-------";
  AppendLog(rule);
  AppendLog("   " + std::string(label) + " scored " + std::to_string(labelScore) + " points");
  AppendLog("   " + std::string(caller) + " scored " + std::to_string(callerScore) + " points");
  AppendLog(rule);
  AppendLog(std::string(41, ' '));
}

}  // namespace game
