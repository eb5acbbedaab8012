// highscore_table_test.cpp - scores.dat / sysop.dat records, ranking and the shared-file saves.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <vector>

#include "game/game.h"
#include "platform/host/files.h"
#include "platform/host/process.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"

namespace game {
namespace {

// Runs the table and log code against real files in a scratch directory, then compares bytes or
// decoded records, so both the file format and the ranking are pinned down.
class TableTest : public ::testing::Test {
 protected:
  // With the scratch directory as the program's own, the saves write the same files that dir.Read
  // and dir.Write reach.
  void SetUp() override {
    ResetGameState();
    platform::SetProgramDirectory(dir.path());
  }
  void TearDown() override { platform::SetProgramDirectory(std::nullopt); }

  // Decodes the solo file straight from its bytes instead of through the game's table reader. A
  // whole file is 20 records of 28 bytes, 560 in all; index 0 is record 1 and index 19 is record
  // 20, the best. The size check does not stop the test, and the loop bound skips a partial record
  // at the end.
  std::vector<ScoreEntry> SoloFile() {
    std::string data = dir.Read(kSoloTableName);
    EXPECT_EQ(data.size(), 560u);
    std::vector<ScoreEntry> out;
    for (std::size_t k = 0; k + kScoreEntrySize <= data.size(); k += kScoreEntrySize)
      out.push_back(DecodeScoreEntry(std::string_view(data).substr(k, kScoreEntrySize)));
    return out;
  }

