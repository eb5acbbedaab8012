// process.h - program end: exit codes, the exit hook, run-time errors and
// fatal signals, in the DOS run-time's terms.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Thrown by ExitProgram and caught by RunMain, so every program end unwinds
// the stack (terminal modes, files and descriptors are given back on the way).
struct ProgramExit {
  int code;
};

// A run-time error in the DOS run-time's numbering (2 file not found,
// 101 disk write error, 203 heap overflow, 204 invalid pointer ...), with the
// address it is reported at.
struct RunError {
  int code;
  std::uint32_t address;
  // The file a failed file operation was on, and the system's errno for it
  // (empty and 0 when the error is not about a file).
  std::string file = {};
  int systemError = 0;
};

// The run-time error code for an errno of a failed file operation;
// writing selects 101 rather than 100 for plain I/O errors.
int RunErrorFromErrno(int err, bool writing);

[[noreturn]] void ExitProgram(int code);
// Ends the program with a run-time error (thrown as RunError).
[[noreturn]] void RaiseRunError(int code);
// The same for a failed operation on file, with the errno it failed with;
// the code is RunErrorFromErrno's.
[[noreturn]] void RaiseFileError(const std::string& file, int err, bool writing);

// The exit hook sees how the program ends and returns the exit code that
// reaches the parent. error is null on a plain ExitProgram.
using ExitHook = std::function<int(int requestedCode, const RunError* error)>;
// Installs hook; returns the previous one (which the hook may call).
ExitHook SetExitHook(ExitHook hook);

// A fatal signal (SIGSEGV, SIGBUS: 204; SIGFPE: 200) ends the program through
// this function when one is set, from the signal handler: it may do only
// async-signal-safe work (write(2) a prepared report, restore the terminal)
// and returns the exit code.
using FatalSignalReport = int (*)(int runErrorCode, std::uint32_t address);
void SetFatalSignalReport(FatalSignalReport report);

// Runs a program's body: catches ProgramExit, RunError, std::bad_alloc
// (run-time error 203) and installs handlers that turn SIGSEGV/SIGBUS (204)
// and SIGFPE (200) into the same report. Returns the exit code.
int RunMain(const std::function<void()>& body);

// In a child about to run another program: makes fd its standard input,
// output and error and closes every other descriptor, whatever its
// close-on-exec flag (a board's inherited caller socket among them), so the
// program and anything it leaves running hold nothing of the door's.
// Async-signal-safe; false when fd cannot be made the standard streams.
bool KeepOnlyStandardStreams(int fd);

// True when descriptor fd (0, 1, 2: the standard streams) is a terminal.
bool IsTerminal(int fd);

// For a run-time error on a file: the file and the system's reason,
// "/bbs/door/door.log: Permission denied"; empty for other errors.
std::string RunErrorFileText(const RunError& error);

// Formats an address as the DOS run-time did: "SSSS:OOOO".
std::string FormatErrorAddress(std::uint32_t address);

}  // namespace platform
