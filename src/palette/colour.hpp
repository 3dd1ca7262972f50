// Palettes as the game stores them, entries of red, green and blue bytes
// (Rgb), and the distance between two colours.
#pragma once

#include <array>
#include <cstdint>

#include "formats/game_layout.hpp"

namespace quorl {

// 256 entries in index order; its file form (.act) is these 768 bytes as
// they stand, entry 0 first.
using Palette = std::array<Rgb, kPaletteEntries>;
static_assert(sizeof(Rgb) == 3 && sizeof(Palette) == 768, "a palette is 768 packed bytes");

// Entries 0..254 are what matching and colour selection look at; 255 is
// never a match.
inline constexpr int kMatchableEntries = 255;

// The weighted distance 3·dR² + 4·dG² + 2·dB² of texture matching and
// colour selection: the eye is most sensitive to green and least to blue.
// Every exact fast path (candidate bounds, the vectorised selection) uses
// these same weights; changing one changes every .map and palette.
inline constexpr std::int32_t kWeightRed = 3;
inline constexpr std::int32_t kWeightGreen = 4;
inline constexpr std::int32_t kWeightBlue = 2;

inline std::int32_t weighted_distance(std::int32_t dr, std::int32_t dg, std::int32_t db) {
    return kWeightRed * dr * dr + kWeightGreen * dg * dg + kWeightBlue * db * db;
}

}  // namespace quorl
