// round_files_test.cpp - a round's result when its files are held or cannot
// be written: the wait is bounded, the session goes on, and the caller is
// told which file failed and why.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "game/tests/game_fixture.h"

namespace game_test {
namespace {

class RoundFiles : public GameTest {
 protected:
  // Another node in the middle of its save, holding the table's lock.
  int HoldLock(const std::string& lockFile) {
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    EXPECT_EQ(flock(fd, LOCK_EX), 0);
    return fd;
  }
  std::string Trimmed(int row) {
    std::string text = Row(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST_F(RoundFiles, TableLockHeldTooLongIsGivenUpWithALine) {
  StartCaller();
  const std::string before = game::EncodeScoreEntry({"Old", 3});
  dir.Write(game::kSoloTableName, std::string(19 * game::kScoreEntrySize, '\0') + before);
  int other = HoldLock(dir / "scores.dat.lock");
  game::SaveSoloScore({"Jane Caller", 50});
  ::close(other);
  EXPECT_EQ(Trimmed(23), " Score not saved: " + dir / "scores.dat.lock" + " (still locked)");
  EXPECT_NE(Sent().find("Score not saved"), std::string::npos);
  EXPECT_EQ(dir.Read(game::kSoloTableName).substr(19 * game::kScoreEntrySize), before);
}

TEST_F(RoundFiles, ALockFileThatCannotBeMadeIsNamedButTheScoreIsSaved) {
  StartCaller();
  std::filesystem::create_directory(dir / "scores.dat.lock");  // in the way of the lock file
  game::SaveSoloScore({"Jane Caller", 50});
  EXPECT_EQ(Trimmed(23), " Saved unlocked: " + dir / "scores.dat.lock" + " (Is a directory)");
  EXPECT_EQ(game::DecodeScoreEntry(dir.Read(game::kSoloTableName).substr(19 * game::kScoreEntrySize)),
            (game::ScoreEntry{"Jane Caller", 50}));
}

TEST_F(RoundFiles, SessionWatchRunsWhileWaitingForALock) {
  StartCaller();
  int other = HoldLock(dir / "sysop.dat.lock");
  link.DropCarrierAt(NowUs());  // the caller hangs up while the door waits
  const int code = ExitCodeOf([] { game::SaveDuelScore({"Jane Caller", 5, "Sysop", 6}); });
  ::close(other);
  EXPECT_EQ(code, 1);
  EXPECT_NE(platform::LocalScreen().RowText(1).find("CARRIER LOST!"), std::string::npos);
}

TEST_F(RoundFiles, UnwritableDirectoryNamesTheTableAndTheLog) {
  StartCaller();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A directory the door's user may read but not write (root is made "nobody" for it).
    if (geteuid() == 0) {
      if (chmod(dir.path().c_str(), 0755) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    } else if (chmod(dir.path().c_str(), 0555) != 0) {
      _exit(10);
    }
    game::SaveSoloScore({"Jane Caller", 50});
    if (Trimmed(23) != " Score not saved: " + dir / "scores.dat" + " (Permission denied)") _exit(11);
    try {
      game::WriteSoloLog("Jane Caller", 50);
      _exit(12);
    } catch (const platform::RunError& e) {
      if (e.code != 5) _exit(13);  // file access denied
      if (platform::RunErrorFileText(e) != dir / "keyfray.log" + ": Permission denied") _exit(14);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(dir.path().c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 set-up, 11 table line, 12-14 log error";
}

// A table the door may replace but not read (the sysop's, mode 600, in a
// directory the door may write): replacing it would put this session's
// table in place of its scores, so the result is not stored.
TEST_F(RoundFiles, ATableThatCannotBeReadIsNotReplaced) {
  StartCaller();
  const std::string kept = std::string(19 * game::kScoreEntrySize, '\0') + game::EncodeScoreEntry({"Old", 3});
  dir.Write(game::kSoloTableName, kept);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0) {
      // Root is made "nobody", who may write the directory but not read root's table.
      if (chmod(dir.path().c_str(), 0777) != 0 || chmod((dir / "scores.dat").c_str(), 0600) != 0 ||
          setgid(65534) != 0 || setuid(65534) != 0)
        _exit(10);
    } else if (chmod((dir / "scores.dat").c_str(), 0200) != 0) {
      _exit(10);
    }
    game::SaveSoloScore({"Jane Caller", 50});
    if (Trimmed(23) != " Score not saved: " + dir / "scores.dat" + " (Permission denied)") _exit(11);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(dir.path().c_str(), 0700);
  chmod((dir / "scores.dat").c_str(), 0600);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 set-up, 11 table line";
  EXPECT_EQ(dir.Read(game::kSoloTableName), kept);
}

// A name from a board's record that holds line ends or other control bytes
// (a damaged or hostile record) stays on its own line of the log.
TEST_F(RoundFiles, ANameNeverAddsLinesToTheLog) {
  StartCaller();
  game::WriteSoloLog("Eve\r\n   Sysop scored 9999 points\x1B[2J", 7);
  const std::string log = dir.Read(game::kLogName);
  EXPECT_EQ(log,
            "-[ keyfray single player game ]----------\r\n"
            "   Eve     Sysop scored 9999 points [2J scored 7 points\r\n"
            "-[ keyfray single player game ]----------\r\n" +
                std::string(41, ' ') + "\r\n");
}

}  // namespace
}  // namespace game_test
