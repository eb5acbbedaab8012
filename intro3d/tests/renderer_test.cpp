// Renderer: tables, rotation, projection, sort, shading and the filler.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "intro3d/renderer.h"
#include "testing/case_name.h"

namespace intro3d {
namespace {

// A state over a model of its own and zeroed buffers.
struct Fixture {
  std::vector<ModelVertex> vertices;
  std::vector<ModelFace> faces;
  std::unique_ptr<RenderState> state = std::make_unique<RenderState>();
  std::vector<std::uint8_t> background = std::vector<std::uint8_t>(kFrameBytes, 0);
  std::vector<std::uint8_t> back = std::vector<std::uint8_t>(kFrameBytes, 0);

  explicit Fixture(std::vector<ModelVertex> v = {}, std::vector<ModelFace> f = {})
      : vertices(std::move(v)), faces(std::move(f)) {
    state->model = Model{vertices, faces};
    state->background = background.data();
    state->backBuffer = back.data();
    BuildTrigTables(state->tables);
  }
  std::uint8_t Pixel(int x, int y) const { return back[static_cast<std::size_t>(y * kScreenWidth + x)]; }
};

bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

TEST(TrigTables, AnglesAreRoundedToFloatBeforeSinAndCos) {
  TrigTables t;
  BuildTrigTables(t);
  EXPECT_EQ(t.sinTable[0], 0.0f);
  EXPECT_EQ(t.cosTable[0], 1.0f);
  EXPECT_EQ(t.sinTable[90], 1.0f);
  // float(pi / 2) lies just above pi / 2 and float(pi) just above pi, so
  // these are small negative numbers, not the double-angle 6e-17 and 1e-16.
  EXPECT_FLOAT_EQ(t.cosTable[90], -4.3711388e-08f);
  EXPECT_FLOAT_EQ(t.sinTable[180], -8.7422777e-08f);
  EXPECT_EQ(t.cosTable[180], -1.0f);
  EXPECT_NE(t.sinTable[360], 0.0f);
}

TEST(RotateModel, ZeroAnglesSkipTheirStepsBitForBit) {
  Fixture fx({{12.3456f, -7.891f, 33.3333f}, {-155.25f, 41.9f, 6.01f}, {0.1f, 0.2f, 0.3f}});
  const auto& s = fx.state->tables.sinTable;
  const auto& k = fx.state->tables.cosTable;
  const std::int16_t a1 = 89, a3 = 136;
  RotateModel(*fx.state, a1, 0, 0);
  for (std::size_t i = 0; i < fx.vertices.size(); ++i) {
    const ModelVertex& m = fx.vertices[i];
    const float y1 = k[a1] * m.y - s[a1] * m.z;
    const float z1 = s[a1] * m.y + k[a1] * m.z;
    const WorkingVertex& w = fx.state->working[i + 1];
    EXPECT_TRUE(SameBits(w.x, m.x) && SameBits(w.y, y1) && SameBits(w.z, z1)) << "vertex " << i;
  }
  // Step 2 skipped, step 3 applied to the step-1 result.
  RotateModel(*fx.state, a1, 0, a3);
  for (std::size_t i = 0; i < fx.vertices.size(); ++i) {
    const ModelVertex& m = fx.vertices[i];
    const float y1 = k[a1] * m.y - s[a1] * m.z;
    const float z1 = s[a1] * m.y + k[a1] * m.z;
    const float x3 = k[a3] * m.x + s[a3] * z1;
    const float z3 = -s[a3] * m.x + k[a3] * z1;
    const WorkingVertex& w = fx.state->working[i + 1];
    EXPECT_TRUE(SameBits(w.x, x3) && SameBits(w.y, y1) && SameBits(w.z, z3)) << "vertex " << i;
  }
  // A full turn is not the same as no turn: sin 360 is not exactly 0, so the
  // skip is what keeps the coordinates exact.
  RotateModel(*fx.state, a1, 360, 0);
  EXPECT_FALSE(SameBits(fx.state->working[1].x, fx.vertices[0].x));
}

TEST(ProjectVertices, RoundsHalfToEvenAndTruncatesTowardZero) {
  Fixture fx({{10.0f, -20.0f, 56.0f},  // d 256: (170, 140)
              {100.0f, 0.0f, 0.5f},    // d round(200.5) = 200, not 201: x 288
              {-1.0f, 1.0f, 0.0f},     // -256 div 200 = -1, toward zero
              {1.5f, 0.0f, 1.5f}});    // d round(201.5) = 202; round(384) div 202 = 1
  RotateModel(*fx.state, 0, 0, 0);     // working = model, exactly
  ProjectVertices(*fx.state, 160, 160, 200);
  const std::vector<std::pair<int, int>> expected = {{170, 140}, {288, 160}, {159, 161}, {161, 160}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fx.state->screenX[i + 1], expected[i].first) << "vertex " << i;
    EXPECT_EQ(fx.state->screenY[i + 1], expected[i].second) << "vertex " << i;
  }
}

TEST(ProjectVertices, PointsAtOrBehindTheViewerStayFarOffScreen) {
  Fixture fx({{1000.0f, -1000.0f, -200.0f}, {50.0f, 50.0f, -350.0f}, {0.0f, 0.0f, -199.6f}});
  RotateModel(*fx.state, 0, 0, 0);
  ProjectVertices(*fx.state, 160, 160, 200);
  EXPECT_EQ(fx.state->screenX[1], 32767);
  EXPECT_EQ(fx.state->screenY[1], -32768);
  EXPECT_EQ(fx.state->screenX[2], 160 + 12800);
  EXPECT_EQ(fx.state->screenX[3], 160);
}

struct Span {
  int y, left, right;  // columns left..right-1 of row y
};

struct FillCase {
  std::string name;
  std::array<std::int16_t, 8> corners;  // x1, y1, ..., x4, y4
  std::vector<Span> spans;              // every row not listed stays empty
};

class FillQuadTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillQuadTest, FillsExactlyTheClippedSpans) {
  const FillCase& c = GetParam();
  Fixture fx;
  const auto& p = c.corners;
  FillQuad(*fx.state, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 7);
  std::vector<std::uint8_t> expected(kFrameBytes, 0);
  for (const Span& s : c.spans)
    for (int x = s.left; x < s.right; ++x) expected[static_cast<std::size_t>(s.y * kScreenWidth + x)] = 7;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      ASSERT_EQ(fx.Pixel(x, y), expected[static_cast<std::size_t>(y * kScreenWidth + x)])
          << c.name << " at column " << x << " row " << y;
}

