// lzss_decode_fuzz.cpp - any byte sequence decodes, with both decoders and
// whole or short input blocks, to the same bytes as the plain reference
// decoder; re-encoding what came out round-trips.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dck/lzss/lzss.h"
#include "dck/testing/codec_run.h"
#include "dck/testing/lzss_reference.h"

namespace {

// Both directions check every write's size.
std::string Run(bool encode, const std::string& input, std::size_t blockSize = dck::kLzssBlockSize) {
  const dck::testing::Coded out = dck::testing::RunCodec(encode, input, blockSize);
  for (auto count : out.writeCounts) {
    if (count > dck::kLzssBlockSize) std::abort();
  }
  return out.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = dck::LzssStartup();
  if (!ready) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string plain = Run(false, input);
  if (plain != dck::reference::Decode(input)) std::abort();
  // The portable decoder, fed short blocks that end at odd places.
  dck::LzssUsePortableDecoderForTesting(true);
  const bool portableAgrees = Run(false, input, 1000) == plain;
  dck::LzssUsePortableDecoderForTesting(false);
  if (!portableAgrees) std::abort();
  if (plain.size() < 4096) {  // re-encoding is the slow part: keep it to short outputs
    const std::string packed = Run(true, plain);
    if (Run(false, packed, 1000) != plain) std::abort();
    if (packed != dck::reference::Encode(plain)) std::abort();
  }
  return 0;
}
