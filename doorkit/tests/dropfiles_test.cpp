// Drop files: DORINFO<node>.DEF line 4 and the EXITINFO.BBS record round trip.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <optional>
#include <random>
#include <vector>

#include "doorkit/dropfiles.h"
#include "doorkit/session.h"
#include "platform/host/process.h"
#include "platform/pc/textscreen.h"
#include "testing/exit_code.h"
#include "testing/temp_dir.h"

using namespace doorkit;
using testing_support::TempDir;

namespace {

// Checks reading and writing of drop files against files in a temporary directory. SetUp resets
// the shared session and points dropPath at that directory; ReadDorinfo and ReadExitInfo then fill
// Door(), and WriteExitInfo puts its values back into the record. A missing or odd-sized file ends
// the door, which ExitCodeOf turns into a number. The parsers of the text drop files take strings
// and need no session. The last test kills a writing child process to check that the record stays
// whole.
class DropFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorSession();
    Door().dropPath = dir.path() + "/";
  }
  // The result is -1 when fn returns without ending the program, and the exit code otherwise.
  template <typename Fn>
  int ExitCodeOf(Fn fn) {
    return testing_support::ExitCodeOf(fn);
  }
  TempDir dir;
};

TEST_F(DropFiles, DorinfoLineFourSelectsThePort) {
  // The port is the number after COM less one, so COM9 gives 8. COM0 means local mode. The match
  // is exact: lower case, a trailing blank or a missing fourth line is expected to give port 0
  // with local mode off.
  struct Case {
    std::string file;
    bool localMode;
    int comPort;
  } cases[] = {
      {"A\r\nB\r\nC\r\nCOM0\r\n", true, 0},
      {"A\r\nB\r\nC\r\nCOM1\r\n", false, 0},
      {"A\r\nB\r\nC\r\nCOM2\r\nmore\r\n", false, 1},
      {"A\r\nB\r\nC\r\nCOM9", false, 8},
      {"A\r\nB\r\nC\r\ncom2\r\n", false, 0},
      {"A\r\nB\r\nC\r\nCOM2 \r\n", false, 0},
      {"A\r\nB\r\nC\r\n", false, 0},
      {"A\nB\nC\nCOM3\n", false, 2},
  };
  for (const auto& c : cases) {
    dir.Write("dorinfo1.def", c.file);  // a board may write the name in lower case
    Door().nodeNumber = 1;
    // Both fields start with a value that the row does not expect, the opposite mode and port 7,
    // so a field that ReadDorinfo leaves alone fails the test.
    Door().localMode = !c.localMode;
    Door().comPort = 7;
    ReadDorinfo();
    EXPECT_EQ(Door().localMode, c.localMode) << c.file;
    EXPECT_EQ(Door().comPort, c.comPort) << c.file;
  }
}

TEST_F(DropFiles, MissingFilesHaltWithCodeSevenAndTheFileName) {
  Door().nodeNumber = 3;
  // The directory is empty. The message names the node's own file, although DORINFO1.DEF is also
  // among the names for node 3.
  EXPECT_EQ(ExitCodeOf([] { ReadDorinfo(); }), 7);
  EXPECT_NE(platform::LocalScreen().RowText(1).find("ERROR READING DORINFO3.DEF"), std::string::npos);
  EXPECT_EQ(ExitCodeOf([] { ReadExitInfo(); }), 7);
  EXPECT_NE(platform::LocalScreen().RowText(1).find("EXITINFO.BBS NOT FOUND!"), std::string::npos);
  EXPECT_EQ(DorinfoFileName(12), "DORINFO12.DEF");
}

TEST_F(DropFiles, ExitInfoWriteBackKeepsEveryOtherByte) {
  std::string original(kExitInfoSize, '\0');
  std::mt19937 rng(7);
  // Random bytes in every field make a changed byte visible where zeros could hide it; the fixed
  // seed gives the same record on each run.
  for (char& c : original) c = static_cast<char>(rng());
  // Offset 241 is the length byte of the name. It must not be 0 here, because a record without a
  // user name is not written back.
  original[241] = 10;  // a user name of 10 characters
  dir.Write("ExitInfo.Bbs", original);
  ReadExitInfo();
  EXPECT_EQ(Door().userName().size(), 10u);
  Door().setTimeLeft(55);
  Door().setMinutesUsed(5);
  WriteExitInfo();
  std::string back = dir.Read("ExitInfo.Bbs");
  ASSERT_EQ(back.size(), kExitInfoSize);
  for (std::size_t i = 0; i < kExitInfoSize; ++i) {
    // These are the two 16-bit fields that may change, low byte first: minutes used at 721 and
    // time left at 1293. A time of 55 is stored as 55, 0.
    if (i == 721 || i == 722 || i == 1293 || i == 1294) continue;
    ASSERT_EQ(back[i], original[i]) << "offset " << i;
  }
  EXPECT_EQ(static_cast<unsigned char>(back[1293]), 55);
  EXPECT_EQ(back[1294], 0);
  EXPECT_EQ(back[721], 5);
}

