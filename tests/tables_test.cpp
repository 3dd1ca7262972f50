// The three lookup tables the game blends with: translucency, alpha blend
// and luminance (to black or to a fog colour).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>

#include "reference/reference.hpp"
#include "matching/matching.hpp"
#include "tables/tables.hpp"

namespace quorl {
namespace {

using reference::match_colour_euclid;

// Tests the blending tables from two sides: the target functions, which tell for one cell either
// the colour it aims at or the index it holds, and the finished tables, read back cell by cell.
// Palettes come in two sorts: seeded ones of 256 different colours, where an exact hit has just
// one right answer, and probe palettes, where a few chosen colours compete for a target. A table
// is laid out row after row, so entry 7 of row 2 is at 2 * 256 + 7 = 519. Translucency builds also
// work on a dither state, so each build gets a state of its own.
int cell(int row, int entry) { return row * 256 + entry; }

// 256 different colours.
Palette distinct_palette(unsigned seed) {
    // The same seed gives the same palette on every run: the generator's sequence is fixed by the
    // standard, and a braced list evaluates its three draws from left to right.
    std::mt19937 rng(seed);
    std::set<std::tuple<int, int, int>> used;
    Palette p;
    for (int e = 0; e < 256;) {
        const Rgb c{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                    static_cast<std::uint8_t>(rng())};
        // The index moves on only when the colour is new; a repeated one is drawn again for the
        // same entry. That is why the loop header has no increment.
        if (used.insert({c.red, c.green, c.blue}).second) p[static_cast<size_t>(e++)] = c;
    }
    return p;
}

// A palette with the given leading entries and the rest all one filler.
Palette probe_palette(std::initializer_list<Rgb> leading, Rgb filler) {
    // The list must not be longer than the palette, since the copy goes unchecked over the front
    // of it. The filler takes part in matching too, so it must lie far from the targets or repeat
    // a colour on purpose.
    Palette p;
    p.fill(filler);
    std::copy(leading.begin(), leading.end(), p.begin());
    return p;
}

// --- the targets themselves ----------------------------------------------

TEST(TableTargets, SampleCellsHaveTheirKnownTargets) {
    // Entry 0 holds the colour under test.
    struct Case {
        const char* table;
        int row;
        Rgb colour;
        float red, green, blue;
    };
    // The expected values are exact in binary (sixteenths, thirty-seconds, sixty-fourths, and 9/24
    // = 3/8), so they are compared without a tolerance. For white in alpha row 255 the entry keeps
    // 63/64: 251.015625 + 11.15625 = 262.171875 in red, left above 255.
    const Case cases[] = {
        {"alpha", 0, {10, 20, 30}, 10, 20, 30},
        {"alpha", 15, {0, 0, 0}, 239.0625f, 239.0625f, 239.0625f},       // 15/16 of white
        {"alpha", 56, {100, 50, 25}, 50, 25, 12.5f},                     // half way to black
        {"alpha", 159, {0, 0, 0}, 138.75f, 145.3125f, 131.25f},          // 15/16 of (148,155,140)
        {"alpha", 191, {255, 255, 255}, 255, 255, 255},                  // (434.296875, 434.296875, 315.234375) held
        {"alpha", 216, {0, 0, 0}, 112, 112, 127.5f},                     // 32/64 of (224,224,255)
        {"alpha", 224, {0, 0, 0}, 357, 200, 64},                         // 32*(714,400,128)/64
        {"alpha", 255, {0, 0, 0}, 11.15625f, 6.25f, 2},                  // (714,400,128)/64
        {"alpha", 255, {255, 255, 255}, 262.171875f, 257.265625f, 253.015625f},  // not held
        {"black", 0, {10, 20, 30}, 10, 20, 30},
        {"black", 16, {100, 50, 25}, 50, 25, 12.5f},
        {"black", 31, {255, 255, 255}, 7.96875f, 7.96875f, 7.96875f},
        {"fog", 8, {255, 255, 255}, 127.5f, 127.5f, 127.5f},  // half way from black fog
        {"fog", 16, {7, 11, 13}, 7, 11, 13},
        {"fog", 31, {255, 255, 255}, 95.625f, 95.625f, 95.625f},  // 9/24 of white
    };
    // Black fog adds nothing to a blend, so the fog rows show the entry's share alone: 8/16 of 255
    // is 127.5.
    const Rgb fog{0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " row " + std::to_string(c.row));
        Palette p = distinct_palette(1);
        p[0] = c.colour;
        const std::string table = c.table;
        const CellTarget t = table == "alpha" ? alpha_target(p, c.row, 0)
                             : table == "black" ? black_luminance_target(p, c.row, 0)
                                                : fog_luminance_target(p, fog, c.row, 0);
        // The colour of a target counts only when the cell is matched, so a fixed cell here ends
        // the test before the colours are compared.
        ASSERT_TRUE(t.matched);
        EXPECT_EQ(t.red, c.red);
        EXPECT_EQ(t.green, c.green);
        EXPECT_EQ(t.blue, c.blue);
    }
}

TEST(TableTargets, FixedCellsHoldTheirIndex) {
    const Palette p = distinct_palette(1);
    const Rgb fog{90, 110, 130};
    struct Case {
        const char* table;
        int row, entry, index;
    };
    // The cases sit on the edges of the fixed ranges: alpha rows 160 and 175, entries 235 and 255,
    // rows 32 and 255. A fixed cell names its index outright, which is how entry 255 can appear in
    // a table although matching never picks it.
    const Case cases[] = {
        {"alpha", 160, 7, 7},   {"alpha", 175, 254, 254}, {"alpha", 175, 255, 255},  // identity rows
        {"black", 0, 235, 235}, {"black", 31, 255, 255},                             // 235..255 keep their index
        {"black", 32, 7, 0},    {"black", 255, 255, 0},                              // rows 32.. are zero
        {"fog", 16, 235, 235},  {"fog", 31, 250, 250},    {"fog", 32, 3, 0}, {"fog", 255, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " row " + std::to_string(c.row) + " entry " + std::to_string(c.entry));
        const std::string table = c.table;
        const CellTarget t = table == "alpha" ? alpha_target(p, c.row, c.entry)
                             : table == "black" ? black_luminance_target(p, c.row, c.entry)
                                                : fog_luminance_target(p, fog, c.row, c.entry);
        EXPECT_FALSE(t.matched);
        EXPECT_EQ(t.fixed, c.index);
    }
    // Fog rows 0..15 blend every entry, 235..255 included.
    EXPECT_TRUE(fog_luminance_target(p, fog, 15, 255).matched);
}

// --- translucency ----------------------------------------------------------

TEST(Translucency, MixWeighsTheRowEntryTwiceAndTruncates) {
    // Each cell mixes (column + 2 * row) / 3 per channel, in whole numbers. The mixes tested are
    // themselves colours of the palette, so the right entry is at distance 0 however the channels
    // are weighted.
    const Palette p = probe_palette(
        {
            {0, 0, 0},        // 0
            {255, 255, 255},  // 1
            {85, 85, 85},     // 2
            {170, 170, 170},  // 3
            {2, 2, 2},        // 4
            {1, 1, 1},        // 5
            {30, 60, 90},     // 6
            {90, 0, 30},      // 7
            {50, 40, 70},     // 8: (90 + 2*30, 0 + 2*60, 30 + 2*90) / 3
        },
        Rgb{255, 255, 255});
    struct Case {
        int row, column, expected;
    };
    const Case cases[] = {
        {0, 1, 2},  // (255 + 0) / 3 = 85
        {1, 0, 3},  // (0 + 510) / 3 = 170: not symmetric
        {0, 4, 0},  // (2 + 0) / 3 = 0, not (1,1,1)
        {4, 0, 5},  // (0 + 4) / 3 = 1
        {6, 7, 8},
        {1, 1, 1},  // the filler repeats white: the first of equals wins
    };
    DitherState off;
    const LookupTable t = build_translucency_table(p, off);
    for (const Case& c : cases)
        EXPECT_EQ(t[static_cast<size_t>(cell(c.row, c.column))], c.expected) << c.row << " over " << c.column;
}

TEST(Translucency, DiagonalMapsEachEntryToItself) {
    // An entry over itself mixes to (v + 2v) / 3 = v with nothing cut off. As no colour repeats,
    // the entry is the only one at distance 0.
    const Palette p = distinct_palette(2);
    DitherState off;
    const LookupTable t = build_translucency_table(p, off);
    for (int e = 0; e < 255; ++e) EXPECT_EQ(t[static_cast<size_t>(cell(e, e))], e) << e;
    // Entry 255 is never a match: its own mix goes to the nearest of 0..254.
    int nearest = 0;
    std::int32_t best = INT32_MAX;
    for (int e = 0; e < 255; ++e) {
        // The channels are bytes but are subtracted as int, so a difference may be negative.
        const std::int32_t d = weighted_distance(p[static_cast<size_t>(e)].red - p[255].red,
                                                 p[static_cast<size_t>(e)].green - p[255].green,
                                                 p[static_cast<size_t>(e)].blue - p[255].blue);
        // The strict comparison keeps the lowest index among equal distances, the same rule by
        // which the table settles ties.
        if (d < best) best = d, nearest = e;
    }
    EXPECT_EQ(t[static_cast<size_t>(cell(255, 255))], nearest);
}

bool same_state(const DitherState& a, const DitherState& b) {
    return a.enabled == b.enabled && a.error_red == b.error_red && a.error_green == b.error_green &&
           a.error_blue == b.error_blue;
}

TEST(Translucency, EveryCellIsThePlainWeightedMatchWithErrorsCarriedThrough) {
    const Palette p = distinct_palette(3);
    for (const std::int32_t enabled : {0, 1}) {
        SCOPED_TRACE(enabled ? "dithered" : "plain");
        // Errors left over from earlier matches of the run.
        const DitherState start{enabled, 5, -7, 2};
        // Both builders change the state they are given, so each starts from its own copy.
        // Comparing the states afterwards matters as much as comparing the tables: a wrong error
        // left behind would go on into the next matches of the run.
        DitherState expected_state = start;
        const LookupTable expected = reference::translucency_table(p, expected_state);

        DitherState state = start;
        const LookupTable actual = build_translucency_table(p, state);
        EXPECT_EQ(actual, expected);
        EXPECT_TRUE(same_state(state, expected_state))
            << state.error_red << " " << state.error_green << " " << state.error_blue;
        if (!enabled) {
            // Without dithering the leftover errors 5, -7 and 2 must neither be used up nor alter
            // the table.
            EXPECT_TRUE(same_state(state, start));
            DitherState again = start;
            EXPECT_EQ(build_translucency_table(p, again), actual);
        } else {
            // The errors shape the table: it differs from the plain one.
            DitherState off;
            EXPECT_NE(actual, build_translucency_table(p, off));
        }
    }
}

// --- alpha blend -----------------------------------------------------------

TEST(Alpha, IdentityRowsAndTheFirstRowOfEachBand) {
    const Palette p = distinct_palette(6);
    const LookupTable t = build_alpha_table(p);
    // Row 224 is left out of the step 0 check because its band begins at full strength: black
    // already becomes (357,200,64) there. Entry 255 is left out because matching sends it to some
    // other entry.
    for (int row = 0; row < 256; ++row) {
        for (int e = 0; e < 256; ++e) {
            const int v = t[static_cast<size_t>(cell(row, e))];
            if (row >= 160 && row < 176) {
                EXPECT_EQ(v, e) << row;
            } else {
                EXPECT_NE(v, 255) << "row " << row << " entry " << e;  // only the identity rows hold 255
                // Step 0 of each blending or adding band is the entry itself.
                if (row % 16 == 0 && row < 224 && e < 255) { EXPECT_EQ(v, e) << "row " << row; }
            }
        }
    }
}

TEST(Alpha, ProbePalettesRevealHeldAndScaledTargets) {
    // Row 191 adds 60/64 of (255,255,128) to 49/64 of (200,200,200):
    // (392.19, 392.19, 273.13), held to (255,255,255). Held, (190,190,255)
    // is nearest (8450 against 9075 for the entry itself); unheld it would
    // be (255,255,100).
    const Palette adding = probe_palette({{200, 200, 200}, {255, 255, 100}, {190, 190, 255}}, Rgb{0, 0, 0});
    // The probes' numbers are plain squared distances: from (255,255,255), entry 2 is 65 * 65 * 2
    // = 8450 away and entry 0 is 55 * 55 * 3 = 9075.
    EXPECT_EQ(build_alpha_table(adding)[static_cast<size_t>(cell(191, 0))], 2);

    // For black: row 224 aims at (357,200,64), where (255,150,64) is nearer
    // than (206,200,64) (which would win were red held to 255); row 255 at
    // (11.16,6.25,2); row 15 at 239.0625 grey, nearer 239 than 240.
    const Palette black = probe_palette(
        {{0, 0, 0}, {255, 150, 64}, {206, 200, 64}, {11, 6, 2}, {239, 239, 239}, {240, 240, 240}}, Rgb{0, 0, 255});
    const LookupTable t = build_alpha_table(black);
    // Unheld, entry 1 is 102² + 50² = 12904 away and entry 2 is 151² = 22801. With red held to 255
    // it would be 2500 against 2401, and entry 2 would win.
    EXPECT_EQ(t[static_cast<size_t>(cell(224, 0))], 1);
    // Even the last 1/64 must show: staying at black would be about 167 away, entry 3 less than
    // 0.1.
    EXPECT_EQ(t[static_cast<size_t>(cell(255, 0))], 3);
    EXPECT_EQ(t[static_cast<size_t>(cell(15, 0))], 4);
}

// --- luminance ------------------------------------------------------------

TEST(Luminance, BlackTableDarkensRows0To31AndLeavesTheRestZero) {
    for (const unsigned seed : {7u, 8u}) {
        const Palette p = distinct_palette(seed);
        const LookupTable t = build_black_luminance_table(p);
        for (int row = 0; row < 256; ++row) {
            for (int e = 0; e < 256; ++e) {
                const int v = t[static_cast<size_t>(cell(row, e))];
                if (row < 32 && e >= 235) { EXPECT_EQ(v, e); }
                // The entry finds itself only because the palette has no repeated colours; its
                // target is its own colour.
                if (row == 0 && e < 235) { EXPECT_EQ(v, e); }  // full brightness: the entry itself
            }
        }
        // 8192 is 32 * 256, the first cell of row 32.
        EXPECT_TRUE(std::all_of(t.begin() + 8192, t.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(Luminance, FogTableFadesFromTheFogColourThenDarkens) {
    struct Case {
        unsigned seed;
        Rgb fog;
    };
    for (const Case c : {Case{9, {90, 110, 130}}, Case{10, {255, 0, 255}}}) {
        const Palette p = distinct_palette(c.seed);
        const LookupTable t = build_fog_luminance_table(p, c.fog);
        // The fog colour need not be in the palette, so the expected entry comes from the
        // reference matcher. Row 0 holds none of the entry's own colour, which is why one index
        // serves all 256 cells.
        const int fog_entry = match_colour_euclid(p, c.fog.red, c.fog.green, c.fog.blue);
        for (int row = 0; row < 256; ++row) {
            for (int e = 0; e < 256; ++e) {
                const int v = t[static_cast<size_t>(cell(row, e))];
                if (row == 0) { EXPECT_EQ(v, fog_entry) << e; }  // all fog
                // Here entries 235 to 255 are matched like the others, so a 255 would mean that an
                // entry had been passed through unchanged.
                if (row < 16) { EXPECT_NE(v, 255) << "row " << row; }  // no entry keeps its index here
                if (row >= 16 && row < 32 && e >= 235) { EXPECT_EQ(v, e); }
                if (row == 16 && e < 235) { EXPECT_EQ(v, e); }  // 24/24 of the entry
            }
        }
        EXPECT_TRUE(std::all_of(t.begin() + 8192, t.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

}  // namespace
}  // namespace quorl
