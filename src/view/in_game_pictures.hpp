// Pictures of a palette texture as the game shows it at its light levels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "colour/in_game.hpp"
#include "formats/source_image.hpp"
#include "palette/colour.hpp"
#include "view/png_writer.hpp"

namespace quorl::view {

using colour::faded;
using colour::FadedColour;
using colour::full_light_row;
using colour::InGameFigures;
using colour::InGameTally;
using colour::kLightRows;

// A texture as the game shows it at 8 light levels (rows 0, 4, ..., 28 in
// that order, side by side), and below each the source faded the same way
// (rounded to 8 bits), both scaled down by skipping pixels to at most
// kLevelSide on a side; gaps in the chart grey.
inline constexpr std::int32_t kLevelSide = 64;
inline constexpr int kLevelsShown = 8;
RgbImage render_light_levels(const SourceImage& source, std::span<const std::uint8_t> indices,
                             const Palette& palette, const InGameTally& tally, const std::optional<Rgb>& fog);

// A bar for each of the 32 rows' mean ΔE, row 0 at the left; a line at
// every 5 ΔE, numbered, and the row numbers 0, 4, ..., 28 below.
RgbImage render_row_chart(const InGameFigures& figures);

}  // namespace quorl::view
