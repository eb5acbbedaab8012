// sanitizer_options.cpp - the sanitizers' defaults for a BBSPACK_SANITIZE build,
// linked into every executable of that build.
//
// exitcode=86: a report ends the program with a code no program of the pack
// uses, so a test expecting a failure code cannot mistake a report for it.
// handle_segv/bus/fpe=0: the programs report fatal signals themselves (and the
// local terminal's handler passes a signal on to the one before it); the
// sanitizer's own handler would answer in their place.
// The leak suppressions name system libraries below SDL (D-Bus, the X and
// sound client libraries) that keep allocations for the life of the process.

extern "C" {

const char* __asan_default_options();
const char* __ubsan_default_options();
const char* __lsan_default_suppressions();
const char* __lsan_default_options();

const char* __asan_default_options() {
  return "exitcode=86:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:detect_leaks=1:"
         "detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1";
}

const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libX11.so\n"
         "leak:libasound.so\n"
         "leak:libpulse.so\n";
}

// A run with suppressed leaks prints nothing about them.
const char* __lsan_default_options() { return "print_suppressions=0"; }

const char* __ubsan_default_options() { return "exitcode=86:halt_on_error=1:print_stacktrace=1"; }

}  // extern "C"
