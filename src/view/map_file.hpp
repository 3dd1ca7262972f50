// Reading the game's .map textures back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorl::view {

// A .map as the game takes it: width × height pixels, first row stored
// first, one palette index (8-bit form) or one little-endian ARGB4444
// word (16-bit form) per pixel.
struct MapImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool sixteen_bit = false;
    std::vector<std::uint8_t> pixels;
};

struct MapRead {
    bool ok = false;
    MapImage image;
    std::string problem;  // when not ok: what is wrong, in a few words
};

// Bytes 0..1 are the row length in bytes, bytes 2..3 the pixel form (0 or
// 1), bytes 4..7 the height; the pixels fill the rest of the file exactly.
MapRead decode_map(std::span<const std::uint8_t> file);

}  // namespace quorl::view
