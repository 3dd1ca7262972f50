// The search for the game keeps its luminance table and the entries of the
// colours up to date move by move. Its objective must be the one worked out
// plainly, through the tool's own table code, and what it keeps track of
// must be the objective of the palette it returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "formats/game_layout.hpp"
#include "palette_test_support.hpp"
#include "palette_tool/game_refine.hpp"
#include "colour/colour_difference.hpp"
#include "rules/colour_rules.hpp"
#include "tables/tables.hpp"
#include "colour/in_game.hpp"

namespace quorl::palette_tool {

using colour::delta_e;
using colour::lab_of;
using colour::lab_of_real;
namespace {

// Scores a fixed start palette with a slow reference sum, compares that with game_objective, then
// lets refine_for_game change the palette and scores the result by the same sum. The reference
// rebuilds the luminance table from whichever palette it is given, so it shares no running state
// with the search. Each case starts from the same colours and palette, and only the fog and the
// full-light weight differ.
Palette start_palette() {
    Palette start{};
    for (int e = 0; e < 256; ++e) {
        const auto v = static_cast<std::uint8_t>(e);
        // Terrain entries start as a grey ramp, the others as products wrapped to a byte: entry 10
        // outside the terrain range gives 370, 910 and 130, stored as 114, 142 and 130.
        start[static_cast<size_t>(e)] = e >= kTerrainFirst && e < kTerrainEnd
                                            ? Rgb{v, v, v}
                                            : Rgb{static_cast<std::uint8_t>(v * 37), static_cast<std::uint8_t>(v * 91),
                                                  static_cast<std::uint8_t>(v * 13)};
    }
    return start;
}

// Every colour, every row, plainly: the tool's entry, the tool's table.
double plain_objective(const std::vector<CountedColour>& colours, const Palette& palette,
                       const std::optional<Rgb>& fog, double full_light_weight) {
    const LookupTable table = fog ? build_fog_luminance_table(palette, *fog) : build_black_luminance_table(palette);
    double total = 0, pixels = 0;
    for (const CountedColour& c : colours) {
        // The entry is matched once, from the unfaded colour; the light rows then only look that
        // entry up in the table.
        const std::uint8_t entry = tool_match(palette, c.colour);
        double rows = 0;
        for (int r = 0; r < colour::kLightRows; ++r) {
            const colour::FadedColour f = colour::faded(c.colour, r, fog);
            // The table holds 256 entries per light row, so row 2 of entry 5 is at 517.
            const Rgb shown = palette[table[static_cast<size_t>(r * 256 + entry)]];
            rows += delta_e(lab_of_real(f.red, f.green, f.blue), lab_of(shown));
        }
        const double full = delta_e(lab_of(c.colour), lab_of(palette[entry]));
        // A colour with count 10, a row mean of 4, a full-light difference of 6 and weight 0.5
        // adds 10 * (4 + 3) = 70.
        total += c.count * (rows / colour::kLightRows + full_light_weight * full);
        pixels += c.count;
    }
    // Needs at least one counted pixel, as an empty list would divide zero by zero.
    return total / pixels;
}

struct Case {
    const char* name;
    std::optional<Rgb> fog;
    double full_light_weight;
};

TEST(GameRefinement, ObjectiveIsThePlainOneAndTrackedToTheEnd) {
    const std::vector<CountedColour> colours = quorl::testing::clustered_colours(907, 40, 60, 24, 30);
    const Palette start = start_palette();
    for (const Case& c : {Case{"fog", Rgb{150, 160, 175}, 0.5}, Case{"black", std::nullopt, 0.5},
                          Case{"fog, rows only", Rgb{40, 30, 20}, 0.0}}) {
        SCOPED_TRACE(c.name);
        const double plain = plain_objective(colours, start, c.fog, c.full_light_weight);
        EXPECT_NEAR(game_objective(colours, start, c.fog, c.full_light_weight), plain, 1e-9 * plain);

        GameRefinement settings;
        settings.full_light_weight = c.full_light_weight;
        settings.merge_shift = 0;
        settings.rounds = 2;
        settings.random_steps = 150;
        // A mean of colour differences cannot be negative, so -1 fails the comparison below if the
        // search never writes its result.
        double tracked = -1;
        const Palette chosen = refine_for_game(colours, start, c.fog, [](const std::string&) {}, settings, &tracked);
        const double fresh = plain_objective(colours, chosen, c.fog, c.full_light_weight);
        EXPECT_NEAR(tracked, fresh, 1e-9 * fresh);
        // Returning the start palette unchanged would pass the tracking check but not this one.
        EXPECT_LT(fresh, 0.8 * plain);
        for (int e = 0; e < 256; ++e)
            if (e < kTerrainFirst || e >= kTerrainEnd) {
                EXPECT_EQ(chosen[static_cast<size_t>(e)], start[static_cast<size_t>(e)]) << e;
            }
        if (c.fog) {
            // Finding the end of the matchable range means the fog colour is absent from it; a
            // copy in a later entry does not count.
            EXPECT_NE(std::find(chosen.begin(), chosen.begin() + kMatchableEntries, *c.fog),
                      chosen.begin() + kMatchableEntries);
        }
        // The same palette again.
        EXPECT_EQ(refine_for_game(colours, start, c.fog, [](const std::string&) {}, settings), chosen);
    }
}

}  // namespace
}  // namespace quorl::palette_tool
