// model.cpp - reads the model bytes embedded in the program.
#include "intro3d/model.h"

#include <bit>
#include <stdexcept>
#include <string>

#include "common/le.h"

namespace intro3d {

ModelData ParseModel(std::span<const std::uint8_t> bytes, int vertexCount, int faceCount) {
  // Checked before the casts below, where a negative count would turn into a huge unsigned size.
  if (vertexCount < 0 || vertexCount > kMaxVertices || faceCount < 0 || faceCount > kMaxFaces)
    throw std::invalid_argument("model counts out of range");
  const std::size_t vertexBytes = static_cast<std::size_t>(vertexCount) * 12;
  const std::size_t faceBytes = static_cast<std::size_t>(faceCount) * 6;
  // The size must match exactly, so truncated data and trailing bytes both fail. For 626 vertices
  // and 1244 faces it is 7512 + 7464 = 14976 bytes.
  if (bytes.size() != vertexBytes + faceBytes)
    throw std::invalid_argument("model data is " + std::to_string(bytes.size()) + " bytes, expected " +
                                std::to_string(vertexBytes + faceBytes));
  ModelData model;
  std::size_t at = 0;
  for (int i = 0; i < vertexCount; ++i, at += 12)
    model.vertices.push_back({std::bit_cast<float>(common::GetU32(bytes, at)),
                              std::bit_cast<float>(common::GetU32(bytes, at + 4)),
                              std::bit_cast<float>(common::GetU32(bytes, at + 8))});
  // The offset carries on from the vertex loop, so the faces start right after the last vertex.
  for (int i = 0; i < faceCount; ++i, at += 6) {
    const ModelFace face{common::GetS16(bytes, at), common::GetS16(bytes, at + 2), common::GetS16(bytes, at + 4)};
    // The numbers are signed, so bytes FF FF read as -1 and are refused here.
    for (std::int16_t v : {face.a, face.b, face.c})
      if (v < 0 || v >= vertexCount)
        throw std::invalid_argument("model face " + std::to_string(i) + " names vertex " + std::to_string(v));
    model.faces.push_back(face);
  }
  return model;
}

// Parsed on the first call and kept until the program ends, so later calls return the same object.
const ModelData& ShippedModel() {
  static const ModelData model = ParseModel({kShippedModel, kShippedModelSize}, kMaxVertices, kMaxFaces);
  return model;
}

}  // namespace intro3d
