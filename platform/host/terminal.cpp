// terminal.cpp - the local screen presenter, key source, bell and terminal
// lifecycle on the controlling terminal, with ncurses.
#include "platform/host/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "platform/host/clock.h"
#include "platform/host/process.h"
#include "platform/host/terminal_keys.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/textscreen.h"

// Last: term.h defines names such as "lines" and "columns" as macros over the terminfo table.
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

namespace platform {
namespace {

// ---------------------------------------------------------------------------
// Restoring the terminal from a signal handler: only async-signal-safe calls,
// so the sequences are prepared while attaching.

struct SignalRestore {
  // Nonzero while the terminal needs giving back. Attaching sets it last, after the other fields
  // are filled, so a handler cannot use a half-prepared sequence.
  volatile sig_atomic_t active = 0;
  int fd = -1;
  termios saved{};
  char sequence[512] = {};
  std::size_t sequenceLength = 0;
};
SignalRestore gRestore;

// Set by the SIGWINCH handler and after a child program has run; Present clears it and does the
// real resizing outside the handler.
volatile sig_atomic_t gResizePending = 0;
// Set once a signal has given the terminal back: nothing may draw on it after
// that (an exit hook that runs from the signal must not re-enter curses).
volatile sig_atomic_t gRestoredBySignal = 0;

void RestoreFromSignal() {
  if (!gRestore.active) return;
  // Clearing the flag before the writes makes the restore happen once, even if another signal
  // interrupts it.
  gRestore.active = 0;
  gRestoredBySignal = 1;
  if (gRestore.sequenceLength > 0) {
    ssize_t ignored = ::write(gRestore.fd, gRestore.sequence, gRestore.sequenceLength);
    (void)ignored;
  }
  ::tcsetattr(gRestore.fd, TCSANOW, &gRestore.saved);
}

// These are taken over only where their action is still the default, whereas the fatal ones below
// are taken over regardless.
constexpr int kSoftSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

struct SavedAction {
  int sig;
  struct sigaction action;
};
// The dispositions found before ours went in. The handler looks here for whom to pass a signal on
// to, and detaching puts them back.
std::vector<SavedAction> gSavedActions;

const struct sigaction* PreviousAction(int sig) {
  for (const SavedAction& s : gSavedActions)
    if (s.sig == sig) return &s.action;
  return nullptr;
}

// The terminal is given back first, then the signal goes to the earlier handler. If RunMain's
// fault handler was in place before attaching, its error text therefore appears on the normal
// screen.
void OnTerminatingSignal(int sig, siginfo_t* info, void* context) {
  RestoreFromSignal();
  const struct sigaction* previous = PreviousAction(sig);
  // SA_SIGINFO tells which of the two handler members is the valid one, so it is tested before
  // either is called.
  if (previous && (previous->sa_flags & SA_SIGINFO) && previous->sa_sigaction) {
    previous->sa_sigaction(sig, info, context);
    return;
  }
  if (previous && !(previous->sa_flags & SA_SIGINFO) && previous->sa_handler != SIG_DFL &&
      previous->sa_handler != SIG_IGN) {
    previous->sa_handler(sig);
    return;
  }
  // Default action: reinstall it and deliver the signal again.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  // A soft signal is blocked while its handler runs; unblocking it lets raise end the process
  // here, and the parent sees the true signal as the cause.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

void OnWindowChange(int) { gResizePending = 1; }

// ---------------------------------------------------------------------------
// Colours: PC colour numbers (blue 1, red 4) to curses ones (red 1, blue 4).

constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// SetUpColours picks the mode and defines the pairs; DrawCell must compute pair numbers by the
// same formula for that mode.
enum class ColourMode { kNone, kEight, kSixteen };

// This reflects the LC_CTYPE in force at the moment, so the locale must be set before asking.
bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Glyphs for a terminal that is not UTF-8: line drawing from the terminal's
// alternate character set, other bytes as close ASCII or '?'.
chtype FallbackGlyph(std::uint8_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return ch;
  switch (ch) {
    // Double and mixed line forms share the glyph of the single line: 0xBA draws like 0xB3, and
    // 0xC9 like 0xDA.
    case 0xB3:
    case 0xBA: return ACS_VLINE;
    case 0xC4:
    case 0xCD: return ACS_HLINE;
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6: return ACS_ULCORNER;
    case 0xBF:
    case 0xBB:
    case 0xB8:
    case 0xB7: return ACS_URCORNER;
    case 0xC0:
    case 0xC8:
    case 0xD4:
    case 0xD3: return ACS_LLCORNER;
    case 0xD9:
    case 0xBC:
    case 0xBE:
    case 0xBD: return ACS_LRCORNER;
    case 0xC3:
    case 0xCC:
    case 0xC6:
    case 0xC7: return ACS_LTEE;
    case 0xB4:
    case 0xB9:
    case 0xB5:
    case 0xB6: return ACS_RTEE;
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2: return ACS_TTEE;
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0: return ACS_BTEE;
    case 0xC5:
    case 0xCE:
    case 0xD7:
    case 0xD8: return ACS_PLUS;
    case 0xB0:
    case 0xB1:
    case 0xB2: return ACS_CKBOARD;
    // Half blocks are drawn as full ones, having no nearer match among these glyphs.
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF: return ACS_BLOCK;
    case 0xFE:
    case 0xF9:
    case 0xFA: return ACS_BULLET;
    case 0x10: return '>';
    case 0x11: return '<';
    case 0x18:
    case 0x1E: return ACS_UARROW;
    case 0x19:
    case 0x1F: return ACS_DARROW;
    case 0x1A: return ACS_RARROW;
    case 0x1B: return ACS_LARROW;
    case 0x00:
    case 0xFF: return ' ';
    default: return '?';
  }
}

// ---------------------------------------------------------------------------

class TerminalPresenter final : public ScreenPresenter {
 public:
  TerminalPresenter(ColourMode colours, bool utf8) : colours_(colours), utf8_(utf8) {}

  void Present(const TextScreen& screen) override;
  void Resized(const TextScreen&) override { forceAll_ = true; }
  void Invalidate() { forceAll_ = true; }
  // Takes over the current count, so beeps made before attaching do not ring at the first Present.
  void SyncBeeps(const TextScreen& screen) { beepsSeen_ = screen.beeps(); }

 private:
  void DrawCell(int y, int x, Cell cell);
  void DrawNote(const TextScreen& screen);

  ColourMode colours_;
  bool utf8_;
  bool forceAll_ = true;
  // The cells last drawn, row by row, rows * columns in all; Present compares against them to skip
  // unchanged rows.
  std::vector<Cell> shadow_;
  int shadowRows_ = 0;
  int beepsSeen_ = 0;
  std::uint64_t lastGeneration_ = ~std::uint64_t{0};
};

void TerminalPresenter::DrawCell(int y, int x, Cell cell) {
  // The attribute holds the foreground in bits 0-3, the background in bits 4-6 and blink in bit 7:
  // 0x1E is foreground 14 on background 1.
  const int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;
  attr_t attrs = A_NORMAL;
  short pair = 0;
  switch (colours_) {
    // For 0x1E this is 1 + 1 * 16 + 14 = 31; the leading 1 keeps clear of pair 0, which curses
    // reserves.
    case ColourMode::kSixteen: pair = static_cast<short>(1 + bg * 16 + fg); break;
    case ColourMode::kEight:
      // Pair 0 is white on black (assume_default_colors), so (fg ^ 7) puts it there.
      pair = static_cast<short>(bg * 8 + ((fg & 7) ^ 7));
      // Eight colours have no bright half, so bit 3 turns into bold: 0x1E uses pair 1 * 8 + (6 ^
      // 7) = 9 with bold.
      if (fg & 8) attrs |= A_BOLD;
      break;
    case ColourMode::kNone:
      if (fg & 8) attrs |= A_BOLD;
      // Without colours, any background but black shows as reverse video.
      if (bg != 0) attrs |= A_REVERSE;
      break;
  }
  if (cell.attr & 0x80) attrs |= A_BLINK;
  if (utf8_) {
    wchar_t text[2] = {static_cast<wchar_t>(common::Cp437ToUnicode(cell.ch)), 0};
    // A zero here would end the string before its first character, so a space is drawn instead.
    if (text[0] == 0) text[0] = L' ';
    cchar_t cc;
    setcchar(&cc, text, attrs, pair, nullptr);
    mvwadd_wch(stdscr, y, x, &cc);
  } else {
    mvwaddch(stdscr, y, x, FallbackGlyph(cell.ch) | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
  }
}

void TerminalPresenter::DrawNote(const TextScreen& screen) {
  char note[160];
  std::snprintf(note, sizeof note, " Terminal is %dx%d: make it at least %dx%d to see the whole screen ", COLS, LINES,
                screen.columns(), screen.rows());
  // Present shows at most LINES - 1 rows when the terminal is too small, which leaves this last
  // line free for the note.
  const int y = LINES - 1;
  wmove(stdscr, y, 0);
  wclrtoeol(stdscr);
  wattr_on(stdscr, A_REVERSE, nullptr);
  mvwaddnstr(stdscr, y, 0, note, COLS);
  wattr_off(stdscr, A_REVERSE, nullptr);
}

// Handles a pending resize, leaves early if nothing changed, then redraws the rows that differ
// from the shadow and places the cursor. Curses calls are made here and not in the signal
// handlers.
void TerminalPresenter::Present(const TextScreen& screen) {
  if (gRestoredBySignal) return;
  if (gResizePending) {
    // Cleared before the size is read, so a change that arrives in between sets it again and is
    // picked up by the next call.
    gResizePending = 0;
    winsize ws{};
    // Our SIGWINCH handler only sets a flag, so curses must be told the new size; a reported size
    // of zero is ignored.
    if (::ioctl(gRestore.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
    forceAll_ = true;
  }
  // The counts are compared for difference only, so several beeps since the last call ring once.
  bool beep = screen.beeps() != beepsSeen_;
  beepsSeen_ = screen.beeps();
  if (!forceAll_ && screen.generation() == lastGeneration_ && !beep) return;
  lastGeneration_ = screen.generation();

  const int rows = screen.rows(), cols = screen.columns();
  const bool tooSmall = COLS < cols || LINES < rows;
  // A very small terminal gets a message in its middle instead of the screen.
  const bool tiny = COLS < 20 || LINES < 3;
  if (forceAll_ || shadowRows_ != rows) {
    werase(stdscr);
    // The screen was just erased, so the shadow gets a filler value that makes ordinary rows
    // compare as changed and be drawn again.
    shadow_.assign(static_cast<std::size_t>(rows * cols), Cell{0, 0xFF});
    shadowRows_ = rows;
  }

  if (tiny) {
    curs_set(0);
    // The message stays on the screen between forced redraws, so it need not be written each time.
    if (forceAll_) {
      char msg[64];
      std::snprintf(msg, sizeof msg, "Need %dx%d", cols, rows);
      int len = static_cast<int>(std::strlen(msg));
      // On 18 columns, "Need 80x25" has 10 characters and starts at column (18 - 10) / 2 = 4.
      mvwaddnstr(stdscr, LINES / 2, std::max(0, (COLS - len) / 2), msg, COLS);
    }
  } else {
    // An 80x25 screen on an 80x24 terminal shows rows 1 to 23 and gives the last line to the note.
    const int shownRows = std::min(rows, tooSmall ? LINES - 1 : LINES);
    const int shownCols = std::min(cols, COLS);
    for (int row = 1; row <= shownRows; ++row) {
      // Screen rows and columns count from 1, the shadow and curses from 0: with 80 columns, row 2
      // starts at shadow index 80.
      Cell* shadowRow = &shadow_[static_cast<std::size_t>((row - 1) * cols)];
      bool same = true;
      // One differing cell is enough to redraw the visible part of the row; curses then sends only
      // what really changed.
      for (int col = 1; col <= shownCols && same; ++col) same = screen.GetCell(col, row) == shadowRow[col - 1];
      if (same) continue;
      for (int col = 1; col <= shownCols; ++col) {
        Cell cell = screen.GetCell(col, row);
        shadowRow[col - 1] = cell;
        DrawCell(row - 1, col - 1, cell);
      }
    }
    if (tooSmall && forceAll_) DrawNote(screen);
    const int curRow = screen.cursorRow(), curCol = screen.cursorColumn();
    // A cursor outside the visible part is hidden rather than moved to a wrong place.
    if (screen.cursorVisible() && curRow <= shownRows && curCol <= shownCols) {
      wmove(stdscr, curRow - 1, curCol - 1);
      curs_set(1);
    } else {
      curs_set(0);
    }
  }
  forceAll_ = false;
  wnoutrefresh(stdscr);
  doupdate();
  if (beep) ::beep();
}

// ---------------------------------------------------------------------------

class TerminalKeys final : public KeySource {
 public:
  TerminalKeys(int fd, bool utf8, TerminalPresenter* presenter) : fd_(fd), decoder_(utf8), presenter_(presenter) {}

  void Poll(std::deque<BiosKey>& out) override;
  bool HasInput() override;
  // After a hang-up there is nothing left to wait for, and a dead terminal would keep polling as
  // ready, so no descriptor is offered.
  int WaitFd() const override { return hungUp_ ? -1 : fd_; }
  std::optional<std::uint64_t> NextDueUs() const override {
    // An unfinished key sequence, such as a lone Escape, must be settled by time, so the waiter is
    // told when to come back even if no byte arrives.
    if (decoder_.pending()) return escapeDeadlineUs_;
    return std::nullopt;
  }
  void OnHangUp() override { hungUp_ = true; }
  // Input typed before the terminal was taken back belongs to nobody.
  void Discard() {
    std::deque<BiosKey> dropped;
    ReadAvailable(dropped);
    // Flushes a half-read sequence too, so that the next key typed cannot complete it.
    decoder_.Timeout(dropped);
  }

 private:
  bool Readable() const;
  void ReadAvailable(std::deque<BiosKey>& out);

  int fd_;
  TerminalKeyDecoder decoder_;
  TerminalPresenter* presenter_;
  bool hungUp_ = false;
  std::uint64_t escapeDeadlineUs_ = 0;
};

bool TerminalKeys::Readable() const {
  if (hungUp_) return false;
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

void TerminalKeys::ReadAvailable(std::deque<BiosKey>& out) {
  while (Readable()) {
    unsigned char buf[256];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    // An interrupted or empty read is no hang-up; the loop asks Readable again.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      hungUp_ = true;  // the terminal went away
      return;
    }
    for (ssize_t i = 0; i < n; ++i) decoder_.Feed(buf[i], out);
    // The deadline starts afresh after each read that leaves a sequence unfinished.
    if (decoder_.pending()) escapeDeadlineUs_ = GetClock().MonotonicUs() + TerminalKeyDecoder::kEscapeTimeoutUs;
  }
}

void TerminalKeys::Poll(std::deque<BiosKey>& out) {
  // Redrawing from here lets a resized terminal be repainted even when the program draws nothing
  // and only looks for keys.
  if (gResizePending) presenter_->Present(LocalScreen());
  ReadAvailable(out);
  if (decoder_.pending() && GetClock().MonotonicUs() >= escapeDeadlineUs_) decoder_.Timeout(out);
}

bool TerminalKeys::HasInput() {
  if (gResizePending) return true;  // Poll redraws; no key comes of it
  // An expired sequence counts as input though the descriptor has no bytes, because Poll will now
  // turn it into keys.
  if (decoder_.pending() && GetClock().MonotonicUs() >= escapeDeadlineUs_) return true;
  return Readable();
}

// ---------------------------------------------------------------------------

struct Terminal {
  int fd = -1;
  // Once opened, this stream owns fd: fclose closes both, so fd must not be closed separately.
  FILE* file = nullptr;
  SCREEN* screen = nullptr;
  std::string savedLocale;
  TerminalOptions options;
  std::unique_ptr<TerminalPresenter> presenter;
  // Holds a plain pointer to presenter. Members are destroyed in reverse order, so declaring it
  // after presenter makes it go first.
  std::unique_ptr<TerminalKeys> keys;
  struct sigaction savedWinch {};
};
Terminal* gTerminal = nullptr;

void AppendCapability(const char* name) {
  char* cap = tigetstr(const_cast<char*>(name));
  // (char*)-1 is terminfo's "not a string capability".
  if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return;  // NOLINT(performance-no-int-to-ptr)
  std::size_t len = std::strlen(cap);
  // A capability that does not fit is left out whole, since part of an escape sequence would
  // garble the terminal.
  if (gRestore.sequenceLength + len >= sizeof gRestore.sequence) return;
  std::memcpy(gRestore.sequence + gRestore.sequenceLength, cap, len);
  gRestore.sequenceLength += len;
}

void InstallSignalHandlers() {
  gSavedActions.clear();
  struct sigaction ours {};
  ours.sa_sigaction = OnTerminatingSignal;
  ours.sa_flags = SA_SIGINFO;
  sigemptyset(&ours.sa_mask);
  for (int sig : kSoftSignals) {
    struct sigaction previous {};
    ::sigaction(sig, nullptr, &previous);
    // An ignored signal stays ignored; a program with its own handler ends in order by itself.
    bool isDefault = !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_DFL;
    if (!isDefault) continue;
    gSavedActions.push_back({sig, previous});
    ::sigaction(sig, &ours, nullptr);
  }
  for (int sig : kFatalSignals) {
    struct sigaction previous {};
    ::sigaction(sig, nullptr, &previous);
    gSavedActions.push_back({sig, previous});
    struct sigaction fatal = ours;
    // SA_NODEFER leaves the signal unblocked inside the handler, so a second fault of the same
    // kind, or a raise, is delivered at once.
    fatal.sa_flags |= SA_NODEFER;
    ::sigaction(sig, &fatal, nullptr);
  }
}

void RestoreSignalHandlers() {
  for (const SavedAction& s : gSavedActions) ::sigaction(s.sig, &s.action, nullptr);
  gSavedActions.clear();
}

void PrepareLocale(Terminal& t) {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // A copy is kept because later setlocale calls may overwrite the returned string.
  t.savedLocale = current ? current : "C";
  std::setlocale(LC_CTYPE, "");
  if (LocaleIsUtf8()) return;
  // No locale chosen (C/POSIX): today's terminals are UTF-8, so speak it.
  const char* chosen = std::setlocale(LC_CTYPE, nullptr);
  // Only the plain C or POSIX locale is replaced; another non-UTF-8 locale from the environment
  // stands, and FallbackGlyph then supplies the characters.
  if (chosen && (std::strcmp(chosen, "C") == 0 || std::strcmp(chosen, "POSIX") == 0))
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

ColourMode SetUpColours() {
  if (!has_colors() || start_color() == ERR) return ColourMode::kNone;
  // Needs 129 pairs: the highest used is 1 + 7 * 16 + 15 = 128, and pair 0 is left alone.
  if (COLORS >= 16 && COLOR_PAIRS >= 1 + 16 * 8) {
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg) {
        // Curses puts the bright colours 8 above the normal ones: PC colour 9, bright blue,
        // becomes 4 + 8 = 12.
        short curFg = static_cast<short>(kPcToCurses[fg & 7] + ((fg & 8) ? 8 : 0));
        init_pair(static_cast<short>(1 + bg * 16 + fg), curFg, kPcToCurses[bg]);
      }
    return ColourMode::kSixteen;
  }
  if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg) {
        // Swapping the order with ^ 7 fits all 64 combinations into pairs 0 to 63; white on black
        // falls on pair 0, which init_pair must not set.
        int pair = bg * 8 + (fg ^ 7);
        if (pair != 0) init_pair(static_cast<short>(pair), kPcToCurses[fg], kPcToCurses[bg]);
      }
    return ColourMode::kEight;
  }
  return ColourMode::kNone;
}

void DetachAtExit() { DetachLocalTerminal(); }

// True when linkFd is this process's controlling terminal. (An fstat of the
// /dev/tty descriptor names /dev/tty itself, not the device behind it, so the
// terminal's session tells instead.)
bool IsControllingTerminal(int linkFd) {
  if (linkFd < 0 || !::isatty(linkFd)) return false;
  // A terminal that belongs to our own session is our controlling one; a failed query gives -1 and
  // counts as no.
  pid_t session = ::tcgetsid(linkFd);
  return session != -1 && session == ::getsid(0);
}

}  // namespace

int RestoreTerminalForSignal() {
  RestoreFromSignal();
  // The restored flag stays set, so a repeated call still returns the descriptor; -1 means no
  // terminal was given back by a signal.
  return gRestoredBySignal ? gRestore.fd : -1;
}

// Opens the controlling terminal, saves its state, starts curses and only then hooks in the
// presenter and key source. Failures on the way undo the earlier steps and return false; a second
// call while attached returns true and ignores its options.
bool AttachLocalTerminal(const TerminalOptions& options) {
  if (gTerminal) return true;
  // /dev/tty reaches the controlling terminal even when standard input and output are redirected,
  // and fails when there is none.
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (!::isatty(fd) || IsControllingTerminal(options.linkFd)) {
    ::close(fd);
    return false;
  }
  auto t = std::make_unique<Terminal>();
  t->fd = fd;
  t->options = options;
  // The modes must be saved before newterm alters them, as both detaching and the signal path
  // restore this copy.
  if (::tcgetattr(fd, &gRestore.saved) != 0) {
    ::close(fd);
    return false;
  }
  t->file = ::fdopen(fd, "r+");
  if (!t->file) {
    ::close(fd);
    return false;
  }
  PrepareLocale(*t);

  // Remember the program's own signal dispositions before curses installs its own.
  InstallSignalHandlers();
  const char* termName = std::getenv("TERM");
  // newterm returns null on an unknown terminal type, where initscr would end the program, so
  // vt100 can be tried next.
  t->screen = newterm(termName && *termName ? termName : "vt100", t->file, t->file);
  if (!t->screen) t->screen = newterm("vt100", t->file, t->file);
  if (!t->screen) {
    RestoreSignalHandlers();
    std::fclose(t->file);
    std::setlocale(LC_CTYPE, t->savedLocale.c_str());
    return false;
  }
  set_term(t->screen);
  // A terminal that cannot move its cursor (TERM=dumb) cannot show a screen.
  char* cup = tigetstr(const_cast<char*>("cup"));
  if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {  // NOLINT(performance-no-int-to-ptr): terminfo's "absent"
    endwin();
    delscreen(t->screen);
    ::tcsetattr(fd, TCSANOW, &gRestore.saved);
    RestoreSignalHandlers();
    std::fclose(t->file);
    std::setlocale(LC_CTYPE, t->savedLocale.c_str());
    return false;
  }
  // In raw mode Ctrl-C and the like arrive as bytes for the key decoder instead of raising
  // signals.
  raw();
  noecho();
  nonl();
  typeahead(-1);  // draw every update whole; keys are read by our own source
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  const bool utf8 = LocaleIsUtf8();
  ColourMode colours = SetUpColours();

  gRestore.fd = fd;
  // Rebuilt on every attach: attributes off, cursor normal, keypad mode off, alternate screen
  // left, then a new line.
  gRestore.sequenceLength = 0;
  AppendCapability("sgr0");
  AppendCapability("cnorm");
  AppendCapability("rmkx");
  AppendCapability("rmcup");
  const char crlf[] = "\r\n";
  if (gRestore.sequenceLength + 2 < sizeof gRestore.sequence) {
    std::memcpy(gRestore.sequence + gRestore.sequenceLength, crlf, 2);
    gRestore.sequenceLength += 2;
  }
  gRestore.active = 1;

  // Installed after newterm so that this handler, not one set by curses, receives size changes;
  // the replaced action is kept for detaching.
  struct sigaction winch {};
  winch.sa_handler = OnWindowChange;
  sigemptyset(&winch.sa_mask);
  ::sigaction(SIGWINCH, &winch, &t->savedWinch);

  t->presenter = std::make_unique<TerminalPresenter>(colours, utf8);
  t->keys = std::make_unique<TerminalKeys>(fd, utf8, t->presenter.get());
  TextScreen& screen = LocalScreen();
  t->presenter->SyncBeeps(screen);
  screen.SetPresenter(t->presenter.get());
  LocalKeyboard().AddSource(t->keys.get());
  gTerminal = t.release();

  static bool atExitRegistered = false;
  // The flag survives detaching, so attaching again does not register the exit function twice.
  if (!atExitRegistered) {
    atExitRegistered = true;
    std::atexit(DetachAtExit);
  }
  return true;
}

void DetachLocalTerminal() {
  if (!gTerminal) return;
  std::unique_ptr<Terminal> t(gTerminal);
  // Cleared before the teardown, so a nested call, or the one made at exit, finds nothing to do.
  gTerminal = nullptr;
  TextScreen& screen = LocalScreen();
  // Pending output is flushed while the presenter is still set, so the last changes reach the
  // terminal.
  screen.FlushOutput();
  screen.SetPresenter(nullptr);
  LocalKeyboard().RemoveSource(t->keys.get());
  if (gRestoredBySignal) return;  // already given back; curses must not write again

  endwin();
  gRestore.active = 0;
  ::tcsetattr(t->fd, TCSANOW, &gRestore.saved);
  ::sigaction(SIGWINCH, &t->savedWinch, nullptr);
  RestoreSignalHandlers();

  // The final text is asked for after endwin, so it lands on the normal screen and stays visible
  // after the program ends.
  const std::string text = t->options.finalText ? t->options.finalText(screen) : std::string();
  std::fflush(t->file);
  if (!text.empty()) {
    const char* p = text.data();
    std::size_t left = text.size();
    // write may take just part of the text, so the loop advances by what was accepted; an
    // interrupted call is retried and other failures end it.
    while (left > 0) {
      ssize_t n = ::write(t->fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  // The curses screen still refers to the stream, so it is freed before fclose.
  delscreen(t->screen);
  std::fclose(t->file);
  std::setlocale(LC_CTYPE, t->savedLocale.c_str());
}

bool LocalTerminalAttached() { return gTerminal != nullptr; }

// Lends the terminal to a child program and waits for it. Returns its exit code, 128 plus the
// signal number if a signal killed it, or -1 when no terminal is attached or fork or the wait
// fails.
int RunOnTerminal(const std::string& program, const std::vector<std::string>& args) {
  if (!gTerminal) return -1;
  Terminal& t = *gTerminal;
  FlushOutputs();
  // Records the curses terminal modes that reset_prog_mode brings back after the child; endwin
  // then returns to the normal ones.
  def_prog_mode();
  endwin();
  std::fflush(t.file);

  // Like system(): the child takes the keyboard signals, the parent ignores them while it waits.
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);

  std::vector<std::string> argStrings;
  argStrings.push_back(program);
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argStrings.size() + 1);
  // The pointers refer into argStrings, which must therefore not change until exec; the null at
  // the end is required by execvp.
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  int status = -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    // exec resets caught signals but keeps ignored ones, so without this the child would inherit
    // the SIGINT and SIGQUIT ignored just above.
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD}) {
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      sigemptyset(&dfl.sa_mask);
      ::sigaction(sig, &dfl, nullptr);
    }
    // The signal mask also survives exec, so it is emptied for the child.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The child talks to the sysop's terminal, never to the caller's link
    // (on stdio or an inherited socket), and gets no other descriptor of the door.
    if (!KeepOnlyStandardStreams(t.fd)) _exit(127);
    ::execvp(argv[0], argv.data());
    // 127 is the shell's code for a command that could not be run; _exit keeps the parent's atexit
    // functions from running in the child.
    _exit(127);
  }
  if (pid > 0) {
    int wstatus = 0;
    pid_t r;
    do {
      r = ::waitpid(pid, &wstatus, 0);
    } while (r < 0 && errno == EINTR);
    if (r == pid) {
      // An exit code of 3 is returned as 3; death by SIGKILL, signal 9, gives 137.
      if (WIFEXITED(wstatus)) status = WEXITSTATUS(wstatus);
      else if (WIFSIGNALED(wstatus)) status = 128 + WTERMSIG(wstatus);
    }
  }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);

  // An interactive shell may have left its own process group in the foreground.
  if (::tcgetpgrp(t.fd) != ::getpgrp()) {
    // Changing the foreground group from a background group raises SIGTTOU, which would stop this
    // process; while it is blocked, the call goes through.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &block, &old);
    ::tcsetpgrp(t.fd, ::getpgrp());
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
  }

  reset_prog_mode();
  gResizePending = 1;  // the size may have changed meanwhile
  // The child has drawn over the screen, so curses must repaint everything instead of trusting its
  // own record of it.
  clearok(curscr, TRUE);
  t.presenter->Invalidate();
  t.keys->Discard();
  t.presenter->Present(LocalScreen());
  return status;
}

}  // namespace platform