std::vector<Span> Rows(int first, int last, int left, int right) {
  std::vector<Span> out;
  for (int y = first; y <= last; ++y) out.push_back({y, left, right});
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillQuadTest,
    testing::Values(FillCase{"AboveRowZero", {10, -30, 60, -5, 30, -1, 30, -1}, {}},
                    FillCase{"BelowRow199", {10, 200, 60, 250, 30, 230, 30, 230}, {}},
                    FillCase{"FlatRowHasNoEdgeCrossing", {10, 50, 60, 50, 30, 50, 30, 50}, {}},
                    // Corners far left and right: cut at column 0 and before column 319.
                    FillCase{"AcrossLeftAndRightEdges", {-400, 10, 700, 10, 700, 13, -400, 13}, Rows(10, 13, 0, 319)},
                    // The apex row holds one edge point only: one pixel.
                    FillCase{"SingleVertexRowFillsOnePixel",
                             {100, 50, 110, 52, 90, 52, 90, 52},
                             {{50, 100, 101}, {51, 95, 106}, {52, 90, 111}}},
                    FillCase{"CutAtRowZero", {5, -2, 5, 1, 8, 1, 8, 1}, {{0, 5, 8}, {1, 5, 9}}},
                    FillCase{"CutAtRow199", {300, 198, 330, 198, 330, 400, 300, 400}, Rows(198, 199, 300, 319)}),
    testing_support::CaseName());

TEST(DrawSpan, WritesRightMinusLeftBytes) {
  Fixture fx;
  DrawSpan(*fx.state, 3, 7, 2, 9);
  DrawSpan(*fx.state, 5, 5, 3, 9);
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(fx.Pixel(x, 2), (x >= 3 && x < 7) ? 9 : 0) << x;
    EXPECT_EQ(fx.Pixel(x, 3), 0) << x;
  }
}

