// Mapping colours to palette entries: the weighted distance (with the
// carried-error dithering) for textures and the translucency table, the
// Euclidean distance for the alpha and luminance tables. The matchers
// themselves are in fast_matching.hpp.
#pragma once

#include <cstdint>
#include <span>

#include "palette/colour.hpp"

namespace quorl {

// Dithering switch and the errors carried from one weighted match to the
// next. The switch is set per folder; the errors start at zero and are
// never reset during a run: they flow across rows, images, mip levels,
// the translucency table and folders, and so shape every later match.
struct DitherState {
    std::int32_t enabled = 0;
    std::int32_t error_red = 0;
    std::int32_t error_green = 0;
    std::int32_t error_blue = 0;
};

// The plain scans over entries 0..254 that both the fast matchers (for
// targets outside their grids) and the straightforward versions in the
// tests use; ties go to the lowest index.

// Nearest entry by weighted distance to the colour (red, green, blue),
// which may lie outside 0..255 once a carried error is taken off.
std::uint8_t scan_weighted(const Palette& palette, std::int32_t red, std::int32_t green,
                           std::int32_t blue);

// The Euclidean distance of the tables: computed in double precision from
// single-precision channels, summed blue, red, green, and truncated to an
// integer, so that distances that differ only in their fraction tie.
inline std::int32_t euclid_distance(const Rgb& entry, double red, double green, double blue) {
    const double dr = static_cast<double>(entry.red) - red;
    const double dg = static_cast<double>(entry.green) - green;
    const double db = static_cast<double>(entry.blue) - blue;
    return static_cast<std::int32_t>((db * db + dr * dr) + dg * dg);
}

// Nearest entry by euclid_distance; the channels are single precision
// values on the 0..255 scale (above 255 allowed).
std::uint8_t scan_euclid(const Palette& palette, float red, float green, float blue);

// The carried-error rule of dithering: after a match, the errors become a
// third of the plain error of this match, truncated toward zero; they
// replace the carried errors rather than adding to them.
inline void carry_errors(DitherState& dither, const Rgb& chosen, std::int32_t red, std::int32_t green,
                         std::int32_t blue) {
    dither.error_red = (chosen.red - red) / 3;
    dither.error_green = (chosen.green - green) / 3;
    dither.error_blue = (chosen.blue - blue) / 3;
}

}  // namespace quorl
