// The last stage of choosing for the game: entries moved one at a time,
// each move kept only when the objective the game itself gives falls. A
// pixel is shown at full light as the entry the tool's matching gives its
// colour, and at each of the 32 light levels as the entry the luminance
// table holds for that one; the table is the tool's own, kept up to date
// cell by cell as entries move.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "palette/colour.hpp"
#include "palette_tool/counted_colours.hpp"
#include "palette_tool/optimiser.hpp"

namespace quorl::palette_tool {

// The search before this stage needs fewer rounds of its own.
inline constexpr int kRoundsBeforeRefining = 7;

struct GameRefinement {
    // Full light counts this many times the mean over the 32 light levels.
    double full_light_weight = 2.0;
    // Colours are merged by this many low bits of each channel.
    int merge_shift = 3;
    // Rounds of entry updates, moves of little-used entries and small
    // random steps.
    int rounds = 2;
    int random_steps = 300;
    std::uint64_t seed = 0x51A7E5EEDull;
};

// The objective for the colours: per pixel, the mean ΔE over the 32 rows
// of the faded source against the entry the table shows, plus
// full_light_weight times its ΔE at full light; the pixel-weighted mean.
double game_objective(const std::vector<CountedColour>& colours, const Palette& palette,
                      const std::optional<Rgb>& fog, double full_light_weight);

// Improves entries 96..223 of start for the game; the same input gives the
// same palette on every system. The objective the search kept track of
// (on the merged colours) goes to tracked_objective when given.
Palette refine_for_game(const std::vector<CountedColour>& colours, const Palette& start,
                        const std::optional<Rgb>& fog, const ProgressLine& progress,
                        const GameRefinement& settings = {}, double* tracked_objective = nullptr);

}  // namespace quorl::palette_tool
