// signals.h - the signals a door ends on in order: a hang-up (SIGHUP, what a
// board's pseudo-terminal sends when the caller drops) and a termination
// (SIGTERM, the board shutting down) are noted and handled by the program's
// own loop; and a scope that holds the terminating signals back while a file
// is replaced.
#pragma once

namespace platform {

// Installs handlers for SIGHUP and SIGTERM that only note the signal (the
// waits of the program return early when one comes). A signal the parent
// set to be ignored stays ignored.
void InstallHangupSignals();
// The signal noted (SIGHUP or SIGTERM), 0 when none came.
int HangupSignal();
// Notes sig as if the handler above had caught it; async-signal-safe, for
// other handlers of these signals (the link's own SIGHUP watch).
void NoteHangupSignal(int sig);
// Forgets a noted signal (tests).
void ClearHangupSignal();

// Holds back the asynchronous signals (hang-up, termination, interrupt, quit,
// alarm, user signals) for the life of the scope; one that came meanwhile is
// delivered when the scope ends. Faults are never held.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  unsigned long long saved_[16];  // room for the platform's sigset_t
};

}  // namespace platform
