// The figures both companions print of how much a texture lost in the
// palette: over the CIEDE2000 difference of each pixel from its source.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "colour/colour_difference.hpp"
#include "palette/colour.hpp"

namespace quorl::colour {

// Marks a pixel that is not compared (transparent in the .map).
inline constexpr double kNotCompared = -1;
// Above this a pixel has become another colour.
inline constexpr double kLostDifference = 10;

// The palette's entries in CIELAB.
using PaletteLab = std::array<Lab, 256>;
PaletteLab palette_lab(const Palette& palette);

struct Quality {
    std::uint64_t pixels = 0;   // pixels compared
    double mean = 0;            // mean ΔE
    double percentile_99 = 0;   // 99th percentile, nearest rank
    double share_lost = 0;      // share of pixels above kLostDifference, 0 to 1
};
// The figures over the compared pixels; nothing when no pixel was.
// scratch is working memory, used again from call to call.
std::optional<Quality> summarise(std::span<const double> differences, std::vector<double>& scratch);

}  // namespace quorl::colour
