// exit_code.h - how a piece of a program ended, for tests.
#pragma once

#include "platform/host/process.h"

namespace testing_support {

// Runs fn; the exit code it ended the program with, or -1 when it returned.
template <typename Fn>
int ExitCodeOf(Fn fn) {
  try {
    fn();
  } catch (const platform::ProgramExit& e) {
    return e.code;
  }
  return -1;
}

}  // namespace testing_support
