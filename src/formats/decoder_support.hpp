// What the bitmap and TGA decoders share: little-endian header fields,
// the refusal, and the move of the pixel rows inside a file's own buffer.
// Of the formats folder only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/decoding.hpp"

namespace quorl {

inline std::uint32_t u16_at(std::span<const std::uint8_t> d, size_t at) {
    return static_cast<std::uint32_t>(d[at] | (d[at + 1] << 8));
}

inline std::uint32_t u32_at(std::span<const std::uint8_t> d, size_t at) {
    return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
           (static_cast<std::uint32_t>(d[at + 2]) << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

inline Decoded refused(Refusal why) { return Decoded{0, why}; }

// Rows of row_bytes each, the first at first and every stride bytes after
// (stride >= row_bytes, first >= 0), become the buffer's rows without gaps
// from its start, in the order they had (or reversed); the buffer is then
// cut to them. Each row moves toward the start, so none is overwritten
// before it has moved.
void gather_rows_in_place(std::vector<std::uint8_t>& buffer, std::uint64_t first, std::uint64_t stride,
                          std::uint64_t row_bytes, std::uint64_t rows, bool reverse);

}  // namespace quorl
