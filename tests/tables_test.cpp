// The three lookup tables the game blends with: translucency, alpha blend
// and luminance (to black or to a fog colour).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>

#include "reference/reference.hpp"
#include "matching/fast_matching.hpp"
#include "matching/matching.hpp"
#include "tables/tables.hpp"

namespace quorl {
namespace {

// The translucency table of a palette, through a matcher of its own.
LookupTable build_translucency_table(const Palette& palette, DitherState& dither) {
    WeightedMatcher matcher(palette);
    return quorl::build_translucency_table(matcher, dither);
}

using reference::match_colour;
using reference::match_colour_euclid;

int cell(int row, int entry) { return row * 256 + entry; }

// 256 different colours.
Palette distinct_palette(unsigned seed) {
    std::mt19937 rng(seed);
    std::set<std::tuple<int, int, int>> used;
    Palette p;
    for (int e = 0; e < 256;) {
        const Rgb c{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                    static_cast<std::uint8_t>(rng())};
        if (used.insert({c.red, c.green, c.blue}).second) p[static_cast<size_t>(e++)] = c;
    }
    return p;
}

// A palette with the given leading entries and the rest all one filler.
Palette probe_palette(std::initializer_list<Rgb> leading, Rgb filler) {
    Palette p;
    p.fill(filler);
    std::copy(leading.begin(), leading.end(), p.begin());
    return p;
}

// What a cell should hold: a fixed index, or the Euclidean match of a
// target computed in double precision.
struct Want {
    bool fixed;
    int index;
    double red, green, blue;
};

Want fixed_index(int index) { return {true, index, 0, 0, 0}; }
Want target(double r, double g, double b) { return {false, 0, r, g, b}; }

std::uint8_t expected_cell(const Palette& p, const Want& w) {
    if (w.fixed) return static_cast<std::uint8_t>(w.index);
    return match_colour_euclid(p, static_cast<float>(w.red), static_cast<float>(w.green),
                               static_cast<float>(w.blue));
}

// --- the targets, as the game's tables are made --------------------------

const Rgb kBlendTowards[10] = {{255, 255, 255}, {223, 216, 188}, {64, 52, 48},  {0, 0, 0},
                               {0, 255, 0},     {255, 255, 0},   {255, 0, 0},   {0, 34, 69},
                               {0, 255, 255},   {148, 155, 140}};
const Rgb kBrightenBy[3] = {{255, 255, 128}, {255, 160, 128}, {224, 224, 255}};

Want alpha_want(const Palette& palette, int row, int e) {
    const Rgb p = palette[static_cast<size_t>(e)];
    if (row < 160) {
        // Sixteen steps from the entry toward a fixed colour.
        const Rgb x = kBlendTowards[row / 16];
        const int a = row % 16;
        return target(((16 - a) * p.red + a * x.red) / 16.0, ((16 - a) * p.green + a * x.green) / 16.0,
                      ((16 - a) * p.blue + a * x.blue) / 16.0);
    }
    if (row < 176) return fixed_index(e);
    if (row < 224) {
        // Adding a colour: the weights sum to more than one, so the target
        // is held to 255.
        const Rgb d = kBrightenBy[(row - 176) / 16];
        const int a = row % 16;
        auto add = [a](int dc, int pc) { return std::min(255.0, (4 * a * dc + (64 - a) * pc) / 64.0); };
        return target(add(d.red, p.red), add(d.green, p.green), add(d.blue, p.blue));
    }
    // Toward (255,160,64) scaled by 2.8, 2.5 and 2.0, with nothing held.
    const int k = row - 224;
    auto scale = [k](int sc, double factor, int pc) { return ((32 - k) * sc * factor + (32 + k) * pc) / 64.0; };
    return target(scale(255, 2.8, p.red), scale(160, 2.5, p.green), scale(64, 2.0, p.blue));
}

Want black_want(const Palette& palette, int row, int e) {
    if (row >= 32) return fixed_index(0);
    if (e >= 235) return fixed_index(e);
    const Rgb p = palette[static_cast<size_t>(e)];
    const int n = 32 - row;
    return target(p.red * n / 32.0, p.green * n / 32.0, p.blue * n / 32.0);
}

Want fog_want(const Palette& palette, Rgb fog, int row, int e) {
    if (row >= 32) return fixed_index(0);
    const Rgb p = palette[static_cast<size_t>(e)];
    if (row < 16)  // every entry, 235..255 included
        return target(((16 - row) * fog.red + row * p.red) / 16.0, ((16 - row) * fog.green + row * p.green) / 16.0,
                      ((16 - row) * fog.blue + row * p.blue) / 16.0);
    if (e >= 235) return fixed_index(e);
    const int n = 40 - row;
    return target((p.red * n) * (1.0 / 24.0), (p.green * n) * (1.0 / 24.0), (p.blue * n) * (1.0 / 24.0));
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
    const Rgb fog{0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " row " + std::to_string(c.row));
        Palette p = distinct_palette(1);
        p[0] = c.colour;
        const std::string table = c.table;
        const Want want = table == "alpha" ? alpha_want(p, c.row, 0)
                          : table == "black" ? black_want(p, c.row, 0)
                                             : fog_want(p, fog, c.row, 0);
        ASSERT_FALSE(want.fixed);
        EXPECT_EQ(static_cast<float>(want.red), c.red);
        EXPECT_EQ(static_cast<float>(want.green), c.green);
        EXPECT_EQ(static_cast<float>(want.blue), c.blue);

        const CellTarget t = table == "alpha" ? alpha_target(p, c.row, 0)
                             : table == "black" ? black_luminance_target(p, c.row, 0)
                                                : fog_luminance_target(p, fog, c.row, 0);
        ASSERT_TRUE(t.matched);
        EXPECT_EQ(t.red, c.red);
        EXPECT_EQ(t.green, c.green);
        EXPECT_EQ(t.blue, c.blue);
    }
}

// --- translucency ----------------------------------------------------------

TEST(Translucency, MixWeighsTheRowEntryTwiceAndTruncates) {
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
    const Palette p = distinct_palette(2);
    DitherState off;
    const LookupTable t = build_translucency_table(p, off);
    for (int e = 0; e < 255; ++e) EXPECT_EQ(t[static_cast<size_t>(cell(e, e))], e) << e;
    // Entry 255 is never a match: its own mix goes to the nearest of 0..254.
    int nearest = 0;
    std::int32_t best = INT32_MAX;
    for (int e = 0; e < 255; ++e) {
        const std::int32_t d = weighted_distance(p[static_cast<size_t>(e)].red - p[255].red,
                                                 p[static_cast<size_t>(e)].green - p[255].green,
                                                 p[static_cast<size_t>(e)].blue - p[255].blue);
        if (d < best) best = d, nearest = e;
    }
    EXPECT_EQ(t[static_cast<size_t>(cell(255, 255))], nearest);
}

// Every cell matched in order with the plain weighted matcher, the errors
// carried from cell to cell and out of the table.
LookupTable reference_translucency(const Palette& p, DitherState& dither) {
    LookupTable t{};
    for (int row = 0; row < 256; ++row) {
        for (int column = 0; column < 256; ++column) {
            const Rgb r = p[static_cast<size_t>(row)], c = p[static_cast<size_t>(column)];
            const std::uint8_t bgr[3] = {static_cast<std::uint8_t>((c.blue + 2 * r.blue) / 3),
                                         static_cast<std::uint8_t>((c.green + 2 * r.green) / 3),
                                         static_cast<std::uint8_t>((c.red + 2 * r.red) / 3)};
            t[static_cast<size_t>(cell(row, column))] = match_colour(p, dither, bgr);
        }
    }
    return t;
}

bool same_state(const DitherState& a, const DitherState& b) {
    return a.enabled == b.enabled && a.error_red == b.error_red && a.error_green == b.error_green &&
           a.error_blue == b.error_blue;
}

TEST(Translucency, EveryCellIsThePlainWeightedMatchWithErrorsCarriedThrough) {
    const Palette p = distinct_palette(3);
    for (const bool through_matcher : {false, true}) {
        for (const std::int32_t enabled : {0, 1}) {
            SCOPED_TRACE(std::string(through_matcher ? "matcher" : "palette") + (enabled ? " dithered" : ""));
            // Errors left over from earlier matches of the run.
            const DitherState start{enabled, 5, -7, 2};
            DitherState expected_state = start;
            const LookupTable expected = reference_translucency(p, expected_state);

            DitherState state = start;
            LookupTable actual;
            if (through_matcher) {
                WeightedMatcher matcher(p);
                actual = build_translucency_table(matcher, state);
            } else {
                actual = build_translucency_table(p, state);
            }
            EXPECT_EQ(actual, expected);
            EXPECT_TRUE(same_state(state, expected_state))
                << state.error_red << " " << state.error_green << " " << state.error_blue;
            if (!enabled) {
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
}

// --- alpha blend -----------------------------------------------------------

TEST(Alpha, EveryCellIsTheEuclideanMatchOfItsTarget) {
    Palette mixed = distinct_palette(4);
    for (int e = 0; e < 20; ++e) mixed[static_cast<size_t>(100 + e)] = mixed[static_cast<size_t>(e)];  // repeats
    for (const Palette& p : {distinct_palette(5), mixed}) {
        const LookupTable t = build_alpha_table(p);
        int mismatches = 0;
        for (int row = 0; row < 256; ++row)
            for (int e = 0; e < 256; ++e)
                if (t[static_cast<size_t>(cell(row, e))] != expected_cell(p, alpha_want(p, row, e)) && ++mismatches <= 5)
                    ADD_FAILURE() << "row " << row << " entry " << e << ": got "
                                  << int{t[static_cast<size_t>(cell(row, e))]} << ", want "
                                  << int{expected_cell(p, alpha_want(p, row, e))};
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(Alpha, IdentityRowsAndTheFirstRowOfEachBand) {
    const Palette p = distinct_palette(6);
    const LookupTable t = build_alpha_table(p);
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
    EXPECT_EQ(build_alpha_table(adding)[static_cast<size_t>(cell(191, 0))], 2);

    // For black: row 224 aims at (357,200,64), where (255,150,64) is nearer
    // than (206,200,64) (which would win were red held to 255); row 255 at
    // (11.16,6.25,2); row 15 at 239.0625 grey, nearer 239 than 240.
    const Palette black = probe_palette(
        {{0, 0, 0}, {255, 150, 64}, {206, 200, 64}, {11, 6, 2}, {239, 239, 239}, {240, 240, 240}}, Rgb{0, 0, 255});
    const LookupTable t = build_alpha_table(black);
    EXPECT_EQ(t[static_cast<size_t>(cell(224, 0))], 1);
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
                ASSERT_EQ(v, expected_cell(p, black_want(p, row, e))) << "row " << row << " entry " << e;
                if (row < 32 && e >= 235) { EXPECT_EQ(v, e); }
                if (row == 0 && e < 235) { EXPECT_EQ(v, e); }  // full brightness: the entry itself
            }
        }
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
        const int fog_entry = match_colour_euclid(p, c.fog.red, c.fog.green, c.fog.blue);
        for (int row = 0; row < 256; ++row) {
            for (int e = 0; e < 256; ++e) {
                const int v = t[static_cast<size_t>(cell(row, e))];
                ASSERT_EQ(v, expected_cell(p, fog_want(p, c.fog, row, e))) << "row " << row << " entry " << e;
                if (row == 0) { EXPECT_EQ(v, fog_entry) << e; }  // all fog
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
