/*
 * Turns the raw bytes of a .map into a MapRead, checking the header before anything is stored:
 * each refusal returns at once with problem filled and ok still false, and the image is set only
 * after the last check has passed.
 */
#include "view/map_file.hpp"

namespace quorl::view {

MapRead decode_map(std::span<const std::uint8_t> file) {
    MapRead read;
    if (file.size() < 8) {
        read.problem = "shorter than its 8-byte header";
        return read;
    }
    const auto u16 = [&](size_t at) { return static_cast<std::uint32_t>(file[at] | (file[at + 1] << 8)); };
    const std::uint32_t row_bytes = u16(0);
    const std::uint32_t form = u16(2);
    const std::uint64_t height = u16(4) | (static_cast<std::uint64_t>(u16(6)) << 16);
    if (form > 1) {
        read.problem = "unknown pixel form " + std::to_string(form);
        return read;
    }
    const bool sixteen_bit = form == 1;
    if (sixteen_bit && row_bytes % 2 != 0) {
        read.problem = "odd row length " + std::to_string(row_bytes) + " for 16-bit pixels";
        return read;
    }
    const std::uint64_t width = sixteen_bit ? row_bytes / 2 : row_bytes;
    // Worked out in 64 bits, so a large height cannot wrap round to a size that happens to match.
    // A 16-bit map of 64 x 32 has rows of 128 bytes and needs 8 + 128 * 32 = 4104 bytes, neither
    // more nor less.
    const std::uint64_t need = 8 + std::uint64_t{row_bytes} * height;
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
    read.image.pixels.assign(file.begin() + 8, file.end());
    return read;
}

}  // namespace quorl::view
