// renderer.h - the intro's 3D object renderer: trigonometry tables, rotation,
// perspective projection, depth sort, flat shading and the scan-line filler,
// all drawing into a 320x200 off-screen buffer.
//
// Every step works in plain single precision, rounding each product and sum
// to float in the order written, so a frame is the same bytes on every
// machine (the library is built without fused multiply-add).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace intro3d {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kFrameBytes = kScreenWidth * kScreenHeight;  // 64000
constexpr int kMaxVertices = 626;
constexpr int kMaxFaces = 1244;

struct ModelVertex {
  float x, y, z;
};

// Three vertex numbers, 0-based into the model's vertices.
struct ModelFace {
  std::int16_t a, b, c;
};

struct Model {
  std::span<const ModelVertex> vertices;  // at most kMaxVertices
  std::span<const ModelFace> faces;       // at most kMaxFaces
};

struct WorkingVertex {
  float x, y, z;
};

// Sine and cosine of 0..360 whole degrees.
struct TrigTables {
  std::array<float, 361> sinTable{};
  std::array<float, 361> cosTable{};
};

// The renderer's state for one run. The per-vertex and per-face arrays are
// 1-based: entry 0 is unused, entry i belongs to model vertex (face) i - 1.
struct RenderState {
  Model model;
  TrigTables tables;
  std::array<WorkingVertex, kMaxVertices + 1> working{};
  std::array<std::int16_t, kMaxVertices + 1> screenX{};
  std::array<std::int16_t, kMaxVertices + 1> screenY{};
  std::array<std::int16_t, kMaxFaces + 1> depth{};
  std::array<std::int16_t, kMaxFaces + 1> order{};
  std::uint8_t* background = nullptr;  // kFrameBytes, all black for the run
  std::uint8_t* backBuffer = nullptr;  // kFrameBytes, each frame drawn here
  std::int16_t spinAngle = 0;          // spin angle of the next frame
};

// Builds the tables: each angle pi * a / 180 is computed in double, rounded
// once to float, then its sine and cosine are stored as floats.
void BuildTrigTables(TrigTables& tables);

// Fills the working vertices from the model: about x by a1, then about z by
// a2 (skipped when 0), then about y by a3 (skipped when 0). Angles 0..360.
void RotateModel(RenderState& state, std::int16_t a1, std::int16_t a2, std::int16_t a3);

// Fills screen x and y from the working vertices. A working point at or
// behind the viewer (distance + z rounding to 0 or less) is projected with
// the divisor 1, and the screen coordinates saturate at the 16-bit limits, so
// such a point lands far off screen instead of dividing by zero.
void ProjectVertices(RenderState& state, std::int16_t centreX, std::int16_t centreY, std::int16_t distance);

// Sorts depth[low..high] ascending, moving order along (not stable; faces of
// equal depth end in the order this exact partitioning leaves them).
void SortFaces(RenderState& state, int low, int high);

// Fills the polygon with corners 1-2-3-4 into the back buffer, clipped to
// rows 0..199 and columns 0..318.
void FillQuad(RenderState& state, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3,
              std::int16_t y3, std::int16_t x4, std::int16_t y4, std::uint8_t colour);

// Writes back-buffer pixels left..right-1 of row y.
void DrawSpan(RenderState& state, int left, int right, int y, std::uint8_t colour);

// The flat-shading colour of the triangle p, q, r (working points):
// 130 + round(10 * unit normal . light), light (1, 0, -1).
std::uint8_t FaceColour(const WorkingVertex& p, const WorkingVertex& q, const WorkingVertex& r);

constexpr std::int16_t kSpinStep = 4;
constexpr std::int16_t kSpinWrap = 180;
// The spin angle of the frame after one drawn with spinAngle: 0, 4, ..., 176, 0.
constexpr std::int16_t NextSpinAngle(std::int16_t spinAngle) {
  const int next = spinAngle + kSpinStep;
  return static_cast<std::int16_t>(next >= kSpinWrap ? 0 : next);
}

// Draws one complete frame with the current spin angle into the back buffer,
// copies it to screen (64000 bytes) and advances the spin angle.
void RenderFrame(RenderState& state, std::span<std::uint8_t, kFrameBytes> screen);

}  // namespace intro3d
