// lzss.cpp - the codec's work areas, its choice of group decoder and its
// hooks for tests. The encoder is in encoder.cpp, the decoder's frame in
// decoder.cpp, its group decoders in decoder_portable.cpp and
// decoder_ssse3.cpp.
#include "dck/lzss/lzss.h"

#include <new>

#include "dck/lzss/decoder.h"
#include "dck/lzss/encoder.h"

namespace dck {
namespace {

struct WorkAreas {
  alignas(64) std::uint8_t input[lzss::kBlock + lzss::kInputSlack];
  alignas(64) std::uint8_t output[lzss::kBlock];
  lzss::EncoderAreas encoder;
  lzss::DecoderWindow decoder;
};

WorkAreas* gAreas = nullptr;
bool gFailStartup = false;
std::uint64_t gSplayCount = 0;

lzss::GroupDecoder FastestGroupDecoder() {
#if DCK_LZSS_SSSE3
  if (lzss::Ssse3DecoderSupported()) return lzss::DecodeGroupsSsse3;
#endif
  return lzss::DecodeGroupsPortable;
}

lzss::GroupDecoder gGroupDecoder = FastestGroupDecoder();

}  // namespace

bool LzssStartup() {
  if (gAreas) return true;
  if (gFailStartup) return false;
  gAreas = new (std::nothrow) WorkAreas();
  return gAreas != nullptr;
}

void LzssShutdown() {
  delete gAreas;
  gAreas = nullptr;
}

bool LzssReady() { return gAreas != nullptr; }

void LzssEncode(const LzssReadFn& read, const LzssWriteFn& write) {
  if (!gAreas) return;
  gSplayCount = lzss::Encode(gAreas->encoder, gAreas->input, gAreas->output, read, write);
}

void LzssDecode(const LzssReadFn& read, const LzssWriteFn& write) {
  if (!gAreas) return;
  lzss::Decode(gAreas->decoder, gAreas->input, gGroupDecoder, read, write);
}

std::uint64_t LzssSplayCount() { return gSplayCount; }

void LzssFailStartupForTesting(bool fail) { gFailStartup = fail; }

bool LzssFastDecoderAvailable() { return FastestGroupDecoder() != lzss::DecodeGroupsPortable; }

void LzssUsePortableDecoderForTesting(bool portable) {
  gGroupDecoder = portable ? lzss::DecodeGroupsPortable : FastestGroupDecoder();
}

}  // namespace dck
