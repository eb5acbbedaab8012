// config.cpp - load and save of sitedeck.cfg.
#include "sdconfig/config.h"

#include <cerrno>

#include "common/dostext.h"
#include "platform/host/file_streams.h"
#include "platform/host/files.h"

namespace sdconfig {

// Moves the settings between a fixed array of strings and a text file, where a value's position is
// its line number. Loading treats a missing file as empty settings but passes other read errors
// on, and saving formats the whole array before replacing the file.
common::Result<SiteDeckConfig> LoadSiteDeckConfig(const std::string& path) {
  SiteDeckConfig config;
  auto data = platform::ReadFile(path);
  if (!data) {
    if (data.error().missing()) return config;
    return data.error();
  }
  common::DosTextReader reader(std::move(*data));
  for (auto& value : config) {
    // A short file leaves the remaining values empty.
    if (reader.Eof()) break;
    value.assign(reader.ReadLine());
  }
  return config;
}

std::string FormatSiteDeckConfig(const SiteDeckConfig& config) {
  std::string out;
  for (const auto& value : config) {
    out += value.view();
    out += "\r\n";
  }
  return out;
}

bool SiteDeckConfigIsReadOnly(const std::string& path) {
  // A path whose information cannot be obtained counts as not read-only, so saving to a new file
  // goes ahead.
  auto info = platform::GetFileInfo(platform::ResolvePath(path));
  return info && info->isRegular && info->readOnly;
}

common::Status SaveSiteDeckConfig(const SiteDeckConfig& config, const std::string& path) {
  // The replacement goes by rename, which a read-only file would not stop.
  if (SiteDeckConfigIsReadOnly(path)) return common::IoError{EACCES};
  return platform::WriteFileAtomic(path, FormatSiteDeckConfig(config));
}

}  // namespace sdconfig