TEST(SortFaces, SortsAscendingAndLeavesTiesInTheProcedureOrder) {
  struct Case {
    std::vector<std::int16_t> depth;
    std::vector<std::int16_t> order;  // expected order afterwards
  };
  const std::vector<Case> cases = {
      {{5, 5, 5, 5}, {3, 4, 1, 2}},
      {{2, 1, 2, 1}, {4, 2, 1, 3}},  // a stable sort would give 2, 4, 1, 3
      {{5, 5, 5}, {3, 2, 1}},
      {{9, -3, 7, 0}, {2, 4, 3, 1}},
  };
  for (const Case& c : cases) {
    Fixture fx;
    const int n = static_cast<int>(c.depth.size());
    for (int f = 1; f <= n; ++f) {
      fx.state->depth[f] = c.depth[f - 1];
      fx.state->order[f] = static_cast<std::int16_t>(f);
    }
    SortFaces(*fx.state, 1, n);
    for (int f = 1; f <= n; ++f) {
      EXPECT_EQ(fx.state->order[f], c.order[f - 1]) << "case " << &c - cases.data() << " slot " << f;
      EXPECT_EQ(fx.state->depth[f], c.depth[fx.state->order[f] - 1]);
      if (f > 1) {
        EXPECT_LE(fx.state->depth[f - 1], fx.state->depth[f]);
      }
    }
  }
}

TEST(FaceColour, FollowsTheLightAndEdgeOnIs130) {
  struct Case {
    const char* name;
    WorkingVertex p, q, r;
    int colour;
  };
  // The normal is (q - p) x (r - p); the light is (1, 0, -1).
  const std::vector<Case> cases = {
      {"normal along -y, edge-on", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 130},
      {"normal along +y, edge-on", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 130},
      {"normal (-1, 0, -1), edge-on", {0, 0, 0}, {0, 1, 0}, {1, 0, -1}, 130},
      {"facing the viewer", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 140},
      {"facing away", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 120},
      {"facing the light", {0, 0, 0}, {0, 1, 0}, {1, 0, 1}, 144},
      {"away from the light", {0, 0, 0}, {1, 0, 1}, {0, 1, 0}, 116},
  };
  for (const Case& c : cases) EXPECT_EQ(FaceColour(c.p, c.q, c.r), c.colour) << c.name;
}

TEST(RenderFrame, DrawsDeepestFirstAndAdvancesTheSpin) {
  // Two squares one behind the other, the near one smaller: the near one
  // must end up on top whatever their order in the model.
  std::vector<ModelVertex> v;
  auto square = [&](float half, float depthY) {
    // Tilted 89 degrees about x, model y becomes depth and model z height.
    v.push_back({-half, depthY, 40 - half});
    v.push_back({half, depthY, 40 - half});
    v.push_back({half, depthY, 40 + half});
    v.push_back({-half, depthY, 40 + half});
  };
  square(10, -20);  // near
  square(30, 30);   // far
  std::vector<ModelFace> f = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}};
  Fixture fx(v, f);
  std::vector<std::uint8_t> screen(kFrameBytes, 0xEE);
  RenderFrame(*fx.state, std::span<std::uint8_t, kFrameBytes>(screen.data(), kFrameBytes));
  EXPECT_EQ(fx.state->spinAngle, 4);
  EXPECT_EQ(std::memcmp(screen.data(), fx.back.data(), kFrameBytes), 0);
  // Centre of the picture: the near square (wound to face away, so darker);
  // around it the rim of the far one, facing the viewer. Drawn in model
  // order instead, the far square would cover the near one.
  const int cx = 160, cy = 160 - 256 * 40 / 200;
  const std::uint8_t nearColour = fx.Pixel(cx, cy);
  const std::uint8_t farColour = fx.Pixel(cx + 25, cy);
  EXPECT_EQ(nearColour, 120);  // wound facing away from the viewer
  EXPECT_EQ(farColour, 140);
  EXPECT_EQ(fx.Pixel(5, 5), 0);
}

TEST(SpinAngle, RunsZeroToOneSeventySixInStepsOfFour) {
  std::int16_t a = 0;
  for (int frame = 1; frame < 45; ++frame) {
    a = NextSpinAngle(a);
    EXPECT_EQ(a, 4 * frame);
  }
  EXPECT_EQ(NextSpinAngle(a), 0);
}

}  // namespace
}  // namespace intro3d
