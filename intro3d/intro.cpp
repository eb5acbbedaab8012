// intro.cpp - the intro sequence around the renderer.
#include "intro3d/intro.h"

#include <cstring>
#include <iostream>
#include <new>

#include "intro3d/model.h"
#include "platform/process.h"

namespace intro3d {
namespace {

std::unique_ptr<std::uint8_t[]> AllocateFrameBuffer(const IntroOptions& options) {
  if (options.allocate) return options.allocate();
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[kFrameBytes]);
}

void ClearScreenMemory(IntroDevice& device) {
  auto screen = device.ScreenMemory();
  std::memset(screen.data(), 0, screen.size());
}

}  // namespace

void SetDacRange(IntroDevice& device, std::uint8_t first, std::uint8_t last, const Palette& palette,
                 int level) {
  if (last < first) return;
  for (int i = first; i <= last; ++i) {
    device.OutPort(kDacWriteIndexPort, static_cast<std::uint8_t>(i));
    for (int c = 0; c < 3; ++c)
      device.OutPort(kDacDataPort, static_cast<std::uint8_t>(palette[3 * i + c] * level / 64));
  }
}

void WaitRetraceStart(IntroDevice& device) {
  while (device.InPort(kInputStatusPort) & kRetraceBit) {
  }
  while (!(device.InPort(kInputStatusPort) & kRetraceBit)) {
  }
}

void RunIntro(IntroDevice& device, const IntroOptions& options) {
  RunIntro(device, ShippedModel().View(), options);
}

void RunIntro(IntroDevice& device, const Model& model, const IntroOptions& options) {
  ClearScreenMemory(device);
  device.SetVideoMode(kGraphicsMode);
  // Shading ramp: entry 100 + i = (0, i div 2, i).
  for (int i = 0; i < 64; ++i) {
    device.OutPort(kDacWriteIndexPort, static_cast<std::uint8_t>(kRampFirst + i));
    device.OutPort(kDacDataPort, 0);
    device.OutPort(kDacDataPort, static_cast<std::uint8_t>(i / 2));
    device.OutPort(kDacDataPort, static_cast<std::uint8_t>(i));
  }

  auto background = AllocateFrameBuffer(options);
  auto backBuffer = background ? AllocateFrameBuffer(options) : nullptr;
  if (!background || !backBuffer) {
    ClearScreenMemory(device);
    device.SetVideoMode(kTextMode);
    std::cerr << "intro3d: not enough memory for the frame buffers\n";
    platform::ExitProgram(1);
  }
  auto state = std::make_unique<RenderState>();
  state->model = model;
  state->background = background.get();
  state->backBuffer = backBuffer.get();
  std::memset(state->background, 0, kFrameBytes);
  ClearScreenMemory(device);
  std::memcpy(device.ScreenMemory().data(), state->background, kFrameBytes);
  BuildTrigTables(state->tables);

  do {
    RenderFrame(*state, device.ScreenMemory());
    if (options.paced) WaitRetraceStart(device);
  } while (!device.KeyPressed());
  device.ReadKey();

  Palette palette{};
  for (int i = 0; i < 256; ++i) {
    device.OutPort(kDacReadIndexPort, static_cast<std::uint8_t>(i));
    for (int c = 0; c < 3; ++c) palette[3 * i + c] = device.InPort(kDacDataPort);
  }
  for (int level = kFadeLevels; level >= 0; --level) {
    SetDacRange(device, 0, 255, palette, level);
    WaitRetraceStart(device);
  }

  backBuffer.reset();
  background.reset();
  ClearScreenMemory(device);
  device.SetVideoMode(kTextMode);
}

}  // namespace intro3d
