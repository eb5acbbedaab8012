// png.h - writing pictures as PNG files (frame dumps of the VGA model, the
// intro's shots).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Writes width x height pixels of 0x00RRGGBB as an RGB PNG. False on failure
// (also when pixels holds fewer than width * height entries).
bool WritePng(const std::string& path, int width, int height, std::span<const std::uint32_t> pixels);

}  // namespace platform
