// config.h - sitedeck.cfg, the SiteDeck door's settings: four text lines
// (protocol path and name, door path, upload path, dck directory), each
// ending in CR LF.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "common/result.h"
#include "common/shortstring.h"

namespace sdconfig {

inline constexpr const char* kConfigFileName = "sitedeck.cfg";
inline constexpr int kConfigLines = 4;

using SiteDeckConfig = std::array<common::ShortString, kConfigLines>;

// Reads the first four lines of path (each cut at 255 characters, missing
// ones empty); all empty when there is no such file. Fails when the file is
// there but cannot be read: it must then not be replaced.
common::Result<SiteDeckConfig> LoadSiteDeckConfig(const std::string& path = kConfigFileName);

// The file's bytes: each value followed by CR LF.
std::string FormatSiteDeckConfig(const SiteDeckConfig& config);

// True when path (in any letter case) is a file the sysop made read-only
// (no write permission): it is kept as it is, never replaced.
bool SiteDeckConfigIsReadOnly(const std::string& path = kConfigFileName);

// Replaces path atomically (an existing file of any letter case is the one
// replaced); on a failure the old file is intact. A read-only file is not
// replaced (EACCES).
common::Status SaveSiteDeckConfig(const SiteDeckConfig& config, const std::string& path = kConfigFileName);

}  // namespace sdconfig
