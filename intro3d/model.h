// model.h - the intro's object model: reading model bytes, and the model
// embedded at build time (the letters "B.B.S.", made by tools/model3d).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "intro3d/renderer.h"

namespace intro3d {

// The embedded model bytes (built from intro3d/data/bbs_logo.shape).
extern const std::uint8_t kShippedModel[];
extern const std::size_t kShippedModelSize;

struct ModelData {
  std::vector<ModelVertex> vertices;
  std::vector<ModelFace> faces;
  Model View() const { return Model{vertices, faces}; }
};

// Reads vertexCount vertices (x, y, z: little-endian 32-bit floats) followed
// by faceCount faces (a, b, c: little-endian signed 16-bit vertex numbers,
// 0-based). Throws std::invalid_argument if the size is not exactly that, the
// counts exceed the renderer's limits, or a face names a missing vertex.
ModelData ParseModel(std::span<const std::uint8_t> bytes, int vertexCount, int faceCount);

// The shipped model: 626 vertices, 1244 faces.
const ModelData& ShippedModel();

}  // namespace intro3d
