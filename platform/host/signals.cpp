// signals.cpp - hang-up and termination noted for the program's loop; signals
// held back around a file's replacement.
#include "platform/host/signals.h"

#include <signal.h>

#include <cstring>
#include <initializer_list>

namespace platform {
namespace {

volatile sig_atomic_t gHangupSignal = 0;

void OnHangup(int sig) {
  if (gHangupSignal == 0) gHangupSignal = sig;
}

static_assert(sizeof(sigset_t) <= sizeof(unsigned long long[16]), "sigset_t does not fit");

}  // namespace

void InstallHangupSignals() {
  for (int sig : {SIGHUP, SIGTERM}) {
    struct sigaction previous {};
    ::sigaction(sig, nullptr, &previous);
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = OnHangup;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a wait in progress returns at once
    ::sigaction(sig, &sa, nullptr);
  }
}

void NoteHangupSignal(int sig) { OnHangup(sig); }

int HangupSignal() { return gHangupSignal; }

void ClearHangupSignal() { gHangupSignal = 0; }

SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGTSTP}) sigaddset(&held, sig);
  sigset_t old;
  ::pthread_sigmask(SIG_BLOCK, &held, &old);
  std::memcpy(saved_, &old, sizeof old);
}

SignalsHeld::~SignalsHeld() {
  sigset_t old;
  std::memcpy(&old, saved_, sizeof old);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace platform
