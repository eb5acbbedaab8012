// intro.cpp - the intro sequence around the renderer.
#include "intro3d/intro.h"

#include <cstring>
#include <iostream>
#include <new>

#include "intro3d/model.h"
#include "platform/host/process.h"

namespace intro3d {
namespace {

// The default path uses the nothrow form of new, so running out of memory comes back as null, as
// it does from options.allocate. The bytes are not initialised.
std::unique_ptr<std::uint8_t[]> AllocateFrameBuffer(const IntroOptions& options) {
  if (options.allocate) return options.allocate();
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[kFrameBytes]);
}

static_assert(platform::kMode13Bytes == kFrameBytes);

std::span<std::uint8_t, kFrameBytes> ScreenMemory() {
  return std::span<std::uint8_t, kFrameBytes>(platform::Mode13Memory(), kFrameBytes);
}

void ClearScreenMemory() { std::memset(platform::Mode13Memory(), 0, kFrameBytes); }

}  // namespace

// At level 64 the colours go out unchanged; at level 32 a component of 63 becomes 63 * 32 / 64 =
// 31.
void SetDacRange(std::uint8_t first, std::uint8_t last, const Palette& palette, int level) {
  if (last < first) return;
  // The counter is an int because last may be 255: a byte would wrap to 0 and the loop would never
  // end.
  for (int i = first; i <= last; ++i) {
    platform::PortOut(platform::port::kDacWriteIndex, static_cast<std::uint8_t>(i));
    for (int c = 0; c < 3; ++c)
      platform::PortOut(platform::port::kDacData, static_cast<std::uint8_t>(palette[3 * i + c] * level / 64));
  }
}

void WaitRetraceStart() {
  using platform::port::kInputStatus;
  // Lets a retrace already under way finish. Without this, a second call within the same retrace
  // would return at once and two frames would share one display frame.
  while (platform::PortIn(kInputStatus) & platform::kStatusRetrace) {
  }
  while (!(platform::PortIn(kInputStatus) & platform::kStatusRetrace)) {
  }
}

void RunIntro(const IntroOptions& options) { RunIntro(ShippedModel().View(), options); }

void RunIntro(const Model& model, const IntroOptions& options) {
  ClearScreenMemory();
  platform::BiosSetMode(platform::kMode13);
  // Shading ramp: entry 100 + i = (0, i div 2, i).
  for (int i = 0; i < 64; ++i) {
    platform::PortOut(platform::port::kDacWriteIndex, static_cast<std::uint8_t>(kRampFirst + i));
    platform::PortOut(platform::port::kDacData, 0);
    platform::PortOut(platform::port::kDacData, static_cast<std::uint8_t>(i / 2));
    platform::PortOut(platform::port::kDacData, static_cast<std::uint8_t>(i));
  }

  auto background = AllocateFrameBuffer(options);
  auto backBuffer = background ? AllocateFrameBuffer(options) : nullptr;
  if (!background || !backBuffer) {
    ClearScreenMemory();
    platform::BiosSetMode(platform::kTextMode);
    std::cerr << "intro3d: not enough memory for the frame buffers\n";
    // This call must not return, since the code below uses both buffers without another check.
    platform::ExitProgram(1);
  }
  auto state = std::make_unique<RenderState>();
  state->model = model;
  state->background = background.get();
  state->backBuffer = backBuffer.get();
  std::memset(state->background, 0, kFrameBytes);
  ClearScreenMemory();
  std::memcpy(ScreenMemory().data(), state->background, kFrameBytes);
  BuildTrigTables(state->tables);

  // The key is tested after drawing, so at least one frame appears even if a key is already
  // waiting.
  do {
    RenderFrame(*state, ScreenMemory());
    if (options.paced) WaitRetraceStart();
  } while (!platform::BiosKeyAvailable());
  platform::BiosReadKey();

  // The fade starts from the colours the DAC really holds, the ramp included. Each level is scaled
  // from this copy, not from the level before, so rounding does not build up.
  Palette palette{};
  for (int i = 0; i < 256; ++i) {
    platform::PortOut(platform::port::kDacReadIndex, static_cast<std::uint8_t>(i));
    for (int c = 0; c < 3; ++c) palette[3 * i + c] = platform::PortIn(platform::port::kDacData);
  }
  // One level per retrace even when unpaced, so the fade takes 65 display frames, a little under a
  // second at 70 Hz.
  for (int level = kFadeLevels; level >= 0; --level) {
    SetDacRange(0, 255, palette, level);
    WaitRetraceStart();
  }

  // The raw pointers in state dangle from here on, so nothing may render after this.
  backBuffer.reset();
  background.reset();
  ClearScreenMemory();
  platform::BiosSetMode(platform::kTextMode);
}

}  // namespace intro3d