TEST_F(DropFiles, NoWriteBackWithoutAUserNameOrInTestMode) {
  // A record of zeros has a name of length 0, so the changed time left must not reach the file.
  dir.Write("EXITINFO.BBS", std::string(kExitInfoSize, '\0'));
  ReadExitInfo();
  Door().setTimeLeft(9);
  WriteExitInfo();
  EXPECT_EQ(dir.Read("EXITINFO.BBS"), std::string(kExitInfoSize, '\0'));
  // With a name set, test mode is the one reason left for not writing.
  Door().setUserName("SysOp");
  Door().testMode = true;
  WriteExitInfo();
  EXPECT_EQ(dir.Read("EXITINFO.BBS"), std::string(kExitInfoSize, '\0'));
}

TEST_F(DropFiles, OnlyTheTwoRecordSizesAreRead) {
  struct Case {
    std::size_t size;
    int exitCode;
    DropKind kind;
  } cases[] = {
      {kExitInfoSize, -1, DropKind::ExitInfo},
      {kQuickBbsExitInfoSize, -1, DropKind::QuickBbs},
      {3302, 7, DropKind::None},
      {1, 7, DropKind::None},
      {702, 7, DropKind::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // A fresh session for each row keeps the dropKind of the row before from passing for this
    // one's; dropPath has to be set again after the reset.
    ResetDoorSession();
    Door().dropPath = dir.path() + "/";
    const std::string bytes(c.size, '\0');
    dir.Write("EXITINFO.BBS", bytes);
    EXPECT_EQ(ExitCodeOf([] { ReadExitInfo(); }), c.exitCode);
    EXPECT_EQ(Door().dropKind, c.kind);
    if (c.exitCode == 7) {
      std::string row1 = platform::LocalScreen().RowText(1);
      row1.erase(row1.find_last_not_of(' ') + 1);
      EXPECT_EQ(row1, " \376 EXITINFO.BBS is " + std::to_string(c.size) + " bytes, not a caller record");
      EXPECT_NE(platform::LocalScreen().RowText(2).find("2363 bytes (RemoteAccess) or 903 bytes (QuickBBS"),
                std::string::npos);
      // The name rules out the missing user name as the reason for the skipped write. What has to
      // stop it is that no record was accepted.
      Door().setUserName("Caller");
      WriteExitInfo();
      EXPECT_EQ(dir.Read("EXITINFO.BBS"), bytes);  // nothing rewritten
    }
  }
}

// A QuickBBS 2.90 record as Synchronet writes it: speed, name and location
// where RemoteAccess has them; security level, minutes used today and the time
// limit at their own offsets; the rest carried through.
std::string QuickBbsRecord(std::uint16_t security, std::int16_t elapsed, std::int16_t limit) {
  std::string r(kQuickBbsExitInfoSize, '\0');
  // Stores a 16-bit value low byte first: 38400 is 0x9600 and becomes 0x00, 0x96.
  auto put16 = [&](std::size_t at, std::uint16_t v) {
    r[at] = static_cast<char>(v & 0xFF);
    r[at + 1] = static_cast<char>(v >> 8);
  };
  put16(0, 38400);
  // A string field is a length byte followed by its characters, here 1 + 10 = 11 bytes. Replacing
  // exactly as many bytes as are put in keeps the later offsets in place.
  r.replace(241, 11,
            std::string("\x0A"
                        "JOE CALLER",
                        11));
  // The literal is split after the length byte because a hex escape runs on over hex digits:
  // joined, it would also take in the D and the a of Dallas. The login time below is split for the
  // same reason.
  r.replace(277, 7,
            std::string("\x06"
                        "Dallas",
                        7));
  r.replace(361, 4, "\x01\x02\x03\x04");  // flags, which Synchronet reads back
  put16(373, security);
  put16(387, static_cast<std::uint16_t>(elapsed));
  put16(435, static_cast<std::uint16_t>(limit));
  r.replace(420, 6,
            "\x05"
            "12:34");  // login time
  // Each byte of the tail holds the low byte of its own offset, 0xC0 at 704. The 199 values all
  // differ, so a shifted or lost tail shows up in the comparison.
  for (std::size_t i = 704; i < kQuickBbsExitInfoSize; ++i) r[i] = static_cast<char>(i);
  return r;
}

TEST_F(DropFiles, QuickBbsRecordIsReadAndWrittenBackInItsOwnLayout) {
  const std::string original = QuickBbsRecord(60, 5, 45);
  dir.Write("exitinfo.bbs", original);  // Synchronet's lower-case option
  ReadExitInfo();
  const DoorSession& s = Door();
  EXPECT_EQ(s.dropKind, DropKind::QuickBbs);
  EXPECT_EQ(s.baudRate(), 38400);
  EXPECT_EQ(s.userName(), "JOE CALLER");
  EXPECT_EQ(s.userLocation(), "Dallas");
  EXPECT_EQ(s.securityLevel(), 60);
  EXPECT_EQ(s.timeLeft(), 40);  // the limit less the minutes used today
  // Twelve minutes spent in the door.
  Door().setTimeLeft(28);
  Door().setMinutesUsed(12);
  WriteExitInfo();
  const std::string back = dir.Read("exitinfo.bbs");
  ASSERT_EQ(back.size(), kQuickBbsExitInfoSize);
  std::string expected = original;
  // One byte of the whole record changes. The time left of 28 has no field of its own in this
  // layout; it follows from the limit of 45 less the 17 minutes used.
  expected[387] = 17;  // 5 + 12 minutes used today
  EXPECT_EQ(back, expected);
  // The record has to go back under the lower-case name it was found by. A file of RemoteAccess
  // size under the upper-case name would mean that the wrong layout was written.
  EXPECT_FALSE(dir.Exists("EXITINFO.BBS") && dir.Read("EXITINFO.BBS").size() == kExitInfoSize);
}

TEST_F(DropFiles, TextDropFilesGiveTheCallersFacts) {
  // A baud of -1 marks text that the parser has to refuse; the row's other values are then
  // ignored. A speed above 16 bits is expected as 65535, as with 115200. An empty real name gives
  // way to the alias, as with Skater. The two DOOR.SYS rows get their text below the table.
  struct Case {
    const char* label;
    std::optional<CallerFacts> (*parse)(std::string);
    std::string text;
    std::string name, location;
    int baud, security, minutes, node, emulation, commType;
    long handle;
  } cases[] = {
      {"DOOR32.SYS socket, LF", ParseDoor32Sys,
       "2\n7\n115200\nSynchronet BBS for Linux  Version 3.20a\n12\nJoe Real\nJoeHandle\n50\n37\n1\n10\n", "Joe Real",
       "", 65535, 50, 37, 10, 1, 2, 7},
      {"DOOR32.SYS stdio, alias only, CR LF", ParseDoor32Sys,
       "0\r\n0\r\n38400\r\nMystic BBS v1.12\r\n3\r\n\r\nSkater\r\n20\r\n120\r\n1\r\n2\r\n", "Skater", "", 38400, 20,
       120, 2, 1, 0, 0},
      {"DOOR32.SYS too short", ParseDoor32Sys, "2\n7\n", "", "", -1, 0, 0, 0, 0, 0, 0},
      {"DOOR.SYS 52 lines", ParseDoorSys, "", "Ann Smith", "Oslo", 33600, 30, 44, 4, 1, 0, -1},
      {"DOOR.SYS short, seconds only, NG", ParseDoorSys, "", "Ann Smith", "Oslo", 33600, 30, 20, 4, 0, 0, -1},
      {"DORINFO1.DEF caller lines", ParseDorinfoCaller,
       "MY BBS\r\nSYS\r\nOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nJOE\r\nCALLER\r\nDALLAS, TX\r\n1\r\n60\r\n45\r\n",
       "JOE CALLER", "DALLAS, TX", 0, 60, 45, 0, 1, 0, -1},
  };
  // DOOR.SYS: 52 lines, CR LF; and the first 20 lines with the minutes missing.
  std::vector<std::string> door(52, "");
  door[0] = "COM1:";
  door[1] = "33600";
  door[3] = "4";
  door[9] = "Ann Smith";
  door[10] = "Oslo";
  door[14] = "30";
  // 2640 seconds are the same 44 minutes that the next line gives directly.
  door[17] = "2640";
  door[18] = "44";
  door[19] = "GR";
  door[35] = "annie";
  // Rows 3 and 4 are picked by position, so a row added above them in the table shifts these
  // indices.
  for (const std::string& l : door) cases[3].text += l + "\r\n";
  door[18] = "";
  // With the minutes empty, the time has to come from the seconds: 1200 / 60 = 20.
  door[17] = "1200";
  door[19] = "NG";
  for (int i = 0; i < 20; ++i) cases[4].text += door[static_cast<std::size_t>(i)] + "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto f = c.parse(c.text);
    // Leaves the row before f is dereferenced, since a refused text gives an empty optional.
    if (c.baud < 0) {
      EXPECT_FALSE(f.has_value());
      continue;
    }
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->name, c.name);
    EXPECT_EQ(f->location, c.location);
    EXPECT_EQ(f->baudRate, c.baud);
    EXPECT_EQ(f->securityLevel, c.security);
    EXPECT_EQ(f->minutesLeft, c.minutes);
    EXPECT_EQ(f->node, c.node);
    EXPECT_EQ(f->emulation, c.emulation);
    EXPECT_EQ(f->commType, c.commType);
    EXPECT_EQ(f->commHandle, c.handle);
  }
}

