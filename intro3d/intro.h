// intro.h - the intro sequence: mode 13h, the blue shading ramp, the turning
// object until a key, the fade to black and back to text mode.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "intro3d/renderer.h"

namespace intro3d {

// What the intro needs of the PC: the BIOS mode set, the mode 13h memory at
// segment 0xA000, the VGA ports it touches (DAC 0x3C7-0x3C9, input status
// 0x3DA) and the BIOS keyboard buffer.
class IntroDevice {
 public:
  virtual ~IntroDevice() = default;
  virtual void SetVideoMode(std::uint8_t mode) = 0;  // BIOS video service 0x00
  virtual std::span<std::uint8_t, kFrameBytes> ScreenMemory() = 0;
  virtual void OutPort(std::uint16_t port, std::uint8_t value) = 0;
  virtual std::uint8_t InPort(std::uint16_t port) = 0;
  virtual bool KeyPressed() = 0;  // a key waits in the buffer (does not wait)
  virtual std::uint16_t ReadKey() = 0;
};

constexpr std::uint16_t kDacReadIndexPort = 0x3C7;
constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
constexpr std::uint16_t kDacDataPort = 0x3C9;
constexpr std::uint16_t kInputStatusPort = 0x3DA;
constexpr std::uint8_t kRetraceBit = 0x08;  // input status 1 bit 3: vertical retrace
constexpr std::uint8_t kTextMode = 0x03;
constexpr std::uint8_t kGraphicsMode = 0x13;
constexpr int kRampFirst = 100;  // DAC entries 100..163: black to green 31, blue 63
constexpr int kFadeLevels = 64;  // 65 fade steps: level 64 down to 0

using Palette = std::array<std::uint8_t, 768>;  // 256 entries of red, green, blue (0-63)
using FrameBufferAllocator = std::function<std::unique_ptr<std::uint8_t[]>()>;

// Writes DAC entries first..last (as bytes; nothing if last < first), each
// component scaled to (palette component * level) div 64.
void SetDacRange(IntroDevice& device, std::uint8_t first, std::uint8_t last, const Palette& palette,
                 int level);

// Waits while the retrace bit is set, then until it is set: the start of the
// next vertical retrace.
void WaitRetraceStart(IntroDevice& device);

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
void RunIntro(IntroDevice& device, const IntroOptions& options = {});

// Runs the intro with another model (tests use small ones).
void RunIntro(IntroDevice& device, const Model& model, const IntroOptions& options);

}  // namespace intro3d
