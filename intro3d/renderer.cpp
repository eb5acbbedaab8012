// renderer.cpp - rotation, projection, depth sort, flat shading and the
// scan-line filler of the intro's 3D object.
#include "intro3d/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace intro3d {
namespace {

// Turns the model into one 320x200 picture of palette indices per frame. RenderFrame drives the
// steps: rotate into the working vertices, project them to the screen, sort the faces by depth,
// then shade and fill each face from the deepest to the nearest, so nearer faces paint over
// farther ones. The steps pass their results only through RenderState, so their order matters. The
// trig tables and both buffers must be set up before the first frame.
constexpr int kLastRow = kScreenHeight - 1;    // 199
constexpr int kLastColumn = kScreenWidth - 1;  // 319, never filled

// Rounds half to even (the default rounding mode) and saturates at the
// 32-bit limits; NaN becomes 0. The model keeps every value far inside.
std::int32_t RoundToInt32(float value) {
  const float r = std::nearbyint(value);
  if (!(r == r)) return 0;
  // 2147483648.0f is exact as a float while INT32_MAX is not, so the upper test uses >=. The lower
  // limit is exact and fits, so < is enough.
  if (r >= 2147483648.0f) return INT32_MAX;
  if (r < -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(r);
}

std::int16_t SaturateToInt16(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

void BuildTrigTables(TrigTables& tables) {
  for (int a = 0; a <= 360; ++a) {
    const float radians = static_cast<float>(std::numbers::pi * a / 180.0);
    tables.sinTable[a] = static_cast<float>(std::sin(static_cast<double>(radians)));
    tables.cosTable[a] = static_cast<float>(std::cos(static_cast<double>(radians)));
  }
}

void RotateModel(RenderState& state, std::int16_t a1, std::int16_t a2, std::int16_t a3) {
  const auto& sinT = state.tables.sinTable;
  const auto& cosT = state.tables.cosTable;
  // The tables are read before any step is skipped, so all three angles must lie in 0..360.
  const float s1 = sinT[a1], k1 = cosT[a1];
  const float s2 = sinT[a2], k2 = cosT[a2];
  const float s3 = sinT[a3], k3 = cosT[a3];
  const std::size_t count = state.model.vertices.size();
  for (std::size_t i = 1; i <= count; ++i) {
    const ModelVertex& m = state.model.vertices[i - 1];
    WorkingVertex& w = state.working[i];
    // Each step is stored as floats before the next one reads it.
    w.x = m.x;
    w.y = k1 * m.y - s1 * m.z;
    w.z = s1 * m.y + k1 * m.z;
    if (a2 > 0) {
      // Both new values need both old ones, so they are held in locals until the pair is done.
      const float x = k2 * w.x - s2 * w.y;
      const float y = s2 * w.x + k2 * w.y;
      w.x = x;
      w.y = y;
    }
    if (a3 > 0) {
      const float x = k3 * w.x + s3 * w.z;
      const float z = -s3 * w.x + k3 * w.z;
      w.x = x;
      w.z = z;
    }
  }
}

void ProjectVertices(RenderState& state, std::int16_t centreX, std::int16_t centreY, std::int16_t distance) {
  const std::size_t count = state.model.vertices.size();
  const float dist = distance;
  for (std::size_t i = 1; i <= count; ++i) {
    const WorkingVertex& w = state.working[i];
    std::int32_t d = RoundToInt32(dist + w.z);
    if (d <= 0) d = 1;  // at or behind the viewer: off screen, never a division by zero
    // The product is rounded first, then the integer division truncates toward zero. With x = 1.5,
    // z = 1.5 and distance 200, d is 202, 384 / 202 is 1, and the column is 161.
    const std::int64_t sx = std::int64_t{centreX} + RoundToInt32(256.0f * w.x) / d;
    const std::int64_t sy = std::int64_t{centreY} + RoundToInt32(256.0f * w.y) / d;
    state.screenX[i] = SaturateToInt16(sx);
    state.screenY[i] = SaturateToInt16(sy);
  }
}

void SortFaces(RenderState& state, int low, int high) {
  auto& depth = state.depth;
  auto& order = state.order;
  int i = low;
  int j = high;
  // The pivot is a copy, because the swaps below may move the element it came from.
  const std::int16_t pivot = depth[(low + high) / 2];
  do {
    while (depth[i] < pivot) ++i;
    while (pivot < depth[j]) --j;
    // Equal indices must pass too, so that both move on and the loop ends. Equal depths are
    // swapped as well: four equal ones leave order 3, 4, 1, 2.
    if (i <= j) {
      std::swap(depth[i], depth[j]);
      std::swap(order[i], order[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (low < j) SortFaces(state, low, j);
  if (i < high) SortFaces(state, i, high);
}

// Does no clipping. It needs left <= right, since a negative length would turn into a huge size;
// equal values write nothing.
void DrawSpan(RenderState& state, int left, int right, int y, std::uint8_t colour) {
  std::memset(state.backBuffer + y * kScreenWidth + left, colour, static_cast<std::size_t>(right - left));
}

void FillQuad(RenderState& state, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3,
              std::int16_t y3, std::int16_t x4, std::int16_t y4, std::uint8_t colour) {
  const int xs[4] = {x1, x2, x3, x4};
  const int ys[4] = {y1, y2, y3, y4};
  int ymin = std::min({ys[0], ys[1], ys[2], ys[3]});
  int ymax = std::max({ys[0], ys[1], ys[2], ys[3]});
  if (ymin > kLastRow || ymax < 0) return;
  ymin = std::max(ymin, 0);
  ymax = std::min(ymax, kLastRow);
  for (int y = ymin; y <= ymax; ++y) {
    // Starts as an empty span. If every edge is flat, left stays 320 and right becomes 0, so
    // nothing is drawn.
    int left = kScreenWidth;
    int right = -1;
    // Edges 4-1, 1-2, 2-3, 3-4, from start s to end e.
    for (int e = 0; e < 4; ++e) {
      const int s = (e + 3) % 4;
      const int sy = ys[s], ey = ys[e];
      if (sy == ey) continue;
      // Skips the edge if the row is outside it, whichever end is higher. Both end rows count, so
      // a corner row gets its point.
      if ((y < sy || y > ey) && (y < ey || y > sy)) continue;
      // 64-bit product: far off-screen corners must not overflow.
      const int x = xs[s] + static_cast<int>(std::int64_t{y - sy} * (xs[e] - xs[s]) / (ey - sy));
      // The row is filled between its outermost crossings. For corners (100,50), (110,52),
      // (90,52), row 51 crosses at 95 and 105, so columns 95..105 are filled.
      left = std::min(left, x);
      right = std::max(right, x);
    }
    right += 1;  // end becomes exclusive
    left = std::max(left, 0);
    right = std::min(right, kLastColumn);
    if (left <= right) DrawSpan(state, left, right, y, colour);
  }
}

std::uint8_t FaceColour(const WorkingVertex& p, const WorkingVertex& q, const WorkingVertex& r) {
  const float nx = (p.y - q.y) * (p.z - r.z) - (p.z - q.z) * (p.y - r.y);
  const float ny = (p.z - q.z) * (p.x - r.x) - (p.x - q.x) * (p.z - r.z);
  const float nz = (p.x - q.x) * (p.y - r.y) - (p.y - q.y) * (p.x - r.x);
  const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // A face that rounding has flattened to nothing is lit as if edge-on.
  if (!(length > 0.0f)) return 130;
  const float ux = nx / length, uy = ny / length, uz = nz / length;
  // The light is not of unit length, so the intensity reaches about 1.41 either way and colours
  // run from 116 to 144.
  const float intensity = ux * 1.0f + uy * 0.0f + uz * -1.0f;
  return static_cast<std::uint8_t>(RoundToInt32(intensity * 10.0f) + 130);
}

void RenderFrame(RenderState& state, std::span<std::uint8_t, kFrameBytes> screen) {
  const std::int16_t spin = state.spinAngle;
  state.spinAngle = NextSpinAngle(spin);
  // The doubled spin turns the object 8 degrees a frame, a full turn in 45 frames. The largest
  // angle, 2 * 176 = 352, stays inside the tables.
  RotateModel(state, 89, 0, static_cast<std::int16_t>(2 * spin));
  ProjectVertices(state, 160, 160, 200);
  std::memcpy(state.backBuffer, state.background, kFrameBytes);

  const std::span<const ModelFace> faces = state.model.faces;
  const int faceCount = static_cast<int>(faces.size());
  for (int f = 1; f <= faceCount; ++f) {
    const ModelFace& face = faces[f - 1];
    const float sum = state.working[face.a + 1].z + state.working[face.b + 1].z + state.working[face.c + 1].z;
    // Larger z is farther away. The sum of the three z values is rounded before the division, so
    // 200.4 gives 200 / 3 = 66.
    state.depth[f] = SaturateToInt16(RoundToInt32(sum) / 3);
    state.order[f] = static_cast<std::int16_t>(f);
  }
  // The sort reads depths before it compares its bounds, so it must not run on an empty range.
  if (faceCount > 0) SortFaces(state, 1, faceCount);

  for (int k = faceCount; k >= 1; --k) {  // deepest first
    const ModelFace& face = faces[state.order[k] - 1];
    const int a = face.a + 1, b = face.b + 1, c = face.c + 1;
    const std::uint8_t colour = FaceColour(state.working[a], state.working[b], state.working[c]);
    // A triangle is passed as a quad with its third corner repeated; the edge between the two
    // copies is flat and is skipped.
    FillQuad(state, state.screenX[a], state.screenY[a], state.screenX[b], state.screenY[b], state.screenX[c],
             state.screenY[c], state.screenX[c], state.screenY[c], colour);
  }
  std::memcpy(screen.data(), state.backBuffer, kFrameBytes);
}

}  // namespace intro3d
