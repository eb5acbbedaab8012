// lzss_decode_fuzz.cpp - any byte sequence decodes, with both decoders, to the
// same bytes as the plain reference decoder; re-encoding what came out
// round-trips.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dck/bench/lzss_reference.h"
#include "dck/lzss/lzss.h"

namespace {

std::string Run(bool encode, const std::string& input) {
  std::string out;
  std::size_t pos = 0;
  dck::LzssReadFn read = [&](std::uint8_t* buffer, std::uint16_t& count) {
    // Short blocks now and then, to cross block edges at odd places.
    std::size_t n = std::min<std::size_t>(input.size() - pos, pos % 3 == 0 ? dck::kLzssBlockSize : 1000);
    std::memcpy(buffer, input.data() + pos, n);
    pos += n;
    count = static_cast<std::uint16_t>(n);
  };
  dck::LzssWriteFn write = [&](const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& result) {
    if (count > dck::kLzssBlockSize) std::abort();
    out.append(reinterpret_cast<const char*>(buffer), count);
    result = count;
  };
  if (encode) {
    dck::LzssEncode(read, write);
  } else {
    dck::LzssDecode(read, write);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = dck::LzssStartup();
  if (!ready) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string plain = Run(false, input);
  if (plain != dck::reference::Decode(input)) std::abort();
  dck::LzssUsePortableDecoderForTesting(true);
  const bool portableAgrees = Run(false, input) == plain;
  dck::LzssUsePortableDecoderForTesting(false);
  if (!portableAgrees) std::abort();
  if (plain.size() < 4096) {  // re-encoding is the slow part: keep it to short outputs
    const std::string packed = Run(true, plain);
    if (Run(false, packed) != plain) std::abort();
    if (packed != dck::reference::Encode(plain)) std::abort();
  }
  return 0;
}
