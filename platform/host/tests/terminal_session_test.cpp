// The terminal session on a real pseudo-terminal: attach, draw, keys, the
// shell hand-over, and the terminal given back after detach and signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/host/process.h"
#include "platform/host/terminal.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/textscreen.h"
#include "testing/pty.h"

using namespace platform;

namespace {

// What a run leaves for the checks. The status is the raw value from waitpid, to be read with the
// WIFEXITED family of macros, and the modes are the last ones that could be read from the
// terminal.
struct PtyRun {
  std::string output;
  int status = 0;
  termios after{};
};

// Puts text on the local screen from column 1, as columns count from 1 while the string counts
// from 0. Nothing is flushed here, so callers that need the text on the terminal flush afterwards.
void WriteRow(int row, const std::string& text, std::uint8_t attr = 0x07) {
  TextScreen& s = LocalScreen();
  for (std::size_t i = 0; i < text.size(); ++i)
    s.SetCell(static_cast<int>(i) + 1, row, Cell{static_cast<std::uint8_t>(text[i]), attr});
}

// Runs child() in a process whose controlling terminal is a new pty of the
// given size. Once the output shows ready, input is typed. The child's return
// value is its exit code.
PtyRun RunInPty(const std::function<int()>& child, int cols = 80, int rows = 25, const std::string& ready = "",
                const std::string& input = "") {
  PtyRun run;
  testing_support::Pty pty(cols, rows);
  EXPECT_TRUE(pty.ok());
  pid_t pid = fork();
  if (pid == 0) {
    // Codes 97 and 98 mark a failed set-up and an escaped exception. They stay clear of the small
    // numbers with which the test bodies tell their failing step.
    if (pty.BecomeControllingTerminal() < 0) _exit(97);
    // The tests search the output for exact escape sequences and UTF-8 bytes, so the terminal type
    // and locale are fixed here instead of being taken from whoever runs the tests.
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    int code = 99;
    try {
      code = child();
    } catch (...) {
      code = 98;
    }
    // The child is a copy of the test runner. Leaving by _exit keeps it from running the runner's
    // exit handlers or flushing its buffered output a second time.
    _exit(code);
  }
  EXPECT_GT(pid, 0);
  if (pid <= 0) return run;
  testing_support::Transcript output(pty.master());
  // Without input there is nothing to wait for, and the ready text is not looked at.
  bool typed = input.empty();
  while (output.WaitForMore()) {
    // The search covers all the output so far, because the ready text may be split between two
    // reads. The flag makes sure the input is typed only once.
    if (!typed && output.all().find(ready) != std::string::npos) {
      typed = true;
      ssize_t w = ::write(pty.master(), input.data(), input.size());
      EXPECT_EQ(w, static_cast<ssize_t>(input.size()));
    }
    // Read the terminal modes while the child still holds the slave open.
    ::tcgetattr(pty.master(), &run.after);
  }
  // The wait gave up before the output ended. The child is killed so that the waitpid below cannot
  // block for good.
  if (!output.ended()) {
    ADD_FAILURE() << "child hangs; output so far: " << output.all();
    kill(pid, SIGKILL);
  }
  ::waitpid(pid, &run.status, 0);
  ::tcgetattr(pty.master(), &run.after);
  run.output = output.all();
  return run;
}

// Line editing and echo are both on, as a shell expects to find them; a session that is attached
// turns line editing off.
bool Cooked(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }

TEST(TerminalSession, DrawsTheScreenAndPrintsTheFinalTextOnDetach) {
  PtyRun run = RunInPty([] {
    TerminalOptions options;
    // The program's last words, made from the screen as detach leaves it.
    options.finalText = [](const TextScreen& screen) { return screen.RowText(12).substr(0, 13) + "\n"; };
    if (!AttachLocalTerminal(options)) return 1;
    LocalScreen().SetCell(1, 1, Cell{0xC9, 0x1F});  // a double-line corner, white on blue
    WriteRow(12, "Carrier lost.", 0x0C);
    LocalScreen().Beep();
    LocalScreen().FlushOutput();
    DetachLocalTerminal();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_NE(run.output.find("\xE2\x95\x94"), std::string::npos) << "the corner shows as U+2554";
  EXPECT_NE(run.output.find("Carrier lost."), std::string::npos);
  EXPECT_NE(run.output.find('\a'), std::string::npos) << "the beep rings the bell";
  // After leaving curses, the final text is printed in the terminal's normal mode, at the end.
  EXPECT_NE(run.output.rfind("Carrier lost.\r\n"), std::string::npos);
  // The 13 characters of the text and the line end make 15. The program wrote a bare "\n", so the
  // "\r" shows that the terminal's own output processing was on again.
  EXPECT_EQ(run.output.substr(run.output.size() - 15), "Carrier lost.\r\n");
}

TEST(TerminalSession, SignalsGiveTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
    PtyRun run = RunInPty([sig] {
      if (!AttachLocalTerminal()) return 1;
      WriteRow(1, "drawn");
      LocalScreen().FlushOutput();
      termios t{};
      tcgetattr(STDIN_FILENO, &t);
      if (t.c_lflag & ICANON) return 2;  // must be raw while attached
      // The signal has to restore the terminal and still end the process as that same signal. Exit
      // code 3 would mean that raise returned and the process lived on, which the WIFSIGNALED
      // check rejects.
      raise(sig);
      return 3;
    });
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "signal " << sig << " status " << run.status;
    EXPECT_EQ(WTERMSIG(run.status), sig);
    EXPECT_TRUE(Cooked(run.after)) << "signal " << sig;
    EXPECT_NE(run.output.find("\033[?25h"), std::string::npos) << "cursor shown again";
  }
}

TEST(TerminalSession, FaultReportAfterTheRestoreDoesNotDrawAgain) {
  PtyRun run = RunInPty([] {
    return RunMain([] {
      if (!AttachLocalTerminal()) ExitProgram(1);
      // The hook draws and flushes on purpose after the fault has already given the terminal back.
      // Its return value, the error code, becomes the exit code 204 checked below.
      SetExitHook([](int, const RunError* error) {
        WriteRow(20, "report from the exit hook");
        FlushOutputs();
        return error ? error->code : 0;
      });
      WriteRow(1, "drawn");
      LocalScreen().FlushOutput();
      raise(SIGSEGV);
    });
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 204) << "the program's own fault report still runs";
  EXPECT_TRUE(Cooked(run.after));
  // This sequence leaves the alternate screen, and the last one marks the restore. From there on
  // neither the hook's text nor the sequence that enters the alternate screen again may appear.
  std::size_t restored = run.output.rfind("\033[?1049l");
  ASSERT_NE(restored, std::string::npos);
  EXPECT_EQ(run.output.find("report from the exit hook", restored), std::string::npos);
  EXPECT_EQ(run.output.find("\033[?1049h", restored), std::string::npos);
}

TEST(TerminalSession, DecodesTypedKeys) {
  PtyRun run = RunInPty(
      [] {
        if (!AttachLocalTerminal()) return 1;
        // RunInPty types only after it sees this word. By then the terminal is raw; keys typed
        // earlier could meet line editing and be held back or changed.
        WriteRow(1, "READY");
        LocalScreen().FlushOutput();
        Keyboard& kb = LocalKeyboard();
        // A key without a character takes two reads, first 0 and then its scan code, so the five
        // keys typed give eight values. The closing 27 is an ESC with nothing after it, which the
        // decoder can only release by its time-out.
        const std::uint8_t expected[] = {'x', 0, scan::kUp, 0, scan::kAltC, 0, scan::kF1, 27};
        for (std::uint8_t e : expected)
          if (kb.ReadKey() != e) return 2;
        DetachLocalTerminal();
        return 0;
      },
      80, 25, "READY", "x\033[A\033c\033OP\033");
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_TRUE(Cooked(run.after));
}

TEST(TerminalSession, RunsAChildInNormalModeAndTakesTheTerminalBack) {
  PtyRun run = RunInPty([] {
    if (!AttachLocalTerminal()) return 1;
    int status = RunOnTerminal("/bin/sh", {"-c", "stty -a; echo CHILD-SAYS-HI; exit 7"});
    // The child's exit code comes back as the result. A program that cannot be started gives 127,
    // as in a shell, and the terminal has to survive that case too.
    if (status != 7) return 2;
    termios t{};
    tcgetattr(STDIN_FILENO, &t);
    if (t.c_lflag & ICANON) return 3;  // raw again afterwards
    if (RunOnTerminal("/nonexistent/program", {}) != 127) return 4;
    DetachLocalTerminal();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_NE(run.output.find("CHILD-SAYS-HI"), std::string::npos);
  // stty prints a minus before a mode that is off. The leading space therefore matches only the
  // mode switched on, and the next check makes sure that "-icanon" is nowhere.
  EXPECT_NE(run.output.find(" icanon"), std::string::npos) << "the child saw a cooked terminal";
  EXPECT_EQ(run.output.find("-icanon"), std::string::npos);
}

TEST(TerminalSession, ChildHasTheTerminalAsItsStreamsAndNoOtherDescriptor) {
  PtyRun run = RunInPty([] {
    // A caller's socket as a board hands it over (no close-on-exec), and the
    // standard streams on something else (a board's pipes), as with fd:N.
    int caller[2];
    // These descriptors would pass through an exec, so the shell is free of them only if
    // RunOnTerminal keeps them back.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, caller) != 0) return 1;
    int devNull = ::open("/dev/null", O_RDWR);
    if (!AttachLocalTerminal()) return 2;
    // With the parent's streams on /dev/null, a child that merely inherited them would report
    // NOT-A-TERMINAL for each.
    for (int fd = 0; fd <= 2; ++fd) ::dup2(devNull, fd);
    // The shell and a job it leaves running report what they hold.
    const std::string report =
        "for fd in 0 1 2; do [ -t $fd ] || echo NOT-A-TERMINAL-$fd; done; "
        "ls -l /proc/$$/fd | grep -q socket && echo SHELL-HOLDS-A-SOCKET; "
        "(ls -l /proc/self/fd | grep -q socket && echo JOB-HOLDS-A-SOCKET) & wait; "
        "echo REPORT-DONE";
    // The script ends with an echo, so it exits with 0 whatever the checks inside it found. The
    // findings are judged from the output.
    if (RunOnTerminal("/bin/sh", {"-c", report}) != 0) return 3;
    DetachLocalTerminal();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  // This comes first because the two checks after it look for missing text, and would also pass if
  // the script had never run.
  EXPECT_NE(run.output.find("REPORT-DONE"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("NOT-A-TERMINAL"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("HOLDS-A-SOCKET"), std::string::npos) << run.output;
}

TEST(TerminalSession, SmallTerminalShowsWhatFitsAndTheSizeNeeded) {
  PtyRun run = RunInPty(
      [] {
        if (!AttachLocalTerminal()) return 1;
        WriteRow(1, "left edge");
        LocalScreen().FlushOutput();
        DetachLocalTerminal();
        return 0;
      },
      70, 20);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_NE(run.output.find("left edge"), std::string::npos);
  // The pty was made with 70 columns and 20 rows, and the notice has to name that size as well as
  // the one needed.
  EXPECT_NE(run.output.find("Terminal is 70x20: make it at least 80x25"), std::string::npos);
}

TEST(TerminalSession, TerminalThatCannotMoveTheCursorIsNotUsed) {
  PtyRun run = RunInPty([] {
    // Replaces the terminal type that RunInPty has set, and must come before attaching. The
    // child's result is turned round: 0 means that attaching was refused.
    setenv("TERM", "dumb", 1);
    return AttachLocalTerminal() ? 1 : 0;
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_TRUE(Cooked(run.after));
}

TEST(TerminalSession, NotAttachedWhenTheTerminalIsTheCallersLink) {
  PtyRun run = RunInPty([] {
    TerminalOptions onLink;
    onLink.linkFd = STDIN_FILENO;  // stdio is the pty, which is also /dev/tty
    if (AttachLocalTerminal(onLink)) return 1;
    TerminalOptions otherLink;
    // A link on something other than the terminal must not prevent attaching. Trying it after the
    // refusal also shows that the refused attempt leaves nothing behind that blocks the next one.
    otherLink.linkFd = ::open("/dev/null", O_RDWR);
    if (!AttachLocalTerminal(otherLink)) return 2;
    DetachLocalTerminal();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
}

TEST(TerminalSession, NoControllingTerminalMeansHeadless) {
  // Forks directly, since RunInPty would give the child a controlling terminal. The fork is needed
  // for setsid as well, which fails in a process group leader; a new child is not one.
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // a new session has no controlling terminal
    _exit(AttachLocalTerminal() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
