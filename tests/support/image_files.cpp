/*
 * Builds BMP and TGA files in memory, byte by byte, for tests to feed to decoders. The two general
 * builders write header fields as given, without checking them against the pixel data, so a test
 * can also describe a malformed file. The shorthand makers fill in a consistent header and pass
 * the caller's rows through them unchanged, so row order and padding are the caller's business.
 */
#include "support/image_files.hpp"

namespace quorl::testing {

// Low byte first, as both formats store numbers: 0x1234 becomes 34 12. Bits above the sixteenth
// are dropped.
void put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Values wrap after 255: from 0, byte 256 is 0 again.
Bytes counting_bytes(size_t count, std::uint8_t first) {
    Bytes out(count);
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

Bytes bmp_file(const BmpHeader& h, const Bytes& table, const Bytes& data) {
    Bytes out{'B', 'M'};
    put32(out, static_cast<std::uint32_t>(h.data_offset + data.size()));
    put32(out, 0);
    put32(out, h.data_offset);
    put32(out, h.info_size);
    put32(out, static_cast<std::uint32_t>(h.width));
    // A negative height keeps its two's complement bits, which BMP reads as rows stored top-down.
    put32(out, static_cast<std::uint32_t>(h.height));
    put16(out, 1);
    put16(out, h.bits);
    put32(out, h.compression);
    put32(out, static_cast<std::uint32_t>(data.size()));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, h.colours_used);
    put32(out, 0);
    // The fields so far take 54 bytes, 14 + 40. A smaller info_size cuts the last ones off, a
    // larger one adds zeros.
    out.resize(14 + h.info_size, 0);
    out.insert(out.end(), table.begin(), table.end());
    // Only ever grows, so a table reaching past data_offset stays whole and the data follows it.
    if (out.size() < h.data_offset) out.resize(h.data_offset, 0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Always 1024 bytes: four per entry, the fourth zero, and entries beyond the input black.
Bytes bmp_colour_table(const Bytes& blue_green_red) {
    Bytes out;
    for (size_t e = 0; e < 256; ++e) {
        for (size_t k = 0; k < 3; ++k) {
            const size_t at = e * 3 + k;
            out.push_back(at < blue_green_red.size() ? blue_green_red[at] : 0);
        }
        out.push_back(0);
    }
    return out;
}

Bytes make_bmp24(int width, int height, const Bytes& file_rows) {
    return bmp_file({.width = width, .height = height}, {}, file_rows);
}

Bytes make_bmp8(int width, int height, const Bytes& table, const Bytes& file_rows) {
    return bmp_file({.width = width, .height = height, .bits = 8, .data_offset = 54 + 1024}, bmp_colour_table(table),
                    file_rows);
}

// Rows get no padding, so width must be a multiple of 4 to meet BMP's 4-byte row alignment.
Bytes solid_bmp24(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    Bytes rows;
    for (int i = 0; i < width * height; ++i) {
        rows.push_back(blue);
        rows.push_back(green);
        rows.push_back(red);
    }
    return make_bmp24(width, height, rows);
}

// The fixed header is 18 bytes; extra sits where TGA keeps the image ID and colour map.
Bytes tga_file(const TgaHeader& h, const Bytes& extra, const Bytes& data) {
    Bytes out{h.id_length, h.colour_map_type, h.image_type};
    put16(out, 0);  // first colour map entry
    put16(out, h.colour_map_length);
    out.push_back(h.colour_map_bits);
    put16(out, 0);  // x origin
    put16(out, 0);  // y origin
    put16(out, h.width);
    put16(out, h.height);
    out.push_back(h.depth);
    out.push_back(h.descriptor);
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Descriptor 8 declares eight alpha bits for 32-bit pixels.
Bytes make_tga(int width, int height, int depth, const Bytes& file_rows) {
    return tga_file({.width = static_cast<std::uint16_t>(width),
                     .height = static_cast<std::uint16_t>(height),
                     .depth = static_cast<std::uint8_t>(depth),
                     .descriptor = static_cast<std::uint8_t>(depth == 32 ? 8 : 0)},
                    {}, file_rows);
}

}  // namespace quorl::testing