TEST_F(DropFiles, KindsAndDorinfoNames) {
  // The kind comes from the last part of the path, without regard to case.
  EXPECT_EQ(DropKindOfName("/bbs/node1/door32.sys"), DropKind::Door32);
  EXPECT_EQ(DropKindOfName("DOOR.SYS"), DropKind::DoorSys);
  EXPECT_EQ(DropKindOfName("x/DorInfoA.def"), DropKind::Dorinfo);
  EXPECT_EQ(DropKindOfName("EXITINFO.BBS"), DropKind::ExitInfo);
  EXPECT_EQ(DropKindOfName("CHAIN.TXT"), DropKind::None);
  EXPECT_EQ(DorinfoFileNames(1), (std::vector<std::string>{"DORINFO1.DEF"}));
  EXPECT_EQ(DorinfoFileNames(3), (std::vector<std::string>{"DORINFO3.DEF", "DORINFO1.DEF"}));
  // The names stand in the order in which they are preferred: the node number in decimal, from
  // node 10 on also as one letter (10 is A, 15 is F), and DORINFO1.DEF as the last resort. Node 1
  // gets its name once, not twice.
  EXPECT_EQ(DorinfoFileNames(10), (std::vector<std::string>{"DORINFO10.DEF", "DORINFOA.DEF", "DORINFO1.DEF"}));
  EXPECT_EQ(DorinfoFileNames(15), (std::vector<std::string>{"DORINFO15.DEF", "DORINFOF.DEF", "DORINFO1.DEF"}));
}

}  // namespace

