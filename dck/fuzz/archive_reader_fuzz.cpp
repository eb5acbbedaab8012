// archive_reader_fuzz.cpp - a stranger's archive: header, entries, sizes and
// data read without fault, every name checked before it could become a path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dck/archive.h"
#include "dck/lzss/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = dck::LzssStartup();
  if (!ready || size == 0) return 0;
  // First byte odd: the rest follows a valid header, so the fuzzer works on
  // the entries at once; even: the rest is the whole file, header included.
  std::string archive;
  if (data[0] & 1) {
    dck::PageArchiveHeader header;
    header.domain.assign("SITE");
    auto bytes = dck::EncodeHeader(header);
    archive.assign(bytes.begin(), bytes.end());
  }
  archive.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t pos = 0;
  dck::PageArchiveReader reader([&](std::uint8_t* buffer, std::size_t n) {
    std::size_t k = std::min(n, archive.size() - pos);
    std::memcpy(buffer, archive.data() + pos, k);
    pos += k;
    return k;
  });
  auto header = reader.ReadHeader();
  if (!header) return 0;
  if (header->domain.size() > dck::kDomainLength || header->description.size() > dck::kDescriptionLength) std::abort();
  const bool domainOk = dck::IsPlainName(header->domain);
  while (auto entry = reader.NextEntry()) {
    if (entry->name.size() > dck::kEntryNameLength) std::abort();
    const std::string name = entry->name.str();
    if (dck::IsPlainName(name) &&
        (name.find('/') != std::string::npos || name == ".." || name.find('\0') != std::string::npos)) {
      std::abort();
    }
    if (!domainOk || !dck::IsPlainName(name)) continue;
    std::size_t total = 0;
    std::size_t delivered = 0;
    dck::LzssDecode(
        [&](std::uint8_t* buffer, std::uint16_t& count) {
          reader.ReadData(buffer, count);
          delivered += count;
          if (count > dck::kLzssBlockSize) std::abort();
        },
        [&](const std::uint8_t*, std::uint16_t count, std::uint16_t& result) {
          total += count;
          result = count;
        });
    // The decoder never sees more than the entry holds.
    if (entry->packedSize >= 0 && delivered > static_cast<std::size_t>(entry->packedSize)) std::abort();
  }
  return 0;
}
