// Mapping colours to palette entries: the weighted matcher (with the
// carried-error dithering) for textures and the translucency table, and
// the Euclidean matcher for the alpha and luminance tables.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/source_image.hpp"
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

// Entries 0..254 are candidates; 255 is never returned.
inline constexpr int kMatchableEntries = 255;

// Weighted squared distance 3·dR² + 4·dG² + 2·dB²: the eye is most
// sensitive to green and least to blue.
inline std::int32_t weighted_distance(std::int32_t dr, std::int32_t dg, std::int32_t db) {
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// The nearest entry to the colour at bgr (blue, green, red bytes), with the
// carried errors added to the differences when dithering is on; then, with
// dithering on, the errors become a third of this match's error.
std::uint8_t match_colour(const Palette& palette, DitherState& dither, const std::uint8_t* bgr);

// One match per pixel of a 3-byte-per-pixel image, in buffer order.
std::vector<std::uint8_t> quantise_image(const Palette& palette, DitherState& dither,
                                         const SourceImage& image);

// Nearest entry by plain squared distance, computed in double precision
// and truncated to an integer before comparing; the arguments are single
// precision values on the 0..255 scale (above 255 allowed).
std::uint8_t match_colour_euclid(const Palette& palette, float red, float green, float blue);

}  // namespace quorl
