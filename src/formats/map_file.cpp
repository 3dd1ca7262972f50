/*
 * Turns pixels into the bytes of a .map and back, in memory only. encode_map has put_map_header
 * fill the first eight bytes and copies the pixels behind them unchanged. decode_map checks the
 * header against the file's size before it copies any pixels, so a refused read carries a problem
 * text and an empty image.
 */
#include "formats/map_file.hpp"

#include <algorithm>
#include <cstdint>

namespace quorl {
namespace {

// Bytes 2..3 of the first header word: 1 for the ARGB4444 form.
constexpr std::uint32_t kSixteenBitForm = 1;

// Does no bounds check: decode_map calls it only once the whole header is known to be there.
std::uint32_t u16_at(std::span<const std::uint8_t> file, size_t at) {
    return static_cast<std::uint32_t>(file[at] | (file[at + 1] << 8));
}

}  // namespace

void put_map_header(std::int32_t width, std::int32_t height, bool sixteen_bit,
                    std::span<std::uint8_t, kMapHeaderBytes> header) {
    // The width must already pass map_width_fits. A 16-bit width of 300 gives 600 + 65536, stored
    // as 58 02 01 00 in hex; 32768 would carry into the form and make it 2.
    const std::uint32_t first = sixteen_bit ? static_cast<std::uint32_t>(width) * 2 + (kSixteenBitForm << 16)
                                            : static_cast<std::uint32_t>(width);
    const auto second = static_cast<std::uint32_t>(height);
    for (int i = 0; i < 4; ++i) {
        header[static_cast<size_t>(i)] = static_cast<std::uint8_t>(first >> (8 * i));
        header[static_cast<size_t>(4 + i)] = static_cast<std::uint8_t>(second >> (8 * i));
    }
}

// The pixel count is not compared with the size given; decode_map refuses a file where they
// differ.
std::vector<std::uint8_t> encode_map(std::int32_t width, std::int32_t height, bool sixteen_bit,
                                     std::span<const std::uint8_t> pixels) {
    std::vector<std::uint8_t> out(kMapHeaderBytes + pixels.size());
    put_map_header(width, height, sixteen_bit, std::span<std::uint8_t, kMapHeaderBytes>(out.data(), kMapHeaderBytes));
    std::copy(pixels.begin(), pixels.end(), out.begin() + kMapHeaderBytes);
    return out;
}

MapRead decode_map(std::span<const std::uint8_t> file) {
    MapRead read;
    if (file.size() < kMapHeaderBytes) {
        read.problem = "shorter than its " + std::to_string(kMapHeaderBytes) + "-byte header";
        return read;
    }
    const std::uint32_t row_bytes = u16_at(file, 0);
    const std::uint32_t form = u16_at(file, 2);
    const std::uint64_t height = u16_at(file, 4) | (static_cast<std::uint64_t>(u16_at(file, 6)) << 16);
    if (form > kSixteenBitForm) {
        read.problem = "unknown pixel form " + std::to_string(form);
        return read;
    }
    const bool sixteen_bit = form == kSixteenBitForm;
    if (sixteen_bit && row_bytes % 2 != 0) {
        read.problem = "odd row length " + std::to_string(row_bytes) + " for 16-bit pixels";
        return read;
    }
    const std::uint64_t width = sixteen_bit ? row_bytes / 2 : row_bytes;
    // At most 65535 × (2^32 - 1) + 8, so 64 bits cannot overflow.
    const std::uint64_t need = kMapHeaderBytes + std::uint64_t{row_bytes} * height;
    // The height needs its own test: with a row length of 0, eight bytes would match any height.
    if (height > INT32_MAX || file.size() != need) {
        read.problem = "holds " + std::to_string(file.size()) + " bytes where its header (" +
                       std::to_string(width) + " x " + std::to_string(height) +
                       (sixteen_bit ? ", 16-bit" : ", 8-bit") + ") needs " + std::to_string(need);
        return read;
    }
    read.ok = true;
    read.image.width = static_cast<std::int32_t>(width);
    read.image.height = static_cast<std::int32_t>(height);
    read.image.sixteen_bit = sixteen_bit;
    read.image.pixels.assign(file.begin() + kMapHeaderBytes, file.end());
    return read;
}

}  // namespace quorl
