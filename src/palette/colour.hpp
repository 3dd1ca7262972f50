// Colours and palettes as the game stores them: red, green, blue bytes.
#pragma once

#include <array>
#include <cstdint>

namespace quorl {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// 256 entries in index order; its file form (.act) is these 768 bytes as
// they stand, entry 0 first.
using Palette = std::array<Rgb, 256>;
static_assert(sizeof(Rgb) == 3 && sizeof(Palette) == 768, "a palette is 768 packed bytes");

}  // namespace quorl
