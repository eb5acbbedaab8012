// exitinfo.cpp - reading and writing the EXITINFO.BBS record.
#include "doorkit/exitinfo.h"

#include <algorithm>

#include "platform/host/files.h"

namespace doorkit {

// Carries the record between disk and memory as raw bytes, checking no field either way.
common::Status ReadExitInfoFile(const std::string& path, ExitInfoRecord& record) {
  auto data = platform::ReadFile(path);
  if (!data) return data.error();
  record.bytes.fill(0);
  // The smaller size wins, so the copy cannot overrun the array: a 3000-byte file gives only its
  // first 2363 bytes.
  std::copy_n(data->begin(), std::min(data->size(), kExitInfoSize), record.bytes.begin());
  return {};
}

common::Status WriteExitInfoFile(const std::string& path, const ExitInfoRecord& record) {
  return platform::WriteFileAtomic(path, common::AsText(record.bytes));
}

}  // namespace doorkit
