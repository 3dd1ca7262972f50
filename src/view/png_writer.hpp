// PNG files of the preview, made in memory (the caller writes them).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "palette/colour.hpp"

namespace quorl::view {

// An image of 3-byte pixels (red, green, blue), rows top to bottom
// without gaps.
struct RgbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t* at(std::int32_t x, std::int32_t y) {
        return pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) +
                                static_cast<size_t>(x)) * 3;
    }
};

// A truecolour PNG of the image. Empty when libpng fails (out of memory);
// width and height must be at least 1, as PNG wants.
std::vector<std::uint8_t> encode_png(const RgbImage& image);

// A PNG whose pixels are the given palette indices (one byte each, rows
// top to bottom), drawn through the 256 colours of palette: the indices
// go into the file as they are, so the picture is exact and small.
std::vector<std::uint8_t> encode_indexed_png(std::int32_t width, std::int32_t height,
                                             const Palette& palette,
                                             std::span<const std::uint8_t> indices);

}  // namespace quorl::view
