// sdconfig.h - the configuration utility: the form over sitedeck.cfg.
#pragma once

#include <cstdint>

namespace sdconfig {

inline constexpr const char* kTitle = "SiteDeck! Configuration Utility";

// The 80x25 screen picture: (character, attribute) pairs, row by row.
extern const std::uint8_t kScreenPicture[4000];

// Runs the program on the local screen and keyboard: picture, title, form,
// and the save of sitedeck.cfg in the current directory on leaving.
// Returns false when the file could not be written (the old one is then
// intact and errno tells why).
bool RunSdconfig();

// The program's entry: attaches the local terminal (a clear message on
// standard error when there is none) and runs the form. Exit code 0.
int SdconfigMain();

}  // namespace sdconfig
