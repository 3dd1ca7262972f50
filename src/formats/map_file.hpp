// The game's .map textures, written and read back. A .map is an 8-byte
// header and the pixels: bytes 0..1 the row length in bytes, bytes 2..3
// the pixel form (0: one palette index a pixel; 1: one little-endian
// ARGB4444 word a pixel), bytes 4..7 the height; the first row is stored
// first and the pixels fill the rest of the file exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorl {

inline constexpr size_t kMapHeaderBytes = 8;

// The largest width each form can state in its 16-bit row length (width
// for the 8-bit form, width × 2 for the 16-bit one).
inline constexpr std::int32_t kMaxMap8Width = 65535;
inline constexpr std::int32_t kMaxMap16Width = 32767;

// Whether a texture of that width fits the form's row length.
inline bool map_width_fits(std::int32_t width, bool sixteen_bit) {
    return width <= (sixteen_bit ? kMaxMap16Width : kMaxMap8Width);
}

// No .map the tool makes comes near this: its sources stay below 256 MiB
// of 3-byte pixels. Readers of .map files read no further.
inline constexpr std::uint64_t kMaxMapFileBytes = (std::uint64_t{1} << 28) + 9;

// The header of a .map of that size and form.
void put_map_header(std::int32_t width, std::int32_t height, bool sixteen_bit,
                    std::span<std::uint8_t, kMapHeaderBytes> header);
// The header followed by the pixels.
std::vector<std::uint8_t> encode_map(std::int32_t width, std::int32_t height, bool sixteen_bit,
                                     std::span<const std::uint8_t> pixels);

// A .map as the game takes it: width × height pixels, first row stored
// first, one byte (8-bit form) or two (16-bit form) a pixel.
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

// Reads a whole .map held in memory; refuses one whose header and size
// do not agree.
MapRead decode_map(std::span<const std::uint8_t> file);

}  // namespace quorl
