// Golden frames of the shipped model, kept as palette PNG files in
// tests/golden/ (the pixel bytes are the palette indices the renderer
// wrote): any change to the arithmetic, the sort, the filler or the model
// shows here. After a deliberate change, scripts/regenerate_intro_frames.sh writes them
// anew; look at them before committing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "intro3d/intro.h"
#include "intro3d/model.h"
#include "intro3d/renderer.h"
#include "platform/host/png.h"

namespace intro3d {
namespace {

struct Renderer {
  std::vector<std::uint8_t> background = std::vector<std::uint8_t>(kFrameBytes, 0);
  std::vector<std::uint8_t> back = std::vector<std::uint8_t>(kFrameBytes, 0);
  std::vector<std::uint8_t> screen = std::vector<std::uint8_t>(kFrameBytes, 0);
  std::unique_ptr<RenderState> state = std::make_unique<RenderState>();
  Renderer() {
    state->model = ShippedModel().View();
    state->background = background.data();
    state->backBuffer = back.data();
    BuildTrigTables(state->tables);
  }
  const std::vector<std::uint8_t>& Frame() {
    RenderFrame(*state, std::span<std::uint8_t, kFrameBytes>(screen.data(), kFrameBytes));
    return screen;
  }
};

// The colours the intro shows the indices in: its blue shading ramp, black
// elsewhere (for looking at the files; the test compares the indices).
std::vector<std::uint32_t> IntroColours() {
  std::vector<std::uint32_t> colours(256, 0);
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t green = platform::WidenDac(static_cast<std::uint8_t>(i / 2));
    const std::uint32_t blue = platform::WidenDac(static_cast<std::uint8_t>(i));
    colours[static_cast<std::size_t>(kRampFirst + i)] = (green << 8) | blue;
  }
  return colours;
}

std::string GoldenPath(int spin) {
  char name[32];
  std::snprintf(name, sizeof name, "/spin-%03d.png", spin);
  return std::string(INTRO3D_GOLDEN_DIR) + name;
}

bool Regenerating() { return std::getenv("INTRO3D_REGENERATE_GOLDEN") != nullptr; }

TEST(GoldenFrame, ShippedModelAtSpinAngles0And4And88) {
  Renderer r;
  for (const int spin : {0, 4, 88}) {
    r.state->spinAngle = static_cast<std::int16_t>(spin);
    const std::vector<std::uint8_t>& frame = r.Frame();
    const std::string path = GoldenPath(spin);
    if (Regenerating()) {
      platform::IndexedImage image{kScreenWidth, kScreenHeight, frame, IntroColours()};
      ASSERT_TRUE(platform::WriteIndexedPng(path, image)) << path;
      std::printf("wrote %s\n", path.c_str());
      continue;
    }
    const std::optional<platform::IndexedImage> golden = platform::ReadIndexedPng(path);
    ASSERT_TRUE(golden) << "cannot read " << path;
    ASSERT_EQ(golden->width, kScreenWidth) << path;
    ASSERT_EQ(golden->height, kScreenHeight) << path;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) differing += frame[i] != golden->indices[i];
    EXPECT_EQ(differing, 0u) << "spin angle " << spin << ": pixels differ from " << path;
  }
}

TEST(GoldenFrame, TheTurnRepeatsAfter45Frames) {
  Renderer r;
  const std::vector<std::uint8_t> first = r.Frame();
  std::vector<std::uint8_t> previous = first;
  for (int frame = 1; frame < 45; ++frame) {
    const std::vector<std::uint8_t>& now = r.Frame();
    EXPECT_NE(now, previous) << "frame " << frame;
    previous = now;
  }
  EXPECT_EQ(r.state->spinAngle, 0);
  EXPECT_EQ(r.Frame(), first);
}

}  // namespace
}  // namespace intro3d
