// Golden frames of the shipped model: any change to the arithmetic, the
// sort, the filler or the model shows here.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "intro3d/model.h"
#include "intro3d/renderer.h"

namespace intro3d {
namespace {

// FNV-1a, 64 bits.
std::uint64_t Checksum(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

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

TEST(GoldenFrame, ShippedModelAtSpinAngles0And4And88) {
  struct Golden {
    std::int16_t spin;
    std::uint64_t checksum;
  };
  const Golden golden[] = {
      {0, 0x628517a87c7dafcdull},
      {4, 0xffa1aa80bcfb4f24ull},
      {88, 0x1dfc2c9a30e77825ull},
  };
  Renderer r;
  for (const Golden& g : golden) {
    r.state->spinAngle = g.spin;
    EXPECT_EQ(Checksum(r.Frame()), g.checksum) << "spin angle " << g.spin << std::hex
                                                << " checksum 0x" << Checksum(r.screen);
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
