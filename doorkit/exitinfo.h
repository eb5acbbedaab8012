// exitinfo.h - the EXITINFO.BBS record: 2363 bytes, little-endian, built from
// byte offsets (never a C struct: padding would move the fields). Only the
// fields below have a meaning here; every other byte is carried through.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/le.h"
#include "common/result.h"
#include "common/shortstring.h"

namespace doorkit {

inline constexpr std::size_t kExitInfoSize = 2363;

namespace exitinfo {
inline constexpr std::size_t kBaudRate = 0;    // 16-bit unsigned, 0 = local
inline constexpr std::size_t kUserName = 241;  // ShortString, max 35
inline constexpr std::size_t kUserNameMax = 35;
inline constexpr std::size_t kUserLocation = 277;  // ShortString, max 25
inline constexpr std::size_t kUserLocationMax = 25;
inline constexpr std::size_t kSecurityLevel = 691;  // 16-bit unsigned
inline constexpr std::size_t kMinutesUsed = 721;    // 16-bit unsigned
inline constexpr std::size_t kTimeLeft = 1293;      // 16-bit unsigned
}  // namespace exitinfo

struct ExitInfoRecord {
  std::array<std::uint8_t, kExitInfoSize> bytes{};

  std::uint16_t baudRate() const { return common::GetU16(bytes, exitinfo::kBaudRate); }
  void setBaudRate(std::uint16_t v) { common::PutU16(bytes, exitinfo::kBaudRate, v); }
  common::ShortString userName() const {
    return common::ReadStringField(bytes, exitinfo::kUserName, exitinfo::kUserNameMax);
  }
  void setUserName(std::string_view v) {
    common::WriteStringField(bytes, exitinfo::kUserName, exitinfo::kUserNameMax, v);
  }
  common::ShortString userLocation() const {
    return common::ReadStringField(bytes, exitinfo::kUserLocation, exitinfo::kUserLocationMax);
  }
  void setUserLocation(std::string_view v) {
    common::WriteStringField(bytes, exitinfo::kUserLocation, exitinfo::kUserLocationMax, v);
  }
  std::uint16_t securityLevel() const { return common::GetU16(bytes, exitinfo::kSecurityLevel); }
  void setSecurityLevel(std::uint16_t v) { common::PutU16(bytes, exitinfo::kSecurityLevel, v); }
  std::uint16_t minutesUsed() const { return common::GetU16(bytes, exitinfo::kMinutesUsed); }
  void setMinutesUsed(std::uint16_t v) { common::PutU16(bytes, exitinfo::kMinutesUsed, v); }
  std::uint16_t timeLeft() const { return common::GetU16(bytes, exitinfo::kTimeLeft); }
  void setTimeLeft(std::uint16_t v) { common::PutU16(bytes, exitinfo::kTimeLeft, v); }
};

// Reads the record from path (found the DOS way, any letter case). A file
// shorter than the record fills what it has; the rest stays zero. On a
// failure record is left as it was.
common::Status ReadExitInfoFile(const std::string& path, ExitInfoRecord& record);

// Replaces path with exactly one record, atomically (temporary file and
// rename in the same directory). On a failure the old file is whole.
common::Status WriteExitInfoFile(const std::string& path, const ExitInfoRecord& record);

}  // namespace doorkit
