// input.cpp - keys from the sysop and the caller, the sysop's function keys,
// and the session watch (time accounting, warnings, time-out, carrier).
#include <signal.h>

#include <algorithm>
#include <vector>

#include "doorkit/doorkit.h"
#include "platform/host/clock.h"
#include "platform/host/link.h"
#include "platform/host/signals.h"
#include "platform/host/terminal_keys.h"
#include "platform/host/wait.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/textscreen.h"

namespace doorkit {
namespace {

constexpr std::uint64_t kUsPerSecond = 1000000;
int gMultitasker = 0;

// PC scan code -> key code; 255 for keys without one.
std::uint8_t ScanToKey(std::uint8_t scanCode) {
  switch (scanCode) {
    case platform::scan::kUp: return KeyUp;
    case platform::scan::kDown: return KeyDown;
    case platform::scan::kRight: return KeyRight;
    case platform::scan::kLeft: return KeyLeft;
    case platform::scan::kHome: return KeyHome;
    case platform::scan::kEnd: return KeyEnd;
    case platform::scan::kPgUp: return KeyPgUp;
    case platform::scan::kPgDn: return KeyPgDn;
    case platform::scan::kDel: return KeyDel;
    default: return 255;
  }
}

// Time until the wall-clock minute changes (so the watch charges it on
// time), at most a second (so a serial carrier drop is seen soon).
std::uint64_t WatchIntervalUs() {
  platform::TimeOfDay now = platform::GetClock().Now();
  std::uint64_t intoMinute = std::uint64_t{now.second} * kUsPerSecond + std::uint64_t{now.hundredths} * 10000;
  std::uint64_t toNextMinute = 60 * kUsPerSecond - std::min<std::uint64_t>(intoMinute, 60 * kUsPerSecond - 1);
  return std::min(kUsPerSecond, toNextMinute);
}

}  // namespace

// Blocks until a key may be there (local, or the caller's unless localMode),
// or until the watch is due again.
void DoorWaitForKeys() {
  std::vector<platform::Waitable*> sources = platform::LocalKeyboard().waitables();
  if (!Door().localMode && DoorLink()) sources.push_back(DoorLink());
  platform::WaitForInput(sources, WatchIntervalUs());
}

namespace {

// Waits up to 0.1 s for the caller's next byte (the rest of an escape
// sequence); returns as soon as it arrives.
void WaitForCallerByte() {
  if (FossilCharWaiting()) return;
  if (platform::Link* link = DoorLink()) {
    platform::Waitable* sources[] = {link};
    platform::WaitForInput(sources, 100000);
  }
  ReleaseTimeSlice();
}

// An Esc from the caller: the lone key after 0.1 s, the next character, or
// a cursor key for ESC [ A, B, C, D, H, F or K.
std::uint8_t TranslateEscape(std::uint8_t c) {
  if (c != 27 || Door().localMode) return c;
  if (!RemoteKeyPressed()) WaitForCallerByte();
  if (!RemoteKeyPressed()) return c;
  c = RemoteReadKey();
  if (!RemoteKeyPressed()) WaitForCallerByte();
  if (RemoteKeyPressed() && c == '[') {
    const auto final = static_cast<char>(RemoteReadKey());
    // ANSI-BBS terminals send ESC [ K for End; the rest as the local terminal's.
    return ScanToKey(final == 'K' ? platform::scan::kEnd : platform::CursorKeyScanCode(final));
  }
  return c;
}

void StatusAfterTimeChange() {
  Door().statusPage = 1;
  StatusBarDraw();
}

}  // namespace

int DetectMultitasker() {
  gMultitasker = 0;  // Linux schedules an idle door by itself: no time-slice calls needed
  return gMultitasker;
}

void ReleaseTimeSlice() {}

void DoorDelay(int hundredths) {
  platform::SleepMs(static_cast<std::uint32_t>(std::max(0, hundredths)) * 10);
  ReleaseTimeSlice();
}

void ChargeElapsedTime() {
  DoorSession& s = Door();
  platform::TimeOfDay now = platform::GetClock().Now();
  const int last = s.lastClock[0] * 60 + s.lastClock[1];
  const int current = now.hour * 60 + now.minute;
  const int delta = now.hour < s.lastClock[0] ? 1440 - last + current : current - last;
  s.lastClock = {now.hour, now.minute, now.second, now.hundredths};
  s.setMinutesUsed(static_cast<std::uint16_t>(s.minutesUsed() + delta));
  s.setTimeLeft(static_cast<std::uint16_t>(s.timeLeft() - delta));
}

namespace {

// The end of a session for time: a one-line notice on both sides, the line
// hung up, then the orderly end (code 0).
[[noreturn]] void EndSessionForTime(std::string_view notice) {
  DoorSession& s = Door();
  DoorClrScr();
  DoorGotoXY(notice == "Time's up dude!" ? 33 : 40 - static_cast<int>(notice.size()) / 2, 1);
  DoorTextColor(15);
  DoorWrite(notice);
  DoorGotoXY(1, 2);
  DoorTextColor(8);
  DoorSeparator();
  DoorWriteLn("");
  DoorDelay(200);
  if (!s.localMode) DoorHangUp();
  DoorEndSession();
}

constexpr std::uint64_t kUsPerMinute = 60 * kUsPerSecond;

// No key from the caller for idleMinutes: a notice a minute before, then the
// end as for a time-up. Chat with the sysop counts as activity.
void WatchInactivity() {
  DoorSession& s = Door();
  if (s.idleMinutes <= 0 || !s.doorReady) return;
  const std::uint64_t now = platform::GetClock().MonotonicUs();
  if (s.chatActive || now < s.lastActivityUs) {
    NoteCallerActivity();
    return;
  }
  const std::uint64_t idle = now - s.lastActivityUs;
  const std::uint64_t limit = static_cast<std::uint64_t>(s.idleMinutes) * kUsPerMinute;
  if (idle >= limit) {
    s.idleMinutes = 0;  // the end's own writes run the watch again
    EndSessionForTime("Inactivity timeout");
  }
  if (limit > kUsPerMinute && idle >= limit - kUsPerMinute && !s.idleWarned) {
    s.idleWarned = true;
    DoorNotice("Inactivity timeout in 1 minute");
  }
}

}  // namespace

void NoteCallerActivity() {
  DoorSession& s = Door();
  s.lastActivityUs = platform::GetClock().MonotonicUs();
  s.idleWarned = false;
}

void SessionWatch() {
  DoorSession& s = Door();
  if (s.sysopBusy) return;
  if (!s.timerOff) ChargeElapsedTime();
  const int timeLeft = s.timeLeft();
  if (timeLeft != s.lastTimeLeft && s.statusPage == 1) StatusBarDraw();
  // A charge that took the time from a sane count (none left included) below
  // zero wraps the unsigned field; that is a time-out too, not endless time.
  const bool wrapped = s.lastTimeLeft >= 0 && s.lastTimeLeft <= 32000 && timeLeft > 32000;
  // A caller who comes in with no time left (or a wrapped count) is timed
  // out by the first watch of the session, before the first screen.
  const bool none = !s.timeChecked && s.doorReady && !s.timerOff && (timeLeft == 0 || timeLeft > 32000);
  if (s.doorReady) s.timeChecked = true;
  if (s.lastTimeLeft > timeLeft || wrapped || none) {
    s.lastTimeLeft = static_cast<std::int16_t>(timeLeft);
    if (s.lastTimeLeft == 2) DoorNotice("You only have 2 minutes left");
    if (s.lastTimeLeft == 1) DoorNotice("You only have 1 minute left");
    if (s.lastTimeLeft <= 0 || s.lastTimeLeft > 32000) EndSessionForTime("Time's up dude!");
  }
  s.lastTimeLeft = static_cast<std::int16_t>(s.timeLeft());
  if (s.carrierWatch && !s.localMode && !FossilCarrier()) {
    DoorDone();
    s.localMode = true;
    DoorEmit("\033[0m\033[2J");
    DoorHalt(1, "CARRIER LOST!");
  }
  // The board hung up (SIGHUP) or is shutting down (SIGTERM): as a carrier loss.
  if (int sig = platform::HangupSignal()) {
    DoorDone();
    s.localMode = true;
    DoorEmit("\033[0m\033[2J");
    DoorHalt(1, "CARRIER LOST!", sig == SIGHUP ? "the board hung up (SIGHUP)" : "the board ended the door (SIGTERM)");
  }
  WatchInactivity();
}

bool LocalKeyPressed() {
  bool waiting = platform::LocalKeyboard().KeyPressed();
  SessionWatch();
  return waiting;
}

bool RemoteKeyPressed() {
  bool waiting = !Door().localMode && FossilCharWaiting();
  SessionWatch();
  return waiting && !Door().localMode;
}

bool DoorKeyPressed() {
  DoorSession& s = Door();
  if (!s.localMode && !FossilCarrier()) {
    // The same end as a loss seen by the watch: the caller's minutes are
    // charged and written back.
    if (!s.timerOff && !s.sysopBusy) ChargeElapsedTime();
    DoorDone();
    s.localMode = true;
    DoorEmit("\033[0m\033[2J");
    DoorHalt(1, "CARRIER LOST!");
  }
  if (s.localMode) return LocalKeyPressed();
  return LocalKeyPressed() || RemoteKeyPressed();
}

std::uint8_t LocalReadKey() {
  DoorSession& s = Door();
  platform::Keyboard& keyboard = platform::LocalKeyboard();
  std::uint8_t c = keyboard.ReadKey();
  if (s.localMode) NoteCallerActivity();  // no caller: the sysop's own session
  if (c != 0) return c == 255 ? 0 : c;
  if (!keyboard.KeyPressed()) return 0;
  std::uint8_t code = keyboard.ReadKey();
  namespace sc = platform::scan;
  if (code == sc::kAltC && s.doorReady) code = sc::kF2;
  if (code == sc::kAltJ) code = sc::kF3;
  if (code == sc::kAltH) code = sc::kF10;
  switch (code) {
    case sc::kUp:
    case sc::kDown:
    case sc::kRight:
    case sc::kLeft:
    case sc::kHome:
    case sc::kEnd:
    case sc::kPgUp:
    case sc::kPgDn:
    case sc::kDel: return ScanToKey(code);
    case sc::kF1:
      if (++s.statusPage > s.statusPageCount) s.statusPage = 1;
      StatusBarDraw();
      return 0;
    case sc::kF2:
      keyboard.Flush();
      if (s.doorReady && !s.chatActive) {
        ScreenSave(ChatScreen());
        SysopChat();
        ScreenRestore(ChatScreen());
      } else if (!s.doorReady) {
        s.sysopToggles[0] = !s.sysopToggles[0];
      }
      return 0;
    case sc::kF3:
      keyboard.Flush();
      if (!s.sysopBusy) {
        s.sysopBusy = true;
        ScreenSave(NoticeScreen());
        DoorShell("");
        platform::LocalScreen().ClrScr();
        ScreenRestore(NoticeScreen());
        s.sysopBusy = false;
        NoteCallerActivity();  // the caller waited for the shell, not idled
        keyboard.Flush();
      }
      return 0;
    case sc::kF4:
    case sc::kF5:
    case sc::kF6:
      keyboard.Flush();
      s.sysopToggles[static_cast<std::size_t>(code - sc::kF4 + 1)] =
          !s.sysopToggles[static_cast<std::size_t>(code - sc::kF4 + 1)];
      return 0;
    case sc::kF7:
      keyboard.Flush();
      if (s.timeLeft() < 1440) {
        s.setTimeLeft(static_cast<std::uint16_t>(s.timeLeft() + 1));
        s.setMinutesUsed(static_cast<std::uint16_t>(s.minutesUsed() - 1));
        StatusAfterTimeChange();
      }
      return 0;
    case sc::kF8:
      keyboard.Flush();
      if (s.timeLeft() > 0) {
        s.setTimeLeft(static_cast<std::uint16_t>(s.timeLeft() - 1));
        s.setMinutesUsed(static_cast<std::uint16_t>(s.minutesUsed() + 1));
        StatusAfterTimeChange();
      }
      return 0;
    case sc::kF9:
      keyboard.Flush();
      FossilSysopEndsCall(true);
      DoorEndSession();
    case sc::kF10:
      s.sysopBusy = true;
      keyboard.Flush();
      FossilSysopEndsCall(true);
      if (!s.localMode) {
        if (DoorHangUp()) DoorEndSession();
      } else {
        DoorEndSession();
      }
      FossilSysopEndsCall(false);  // a modem that kept the line: the call goes on
      s.sysopBusy = false;
      return 0;
    default: return 0;
  }
}

std::uint8_t RemoteReadKey() {
  std::uint8_t c = 255;
  if (RemoteKeyPressed()) {
    c = FossilReceive();
    NoteCallerActivity();
  }
  c = TranslateEscape(c);
  if (c == 0 && RemoteKeyPressed()) c = ScanToKey(RemoteReadKey());
  return c == 255 ? 0 : c;
}

std::uint8_t DoorReadKey() {
  for (;;) {
    if (LocalKeyPressed()) break;
    if (!Door().localMode && RemoteKeyPressed()) break;
    DoorWaitForKeys();
  }
  const bool fromLocal = LocalKeyPressed();
  std::uint8_t c = fromLocal ? LocalReadKey() : RemoteReadKey();
  // The caller's key has been through these steps in RemoteReadKey already.
  if (fromLocal) c = TranslateEscape(c);
  if (c == 0) {
    if (LocalKeyPressed()) c = ScanToKey(LocalReadKey());
    else if (!Door().localMode && RemoteKeyPressed()) c = ScanToKey(RemoteReadKey());
  }
  return c == 255 ? 0 : c;
}

void DoorEndSession() {
  if (FossilCarrier() || Door().localMode) DoorClrScr();
  ClearLocalScreen();
  DoorDone();
  platform::ExitProgram(0);
}

}  // namespace doorkit
