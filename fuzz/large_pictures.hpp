// Inputs the fuzz targets leave out: run-length 8-bit bitmaps that claim
// a large picture. Such a file may hold a handful of bytes (the data may
// end early, and the rest of the picture is index 0), so it reaches the
// decoders' 256 MiB limit at no cost; decoding and converting it takes the
// time of filling that memory, which tells nothing about the code's logic
// and under the sanitizers passes the hang limit. Pictures below the bound
// take the same paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace quorl_fuzz {

inline constexpr std::uint64_t kLargestRunLengthPixels = std::uint64_t{1} << 20;

inline bool is_large_run_length_bitmap(const std::uint8_t* data, size_t size) {
    if (size < 34) return false;
    auto u32 = [&](size_t at) {
        return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 | std::uint32_t(data[at + 2]) << 16 |
               std::uint32_t(data[at + 3]) << 24;
    };
    const unsigned bits = data[28] | data[29] << 8;
    if (bits != 8 || u32(30) != 1) return false;
    const std::int64_t width = static_cast<std::int32_t>(u32(18)), height = static_cast<std::int32_t>(u32(22));
    return static_cast<std::uint64_t>(std::llabs(width)) * static_cast<std::uint64_t>(std::llabs(height)) >
           kLargestRunLengthPixels;
}

}  // namespace quorl_fuzz
