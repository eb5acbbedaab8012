// process.cpp - exit hook, run-time errors, fatal signals.
#include "platform/host/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {
namespace {

// While this is empty, FinishWith does the default reporting itself.
ExitHook gHook;
volatile FatalSignalReport gFatalReport = nullptr;

// Every ending RunMain handles comes through here. A hook decides the exit code alone; without
// one, an error's own code replaces requested, so the 1 that RunMain passes with an error is seen
// only by the hook.
int FinishWith(int requested, const RunError* error) {
  if (gHook) return gHook(requested, error);
  if (error) {
    std::string file = RunErrorFileText(*error);
    std::fprintf(stderr, "Runtime error %d at %s%s%s\n", error->code, FormatErrorAddress(error->address).c_str(),
                 file.empty() ? "" : ", ", file.c_str());
    return error->code;
  }
  return requested;
}

void FatalSignal(int sig, siginfo_t* info, void*) {
  // Report once; a second fault inside the report ends at once.
  static volatile sig_atomic_t inside = 0;
  if (inside) _exit(1);
  inside = 1;
  RunError error{sig == SIGFPE ? 200 : 204,
                 static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr))};
  // Both ways out use _exit, so no destructors or atexit functions run after a fault.
  if (FatalSignalReport report = gFatalReport) _exit(report(error.code, error.address));
  int code = FinishWith(1, &error);
  _exit(code);
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_sigaction = FatalSignal;
  // SA_RESETHAND restores the default action on entry, so a repeat of the same signal kills the
  // process; the inside flag covers a different one, such as SIGBUS during SIGSEGV handling.
  sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGSEGV, &sa, nullptr);
  sigaction(SIGBUS, &sa, nullptr);
  sigaction(SIGFPE, &sa, nullptr);
}

}  // namespace

int RunErrorFromErrno(int err, bool writing) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EROFS: return 150;
    case ENOSPC: return 101;
    // An unlisted errno such as EIO becomes 101 when writing and 100 when reading, while ENOSPC is
    // 101 either way.
    default: return writing ? 101 : 100;
  }
}

void ExitProgram(int code) { throw ProgramExit{code}; }

void RaiseRunError(int code) {
  // This is the address the call returns to, cut to its low 32 bits, so the error names the
  // caller's place and not this function.
  auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
  throw RunError{code, address};
}

void RaiseFileError(const std::string& file, int err, bool writing) {
  auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
  throw RunError{RunErrorFromErrno(err, writing), address, file, err};
}

void SetFatalSignalReport(FatalSignalReport report) { gFatalReport = report; }

ExitHook SetExitHook(ExitHook hook) {
  ExitHook previous = std::move(gHook);
  gHook = std::move(hook);
  return previous;
}

// FinishWith runs after the body's stack has unwound, so the hook finds the body's local objects
// already destroyed. Exceptions of other types pass through to the caller.
int RunMain(const std::function<void()>& body) {
  InstallSignalHandlers();
  try {
    body();
    return FinishWith(0, nullptr);
  } catch (const ProgramExit& e) {
    return FinishWith(e.code, nullptr);
  } catch (const RunError& e) {
    return FinishWith(1, &e);
  } catch (const std::bad_alloc&) {
    RunError e{203, 0};
    return FinishWith(1, &e);
  }
}

bool KeepOnlyStandardStreams(int fd) {
  // Above the standard streams first, so no dup2 below overwrites fd itself.
  int source = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (source < 0) return false;
  for (int target = 0; target <= 2; ++target)
    if (::dup2(source, target) != target) return false;  // dup2 clears close-on-exec
  // This also closes source, and fd itself when it is above 2; the three duplicates remain.
  if (::close_range(3, ~0U, 0) != 0) {
    // Kernels before 5.9: close them one by one.
    long limit = ::sysconf(_SC_OPEN_MAX);
    // sysconf gives -1 when there is no fixed limit, and a very large limit would make the loop
    // slow, so both become 65536.
    if (limit < 0 || limit > 65536) limit = 65536;
    for (int other = 3; other < limit; ++other) ::close(other);
  }
  return true;
}

std::string RunErrorFileText(const RunError& error) {
  if (error.file.empty()) return {};
  std::string text = error.file;
  if (error.systemError != 0) {
    text += ": ";
    text += std::strerror(error.systemError);
  }
  return text;
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

std::string FormatErrorAddress(std::uint32_t address) {
  char buf[16];
  // For example, 0x0040123A becomes "0040:123A", nine characters and the terminator.
  std::snprintf(buf, sizeof buf, "%04X:%04X", (address >> 16) & 0xFFFF, address & 0xFFFF);
  return buf;
}

}  // namespace platform
