// Bitmap and TGA files made in code, field by field: the one set of
// header builders every test uses, from the old tools' plain layouts to
// headers that contradict themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorl::testing {

using Bytes = std::vector<std::uint8_t>;

// Little-endian fields, appended.
void put16(Bytes& out, unsigned value);
void put32(Bytes& out, std::uint32_t value);

// 0, 1, 2, ... from first, wrapping at 256: every byte of a row tells
// where it came from.
Bytes counting_bytes(size_t count, std::uint8_t first = 0);

// ---------------------------------------------------------------- BMP

struct BmpHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: rows stored top-down
    unsigned bits = 24;
    std::uint32_t info_size = 40;
    std::uint32_t data_offset = 54;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
};

// The file header, an info header of info_size bytes (fields past the
// first 40 bytes left zero), the colour table, zeros up to data_offset,
// then the pixel data. The size fields state the data given.
Bytes bmp_file(const BmpHeader& header, const Bytes& table, const Bytes& data);

// A full colour table in file form from entries of blue, green, red: 256
// entries of four bytes, the fourth 0 (missing bytes are 0).
Bytes bmp_colour_table(const Bytes& blue_green_red);

// Files in the old tools' fixed layouts. Rows are given in file order
// (the first row stored first), pixels as blue, green, red (, alpha).
Bytes make_bmp24(int width, int height, const Bytes& file_rows);
// table: 256 entries of blue, green, red (768 bytes; missing bytes are 0).
Bytes make_bmp8(int width, int height, const Bytes& table, const Bytes& file_rows);

// A solid-colour 24-bit bitmap (bottom-up, no row padding).
Bytes solid_bmp24(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// ---------------------------------------------------------------- TGA

struct TgaHeader {
    std::uint8_t id_length = 0;
    std::uint8_t colour_map_type = 0;
    std::uint8_t image_type = 2;  // 2 true colour, 10 run-length true colour
    std::uint16_t colour_map_length = 0;
    std::uint8_t colour_map_bits = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t depth = 24;
    std::uint8_t descriptor = 0;  // 0x20 top row first, 0x10 right to left, low bits alpha
};

// The 18-byte header, then extra (ID field and colour map) and data.
Bytes tga_file(const TgaHeader& header, const Bytes& extra, const Bytes& data);

// An uncompressed true-colour TGA as the old tools wrote it: bottom row
// first, 8 alpha bits stated for depth 32.
Bytes make_tga(int width, int height, int depth, const Bytes& file_rows);

}  // namespace quorl::testing
