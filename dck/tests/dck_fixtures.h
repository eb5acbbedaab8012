// dck_fixtures.h - archives made in the test, and the tools run over string streams.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dck/archive.h"
#include "dck/console.h"
#include "dck/lzss/lzss.h"
#include "dck/tests/lzss_helpers.h"
#include "platform/process.h"

namespace dck::testing {

// An archive of the given files (name, contents), each entry as the packer writes it.
inline std::string MakeArchive(const std::string& domain, const std::string& description,
                               const std::vector<std::pair<std::string, std::string>>& files) {
  PageArchiveHeader header;
  header.domain.assign(domain);
  header.description.assign(description);
  header.day = 30;
  header.month = 12;
  header.year = 2026;
  auto headerBytes = EncodeHeader(header);
  std::string out(headerBytes.begin(), headerBytes.end());
  EXPECT_TRUE(LzssStartup());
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

// A header whose domain field holds raw bytes (a stranger's archive).
inline std::string RawHeader(const std::string& domain) {
  std::string out(168, '\0');
  out[1] = '\x01';
  out[2] = static_cast<char>(domain.size());
  out.replace(3, domain.size(), domain);
  return out;
}

inline std::string Entry(const std::string& name, const std::string& data) {
  std::string packed;
  EXPECT_TRUE(LzssStartup());
  packed = Encode(data);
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
