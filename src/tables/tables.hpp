// The three 256 × 256 lookup tables the game blends with: translucency,
// alpha blend and luminance (to black or to a fog colour). Cell (row r,
// entry e) is byte r × 256 + e.
#pragma once

#include <array>
#include <cstdint>

#include "formats/game_layout.hpp"
#include "matching/matching.hpp"
#include "palette/colour.hpp"

namespace quorl {


using LookupTable = std::array<std::uint8_t, kTableCells>;

// What one cell of the alpha or luminance table holds: either a fixed
// index, or the Euclidean match of a target colour (computed in double
// precision, rounded once to single precision).
struct CellTarget {
    bool matched = false;
    std::uint8_t fixed = 0;
    float red = 0, green = 0, blue = 0;
};

CellTarget alpha_target(const Palette& palette, int row, int entry);
CellTarget black_luminance_target(const Palette& palette, int row, int entry);
CellTarget fog_luminance_target(const Palette& palette, Rgb fog, int row, int entry);

// The colour cell i of the translucency table is matched to, as blue,
// green, red: the row entry weighted two to one over the column entry.
inline std::array<std::uint8_t, 3> translucency_mix(const Palette& palette, int cell) {
    const Rgb& row = palette[static_cast<size_t>(cell >> 8)];
    const Rgb& column = palette[static_cast<size_t>(cell & 0xff)];
    return {static_cast<std::uint8_t>((column.blue + 2 * row.blue) / 3),
            static_cast<std::uint8_t>((column.green + 2 * row.green) / 3),
            static_cast<std::uint8_t>((column.red + 2 * row.red) / 3)};
}

// Translucency, matched by the weighted distance, so with dithering the
// carried errors run through the cells in order and on into whatever is
// matched next. One thread.
LookupTable build_translucency_table(const Palette& palette, DitherState& dither);

// Sixteen bands of sixteen rows blending every entry with fixed colours;
// rows 160..175 are the identity.
LookupTable build_alpha_table(const Palette& palette);

// Rows 0..31 darken every entry toward black; rows 32..255 are zero.
LookupTable build_black_luminance_table(const Palette& palette);

// Rows 0..15 fade from the fog colour to the palette, rows 16..31 darken;
// rows 32..255 are zero.
LookupTable build_fog_luminance_table(const Palette& palette, Rgb fog);

}  // namespace quorl
