// unpacker.h - un-dck: extracts an uploaded page archive into the page's
// directory beside the program and enters the page into the door's index.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dck/console.h"

namespace dck {

// args: the command line after the program name (pagefile, indexfile).
// Always ends normally (exit code 0).
void RunUnpacker(const std::vector<std::string>& args, Console& console);

// Rewrites the index at indexPath for the page's start file; the previous
// index is kept as index.bak beside it. Both are replaced atomically, so
// the index is never missing or half written. Runs under an advisory lock on
// indexPath + ".lock", so unpackers on several nodes take turns. False when
// nothing was written.
bool UpdatePageIndex(const std::string& indexPath, std::string_view startPage, std::string_view description);

}  // namespace dck
