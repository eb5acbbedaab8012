// The reader frame by frame as its window shows it, on the real clock: the
// frame hook logs every frame the window presents, key events go into the
// window at chosen frames, and the sequence must be the one the display
// geometry and the row moves define (a tap: one row of four steps of 4 scan
// lines; PgDn and End: steps of 8; every fade level shown). The headless
// record and the frame dump of the same script must show the same frames.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "infoview/tests/reader_fixture.h"
#include "platform/host/clock.h"
#include "platform/pc/vga.h"

using namespace infoview;
using namespace reader_test;

namespace {

constexpr std::uint8_t kDown = 0x50, kPgDn = 0x51, kEnd = 0x4F, kEsc = 0x01;

// A key press and its release, in frames after the bottom line came to rest.
struct Press {
  std::uint8_t scan;
  std::uint64_t atFrame, frames;  // held this many frames
};
const std::vector<Press> kScript = {
    {kDown, 20, 2},  // a tap
    {kPgDn, 60, 2},  // rows 1 to 25
    {kEnd, 150, 2},  // rows 25 to 36, the last top row of a 60-line image
    {kEsc, 250, 2},
};

SDL_Scancode SdlCode(std::uint8_t scan) {
  switch (scan) {
    case kDown: return SDL_SCANCODE_DOWN;
    case kPgDn: return SDL_SCANCODE_PAGEDOWN;
    case kEnd: return SDL_SCANCODE_END;
    default: return SDL_SCANCODE_ESCAPE;
  }
}

bool Grey(std::uint8_t scan) { return scan != kEsc; }

void PushKey(Uint32 type, SDL_Scancode code) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = code;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

int RestingLineCompare(Build build) { return build == Build::kInfoview ? 384 : 383; }

// The frame at which the bottom line first rests.
std::optional<std::uint64_t> RestFrame(const std::vector<platform::VgaFrame>& frames, Build build) {
  for (const auto& f : frames)
    if (f.state.lineCompare == RestingLineCompare(build)) return f.number;
  return std::nullopt;
}

struct Recorded {
  std::vector<platform::VgaFrame> frames;
  std::uint64_t restFrame = 0;
  std::uint64_t originUs = 0;  // frame n's slot: originUs + n frames
};

ReaderData Data(const Scenario& s) { return {s.image, s.font, s.title, s.bottom, s.song}; }

// The reader in an SDL window (offscreen driver) on the real clock; the
// hook logs each frame and types the script into the window.
Recorded RunInWindow(Build build) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Scenario s(build, MakeImage(60));
  Recorded run;
  platform::VgaSession vga("infoview window frames test");
  EXPECT_TRUE(vga.started()) << vga.error();
  run.originUs = platform::GetClock().MonotonicUs();
  std::optional<std::uint64_t> rest;
  platform::VgaSetFrameHook([&](const platform::VgaFrame& frame) {
    run.frames.push_back(frame);
    if (!rest && frame.state.lineCompare == RestingLineCompare(build)) rest = frame.number;
    if (!rest) return;
    for (const Press& p : kScript) {
      if (frame.number == *rest + p.atFrame) PushKey(SDL_KEYDOWN, SdlCode(p.scan));
      if (frame.number == *rest + p.atFrame + p.frames) PushKey(SDL_KEYUP, SdlCode(p.scan));
    }
  });
  RunReader(build, Data(s));
  run.restFrame = rest.value_or(0);
  return run;
}

// The same script headless on the virtual clock: scan codes queued at the
// start of the frames the window typed them in (the window's enter exactly
// there; these within the microsecond before, when the reader waits).
Recorded RunHeadless(Build build, std::uint64_t restFrame, const std::string& pngDirectory = {}) {
  Scenario s(build, MakeImage(60));
  platform::VirtualClock clock;
  platform::ScopedClock use(clock);
  platform::HeadlessOptions options;
  options.keepPixels = !pngDirectory.empty();
  options.pngDirectory = pngDirectory;
  platform::VgaSession vga(options);
  std::uint64_t origin = platform::GetClock().MonotonicUs();
  auto at = [&](std::uint64_t frame) { return origin + frame * platform::kVgaFrameNs / 1000; };
  for (const Press& p : kScript) {
    std::uint8_t prefix = 0xE0;
    if (Grey(p.scan)) platform::VgaQueueScanCode(at(restFrame + p.atFrame), prefix);
    platform::VgaQueueScanCode(at(restFrame + p.atFrame), p.scan);
    if (Grey(p.scan)) platform::VgaQueueScanCode(at(restFrame + p.atFrame + p.frames), prefix);
    platform::VgaQueueScanCode(at(restFrame + p.atFrame + p.frames), static_cast<std::uint8_t>(p.scan | 0x80));
  }
  RunReader(build, Data(s));
  Recorded run;
  run.frames = platform::VgaRecordedFrames();
  run.restFrame = RestFrame(run.frames, build).value_or(0);
  return run;
}

