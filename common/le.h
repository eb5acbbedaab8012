// le.h - fields inside byte records: little-endian 16/32-bit numbers at
// named offsets (a record's layout is a namespace of kField offsets beside
// it), and byte views of records held as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace common {

// The bytes of a record held in a string (as a file's contents are).
inline std::span<std::uint8_t> AsBytes(std::string& record) {
  return {reinterpret_cast<std::uint8_t*>(record.data()), record.size()};
}
inline std::span<const std::uint8_t> AsBytes(std::string_view record) {
  return {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()};
}
// A record's bytes as the text a file is written from.
inline std::string_view AsText(std::span<const std::uint8_t> record) {
  return {reinterpret_cast<const char*>(record.data()), record.size()};
}

inline void CheckField(std::size_t size, std::size_t offset, std::size_t width) {
  if (offset + width > size) throw std::out_of_range("field outside record");
}

inline std::uint16_t GetU16(std::span<const std::uint8_t> r, std::size_t offset) {
  CheckField(r.size(), offset, 2);
  return static_cast<std::uint16_t>(r[offset] | (r[offset + 1] << 8));
}
inline std::int16_t GetS16(std::span<const std::uint8_t> r, std::size_t offset) {
  return static_cast<std::int16_t>(GetU16(r, offset));
}
inline std::uint32_t GetU32(std::span<const std::uint8_t> r, std::size_t offset) {
  CheckField(r.size(), offset, 4);
  return static_cast<std::uint32_t>(r[offset]) | (static_cast<std::uint32_t>(r[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(r[offset + 2]) << 16) | (static_cast<std::uint32_t>(r[offset + 3]) << 24);
}
inline std::int32_t GetS32(std::span<const std::uint8_t> r, std::size_t offset) {
  return static_cast<std::int32_t>(GetU32(r, offset));
}
inline void PutU16(std::span<std::uint8_t> r, std::size_t offset, std::uint16_t v) {
  CheckField(r.size(), offset, 2);
  r[offset] = static_cast<std::uint8_t>(v & 0xFF);
  r[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::span<std::uint8_t> r, std::size_t offset, std::uint32_t v) {
  CheckField(r.size(), offset, 4);
  for (int i = 0; i < 4; ++i)
    r[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}
inline void PutS32(std::span<std::uint8_t> r, std::size_t offset, std::int32_t v) {
  PutU32(r, offset, static_cast<std::uint32_t>(v));
}

}  // namespace common
