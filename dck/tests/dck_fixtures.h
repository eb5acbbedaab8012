// dck_fixtures.h - archives made and read back in the tests, and the tools
// run over string streams.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dck/archive.h"
#include "dck/console.h"
#include "dck/lzss/lzss.h"
#include "dck/testing/codec_run.h"
#include "dck/testing/samples.h"
#include "platform/host/process.h"

namespace dck::testing {

using Files = std::vector<std::pair<std::string, std::string>>;  // name, contents

// An archive of the given files, each entry as the packer writes it.
inline std::string MakeArchive(const PageArchiveHeader& header, const Files& files) {
  auto headerBytes = EncodeHeader(header);
  std::string out(headerBytes.begin(), headerBytes.end());
  if (!LzssStartup()) ADD_FAILURE() << "no memory for the codec";
  for (const auto& [name, data] : files) {
    std::string packed = Encode(data);
    PageArchiveEntry entry;
    entry.name.assign(name);
    entry.packedSize = static_cast<std::int32_t>(packed.size());
    auto entryBytes = EncodeEntry(entry);
    out.append(entryBytes.begin(), entryBytes.end());
    out += packed;
  }
  LzssShutdown();
  return out;
}

// The same with a header of this domain and description, packed on 30.12.2026.
inline std::string MakeArchive(const std::string& domain, const std::string& description, const Files& files) {
  PageArchiveHeader header;
  header.domain.assign(domain);
  header.description.assign(description);
  header.day = 30;
  header.month = 12;
  header.year = 2026;
  return MakeArchive(header, files);
}

// An archive read back through the archive reader and the decoder.
struct ReadBack {
  std::optional<PageArchiveHeader> header;  // nullopt: not an archive (then nothing else is read)
  Files files;                              // each entry's name and decoded contents
  std::vector<std::int32_t> sizes;          // each entry's packed size as the entry states it
  bool cutShort = false;                    // the reader found the archive cut short
};

inline ReadBack ReadArchive(const std::string& archive) {
  std::size_t pos = 0;
  PageArchiveReader reader([&](std::uint8_t* buffer, std::size_t n) {
    std::size_t k = std::min(n, archive.size() - pos);
    std::memcpy(buffer, archive.data() + pos, k);
    pos += k;
    return k;
  });
  ReadBack out;
  out.header = reader.ReadHeader();
  if (!out.header) return out;
  if (!LzssStartup()) ADD_FAILURE() << "no memory for the codec";
  while (auto entry = reader.NextEntry()) {
    std::string contents;
    LzssDecode([&](std::uint8_t* b, std::uint16_t& c) { reader.ReadData(b, c); },
               [&](const std::uint8_t* b, std::uint16_t c, std::uint16_t& r) {
                 contents.append(reinterpret_cast<const char*>(b), c);
                 r = c;
               });
    out.files.emplace_back(entry->name.str(), contents);
    out.sizes.push_back(entry->packedSize);
  }
  out.cutShort = reader.cutShort();
  LzssShutdown();
  return out;
}

// A header whose domain field holds raw bytes (a stranger's archive).
inline std::string RawHeader(const std::string& domain) {
  std::string out(168, '\0');
  out[1] = '\x01';
  out[2] = static_cast<char>(domain.size());
  out.replace(3, domain.size(), domain);
  return out;
}

inline std::string Entry(const std::string& name, const std::string& data) {
  if (!LzssStartup()) ADD_FAILURE() << "no memory for the codec";
  const std::string packed = Encode(data);
  LzssShutdown();
  std::string out(17, '\0');
  out[0] = static_cast<char>(name.size());
  out.replace(1, name.size(), name);
  auto size = static_cast<std::uint32_t>(packed.size());
  for (int i = 0; i < 4; ++i) out[13 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return out + packed;
}

struct ToolRun {
  std::string output;
  int exitCode = 0;
};

// Runs body with a console over replies; the exit code is 0 unless the tool
// ended through ExitProgram.
template <typename Body>
ToolRun RunTool(const std::string& replies, Body body, bool terminal = false, bool utf8 = false) {
  std::istringstream in(replies);
  std::ostringstream out;
  Console console(in, out, utf8, terminal);
  ToolRun run;
  try {
    body(console);
  } catch (const platform::ProgramExit& e) {
    run.exitCode = e.code;
  }
  run.output = out.str();
  return run;
}

}  // namespace dck::testing
