// page_index_fuzz.cpp - any index text is read line by line without fault and
// the new index always holds the page's start file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dck/page_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string index(reinterpret_cast<const char*>(data), size);
  const std::string out = dck::RewritePageIndex(index, "MYPAGE\\MAIN.HTM", "A page");
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) std::abort();
  if (out.find(" 0 MYPAGE\\MAIN.HTM\r\n") == std::string::npos) std::abort();
  // Each field operation on its own, over the first line.
  std::string line = index.substr(0, std::min<std::size_t>(index.find('\n'), 255));
  for (int i = 0; i < 8 && !line.empty(); ++i) {
    (void)dck::NextToken(line);
    (void)dck::ParseNumber(line);
    std::string before = line;
    dck::DropToken(line);
    if (line.size() >= before.size()) std::abort();  // every drop removes something
  }
  (void)dck::RemoveDotPairs(index.substr(0, 255));
  return 0;
}
