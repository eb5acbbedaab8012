// vga_device.h - the intro's device over the platform's VGA model.
#pragma once

#include "intro3d/intro.h"

namespace intro3d {

// BIOS mode set, mode 13h memory, the VGA ports and the BIOS key buffer of
// the software VGA (platform/vga.h); polling 0x3DA there sleeps to the next
// frame edge, so the paced frame loop costs next to nothing while it waits.
class VgaIntroDevice final : public IntroDevice {
 public:
  void SetVideoMode(std::uint8_t mode) override;
  std::span<std::uint8_t, kFrameBytes> ScreenMemory() override;
  void OutPort(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t InPort(std::uint16_t port) override;
  bool KeyPressed() override;
  std::uint16_t ReadKey() override;
};

}  // namespace intro3d
