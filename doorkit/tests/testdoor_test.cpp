// The test door run as a board runs a door: a child process with drop files,
// the caller on a socket pair, and (for "stdio") a pseudo-terminal as the
// sysop's terminal.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "doorkit/exitinfo.h"
#include "testing/pty.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::TempDir;

class TestDoor : public ::testing::Test {
 protected:
  void SetUp() override {
    doorkit::ExitInfoRecord r;
    r.setUserName("Jane Caller");
    r.setUserLocation("Lakeside");
    r.setTimeLeft(30);
    r.setMinutesUsed(10);
    ASSERT_TRUE(doorkit::WriteExitInfoFile(dir / "EXITINFO.BBS", r));
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    caller = pair[0];
    doorEnd = pair[1];
  }
  void TearDown() override {
    if (caller >= 0) ::close(caller);
    if (doorEnd >= 0) ::close(doorEnd);
    callerOut.reset();
    sysopOut.reset();
    sysopTerminal.reset();
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  // Starts the door with the link description; "stdio" puts the door's end
  // on standard input and output and gives the door a pseudo-terminal of its own.
  // callerOnTerminal: the board's way with "stdio": the caller is on a
  // pseudo-terminal that is also the door's controlling terminal.
  void Start(const std::string& link, bool sysopOnTerminal = false, bool callerOnTerminal = false) {
    if (sysopOnTerminal || callerOnTerminal) {
      sysopTerminal = std::make_unique<testing_support::Pty>(80, 25);
      ASSERT_TRUE(sysopTerminal->ok());
    }
    const std::string linkArg = link == "stdio" ? "/L:stdio" : "/L:fd:" + std::to_string(doorEnd) + link;
    const std::string dropArg = "/D:" + dir.path();
    const std::string logPath = dir / "door.log";
    pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // No controlling terminal unless the test gives one.
      if (!sysopTerminal) ::setsid();
      else if ((callerOnTerminal ? sysopTerminal->BecomeControllingTerminal({0, 1})
                                 : sysopTerminal->BecomeControllingTerminal({})) < 0)
        ::_exit(126);
      ::close(caller);
      int flags = ::fcntl(doorEnd, F_GETFD);
      ::fcntl(doorEnd, F_SETFD, flags & ~FD_CLOEXEC);
      if (!callerOnTerminal && link == "stdio") {
        ::dup2(doorEnd, 0);
        ::dup2(doorEnd, 1);
      }
      int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(log, 2);
      ::setenv("RA", "/bbs/ra", 1);
      ::setenv("TERM", "xterm", 1);
      ::unsetenv("DOOR_LINK");
      ::execl(TESTDOOR_BINARY, "testdoor", dropArg.c_str(), linkArg.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(doorEnd);
    doorEnd = -1;
    if (callerOnTerminal) {  // the caller reads and types on the terminal's master side
      ::close(caller);
      caller = sysopTerminal->ReleaseMaster();
      sysopTerminal.reset();
    }
    callerOut = std::make_unique<testing_support::Transcript>(caller);
    if (sysopTerminal) {
      // The sysop's terminal is read meanwhile, so the door never blocks on it.
      sysopOut = std::make_unique<testing_support::Transcript>(sysopTerminal->master());
      callerOut->ReadBeside(*sysopOut);
    }
  }

  // Reads what the caller gets until it shows what, after what was waited for before.
  bool ReadUntil(const std::string& what) { return callerOut->WaitFor(what); }
  const std::string& received() const { return callerOut->all(); }
  std::string sysopScreen() const { return sysopOut ? sysopOut->all() : std::string(); }
  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(caller, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Press(const std::string& keys) {
    ASSERT_EQ(::write(sysopTerminal->master(), keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // The door's exit code (-1 when it did not end by itself), the sysop's terminal kept drained.
  int Wait() {
    const int code = testing_support::WaitForExit(pid, [&] {
      if (sysopOut) sysopOut->Drain();
    });
    if (code != -1) pid = -1;
    if (sysopOut) sysopOut->Drain();  // what the door wrote before it ended
    return code;
  }
  // EXITINFO.BBS was replaced by the door's record: same caller, minutes moved
  // from "left" to "used" (the sum stays), one record long.
  void ExpectWrittenBack(ino_t before) {
    EXPECT_NE(RecordInode(), before);
    EXPECT_EQ(dir.Read("EXITINFO.BBS").size(), doorkit::kExitInfoSize);
    doorkit::ExitInfoRecord back;
    ASSERT_TRUE(doorkit::ReadExitInfoFile(dir / "EXITINFO.BBS", back));
    EXPECT_EQ(back.userName(), "Jane Caller");
    EXPECT_EQ(back.userLocation(), "Lakeside");
    EXPECT_EQ(back.timeLeft() + back.minutesUsed(), 40);
  }
  ino_t RecordInode() {
    struct stat st {};
    ::stat((dir / "EXITINFO.BBS").c_str(), &st);
    return st.st_ino;
  }

  TempDir dir;
  int caller = -1, doorEnd = -1;
  pid_t pid = -1;
  std::unique_ptr<testing_support::Pty> sysopTerminal;
  std::unique_ptr<testing_support::Transcript> callerOut, sysopOut;
};

TEST_F(TestDoor, GreetsEchoesAndEndsOverASocket) {
  Start("");
  ASSERT_TRUE(ReadUntil("Keys:")) << received();
  EXPECT_NE(received().find("\033[0;37m\033[40m\033[2J\033[1;33mHello Jane Caller\n\r\033[0;37mKeys:"),
            std::string::npos);
  Type("ab\033[A");
  ASSERT_TRUE(ReadUntil("ab<1>")) << received();
  Type(std::string("\0H", 2) + "\033");
  ASSERT_TRUE(ReadUntil("<1><27>")) << received();  // a lone Esc after its wait
  Type("q");
  ASSERT_TRUE(ReadUntil("Bye")) << received();
  EXPECT_EQ(Wait(), 0);
  doorkit::ExitInfoRecord back;
  ASSERT_TRUE(doorkit::ReadExitInfoFile(dir / "EXITINFO.BBS", back));
  EXPECT_EQ(back.userName(), "Jane Caller");
  EXPECT_EQ(back.timeLeft() + back.minutesUsed(), 40);
}

TEST_F(TestDoor, CarrierLossAtAKeyWaitEndsWithCodeOneAndWritesBack) {
  const ino_t before = RecordInode();
  Start("");
  ASSERT_TRUE(ReadUntil("Keys:")) << received();
  ::close(caller);
  caller = -1;
  EXPECT_EQ(Wait(), 1);
  EXPECT_NE(dir.Read("door.log").find("CARRIER LOST!"), std::string::npos) << dir.Read("door.log");
  ExpectWrittenBack(before);
}

TEST_F(TestDoor, CarrierLossRightAfterAKeyEndsWithCodeOneAndWritesBack) {
  const ino_t before = RecordInode();
  Start("");
  ASSERT_TRUE(ReadUntil("Keys:")) << received();
  Type("x");
  ::close(caller);  // gone while the door echoes
  caller = -1;
  EXPECT_EQ(Wait(), 1);
  EXPECT_NE(dir.Read("door.log").find("CARRIER LOST!"), std::string::npos) << dir.Read("door.log");
  ExpectWrittenBack(before);
}

TEST_F(TestDoor, StdioOnTheControllingTerminalKeepsTheLocalScreenOffIt) {
  Start("stdio", false, true);
  ASSERT_TRUE(ReadUntil("Keys:")) << received();
  Type("q");
  ASSERT_TRUE(ReadUntil("Bye")) << received();
  EXPECT_EQ(Wait(), 0);
  EXPECT_NE(received().find("Hello Jane Caller"), std::string::npos);
  EXPECT_EQ(received().find("\033[?1049h"), std::string::npos);              // no curses screen for the caller
  EXPECT_EQ(received().find("Jane Caller of Lakeside"), std::string::npos);  // nor the status bar
}

TEST_F(TestDoor, TelnetCommandsNeverReachTheDoorAsKeys) {
  Start(",telnet");
  ASSERT_TRUE(ReadUntil("Keys:")) << received();
  Type("\377\373\001x\377\375\003y#");  // WILL ECHO, x, DO SGA, y, then # (the door sends a 255)
  ASSERT_TRUE(ReadUntil("xy\377\377")) << received();
  Type("q");
  ASSERT_TRUE(ReadUntil("Bye")) << received();
  const std::string afterKeys = received().substr(received().find("Keys:"));
  EXPECT_NE(afterKeys.find("xy\377\377\n\r"), std::string::npos)
      << ::testing::PrintToString(afterKeys);  // the 255 sent goes out doubled
  EXPECT_EQ(Wait(), 0);
}

TEST_F(TestDoor, RunTimeErrorIsReportedAndEndsWithCodeOne) {
  Start("");
  ASSERT_TRUE(ReadUntil("Keys:")) << received();
  Type("!");
  EXPECT_EQ(Wait(), 1);
  const std::string log = dir.Read("door.log");
  EXPECT_NE(log.find("Error! Runtime error occurred!"), std::string::npos) << log;
  EXPECT_NE(log.find("   Fatal Error (Range check error)"), std::string::npos) << log;
  EXPECT_NE(log.find("   Code = #201  Address = "), std::string::npos) << log;
}

TEST_F(TestDoor, FatalSignalIsReportedWhereTheSysopOrTheLogSeesIt) {
  for (bool onTerminal : {false, true}) {
    SCOPED_TRACE(onTerminal ? "on the sysop's terminal" : "headless, in the log");
    TearDown();
    SetUp();
    Start("", onTerminal);
    ASSERT_TRUE(ReadUntil("Keys:")) << received();
    Type("*");
    EXPECT_EQ(Wait(), 1);
    const std::string report = onTerminal ? sysopScreen() : dir.Read("door.log");
    // The terminal is given back in its own mode, which turns LF into CR LF.
    const std::string lineEnd = onTerminal ? "\r\n" : "\n";
    const std::string lines = " \u25A0 Error! Runtime error occurred!" + lineEnd +
                              "   Fatal Error (Invalid pointer operation)" + lineEnd + "   Code = #204  Address = ";
    const auto at = report.find(lines);
    ASSERT_NE(at, std::string::npos) << ::testing::PrintToString(report);
    const std::string tail = report.substr(at + lines.size());
    EXPECT_EQ(tail.find(lineEnd), 9u) << ::testing::PrintToString(tail);  // SSSS:OOOO, then the line end
    EXPECT_EQ(report.find("\u25D9"), std::string::npos);                  // no line end shown as a glyph
  }
}

TEST_F(TestDoor, HangUpSignalsEndAsACarrierLossAndWriteBack) {
  // On a socket, and on the board's pseudo-terminal that stays open (the
  // link watches SIGHUP there for a hang-up of its own).
  struct Case {
    int sig;
    bool callerOnTerminal;
  };
  for (Case c : {Case{SIGHUP, false}, Case{SIGTERM, false}, Case{SIGHUP, true}, Case{SIGTERM, true}}) {
    const int sig = c.sig;
    SCOPED_TRACE(::testing::Message() << sig << (c.callerOnTerminal ? " on a terminal" : " on a socket"));
    TearDown();
    SetUp();
    const ino_t before = RecordInode();
    if (c.callerOnTerminal) {
      Start("stdio", false, true);
    } else {
      Start("");
    }
    ASSERT_TRUE(ReadUntil("Keys:")) << received();
    ASSERT_EQ(::kill(pid, sig), 0);
    EXPECT_EQ(Wait(), 1);
    EXPECT_NE(dir.Read("door.log").find("CARRIER LOST!"), std::string::npos) << dir.Read("door.log");
    ExpectWrittenBack(before);
  }
}

TEST_F(TestDoor, StartUpFailureGoesToTheLog) {
  Start(",bogus");
  EXPECT_EQ(Wait(), 8);
  EXPECT_NE(dir.Read("door.log").find("FOSSIL driver not detected"), std::string::npos) << dir.Read("door.log");
}

TEST_F(TestDoor, StdioCallerWithTheSysopOnAPseudoTerminal) {
  Start("stdio", true);
  ASSERT_TRUE(ReadUntil("Keys:")) << received();
  // The sysop's keys reach the door; the local screen shows the caller's screen.
  Press("z");
  ASSERT_TRUE(ReadUntil("z")) << received();
  Type("q");
  ASSERT_TRUE(ReadUntil("Bye")) << received();
  EXPECT_EQ(Wait(), 0);
  EXPECT_NE(sysopScreen().find("Hello Jane Caller"), std::string::npos) << sysopScreen();
  EXPECT_NE(sysopScreen().find("Jane Caller of Lakeside"), std::string::npos);  // the status bar
}

}  // namespace
