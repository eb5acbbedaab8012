// The shipped model and the model reader; every frame of a turn on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "intro3d/model.h"
#include "intro3d/renderer.h"

namespace intro3d {
namespace {

// Checks that the shipped model is a sound closed surface that stays in view for a whole turn, and
// that the model reader accepts exact input and throws on bad input. The first two tests work on
// the shipped data, the second through the renderer's own rotation and projection. The reader
// tests feed ParseModel small byte images made by ModelBytes.
TEST(ShippedModel, IsAClosedSolidOfTheFullSize) {
  const ModelData& m = ShippedModel();
  ASSERT_EQ(m.vertices.size(), 626u);
  ASSERT_EQ(m.faces.size(), 1244u);
  std::map<std::pair<int, int>, int> edges;
  for (const ModelFace& f : m.faces) {
    const ModelVertex &p = m.vertices[f.a], &q = m.vertices[f.b], &r = m.vertices[f.c];
    const double ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
    const double vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
    // Half the length of the cross product of two sides is the triangle's area, so a face with
    // coinciding or collinear corners fails.
    const double area = std::hypot(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx) / 2;
    EXPECT_GT(area, 0.01) << "face " << &f - m.faces.data();
    // Edges are counted with their direction. Two neighbours wound the same way run along their
    // shared edge in opposite directions, so a repeated direction means a flipped or duplicate
    // face.
    ++edges[{f.a, f.b}];
    ++edges[{f.b, f.c}];
    ++edges[{f.c, f.a}];
  }
  // Closed and consistently wound: each edge once in each direction.
  for (const auto& [edge, uses] : edges) {
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
  }
}

TEST(ShippedModel, EveryFrameOfTheTurnStaysInFrontAndOnScreen) {
  auto state = std::make_unique<RenderState>();
  state->model = ShippedModel().View();
  BuildTrigTables(state->tables);
  for (int spin = 0; spin < 180; spin += 4) {
    // These angles, the centre and the distance must match those in RenderFrame, or the test no
    // longer covers the frames really drawn.
    RotateModel(*state, 89, 0, static_cast<std::int16_t>(2 * spin));
    ProjectVertices(*state, 160, 160, 200);
    for (int i = 1; i <= kMaxVertices; ++i) {
      // With distance 200 this keeps the divisor at 50 or more, far from the clamp to 1.
      ASSERT_GT(state->working[i].z, -150.0f) << "spin " << spin << " vertex " << i;
      ASSERT_GE(state->screenX[i], 0) << "spin " << spin << " vertex " << i;
      // Column 318 is the last one the filler writes, so no part of the object is cut off.
      ASSERT_LE(state->screenX[i], 318) << "spin " << spin << " vertex " << i;
      ASSERT_GE(state->screenY[i], 0) << "spin " << spin << " vertex " << i;
      ASSERT_LE(state->screenY[i], 199) << "spin " << spin << " vertex " << i;
    }
  }
}

// Builds the reader's input: each float as four bytes, lowest first, then each face number as two.
std::vector<std::uint8_t> ModelBytes(const std::vector<float>& coords, const std::vector<int>& faces) {
  std::vector<std::uint8_t> out;
  for (float c : coords) {
    std::uint32_t bits;
    std::memcpy(&bits, &c, 4);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
  }
  for (int v : faces) {
    // The conversion wraps, so -1 is stored as the bytes FF FF and can be used to test a negative
    // vertex number.
    const auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

TEST(ParseModel, ReadsLittleEndianFloatsAndFaceNumbers) {
  const auto bytes = ModelBytes({1.5f, -2.25f, 1e-3f, 4, 5, 6, 7, 8, 9}, {0, 1, 2});
  const ModelData m = ParseModel(bytes, 3, 1);
  ASSERT_EQ(m.vertices.size(), 3u);
  EXPECT_EQ(m.vertices[0].x, 1.5f);
  EXPECT_EQ(m.vertices[0].y, -2.25f);
  EXPECT_EQ(m.vertices[0].z, 1e-3f);
  EXPECT_EQ(m.vertices[2].z, 9.0f);
  ASSERT_EQ(m.faces.size(), 1u);
  EXPECT_EQ(m.faces[0].c, 2);
}

TEST(ParseModel, RejectsWrongSizesAndMissingVertices) {
  const auto good = ModelBytes({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  // The good image is 9 * 4 + 3 * 2 = 42 bytes. One byte less must fail, and so must claiming a
  // second face, which would need 48.
  EXPECT_THROW(ParseModel(std::span(good).first(good.size() - 1), 3, 1), std::invalid_argument);
  EXPECT_THROW(ParseModel(good, 3, 2), std::invalid_argument);
  // With three vertices the valid numbers are 0..2, so 3 is the first one past the end.
  EXPECT_THROW(ParseModel(ModelBytes({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 3}), 3, 1), std::invalid_argument);
  EXPECT_THROW(ParseModel(ModelBytes({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, -1, 2}), 3, 1), std::invalid_argument);
  EXPECT_THROW(ParseModel({}, kMaxVertices + 1, 0), std::invalid_argument);
}

}  // namespace
}  // namespace intro3d
