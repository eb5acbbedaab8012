// art_data.cpp - the door kit's art over the bytes bbspack_embed compiled in.
#include "doorkit/art_data.h"

#include <cstddef>
#include <cstdint>

namespace doorkit::art {

extern const std::uint8_t kUsageLogoAnsi[];
extern const std::size_t kUsageLogoAnsiSize;
extern const std::uint8_t kSeparatorsAnsi[];
extern const std::size_t kSeparatorsAnsiSize;

namespace {

std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The separator file holds the three lines, each ended by CR LF.
std::array<std::string_view, 3> SplitSeparators() {
  std::string_view rest = Bytes(kSeparatorsAnsi, kSeparatorsAnsiSize);
  std::array<std::string_view, 3> lines{};
  for (std::string_view& line : lines) {
    const std::size_t end = rest.find("\r\n");
    line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
  }
  return lines;
}

}  // namespace

const std::string_view kUsageLogo = Bytes(kUsageLogoAnsi, kUsageLogoAnsiSize);
const std::array<std::string_view, 3> kSeparatorLines = SplitSeparators();

}  // namespace doorkit::art
