// png.cpp - PNG files through libpng: RGB frames by its simple API, palette
// images by the full one (the simple API may reorder a palette).
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/host/png.h"

namespace platform {

bool WritePng(const std::string& path, int width, int height, std::span<const std::uint32_t> pixels) {
  // The sign tests come first because a negative size cast to std::size_t would turn into a huge
  // count. Extra pixels beyond width * height are accepted and ignored.
  if (width <= 0 || height <= 0 || pixels.size() < std::size_t(width) * std::size_t(height)) return false;
  std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
  for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i) {
    // The shifts drop the unused top byte: 0x00112233 is stored as the bytes 11, 22, 33, the order
    // PNG_FORMAT_RGB expects.
    rgb[i * 3 + 0] = static_cast<std::uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(pixels[i]);
  }
  // libpng's simple API needs the structure zeroed and its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The row stride is width * 3 with no padding, matching how rgb was filled; the null argument is
  // the colour map, which an RGB image lacks.
  bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

bool WriteIndexedPng(const std::string& path, const IndexedImage& image) {
  // Negative sizes are clamped to 0, so they end in the pixels == 0 refusal instead of wrapping to
  // a large product.
  const std::size_t pixels = std::size_t(std::max(image.width, 0)) * std::size_t(std::max(image.height, 0));
  if (pixels == 0 || image.indices.size() < pixels || image.palette.empty() || image.palette.size() > 256) return false;
  // Indices are checked before the file is opened, so a refused image leaves an existing file
  // untouched. With 16 palette entries, index 15 passes and 16 fails.
  for (std::size_t i = 0; i < pixels; ++i)
    if (image.indices[i] >= image.palette.size()) return false;
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // A null info stands for failure of either creation call; the destroy function copes with a null
  // png.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // The palette and row vectors are built before setjmp, so a libpng error jumps over no
  // constructor or destructor of theirs.
  std::vector<png_color> palette;
  for (std::uint32_t c : image.palette)
    palette.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
  // The row pointers refer straight into image.indices without a copy; the const_cast is there
  // because libpng's row type is not const.
  std::vector<png_bytep> rows;
  rows.reserve(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    rows.push_back(const_cast<png_bytep>(image.indices.data() + std::size_t(y) * std::size_t(image.width)));
  // With no error handler given, libpng reports a failure by jumping back here, where setjmp then
  // returns nonzero.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the system only at this flush, so a full disk can show up here; the
  // closer discards fclose's result.
  return std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
}

std::optional<IndexedImage> ReadIndexedPng(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  // Declared before the jump point: a longjmp back leaves them as they are.
  IndexedImage image;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_init_io(png, file.get());
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_colorp palette = nullptr;
  int entries = 0;
  // Other depths are refused because the copy below takes one byte a pixel; a 4-bit image would
  // pack two pixels into each.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8 ||
      png_get_PLTE(png, info, &palette, &entries) == 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  png_bytepp rows = png_get_rows(png, info);
  // The rows belong to the png structures, so they are copied before the destroy call below; the
  // same holds for the palette.
  for (int y = 0; y < image.height; ++y) image.indices.insert(image.indices.end(), rows[y], rows[y] + image.width);
  for (int i = 0; i < entries; ++i)
    image.palette.push_back((std::uint32_t{palette[i].red} << 16) | (std::uint32_t{palette[i].green} << 8) |
                            palette[i].blue);
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}

}  // namespace platform
