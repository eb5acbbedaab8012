// shots.cpp - intro3d-shots DIR [FRAMES]: runs the intro headless for FRAMES
// frames (default 50), then the fade, and writes every displayed frame to
// DIR/frame-NNN.png (DIR is made if need be), plus DIR/sheet.png with frames 0, 3, 6, ... side by side
// (one pixel per pixel), for looking at the picture without a window.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "intro3d/headless_device.h"
#include "intro3d/intro.h"
#include "platform/png.h"
#include "platform/process.h"

namespace {

// Runs the intro on a recording headless device, then turns the recorded frames into PNG files.
// Each frame becomes a file of its own, and every third one also goes into a contact sheet of 5 by
// 3 cells, which converts palette indices to RGB through the frame's own DAC values. A failed
// write ends the program with code 1.
constexpr int kSheetColumns = 5, kSheetRows = 3, kSheetStep = 3;

bool WriteSheet(const std::string& path, const std::vector<intro3d::RecordedFrame>& frames) {
  using intro3d::kScreenHeight;
  using intro3d::kScreenWidth;
  // Each cell is two pixels wider and higher than a frame, which leaves a grey strip at its right
  // and bottom. The sheet is 1610 by 606 pixels.
  const int width = kSheetColumns * (kScreenWidth + 2), height = kSheetRows * (kScreenHeight + 2);
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(width * height), 0x505050);
  for (int cell = 0; cell < kSheetColumns * kSheetRows; ++cell) {
    const std::size_t index = static_cast<std::size_t>(cell * kSheetStep);
    // The last cell takes frame 42. A shorter recording leaves the remaining cells grey.
    if (index >= frames.size()) break;
    const auto& f = frames[index];
    const int ox = (cell % kSheetColumns) * (kScreenWidth + 2), oy = (cell / kSheetColumns) * (kScreenHeight + 2);
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        const int entry = f.pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
        std::uint32_t pixel = 0;
        // Packs the three components, first one highest, widening 0..63 to 0..255. Adding 31
        // rounds to the nearest value: 32 gives 8191 / 63 = 130, and 63 gives 255.
        for (int c = 0; c < 3; ++c)
          pixel = (pixel << 8) |
                  static_cast<std::uint32_t>((f.dac[static_cast<std::size_t>(entry * 3 + c)] * 255 + 31) / 63);
        rgb[static_cast<std::size_t>((oy + y) * width + ox + x)] = pixel;
      }
  }
  return platform::WritePng(path, width, height, rgb);
}

}  // namespace

int main(int argc, char** argv) {
  return platform::RunMain([&] {
    if (argc < 2) {
      std::cerr << "usage: intro3d-shots DIR [FRAMES]\n";
      platform::ExitProgram(2);
    }
    const std::string dir = argv[1];
    // Text that is not a number yields 0, which is treated below like a negative count.
    const int frames = argc > 2 ? std::atoi(argv[2]) : 50;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
      std::cerr << "intro3d-shots: cannot make " << dir << ": " << error.message() << '\n';
      platform::ExitProgram(1);
    }
    intro3d::HeadlessDevice device(frames > 0 ? frames - 1 : 0);
    device.set_recording(true);
    intro3d::RunIntro(device);
    int n = 0;
    for (const auto& frame : device.frames()) {
      char name[32];
      // Three digits are a minimum, so frame 1000 gets a four-digit name.
      std::snprintf(name, sizeof name, "/frame-%03d.png", n++);
      if (!intro3d::WriteFramePng(dir + name, frame.pixels, frame.dac)) {
        std::cerr << "intro3d-shots: cannot write " << dir << name << '\n';
        platform::ExitProgram(1);
      }
    }
    if (!WriteSheet(dir + "/sheet.png", device.frames())) {
      std::cerr << "intro3d-shots: cannot write " << dir << "/sheet.png\n";
      platform::ExitProgram(1);
    }
    std::cout << n << " frames written to " << dir << '\n';
  });
}
