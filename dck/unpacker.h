// unpacker.h - un-dck: extracts an uploaded page archive into the page's
// directory and enters the page into the door's index.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "dck/console.h"

namespace dck {

// Exit codes. On every code but 0 the old page and the index are as they were.
inline constexpr int kUnpackDone = 0;
inline constexpr int kUnpackRefused = 1;       // not found, not an archive, a refused domain, cut short or damaged
inline constexpr int kUnpackUsage = 2;         // fewer than two arguments
inline constexpr int kUnpackNotExtracted = 3;  // the board could not take the page (disk full, no access, a name taken)
inline constexpr int kUnpackIndexFailed = 4;   // the page index could not be locked, read or written

struct UnpackOptions {
  // How long to wait for another upload's hold on the page index.
  std::chrono::milliseconds lockPatience{30000};
};

// args: the command line after the program name: ARCHIVE INDEX [PAGEDIR]
// (PAGEDIR: the program's own directory when not given), or --help.
// The page is extracted into a new directory beside the old one, which it
// replaces only once every file is whole; then the index is rewritten
// (the previous one kept as index.bak) under a lock on INDEX.lock, so
// unpackers on several nodes take turns. Returns the exit code.
int RunUnpacker(const std::vector<std::string>& args, Console& console, const UnpackOptions& options = {});

}  // namespace dck