// Scan line of the image at the top of the scrolling area.
int ScrollLine(const platform::VgaFrame& f) { return (f.state.startAddress / 80 - 1) * 16 + f.state.presetRowScan; }

// The moves of the picture: runs of frames that each move it, as the list
// of steps in scan lines.
std::vector<std::vector<int>> Moves(const std::vector<platform::VgaFrame>& frames) {
  std::vector<std::vector<int>> moves;
  std::vector<int> current;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    if (frames[i].state.lineCompare == 0x3FF || frames[i - 1].state.startAddress == 0) continue;
    int step = ScrollLine(frames[i]) - ScrollLine(frames[i - 1]);
    if (step != 0) {
      current.push_back(step);
    } else if (!current.empty()) {
      moves.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) moves.push_back(current);
  return moves;
}

std::vector<std::vector<int>> ExpectedMoves() {
  return {std::vector<int>(4, 4), std::vector<int>(48, 8), std::vector<int>(22, 8)};
}

// The frames of a fade: for each level 0..32, the first frame whose DAC
// entries (0-127 for infoview, all for infoview2) are the resting palette
// at that level, searched from frame `from` on.
std::vector<std::uint64_t> FadeLevelFrames(const std::vector<platform::VgaFrame>& frames, std::size_t from,
                                           const std::array<std::uint8_t, platform::kDacBytes>& palette, bool rising,
                                           int components) {
  std::vector<std::uint64_t> found;
  std::size_t i = from;
  for (int step = 0; step <= 32; ++step) {
    int level = rising ? step : 32 - step;
    for (; i < frames.size(); ++i) {
      const auto& dac = frames[i].state.dac;
      bool match = true;
      for (int c = 0; c < components && match; ++c) match = dac[c] == ((palette[c] * level) >> 5);
      if (match) break;
    }
    if (i == frames.size()) break;
    found.push_back(frames[i].number);
  }
  return found;
}

void ExpectEveryFadeLevel(const std::vector<platform::VgaFrame>& frames, Build build, std::uint64_t restFrame) {
  auto rest = std::find_if(frames.begin(), frames.end(), [&](const auto& f) { return f.number == restFrame; });
  ASSERT_NE(rest, frames.end());
  const auto palette = rest->state.dac;
  int components = build == Build::kInfoview ? 384 : 768;
  // From black up to the palette: one frame a level (infoview writes half
  // the palette in one retrace), two for infoview2 (two halves, two retraces).
  std::size_t blackBefore = 0;
  for (std::size_t i = 0; i < frames.size() && frames[i].number < restFrame; ++i)
    if (std::all_of(frames[i].state.dac.begin(), frames[i].state.dac.begin() + components,
                    [](std::uint8_t c) { return c == 0; }))
      blackBefore = i;
  auto in = FadeLevelFrames(frames, blackBefore, palette, true, components);
  ASSERT_EQ(in.size(), 33u);
  std::uint64_t apart = build == Build::kInfoview ? 1 : 2;
  for (std::size_t i = 2; i < in.size(); ++i) EXPECT_EQ(in[i] - in[i - 1], apart) << "fade-in level " << i;
  // And back down to black at the exit.
  std::size_t exitFrom = static_cast<std::size_t>(rest - frames.begin()) + 260;
  auto out = FadeLevelFrames(frames, exitFrom, palette, false, components);
  ASSERT_EQ(out.size(), build == Build::kInfoview ? 32u : 33u);  // infoview's black step gives way to the mode set
  for (std::size_t i = 2; i < out.size(); ++i) EXPECT_EQ(out[i] - out[i - 1], apart) << "fade-out level " << i;
}

