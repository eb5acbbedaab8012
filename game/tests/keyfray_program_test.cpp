// keyfray_program_test.cpp - keyfray run as a board runs it: its own copy in
// a scratch directory, drop files, the caller on a connected socket (fd:N).
// The test plays a solo round as a caller, reading the word off the screen
// it receives, then leaves through the menu.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "doorkit/exitinfo.h"
#include "game/game.h"
#include "testing/pty.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class KeyfrayProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program keeps its files beside itself: give it a directory of its own.
    for (const char* f : {"keyfray", "KEYFRAY.DAT", "KEYFRAY.ANS", "HELP1.ANS", "HELP2.ANS", "HELP3.ANS"}) {
      fs::copy_file(fs::path(KEYFRAY_BIN_DIR) / f, fs::path(dir.path()) / f);
    }
    fs::create_directory(dir / "drop");
    doorkit::ExitInfoRecord r;
    r.setUserName("Zed Caller");
    r.setUserLocation("Nowhere");
    r.setSecurityLevel(50);
    r.setTimeLeft(45);
    r.setMinutesUsed(5);
    r.setBaudRate(33600);
    ASSERT_TRUE(doorkit::WriteExitInfoFile(dir / "drop/EXITINFO.BBS", r));
  }

  // keyfray on a pseudo-terminal of 80x25 as its controlling terminal, as a
  // sysop starts it by hand: the local screen and keyboard are the terminal.
  void LaunchOnTerminal(const std::vector<std::string>& args) {
    testing_support::Pty pty(80, 25);
    ASSERT_TRUE(pty.ok());
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (pty.BecomeControllingTerminal() < 0) _exit(126);
      setenv("TERM", "xterm", 1);
      std::string exe = dir / "keyfray";
      std::vector<char*> argv{exe.data()};
      std::vector<std::string> copies = args;
      for (std::string& a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    sock = pty.ReleaseMaster();
  }

  void Launch() {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(sv[0]);
      setsid();  // no controlling terminal: the door runs without a local screen
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      setenv("RA", "/tmp", 1);
      unsetenv("DOOR_LINK");
      std::string exe = dir / "keyfray";
      std::string link = "/L:fd:" + std::to_string(sv[1]);
      std::string drop = "/D:" + (dir / "drop");
      execl(exe.c_str(), exe.c_str(), link.c_str(), drop.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(sv[1]);
    sock = sv[0];
  }

  // keyfray with both ends a board and a sysop give it: the caller on a
  // socket (fd:N), the sysop at a terminal (a pty) that a thread keeps
  // reading, as a terminal window would. Keys for the sysop go to sysopKeys.
  void LaunchWithSysop(const std::string& comspec, int socketBufferBytes = 0) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    if (socketBufferBytes > 0) {
      ASSERT_EQ(setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &socketBufferBytes, sizeof socketBufferBytes), 0);
      ASSERT_EQ(setsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &socketBufferBytes, sizeof socketBufferBytes), 0);
    }
    testing_support::Pty pty(80, 25);
    ASSERT_TRUE(pty.ok());
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(sv[0]);
      if (pty.BecomeControllingTerminal() < 0) _exit(126);  // the sysop's terminal
      setenv("TERM", "xterm", 1);
      setenv("RA", "/tmp", 1);
      setenv("COMSPEC", comspec.c_str(), 1);
      unsetenv("DOOR_LINK");
      std::string exe = dir / "keyfray";
      std::string link = "/L:fd:" + std::to_string(sv[1]);
      std::string drop = "/D:" + (dir / "drop");
      execl(exe.c_str(), exe.c_str(), link.c_str(), drop.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(sv[1]);
    sock = sv[0];
    const int master = pty.ReleaseMaster();
    sysopKeys = master;
    terminalReader = std::thread([master] {
      char buf[4096];
      for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return;
        if ((p.revents & POLLIN) && read(master, buf, sizeof buf) <= 0) return;
      }
    });
  }
  void Press(const std::string& keys) {
    ASSERT_EQ(write(sysopKeys, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // True when the caller's side reads end of file within the time limit (all it receives is dropped).
  bool CallerSeesEndOfFile() {
    if (!out) out = std::make_unique<testing_support::Transcript>(sock);
    out->ReadToEnd();
    return out->ended();
  }

  void TearDown() override {
    if (terminalReader.joinable()) {
      if (child > 0 && !reaped) kill(child, SIGKILL);
      close(sysopKeys);  // the reader sees the hang-up, or its poll times out
      terminalReader.join();
    }
    if (sock >= 0) close(sock);
    if (child > 0 && !reaped) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }

  // Reads what the door sends until pattern (a regular expression) matches in
  // the output not used up yet; the matched text is left in matched().
  bool WaitFor(const std::string& pattern) {
    if (!out) out = std::make_unique<testing_support::Transcript>(sock);
    if (out->WaitForMatch(pattern)) return true;
    ADD_FAILURE() << "no \"" << pattern << "\" in output" << (out->ended() ? " (connection closed)" : "");
    return false;
  }
  const std::string& matched() const { return out->matched(); }
  void Forget() {
    if (out) out->Forget();
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(sock, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  int ExitCode() {
    const int code = testing_support::WaitForExit(child);
    reaped = code != -1;
    return code;
  }

  testing_support::TempDir dir;
  pid_t child = -1;
  bool reaped = false;
  int sock = -1;
  int sysopKeys = -1;
  std::thread terminalReader;
  std::unique_ptr<testing_support::Transcript> out;
};

TEST_F(KeyfrayProgram, CallerPlaysASoloRoundAndLeaves) {
  Launch();
  ASSERT_TRUE(WaitFor("bEAM mE bACK, nOW!!"));
  Forget();
  Type("\r");  // item 1: the single game
  // After the fly-in the round sets grey on black and draws the word at its
  // start column, 80 - length, with a blank behind it: the first step.
  ASSERT_TRUE(WaitFor("\033\\[0;37m\033\\[40m\033\\[(\\d+);(\\d+)H([A-Z][A-Z ]*) "));
  std::smatch m;
  std::regex_match(matched(), m, std::regex("\033\\[0;37m\033\\[40m\033\\[(\\d+);(\\d+)H([A-Z][A-Z ]*) "));
  ASSERT_EQ(m.size(), 4u);
  std::string word = m[3].str();
  EXPECT_EQ(std::stoi(m[2].str()) + static_cast<int>(word.size()), 80) << word;
  ASSERT_FALSE(word.empty());
  std::string typed;
  for (char c : word) {
    if (c != ' ') typed += static_cast<char>(c - 'A' + 'a');
  }
  Type(typed);
  // The next word comes; then give up the round with Esc.
  WaitFor("\033\\[(\\d+);(\\d+)H[A-Z]");
  Type("\033");
  int letters = 0;
  for (char c : word) letters += c != ' ';
  const std::string score = std::to_string(letters / 2);
  ASSERT_TRUE(WaitFor("SCORE: " + score));
  Type("\r");
  WaitFor("bEAM mE bACK, nOW!!");
  Type("\033[A");  // up from item 1: item 6
  Type("\r");
  WaitFor("Thanx for using KEYFRAY, the new challenge\\.");
  EXPECT_EQ(ExitCode(), 0);

  std::string table = dir.Read("scores.dat");
  ASSERT_EQ(table.size(), 560u);
  EXPECT_EQ(game::DecodeScoreEntry(table.substr(19 * 28)),
            (game::ScoreEntry{"Zed Caller", static_cast<std::uint16_t>(letters / 2)}));
  EXPECT_EQ(dir.Read("keyfray.log"),
            "-[ keyfray single player game ]----------\r\n"
            "   Zed Caller scored " +
                score +
                " points\r\n"
                "-[ keyfray single player game ]----------\r\n" +
                std::string(41, ' ') + "\r\n");
  doorkit::ExitInfoRecord back;
  ASSERT_TRUE(doorkit::ReadExitInfoFile(dir / "drop/EXITINFO.BBS", back));
  EXPECT_EQ(back.userName().str(), "Zed Caller");
  EXPECT_EQ(back.minutesUsed() + back.timeLeft(), 50);  // minutes moved from left to used, none lost
  EXPECT_LE(back.timeLeft(), 45);
}

constexpr const char* kF3 = "\033OR";
constexpr const char* kF9 = "\033[20~";

TEST_F(KeyfrayProgram, AJobLeftRunningByTheSysopsShellHoldsNoPartOfTheCall) {
  // A job that outlives the door (in a session of its own, so no hang-up of
  // the sysop's terminal ends it).
  dir.Write("shell.sh", "#!/bin/sh\nsetsid sleep 300 &\necho $! > \"" + (dir / "job.tmp") + "\"\nmv \"" +
                            (dir / "job.tmp") + "\" \"" + (dir / "job") + "\"\n");
  chmod((dir / "shell.sh").c_str(), 0755);
  LaunchWithSysop(dir / "shell.sh");
  ASSERT_TRUE(WaitFor("bEAM mE bACK, nOW!!"));
  Press(kF3);
  pid_t job = 0;
  for (int i = 0; i < 300 && !job; ++i) {
    if (dir.Exists("job")) job = std::stoi(dir.Read("job"));
    else usleep(100'000);
  }
  ASSERT_GT(job, 0) << "the shell did not run";
  Forget();
  ASSERT_TRUE(WaitFor("bEAM mE bACK, nOW!!"));  // the screen redrawn after the shell
  Press(kF9);
  EXPECT_EQ(ExitCode(), 0);
  // The door has ended while the job still runs: the caller's connection is closed.
  EXPECT_TRUE(CallerSeesEndOfFile());
  EXPECT_EQ(kill(job, 0), 0) << "the job should still be running";
  kill(job, SIGKILL);
}

TEST_F(KeyfrayProgram, SysopEndsTheCallOfACallerWhoStoppedReading) {
  LaunchWithSysop("/bin/true", 4096);
  // The caller reads nothing, and asks for a help page on top: the door's
  // sends fill the socket and wait.
  auto waitUntilBlocked = [&] {  // what waits for the caller has stopped growing
    int last = -1, steady = 0;
    for (int i = 0; i < 1000 && steady < 30; ++i) {
      int queued = 0;
      ioctl(sock, FIONREAD, &queued);
      steady = queued > 0 && queued == last ? steady + 1 : 0;
      last = queued;
      usleep(10'000);
    }
  };
  waitUntilBlocked();
  Type("\033[B\033[B\033[B\033[B\r");
  waitUntilBlocked();
  const auto start = std::chrono::steady_clock::now();
  Press(kF9);
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "the send waited for its give-up";
}

TEST_F(KeyfrayProgram, SysopAtTheTerminalSeesTheMenuAndLeaves) {
  LaunchOnTerminal({"!"});
  ASSERT_TRUE(WaitFor("bEAM"));
  ASSERT_TRUE(WaitFor("SysOp of SomeWhere"));  // the status bar, local screen only
  Type("\033[A");                              // cursor up: from item 1 to item 6
  Type("\r");
  // The farewell stays readable on the terminal after the door lets go of it.
  ASSERT_TRUE(WaitFor("Thanx for using KEYFRAY, the new challenge\\."));
  EXPECT_EQ(ExitCode(), 0);
}

}  // namespace
