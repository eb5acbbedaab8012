// sysop_shell_test.cpp - the sysop's shell run on a real (pseudo-)terminal:
// EXITINFO.BBS is written before the program runs, the link is let go and
// taken back, the directory restored, and the caller stays connected.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/tests/game_fixture.h"
#include "platform/terminal.h"

namespace game_test {
namespace {

using namespace doorkit;

class ShellTest : public GameTest {};

TEST_F(ShellTest, ComspecRunsOnTheTerminalWithTheDropFileWrittenFirst) {
  StartCaller();
  std::filesystem::create_directory(dir / "work");
  std::filesystem::create_directory(dir / "out");
  dir.Write("shell.sh",
            "#!/bin/sh\n"
            "pwd > \"" + (dir / "out/cwd") + "\"\n"
            "cp \"" + (dir / "EXITINFO.BBS") + "\" \"" + (dir / "out/EXITINFO.BBS") + "\"\n"
            "cd /\n"
            "exit 3\n");
  chmod((dir / "shell.sh").c_str(), 0755);

  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The sysop's terminal: a new session whose controlling terminal is the pty.
    setsid();
    int fd = open(slave.c_str(), O_RDWR);
    if (fd < 0) _exit(20);
    setenv("TERM", "xterm", 1);
    setenv("COMSPEC", (dir / "shell.sh").c_str(), 1);
    if (!platform::AttachLocalTerminal()) _exit(21);
    if (!platform::ChangeDirectory(dir / "work")) _exit(22);
    Door().setTimeLeft(42);  // only the write-back before the shell can show this
    const int activations = link.activations, deactivations = link.deactivations;
    DoorShell("");
    std::ofstream(dir / "out/after") << platform::CurrentDirectory() << "\n"
                                     << link.activations - activations << " " << link.deactivations - deactivations << " " << link.active << " "
                                     << link.carrier << " " << link.dtrChanges.size() << "\n";
    platform::DetachLocalTerminal();
    _exit(0);
  }
  // Take what the terminal shows until the door is done.
  int status = 0;
  for (int i = 0; i < 3000; ++i) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      char buf[4096];
      if (read(master, buf, sizeof buf) <= 0) usleep(10'000);
    }
    if (waitpid(child, &status, WNOHANG) == child) break;
  }
  close(master);
  ASSERT_TRUE(WIFEXITED(status)) << "door still running";
  ASSERT_EQ(WEXITSTATUS(status), 0);

  EXPECT_EQ(dir.Read("out/cwd"), dir / "work\n");  // the shell started in the door's directory
  doorkit::ExitInfoRecord written;
  ASSERT_TRUE(doorkit::ReadExitInfoFile(dir / "out/EXITINFO.BBS", written));
  EXPECT_EQ(written.timeLeft(), 42);
  EXPECT_EQ(written.userName().str(), "Jane Caller");
  // Directory restored; the link let go once and taken back once, active, no hang-up.
  EXPECT_EQ(dir.Read("out/after"), dir / "work\n" + "1 1 1 1 0\n");
}

}  // namespace
}  // namespace game_test