  testing_support::TempDir dir;
};

// A length byte, 25 name bytes and a 16-bit score, low byte first, make 28. "Joe" fills bytes 1 to
// 3, so bytes 4 to 25 must be zero and the score starts at byte 26.
TEST_F(TableTest, ScoreEntryIsTwentyEightBytesWithZeroFilledName) {
  std::string r = EncodeScoreEntry({"Joe", 0x1234});
  ASSERT_EQ(r.size(), 28u);
  EXPECT_EQ(r[0], 3);
  EXPECT_EQ(r.substr(1, 3), "Joe");
  EXPECT_EQ(r.substr(4, 22), std::string(22, '\0'));
  EXPECT_EQ(static_cast<unsigned char>(r[26]), 0x34);
  EXPECT_EQ(static_cast<unsigned char>(r[27]), 0x12);
  EXPECT_EQ(DecodeScoreEntry(r), (ScoreEntry{"Joe", 0x1234}));
}

// Two 28-byte halves, the caller's first: the second has its length at 28, its name from 29 and
// its score at 54. 300 is 0x012C, so byte 26 holds 0x2C and byte 27 holds 0x01.
TEST_F(TableTest, DuelEntryIsFiftySixBytes) {
  DuelEntry e{"Caller", 300, "Sysop", 0xABCD};
  std::string r = EncodeDuelEntry(e);
  ASSERT_EQ(r.size(), 56u);
  EXPECT_EQ(r[0], 6);
  EXPECT_EQ(r.substr(1, 6), "Caller");
  EXPECT_EQ(static_cast<unsigned char>(r[26]), 300 & 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(r[27]), 300 >> 8);
  EXPECT_EQ(r[28], 5);
  EXPECT_EQ(r.substr(29, 5), "Sysop");
  EXPECT_EQ(static_cast<unsigned char>(r[54]), 0xCD);
  EXPECT_EQ(static_cast<unsigned char>(r[55]), 0xAB);
  EXPECT_EQ(DecodeDuelEntry(r), e);
}

// A missing file counts as twenty empty records. The table is kept ascending, so the first score
// lands at the end.
TEST_F(TableTest, FirstSaveCreatesTheFileWithTheEntryAsRecordTwenty) {
  SaveSoloScore({"Alice", 42});
  auto records = SoloFile();
  ASSERT_EQ(records.size(), 20u);
  for (int k = 0; k < 19; ++k) EXPECT_EQ(records[k], ScoreEntry{}) << k;
  EXPECT_EQ(records[19], (ScoreEntry{"Alice", 42}));
  EXPECT_EQ(dir.Read(kSoloTableName).substr(0, 19 * 28), std::string(19 * 28, '\0'));
}

TEST_F(TableTest, EqualScoreGoesAboveTheOlderOne) {
  SaveSoloScore({"Old", 50});
  SaveSoloScore({"New", 50});
  auto records = SoloFile();
  EXPECT_EQ(records[19], (ScoreEntry{"New", 50}));
  EXPECT_EQ(records[18], (ScoreEntry{"Old", 50}));
}

TEST_F(TableTest, ScoreBelowAllTwentyLeavesTheContents) {
  for (int i = 1; i <= 20; ++i) SaveSoloScore({"P" + std::to_string(i), static_cast<std::uint16_t>(100 + i)});
  std::string before = dir.Read(kSoloTableName);
  // Bytes behind the 20 records show the file is still written anew.
  dir.Write(kSoloTableName, before + "tail");
  SaveSoloScore({"Loser", 100});
  EXPECT_EQ(dir.Read(kSoloTableName), before);
  // Ascending: record 1 the lowest kept, record 20 the best.
  auto records = SoloFile();
  EXPECT_EQ(records.front(), (ScoreEntry{"P1", 101}));
  EXPECT_EQ(records.back(), (ScoreEntry{"P20", 120}));
  // One above the lowest pushes the lowest out.
  SaveSoloScore({"Mid", 110});
  records = SoloFile();
  EXPECT_EQ(records.front(), (ScoreEntry{"P2", 102}));
  // Mid ties with P10 and goes above it: P1 drops out, P2 to P10 move down to indexes 0 to 8, and
  // Mid takes index 9 while P11 stays at index 10.
  EXPECT_EQ(records[9], (ScoreEntry{"Mid", 110}));
  EXPECT_EQ(records[8], (ScoreEntry{"P10", 110}));
}

// The alphabet alone has 26 letters, so the cut falls between Y and Z.
TEST_F(TableTest, NamesAreCutToTwentyFiveCharacters) {
  SaveSoloScore({"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 7});
  EXPECT_EQ(SoloFile()[19].name.str(), "ABCDEFGHIJKLMNOPQRSTUVWXY");
}

TEST_F(TableTest, ShortFileFillsOnlyTheSlotsItHasAndIsWrittenBackWhole) {
  dir.Write(kSoloTableName, EncodeScoreEntry({"Kept", 9}));  // one record: slot 1
  SaveSoloScore({"Next", 10});
  auto records = SoloFile();
  EXPECT_EQ(records[19], (ScoreEntry{"Next", 10}));
  // Slot 1 ("Kept") was the lowest and moved out when slot 2..20 (zeros) shifted down.
  EXPECT_EQ(std::count(records.begin(), records.end(), ScoreEntry{"Kept", 9}), 0);
}

// Bob has the larger sum, 910 against 21, but Eve's own 20 beats his 10 and takes record 20, at
// offset 19 * 56.
TEST_F(TableTest, DuelIsRankedByTheCallersScoreAlone) {
  SaveDuelScore({"Bob", 10, "Sysop", 900});
  SaveDuelScore({"Eve", 20, "Sysop", 1});
  std::string data = dir.Read(kDuelTableName);
  ASSERT_EQ(data.size(), 1120u);
  EXPECT_EQ(DecodeDuelEntry(data.substr(19 * 56, 56)), (DuelEntry{"Eve", 20, "Sysop", 1}));
  EXPECT_EQ(DecodeDuelEntry(data.substr(18 * 56, 56)), (DuelEntry{"Bob", 10, "Sysop", 900}));
}

// The file runs ascending while the table in memory is read here in reverse, with slots counted
// from 1.
TEST_F(TableTest, BestFirstReadPutsTheTopScoreInSlotOne) {
  SaveSoloScore({"A", 5});
  SaveSoloScore({"B", 9});
  // Clears what the two saves left in memory, so the slots checked below must come from the file.
  ResetGameState();
  ReadSoloTableBestFirst();
  EXPECT_EQ(Game().soloTable[1], (ScoreEntry{"B", 9}));
  EXPECT_EQ(Game().soloTable[2], (ScoreEntry{"A", 5}));
  EXPECT_EQ(Game().soloTable[3], ScoreEntry{});
}

TEST_F(TableTest, TwoNodesSavingAtOnceKeepTheTwentyBestOfAll) {
  // Two processes, 50 saves each, started together: with the lock and the
  // atomic replace no save may overwrite another's result.
  int go[2];
  // The pipe is a starting gate: nothing is ever written to it, and a child's read returns 0 once
  // the last write end is closed.
  ASSERT_EQ(pipe(go), 0);
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      // Each child must drop its inherited write end, or its own copy would keep the read below
      // waiting forever.
      close(go[1]);
      char b;
      if (read(go[0], &b, 1) < 0) _exit(3);
      for (int i = 0; i < 50; ++i) {
        // Scores interleave between the two nodes: node 0 even, node 1 odd.
        auto score = static_cast<std::uint16_t>(1000 + 2 * i + c);
        SaveSoloScore({"node" + std::to_string(c) + "-" + std::to_string(i), score});
      }
      // Leaves without returning into the test runner, which would go on with the remaining tests
      // in the child, and without flushing output buffers copied from the parent.
      _exit(0);
    }
  }
  close(go[0]);
  close(go[1]);  // both start at once
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto records = SoloFile();
  for (int k = 0; k < 20; ++k) {
    // Node 0 ends at 1098 and node 1 at 1099, so the best twenty are ten from each. A lost save
    // among them would leave a gap and shift the numbers.
    EXPECT_EQ(records[k].score, 1080 + k) << "record " << k + 1;  // 1080..1099
  }
}

// The 34-character handle appears in full: the 25-character limit of the table does not apply to
// the log. A duel writes two score lines under the same name, and a score of 0 is logged too.
TEST_F(TableTest, LogLinesOfBothRounds) {
  WriteSoloLog("A Caller With A Rather Long Handle", 123);
  WriteDuelLog("Sysop", 7, 0);
  EXPECT_EQ(dir.Read(kLogName),
            "-[ keyfray single player game ]----------\r\n"
            "   A Caller With A Rather Long Handle scored 123 points\r\n"
            "-[ keyfray single player game ]----------\r\n" +
                std::string(41, ' ') + "\r\n" +
                "-[ keyfray vs sysop player game ]--------\r\n"
                "   Sysop scored 7 points\r\n"
                "   Sysop scored 0 points\r\n"
                "-[ keyfray vs sysop player game ]--------\r\n" +
                std::string(41, ' ') + "\r\n");
}

// The directory does not exist and AppendLog does not create it, so opening the log fails and the
// error carries the full path.
TEST_F(TableTest, LogThatCannotBeWrittenIsARunTimeErrorNamingIt) {
  platform::SetProgramDirectory(dir.path() + "/missing");
  try {
    AppendLog("x");
    FAIL() << "no run-time error";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, 2);  // ENOENT: file not found
    EXPECT_EQ(platform::RunErrorFileText(e), dir.path() + "/missing/keyfray.log: No such file or directory");
  }
}

TEST_F(TableTest, LogBlocksOfNodesEndingAtOnceStayWhole) {
  constexpr int kNodes = 8, kRounds = 40;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int c = 0; c < kNodes; ++c) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char b;
      if (read(go[0], &b, 1) < 0) _exit(3);
      for (int i = 0; i < kRounds; ++i) {
        // The same number in both score lines, so a block shows whether it stayed together.
        auto score = static_cast<std::uint16_t>(c * 1000 + i);
        WriteDuelLog("node" + std::to_string(c), score, score);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  close(go[0]);
  close(go[1]);  // all start at once
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> lines;
  const std::string log = dir.Read(kLogName);
  // Collects only lines that end in CR LF; an unfinished last line would be missing from the count
  // below.
  for (std::size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(log.substr(at, end - at));
  // A duel block has five lines: rule, two scores, rule and a line of blanks. 8 nodes times 40
  // rounds make 1600 lines.
  ASSERT_EQ(lines.size(), std::size_t{kNodes * kRounds * 5});
  const std::string rule = "-[ keyfray vs sysop player game ]--------";
  for (std::size_t b = 0; b < lines.size(); b += 5) {
    ASSERT_EQ(lines[b], rule) << "block at line " << b + 1;
    // "Sysop" only supplies the prefix length: "node0" to "node7" have five characters as well.
    // What remains is, for example, "3017 points", and stoi stops at the blank.
    const std::string score = lines[b + 1].substr(std::string("   Sysop scored ").size());
    const int node = std::stoi(score) / 1000;
    EXPECT_EQ(lines[b + 2], "   node" + std::to_string(node) + " scored " + score) << "block at line " << b + 1;
    EXPECT_EQ(lines[b + 3], rule);
    EXPECT_EQ(lines[b + 4], std::string(41, ' '));
  }
}

TEST_F(TableTest, FullDiskLeavesNoPartOfALogBlock) {
  WriteSoloLog("Before", 1);
  const std::string before = dir.Read(kLogName);
  int code = 0;
  {
    testing_support::ScopedFileSizeLimit full(before.size() + 60);  // room for a line and a half of the next block
    try {
      WriteSoloLog("After", 2);
    } catch (const platform::RunError& e) {
      code = e.code;
    }
  }
  // Checked after the scope has ended, when the size limit no longer applies to this process.
  EXPECT_EQ(code, 101);  // disk write error
  EXPECT_EQ(dir.Read(kLogName), before);
  WriteSoloLog("Later", 3);
  // The next block must start exactly where the old log ended; 43 is the 41-character rule plus CR
  // LF.
  EXPECT_EQ(dir.Read(kLogName).substr(before.size(), 43), "-[ keyfray single player game ]----------\r\n");
}

}  // namespace
}  // namespace game
