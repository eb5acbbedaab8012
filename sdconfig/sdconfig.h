// sdconfig.h - the configuration utility: the form over sitedeck.cfg.
#pragma once

#include <cstdint>
#include <string>

#include "common/result.h"

namespace sdconfig {

inline constexpr const char* kTitle = "SiteDeck! Configuration Utility";

// The 80x25 screen picture: (character, attribute) pairs, row by row.
extern const std::uint8_t kScreenPicture[4000];

enum class SdconfigResult {
  kSaved,     // the form ran and sitedeck.cfg was written
  kNotSaved,  // the form ran, the file could not be written (the old one intact)
  kReadOnly,  // the form ran, the file is read-only and was kept as it is
  kNotRead,   // the file is there but cannot be read: no form, nothing written
};

struct SdconfigOutcome {
  SdconfigResult result = SdconfigResult::kSaved;
  common::IoError reason{0};  // why, when the file was not read or not saved
};

// Runs the program on the local screen and keyboard: picture, title, form,
// and the save of sitedeck.cfg in the current directory on leaving.
SdconfigOutcome RunSdconfig();

// The line said on standard error after the screen is given back; empty
// when the file was saved.
std::string SdconfigReport(SdconfigResult result, int error);

// The program's entry: attaches the local terminal (a clear message on
// standard error when there is none) and runs the form. Exit code 0.
int SdconfigMain();

}  // namespace sdconfig
