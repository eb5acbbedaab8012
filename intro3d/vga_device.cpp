// vga_device.cpp - the intro's device over the platform's VGA model.
#include "intro3d/vga_device.h"

#include "platform/vga.h"

namespace intro3d {

// Passes each of the intro's device calls straight to the platform's software VGA and BIOS and
// keeps no state itself. The assertion ties the fixed span size to the size of mode 13h memory, so
// neither can change alone.
static_assert(platform::kMode13Bytes == kFrameBytes);

void VgaIntroDevice::SetVideoMode(std::uint8_t mode) { platform::BiosSetMode(mode); }

std::span<std::uint8_t, kFrameBytes> VgaIntroDevice::ScreenMemory() {
  return std::span<std::uint8_t, kFrameBytes>(platform::Mode13Memory(), kFrameBytes);
}

void VgaIntroDevice::OutPort(std::uint16_t port, std::uint8_t value) { platform::PortOut(port, value); }

std::uint8_t VgaIntroDevice::InPort(std::uint16_t port) { return platform::PortIn(port); }

bool VgaIntroDevice::KeyPressed() { return platform::BiosKeyAvailable(); }

std::uint16_t VgaIntroDevice::ReadKey() { return platform::BiosReadKey(); }

}  // namespace intro3d
