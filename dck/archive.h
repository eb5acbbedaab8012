// archive.h - the .dck page archive: a 168-byte header, then for every file a
// 17-byte entry followed by its LZSS data, up to the end of the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "common/shortstring.h"

namespace dck {

inline constexpr std::size_t kHeaderSize = 168;
inline constexpr std::size_t kEntrySize = 17;
inline constexpr std::size_t kDomainLength = 8;
inline constexpr std::size_t kDescriptionLength = 50;
inline constexpr std::size_t kEntryNameLength = 12;

struct PageArchiveHeader {
  common::ShortString domain;                     // the page's short name, its directory on the board
  common::ShortString description;                // the page's caption in the page index
  std::uint16_t day = 1, month = 1, year = 1980;  // packing date
};

struct PageArchiveEntry {
  common::ShortString name;     // file name without directory
  std::int32_t packedSize = 0;  // bytes of compressed data after the entry
};

std::array<std::uint8_t, kHeaderSize> EncodeHeader(const PageArchiveHeader& header);
// The header of an archive: at least 168 bytes starting 00 01. nullopt otherwise.
std::optional<PageArchiveHeader> DecodeHeader(std::span<const std::uint8_t> bytes);

std::array<std::uint8_t, kEntrySize> EncodeEntry(const PageArchiveEntry& entry);
PageArchiveEntry DecodeEntry(std::span<const std::uint8_t, kEntrySize> bytes);

// A name the archive may carry as a file name on the board: not empty, not
// "." or "..", and free of "\", "/", ":" and control characters.
bool IsPlainName(std::string_view name);

// A domain the page index can carry and the board can name a directory by:
// a plain name that is one field of an index line (no blank, no '"', no
// "..", which the index drops when it reads a target), that is no hidden
// name (no leading "."), and that holds none of "*?<>|".
bool IsPlainDomain(std::string_view domain);

// Code page 437 text with its letters in capitals: a-z and the accented
// letters the code page has both forms of (a umlaut and A umlaut, ...).
// Names equal after folding are the same name, as on DOS.
std::string FoldCase(std::string_view cp437);

// True when the domain, in any letter case, is one of the door's own
// directories beside the pages (DOORS, UPLOAD, DCK).
bool IsDoorDirectoryName(std::string_view domain);

// Reads an archive from a byte source: Read(buffer, n) returns the number of
// bytes it stored (fewer than n only at the end).
class PageArchiveReader {
 public:
  using ReadFn = std::function<std::size_t(std::uint8_t* buffer, std::size_t n)>;
  explicit PageArchiveReader(ReadFn read) : read_(std::move(read)) {}

  // Reads the header; nullopt when the source is not an archive.
  std::optional<PageArchiveHeader> ReadHeader();
  // The next entry; nullopt at the end (fewer than 17 bytes left). The data of
  // the previous entry is skipped first if it was not read.
  std::optional<PageArchiveEntry> NextEntry();
  // The decoder's read callback for the current entry: at most 8192 bytes a
  // call, exactly packedSize bytes in all (fewer if the file ends), then 0.
  void ReadData(std::uint8_t* buffer, std::uint16_t& count);
  // True once the source ended inside an entry or its data: the archive is cut short.
  bool cutShort() const { return cutShort_; }

 private:
  std::size_t ReadFully(std::uint8_t* buffer, std::size_t n);
  ReadFn read_;
  std::uint64_t dataLeft_ = 0;
  bool atEnd_ = false;
  bool cutShort_ = false;
};

}  // namespace dck
