// reader_fixture.h - runs a reader build headless on the virtual clock with
// a made-up image and scripted scan codes, and keeps the frames it showed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "infoview/reader.h"
#include "infoview/tests/fake_music.h"
#include "platform/host/clock.h"
#include "platform/pc/vga.h"

namespace reader_test {

// An image of `lines` full lines (cell character = 'A' + line % 26, the
// line number in the attribute's low bits) and the terminating cell.
inline std::vector<std::uint8_t> MakeImage(int lines) {
  std::vector<std::uint8_t> image;
  for (int line = 0; line < lines; ++line)
    for (int column = 0; column < 80; ++column) {
      image.push_back(static_cast<std::uint8_t>('A' + line % 26));
      image.push_back(static_cast<std::uint8_t>(0x10 | (line % 15 + 1)));
    }
  image.insert(image.end(), {0, 0, 0});
  return image;
}

inline std::vector<std::uint8_t> BottomLine() {
  std::vector<std::uint8_t> line(160);
  for (int i = 0; i < 80; ++i) {
    line[i * 2] = ' ';
    line[i * 2 + 1] = 8;
  }
  line[37 * 2] = 30;
  line[39 * 2] = 31;
  for (int i : {37, 39, 50, 51, 52}) line[i * 2 + 1] = 3;
  return line;
}

struct Scenario {
  Scenario(infoview::Build b, std::vector<std::uint8_t> img) : build(b), image(std::move(img)) {
    fake_music::Reset();
    font.resize(4096);
    for (int i = 0; i < 4096; ++i) font[i] = static_cast<std::uint8_t>((i / 16) * 7 + (i % 16) * 37);
    title.assign(76, 'T');
    bottom = BottomLine();
    song.assign(100, 1);
  }
  // Queues a scan code at `seconds` of virtual time.
  void Key(double seconds, std::uint8_t code) { keys.push_back({static_cast<std::uint64_t>(seconds * 1e6), code}); }
  // A short press: make, then break 5 ms later (delivered two frames on).
  void Tap(double seconds, std::uint8_t code) {
    Key(seconds, code);
    Key(seconds + 0.005, static_cast<std::uint8_t>(code | 0x80));
  }
  // The frame on the screen at `seconds` of virtual time.
  const platform::VgaFrame& FrameAt(double seconds) const {
    auto number = static_cast<std::uint64_t>(seconds * 1e9 / platform::kVgaFrameNs);
    for (const auto& f : frames)
      if (f.number >= number) return f;
    return frames.back();
  }
  std::uint64_t nowUs() const { return clockPtr ? clockPtr->MonotonicUs() : 0; }
  void Run() {
    platform::VirtualClock clock;
    platform::ScopedClock use(clock);
    platform::HeadlessOptions options;
    options.keepPixels = keepPixels;
    platform::VgaSession vga(options);
    for (auto& k : keys) platform::VgaQueueScanCode(k.first, k.second);
    infoview::ReaderData data{image, font, title, bottom, song};
    clockPtr = &clock;
    infoview::RunReader(build, data);
    frames = platform::VgaRecordedFrames();
    portAfter = platform::PortIn(0x60);
    if (after) after();
    endUs = clock.MonotonicUs();
    clockPtr = nullptr;
  }
  infoview::Build build;
  std::vector<std::uint8_t> image, font, title, bottom, song;
  std::vector<std::pair<std::uint64_t, std::uint8_t>> keys;
  std::vector<platform::VgaFrame> frames;
  std::uint64_t endUs = 0;
  std::uint8_t portAfter = 0xAA;
  bool keepPixels = false;
  std::function<void()> after;
  platform::VirtualClock* clockPtr = nullptr;
};

}  // namespace reader_test
