// lzss.h - the page archives' LZSS codec: 4096-byte ring, matches of 3-18
// bytes, flag bytes in front of groups of eight units.
//
// The codec never touches a file: bytes come in and go out in blocks of up
// to 8192 through the two callbacks. Every stream starts from a zero-filled
// ring, so the same input gives the same bytes on every build.
#pragma once

#include <cstdint>
#include <functional>

namespace dck {

inline constexpr std::uint16_t kLzssBlockSize = 8192;

// Stores up to kLzssBlockSize bytes at buffer and sets count to their number;
// count 0 means the input is exhausted (and must stay so when asked again).
using LzssReadFn = std::function<void(std::uint8_t* buffer, std::uint16_t& count)>;
// Consumes count bytes (0..kLzssBlockSize) from buffer. The codec ignores result.
using LzssWriteFn = std::function<void(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& result)>;

// Obtains the work areas (about 45 KB plus the decoder's window) once per run.
// False when they cannot be had; the codec then stays not ready and the
// coding calls do nothing. A second call while ready changes nothing.
[[nodiscard]] bool LzssStartup();
// Releases the work areas; does nothing when the codec is not ready.
void LzssShutdown();
bool LzssReady();

// Compresses one whole stream read through read into write. Does nothing
// (no callback is called) when the codec is not ready.
void LzssEncode(const LzssReadFn& read, const LzssWriteFn& write);
// Expands one whole compressed stream. Any byte sequence decodes: a stream cut
// short gives what its complete units describe. Does nothing when not ready.
void LzssDecode(const LzssReadFn& read, const LzssWriteFn& write);

// For tests: how many times the last LzssEncode rotated a deeply inserted
// node to the top of its tree.
std::uint64_t LzssSplayCount();
// For tests: makes the next LzssStartup calls fail as if memory ran out.
void LzssFailStartupForTesting(bool fail);
// For tests: decodes with the portable decoder even where the processor has
// the instructions (SSSE3, POPCNT) of the faster one; false goes back to the
// faster one where it can run.
void LzssUsePortableDecoderForTesting(bool portable);
// For tests and the benchmark: whether the processor runs the faster decoder.
bool LzssFastDecoderAvailable();

}  // namespace dck