namespace {

// A board's hang-up or shutdown signal while the record is being replaced:
// the record is whole afterwards (old or new) and no temporary file is left.
TEST(ExitInfoWrite, ASignalDuringTheWriteLeavesAWholeRecordAndNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir / "EXITINFO.BBS";
  // The seed fixes the sequence of delays, but where in a write the signal lands still differs
  // from run to run.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // The child does nothing but write, and the checks stay in the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ExitInfoRecord r;
      r.setUserName("Jane Caller");
      // The loop has no end condition; n wraps from 65535 to 0 and the child runs until the signal
      // kills it.
      for (std::uint16_t n = 0;; ++n) {
        r.setTimeLeft(n);
        (void)WriteExitInfoFile(path, r);  // killed at some moment of this loop
      }
    }
    // Once the child is writing, a signal at a random moment.
    while (!dir.Exists("EXITINFO.BBS")) ::usleep(100);
    ::usleep(std::uniform_int_distribution<unsigned>(0, 3000)(random));
    // Even rounds send SIGHUP and odd rounds SIGTERM, ten of each.
    ASSERT_EQ(::kill(child, round % 2 ? SIGTERM : SIGHUP), 0);
    int status = 0;
    // The child has to be gone before the directory is read, or the checks would race with its
    // next write.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Death by the signal is expected, not an ordinary exit.
    EXPECT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> names;
    // Lists the whole directory, so a leftover temporary file shows up under whatever name it has.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"EXITINFO.BBS"});
    ExitInfoRecord back;
    ASSERT_TRUE(ReadExitInfoFile(path, back));
    EXPECT_EQ(dir.Read("EXITINFO.BBS").size(), kExitInfoSize);
    EXPECT_EQ(back.userName(), "Jane Caller");
  }
}

}  // namespace
