// archive.cpp - byte layout of the page archive's header and entries.
#include "dck/archive.h"

#include <algorithm>

#include "common/le.h"
#include "dck/lzss/lzss.h"

namespace dck {
namespace {

// Header: 0-1 signature 00 01, 2 domain (1+8), 11 description (1+50),
// 62 day, 64 month, 66 year (u16 each), 68-167 reserved zero bytes.
constexpr std::size_t kDomainOffset = 2;
// Each offset follows from the field before it: 2 + 1 + 8 = 11, then 11 + 1 + 50 = 62.
constexpr std::size_t kDescriptionOffset = 11;
constexpr std::size_t kDayOffset = 62;
constexpr std::size_t kMonthOffset = 64;
constexpr std::size_t kYearOffset = 66;
// Entry: 0 name (1+12), 13 packedSize (s32).
constexpr std::size_t kPackedSizeOffset = 13;

}  // namespace

// The array starts as zeros and the strings are zero-filled, so reserved and unused bytes are zero
// and equal headers give equal bytes.
std::array<std::uint8_t, kHeaderSize> EncodeHeader(const PageArchiveHeader& header) {
  std::array<std::uint8_t, kHeaderSize> bytes{};
  bytes[0] = 0x00;
  bytes[1] = 0x01;
  common::WriteStringField(bytes, kDomainOffset, kDomainLength, header.domain, true);
  common::WriteStringField(bytes, kDescriptionOffset, kDescriptionLength, header.description, true);
  common::PutU16(bytes, kDayOffset, header.day);
  common::PutU16(bytes, kMonthOffset, header.month);
  common::PutU16(bytes, kYearOffset, header.year);
  return bytes;
}

std::optional<PageArchiveHeader> DecodeHeader(std::span<const std::uint8_t> bytes) {
  // The size test comes first because it guards the two signature reads and all field reads below.
  if (bytes.size() < kHeaderSize || bytes[0] != 0x00 || bytes[1] != 0x01) return std::nullopt;
  PageArchiveHeader header;
  header.domain = common::ReadStringField(bytes, kDomainOffset, kDomainLength);
  header.description = common::ReadStringField(bytes, kDescriptionOffset, kDescriptionLength);
  header.day = common::GetU16(bytes, kDayOffset);
  header.month = common::GetU16(bytes, kMonthOffset);
  header.year = common::GetU16(bytes, kYearOffset);
  return header;
}

std::array<std::uint8_t, kEntrySize> EncodeEntry(const PageArchiveEntry& entry) {
  std::array<std::uint8_t, kEntrySize> bytes{};
  common::WriteStringField(bytes, 0, kEntryNameLength, entry.name, true);
  common::PutS32(bytes, kPackedSizeOffset, entry.packedSize);
  return bytes;
}

// The fixed-size span makes the length a compile-time matter. Name and size come back unjudged; a
// negative packedSize is possible and NextEntry deals with it.
PageArchiveEntry DecodeEntry(std::span<const std::uint8_t, kEntrySize> bytes) {
  PageArchiveEntry entry;
  entry.name = common::ReadStringField(bytes, 0, kEntryNameLength);
  entry.packedSize = common::GetS32(bytes, kPackedSizeOffset);
  return entry;
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the test against 0x20;
    // as unsigned bytes, accented letters pass.
    auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

bool IsPlainDomain(std::string_view domain) {
  // IsPlainName runs first and refuses empty text, which front() needs. Two dots are refused
  // anywhere, so "A..B" fails here though it passes IsPlainName.
  if (!IsPlainName(domain) || domain.front() == '.' || domain.find("..") != std::string_view::npos) return false;
  // 0xFF shows as a blank on the PC screen.
  return domain.find_first_of(" \"*?<>|\xFF") == std::string_view::npos;
}

std::string FoldCase(std::string_view cp437) {
  std::string out(cp437);
  for (char& c : out) {
    // The labels are unsigned byte values, which a signed char could never equal.
    switch (static_cast<std::uint8_t>(c)) {
      case 0x81: c = '\x9A'; break;  // u umlaut
      case 0x82: c = '\x90'; break;  // e acute
      case 0x84: c = '\x8E'; break;  // a umlaut
      case 0x86: c = '\x8F'; break;  // a ring
      case 0x87: c = '\x80'; break;  // c cedilla
      case 0x91: c = '\x92'; break;  // ae
      case 0x94: c = '\x99'; break;  // o umlaut
      case 0xA4: c = '\xA5'; break;  // n tilde
      default:
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

bool IsDoorDirectoryName(std::string_view domain) {
  // Folding first makes "doors" and "Doors" match as well.
  const std::string folded = FoldCase(domain);
  return folded == "DOORS" || folded == "UPLOAD" || folded == "DCK";
}

// Loops because read_ may deliver less than asked. A count of 0 sets atEnd_ for good, so a result
// below n means the source has ended.
std::size_t PageArchiveReader::ReadFully(std::uint8_t* buffer, std::size_t n) {
  std::size_t got = 0;
  while (got < n && !atEnd_) {
    std::size_t k = read_(buffer + got, n - got);
    if (k == 0) atEnd_ = true;
    got += k;
  }
  return got;
}

// Has to come before the first NextEntry, since the reader only moves forward. A short read passes
// fewer bytes on, and DecodeHeader refuses them.
std::optional<PageArchiveHeader> PageArchiveReader::ReadHeader() {
  std::array<std::uint8_t, kHeaderSize> bytes{};
  std::size_t got = ReadFully(bytes.data(), bytes.size());
  return DecodeHeader(std::span<const std::uint8_t>(bytes.data(), got));
}

std::optional<PageArchiveEntry> PageArchiveReader::NextEntry() {
  // Skip whatever the last entry's reader left unread.
  std::uint8_t skip[4096];
  while (dataLeft_ > 0 && !atEnd_) {
    // Goes in pieces of the skip buffer: 10000 unread bytes take 4096, 4096 and 1808.
    std::size_t n = ReadFully(skip, static_cast<std::size_t>(std::min<std::uint64_t>(dataLeft_, sizeof skip)));
    dataLeft_ -= n;
  }
  // Data still owed here means the source ended inside the last entry.
  if (dataLeft_ > 0) cutShort_ = true;
  dataLeft_ = 0;
  std::array<std::uint8_t, kEntrySize> bytes{};
  std::size_t got = ReadFully(bytes.data(), bytes.size());
  // No bytes at all is the normal end of the archive and leaves cutShort_ alone.
  if (got < kEntrySize) {
    if (got > 0) cutShort_ = true;  // a piece of an entry: the rest is missing
    return std::nullopt;
  }
  PageArchiveEntry entry = DecodeEntry(bytes);
  // A negative size (a damaged archive) carries no data.
  dataLeft_ = entry.packedSize > 0 ? static_cast<std::uint64_t>(entry.packedSize) : 0;
  return entry;
}

// Hands out the current entry's data in blocks of up to kLzssBlockSize bytes, which buffer must
// have room for. A count of 0 tells the caller that the entry is used up.
void PageArchiveReader::ReadData(std::uint8_t* buffer, std::uint16_t& count) {
  std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(dataLeft_, kLzssBlockSize));
  std::size_t got = want > 0 ? ReadFully(buffer, want) : 0;
  if (got < want) cutShort_ = true;
  // After a short read nothing more can come, so the entry is closed and later calls give 0.
  dataLeft_ = got < want ? 0 : dataLeft_ - got;
  count = static_cast<std::uint16_t>(got);
}

}  // namespace dck
