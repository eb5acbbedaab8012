// intro.h - the intro sequence on the VGA model: mode 13h, the blue shading ramp, the turning
// object until a key, the fade to black and back to text mode.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "intro3d/renderer.h"
#include "platform/pc/vga.h"

namespace intro3d {

// The intro runs on the PC's VGA (platform/pc/vga.h): the BIOS mode set, the
// mode 13h memory, the DAC ports 0x3C7-0x3C9, the input status port 0x3DA
// and the BIOS key buffer.
inline constexpr int kRampFirst = 100;  // DAC entries 100..163: black to green 31, blue 63
inline constexpr int kFadeLevels = 64;  // 65 fade steps: level 64 down to 0

using Palette = std::array<std::uint8_t, platform::kDacBytes>;  // 256 entries of red, green, blue (0-63)
using FrameBufferAllocator = std::function<std::unique_ptr<std::uint8_t[]>()>;

// Writes DAC entries first..last (as bytes; nothing if last < first), each
// component scaled to (palette component * level) div 64.
void SetDacRange(std::uint8_t first, std::uint8_t last, const Palette& palette, int level);

// Waits while the retrace bit is set, then until it is set: the start of the
// next vertical retrace.
void WaitRetraceStart();

struct IntroOptions {
  // Paced: one frame per display frame (the 70 Hz frame clock), so the
  // object turns once in 45 frames on every machine. Unpaced: as fast as the
  // machine draws.
  bool paced = true;
  // Where the two 64000-byte frame buffers come from; a null result means
  // the memory cannot be had.
  FrameBufferAllocator allocate;
};

// Runs the whole intro with the shipped model. If the frame buffers cannot
// be had it returns to text mode, prints a one-line message on standard
// error and ends the program with exit code 1.
void RunIntro(const IntroOptions& options = {});

// Runs the intro with another model (tests use small ones).
void RunIntro(const Model& model, const IntroOptions& options);

}  // namespace intro3d
