#pragma once

#include <cstdint>
#include <vector>

namespace quorl {

// A decoded texture: width × height pixels of 3 bytes (blue, green, red)
// or 4 bytes (blue, green, red, alpha), rows without gaps, buffer row 0
// first. Which row of the picture row 0 is depends on the reader.
struct SourceImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

}  // namespace quorl
