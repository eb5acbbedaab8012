// exitinfo.cpp - reading and writing the EXITINFO.BBS record.
#include "doorkit/exitinfo.h"

#include <algorithm>

#include "platform/files.h"

namespace doorkit {

bool ReadExitInfoFile(const std::string& path, ExitInfoRecord& record) {
  auto data = platform::ReadFile(path);
  if (!data) return false;
  record.bytes.fill(0);
  std::copy_n(data->begin(), std::min(data->size(), kExitInfoSize), record.bytes.begin());
  return true;
}

bool WriteExitInfoFile(const std::string& path, const ExitInfoRecord& record) {
  return platform::WriteFileAtomic(
      path, std::string_view(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size()));
}

}  // namespace doorkit
