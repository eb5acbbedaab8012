// config.cpp - load and save of sitedeck.cfg.
#include "sdconfig/config.h"

#include "common/dostext.h"
#include "platform/files.h"

namespace sdconfig {

SiteDeckConfig LoadSiteDeckConfig(const std::string& path) {
  SiteDeckConfig config;
  std::optional<std::string> data = platform::ReadFile(path);
  if (!data) return config;
  common::DosTextReader reader(std::move(*data));
  for (auto& value : config) {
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

bool SaveSiteDeckConfig(const SiteDeckConfig& config, const std::string& path) {
  return platform::WriteFileAtomic(path, FormatSiteDeckConfig(config));
}

}  // namespace sdconfig
