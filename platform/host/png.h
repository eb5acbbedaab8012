// png.h - pictures as PNG files: the VGA model's frame dumps (RGB) and
// palette images whose pixel bytes are kept exactly (golden frames).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Writes width x height pixels of 0x00RRGGBB as an RGB PNG. False on failure
// (also when pixels holds fewer than width * height entries).
[[nodiscard]] bool WritePng(const std::string& path, int width, int height, std::span<const std::uint32_t> pixels);

// An 8-bit palette image: one palette index a pixel, row by row, and the
// palette as 0x00RRGGBB (at most 256 entries).
struct IndexedImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<std::uint32_t> palette;
};

// Writes an 8-bit palette PNG. False on failure (also when indices holds
// fewer than width * height entries, the palette is empty or has more than
// 256 entries, or an index names no palette entry).
[[nodiscard]] bool WriteIndexedPng(const std::string& path, const IndexedImage& image);
// Reads an 8-bit palette PNG as it is stored (the indices are not mapped
// through the palette); nothing when the file is missing, broken or of
// another kind.
[[nodiscard]] std::optional<IndexedImage> ReadIndexedPng(const std::string& path);

}  // namespace platform
