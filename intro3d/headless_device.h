// headless_device.h - a VGA mode 13h and keyboard stand-in without a screen:
// it keeps the mode, the 64000-byte frame buffer and the 256-entry DAC,
// counts retraces and records what the display would show at each one.
// Tests drive the intro with it; intro3d-shots dumps its frames as PNG.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "intro3d/intro.h"

namespace intro3d {

struct RecordedFrame {
  std::array<std::uint8_t, kFrameBytes> pixels{};
  Palette dac{};
};

class HeadlessDevice final : public IntroDevice {
 public:
  // A key arrives once KeyPressed has been asked keyAfterPolls times
  // (0: already waiting before the first frame).
  explicit HeadlessDevice(int keyAfterPolls = 0) : keyAfterPolls_(keyAfterPolls) {}

  void SetVideoMode(std::uint8_t mode) override { modes_.push_back(mode); }
  std::span<std::uint8_t, kFrameBytes> ScreenMemory() override { return screen_; }
  void OutPort(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t InPort(std::uint16_t port) override;
  bool KeyPressed() override;
  std::uint16_t ReadKey() override;

  // Keeps a copy of the picture at each retrace start (off by default).
  void set_recording(bool on) { recording_ = on; }
  const std::vector<RecordedFrame>& frames() const { return frames_; }
  const std::vector<std::uint8_t>& modes() const { return modes_; }
  const Palette& dac() const { return dac_; }
  const std::array<std::uint8_t, kFrameBytes>& screen() const { return screen_; }
  int retraces() const { return retraces_; }
  int keysRead() const { return keysRead_; }
  int keyPolls() const { return keyPolls_; }

 private:
  std::array<std::uint8_t, kFrameBytes> screen_{};
  Palette dac_{};
  int writeIndex_ = 0, readIndex_ = 0;  // entry * 3 + component
  bool inRetrace_ = false;
  int retraces_ = 0;
  bool recording_ = false;
  std::vector<RecordedFrame> frames_;
  std::vector<std::uint8_t> modes_;
  int keyAfterPolls_;
  int keyPolls_ = 0;
  int keysRead_ = 0;
};

// Writes a frame as an RGB PNG, each pixel 2 wide and 2 high, the DAC's
// 6-bit levels widened to 8 bits. Returns false if the file cannot be written.
bool WriteFramePng(const std::string& path, std::span<const std::uint8_t, kFrameBytes> pixels,
                   const Palette& dac);

}  // namespace intro3d
