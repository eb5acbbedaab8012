// terminal.h - the local screen, keyboard and speaker on the controlling
// terminal (/dev/tty), drawn with ncurses.
//
// Programs call one entry point:
//
//   platform::LocalTerminal terminal;        // RAII: attaches, detaches at scope end
//   if (!terminal.attached()) { ... }        // no controlling terminal: headless
//
// or the same without a scope:
//
//   bool platform::AttachLocalTerminal(const TerminalOptions& = {});
//   void platform::DetachLocalTerminal();
//   bool platform::LocalTerminalAttached();
//
// Attaching opens /dev/tty on descriptors of its own, so standard input and
// output stay free for the caller's link; it puts the terminal in raw mode
// and connects LocalScreen() to a presenter (code page 437 shown as Unicode,
// the 16 PC colours, only changed rows redrawn, cursor position and
// visibility, the bell for TextScreen::Beep) and LocalKeyboard() to a key
// source (plain characters; cursor block, F1-F12, Shift-Tab and the Alt
// letters as 0 + PC scan code; a lone Esc as 27 after 60 ms). It returns
// false when there is no controlling terminal, or one that cannot move its
// cursor (TERM=dumb): the screen then stays a buffer and there are no local
// keys.
//
// The terminal is always given back as it was: on detach, at exit(), when an
// exception unwinds the LocalTerminal, and on SIGINT, SIGTERM, SIGHUP,
// SIGQUIT (when the program has no handler of its own for them), SIGABRT,
// SIGSEGV, SIGBUS, SIGFPE and SIGILL (restored, then the previous handler or
// the default action runs). On detach the program's last words (its
// TerminalOptions::finalText, made from the final screen) are printed on the
// terminal in its normal mode, so they stay readable.
//
// A terminal smaller than the screen shows what fits, with a note in its last
// row telling the size needed; it follows window size changes.
//
//   int platform::RunOnTerminal(const std::string& program, const std::vector<std::string>& args);
//
// runs a child program (a shell) on the terminal in its normal mode, with the terminal as its standard input and output
// and the current directory, waits for it, takes the terminal back and redraws. Returns its exit status (128 + signal
// number when a signal ended it), or -1 when no terminal is attached or it could not be started.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

class TextScreen;

struct TerminalOptions {
  // What is printed (UTF-8, lines ending in "\n") once the terminal is given
  // back on detach, made from the final screen; nothing when unset or empty.
  std::function<std::string(const TextScreen& finalScreen)> finalText;
  // The descriptor of the caller's link, if it may be a terminal (stdio: 0).
  // When the controlling terminal is that same terminal (a board that runs
  // the door on a pseudo-terminal), attaching fails: the local screen must
  // never be drawn onto the caller's connection.
  int linkFd = -1;
};

bool AttachLocalTerminal(const TerminalOptions& options = {});
// From a fatal signal's handler (async-signal-safe): gives the terminal back
// if it is attached (or a signal gave it back already) and returns its
// descriptor, to write a last report on; -1 when no terminal is attached.
int RestoreTerminalForSignal();
void DetachLocalTerminal();
bool LocalTerminalAttached();

class LocalTerminal {
 public:
  explicit LocalTerminal(const TerminalOptions& options = {}) : attached_(AttachLocalTerminal(options)) {}
  ~LocalTerminal() {
    if (attached_) DetachLocalTerminal();
  }
  LocalTerminal(const LocalTerminal&) = delete;
  LocalTerminal& operator=(const LocalTerminal&) = delete;
  bool attached() const { return attached_; }

 private:
  bool attached_;
};

int RunOnTerminal(const std::string& program, const std::vector<std::string>& args);

}  // namespace platform
