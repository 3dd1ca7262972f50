#include "palette_tool/terrain_order.hpp"

#include <algorithm>
#include <tuple>

#include "formats/game_layout.hpp"

namespace quorl::palette_tool {
namespace {

// Rec. 601 luma times 1000: the lightness the order goes by.
int luma(Rgb c) { return 299 * c.red + 587 * c.green + 114 * c.blue; }

}  // namespace

int hue_family(Rgb c) {
    const int r = c.red, g = c.green, b = c.blue;
    const int high = std::max({r, g, b}), low = std::min({r, g, b});
    const int chroma = high - low;
    if (chroma <= kGreyChroma) return 0;
    // The hue in units of 1/(6 chroma) of a sixth of the circle, 0..6 chroma.
    int hue;
    if (high == r) {
        hue = g - b;
        if (hue < 0) hue += 6 * chroma;
    } else if (high == g) {
        hue = 2 * chroma + b - r;
    } else {
        hue = 4 * chroma + r - g;
    }
    // Twelve families, each a twelfth of the circle, the first centred on red.
    // A twelfth is chroma / 2 units: (hue + chroma / 4) / (chroma / 2).
    return 1 + (4 * hue + chroma) / (2 * chroma) % 12;
}

Palette ordered_terrain(const Palette& palette) {
    Palette out = palette;
    const auto first = out.begin() + kTerrainFirst, last = out.begin() + kTerrainEnd;
    std::stable_sort(first, last, [](const Rgb& a, const Rgb& b) {
        return std::make_tuple(hue_family(a), luma(a), a.red, a.green, a.blue) <
               std::make_tuple(hue_family(b), luma(b), b.red, b.green, b.blue);
    });
    return out;
}

}  // namespace quorl::palette_tool
