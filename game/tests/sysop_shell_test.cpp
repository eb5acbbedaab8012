// sysop_shell_test.cpp - the sysop's shell run on a real (pseudo-)terminal:
// EXITINFO.BBS is written before the program runs, the link is let go and
// taken back, the directory restored, and the caller stays connected.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/tests/game_fixture.h"
#include "platform/host/terminal.h"
#include "testing/pty.h"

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
            "pwd > \"" +
                (dir / "out/cwd") +
                "\"\n"
                "cp \"" +
                (dir / "EXITINFO.BBS") + "\" \"" + (dir / "out/EXITINFO.BBS") +
                "\"\n"
                "cd /\n"
                "exit 3\n");
  chmod((dir / "shell.sh").c_str(), 0755);

  testing_support::Pty pty;
  ASSERT_TRUE(pty.ok());

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The sysop's terminal: a new session whose controlling terminal is the pty.
    if (pty.BecomeControllingTerminal({}) < 0) _exit(20);
    setenv("TERM", "xterm", 1);
    setenv("COMSPEC", (dir / "shell.sh").c_str(), 1);
    if (!platform::AttachLocalTerminal()) _exit(21);
    if (!platform::ChangeDirectory(dir / "work")) _exit(22);
    Door().setTimeLeft(42);  // only the write-back before the shell can show this
    const int activations = link.activations, deactivations = link.deactivations;
    DoorShell("");
    std::ofstream(dir / "out/after") << platform::CurrentDirectory() << "\n"
                                     << link.activations - activations << " " << link.deactivations - deactivations
                                     << " " << link.active << " " << link.carrier << " " << link.dtrChanges.size()
                                     << "\n";
    platform::DetachLocalTerminal();
    _exit(0);
  }
  // Take what the terminal shows until the door is done.
  testing_support::Transcript screen(pty.master());
  const int code = testing_support::WaitForExit(child, [&] { screen.Drain(); });
  if (code == -1) kill(child, SIGKILL);
  ASSERT_EQ(code, 0) << "-1: door still running";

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
