// headless_device.cpp - the screenless mode 13h stand-in and its PNG dump.
#include "intro3d/headless_device.h"

#include <vector>

#include "platform/png.h"

namespace intro3d {

void HeadlessDevice::OutPort(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case kDacWriteIndexPort: writeIndex_ = value * 3; break;
    case kDacReadIndexPort: readIndex_ = value * 3; break;
    case kDacDataPort:
      // Red, green, blue in turn, then on to the next entry; 6 bits each.
      dac_[static_cast<std::size_t>(writeIndex_)] = value & 0x3F;
      writeIndex_ = (writeIndex_ + 1) % 768;
      break;
    default: break;
  }
}

std::uint8_t HeadlessDevice::InPort(std::uint16_t port) {
  if (port == kDacDataPort) {
    const std::uint8_t v = dac_[static_cast<std::size_t>(readIndex_)];
    readIndex_ = (readIndex_ + 1) % 768;
    return v;
  }
  if (port == kInputStatusPort) {
    // Each read sees the retrace bit, then the display moves on half a
    // frame: a wait for the retrace start takes exactly one frame.
    const std::uint8_t status = inRetrace_ ? kRetraceBit : 0;
    inRetrace_ = !inRetrace_;
    if (inRetrace_) {
      ++retraces_;
      if (recording_) {
        RecordedFrame frame;
        frame.pixels = screen_;
        frame.dac = dac_;
        frames_.push_back(frame);
      }
    }
    return status;
  }
  return 0xFF;
}

bool HeadlessDevice::KeyPressed() {
  const bool waiting = keysRead_ == 0 && keyPolls_ >= keyAfterPolls_;
  ++keyPolls_;
  return waiting;
}

std::uint16_t HeadlessDevice::ReadKey() {
  ++keysRead_;
  return 0x1C0D;  // Enter
}

bool WriteFramePng(const std::string& path, std::span<const std::uint8_t, kFrameBytes> pixels,
                   const Palette& dac) {
  constexpr int kScale = 2;
  constexpr int kWidth = kScreenWidth * kScale, kHeight = kScreenHeight * kScale;
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(kWidth * kHeight));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int entry = pixels[static_cast<std::size_t>((y / kScale) * kScreenWidth + x / kScale)];
      std::uint32_t pixel = 0;
      for (int c = 0; c < 3; ++c)
        pixel = (pixel << 8) | static_cast<std::uint32_t>((dac[static_cast<std::size_t>(entry * 3 + c)] * 255 + 31) / 63);
      rgb[static_cast<std::size_t>(y * kWidth + x)] = pixel;
    }
  return platform::WritePng(path, kWidth, kHeight, rgb);
}

}  // namespace intro3d