// Everything of a frame but when it was shown.
bool SameFrame(const platform::VgaFrame& a, const platform::VgaFrame& b) {
  return a.number == b.number && a.state.mode == b.state.mode && a.state.startAddress == b.state.startAddress &&
         a.state.presetRowScan == b.state.presetRowScan && a.state.lineCompare == b.state.lineCompare &&
         a.state.dac == b.state.dac && a.textRow0 == b.textRow0;
}

// A PNG of the dump as 0x00RRGGBB pixels.
std::vector<std::uint32_t> ReadPng(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint32_t> out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_BGRA;
  out.resize(PNG_IMAGE_SIZE(image) / 4);
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  for (auto& p : out) p &= 0x00FFFFFF;
  return out;
}

class WindowFrames : public ::testing::TestWithParam<Build> {};

}  // namespace

TEST_P(WindowFrames, TheWindowShowsEveryFrameOfTheRowMovesAndFadesAsTheRecordDoes) {
  const Build build = GetParam();
  Recorded window = RunInWindow(build);
  ASSERT_GT(window.restFrame, 0u);
  // The window showed every frame once, in order, none before its slot.
  for (std::size_t i = 0; i < window.frames.size(); ++i) {
    const auto& f = window.frames[i];
    ASSERT_EQ(f.number, i + 1);
    ASSERT_GE(f.shownUs, window.originUs + f.number * platform::kVgaFrameNs / 1000) << f.number;
  }
  EXPECT_EQ(Moves(window.frames), ExpectedMoves());
  ExpectEveryFadeLevel(window.frames, build, window.restFrame);

  // The headless record of the same script: frame for frame the same.
  Recorded headless = RunHeadless(build, window.restFrame);
  EXPECT_EQ(headless.restFrame, window.restFrame);
  for (std::size_t i = 0; i < std::min(window.frames.size(), headless.frames.size()); ++i)
    ASSERT_TRUE(SameFrame(headless.frames[i], window.frames[i]))
        << platform::VgaFrameLogLine(headless.frames[i]) << " headless, " << platform::VgaFrameLogLine(window.frames[i])
        << " window, " << platform::VgaFrameLogLine(headless.frames[i - 1]) << " before";
  ASSERT_EQ(headless.frames.size(), window.frames.size());
}

TEST_P(WindowFrames, TheFrameDumpHoldsEachChangedFrameOfTheSequence) {
  const Build build = GetParam();
  // The script at the frames a window run types it (the start-up is the
  // same on every clock): the rest frame comes from a run without keys.
  Recorded plain = RunHeadless(build, 0);
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("infoview-dump-" + std::to_string(::getpid()) + "-" + std::to_string(int(build)));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Recorded dumped = RunHeadless(build, plain.restFrame, dir.string());
  EXPECT_EQ(Moves(dumped.frames), ExpectedMoves());
  ExpectEveryFadeLevel(dumped.frames, build, dumped.restFrame);
  // One file for each frame whose picture differs from the one before, and
  // it is that picture.
  std::map<std::uint64_t, const platform::VgaFrame*> changed;
  for (std::size_t i = 0; i < dumped.frames.size(); ++i)
    if (i == 0 || dumped.frames[i].pixels != dumped.frames[i - 1].pixels)
      changed[dumped.frames[i].number] = &dumped.frames[i];
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ++files;
    std::string name = entry.path().filename().string();
    ASSERT_EQ(name.rfind("frame-", 0), 0u) << name;
    std::uint64_t number = std::stoull(name.substr(6, 6));
    ASSERT_TRUE(changed.count(number)) << name;
    int width = 0, height = 0;
    auto pixels = ReadPng(entry.path().string(), width, height);
    const platform::VgaFrame& frame = *changed[number];
    ASSERT_EQ(width, frame.width);
    ASSERT_EQ(height, frame.height);
    std::vector<std::uint32_t> expected(*frame.pixels);
    for (auto& p : expected) p &= 0x00FFFFFF;
    ASSERT_TRUE(pixels == expected) << name;
  }
  EXPECT_EQ(files, changed.size());
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Reader, WindowFrames, ::testing::Values(Build::kInfoview, Build::kInfoview2),
                         [](const auto& p) { return p.param == Build::kInfoview ? "infoview" : "infoview2"; });
