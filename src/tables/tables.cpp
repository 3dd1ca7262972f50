#include "tables/tables.hpp"

#include <algorithm>
#include <thread>
#include <vector>

#include "matching/fast_matching.hpp"
#include "tables/table_search.hpp"

namespace quorl {
namespace {

// Targets are computed in double precision and handed over rounded once
// to single precision; the game's tables depend on exactly this.
CellTarget target(double red, double green, double blue) {
    return CellTarget{true, 0, static_cast<float>(red), static_cast<float>(green),
                      static_cast<float>(blue)};
}

CellTarget fixed(int index) { return CellTarget{false, static_cast<std::uint8_t>(index), 0, 0, 0}; }

// Entries 235..255 keep their own index in every darkening row.
constexpr int kFirstFixedEntry = 235;

// Bands 0..9 blend toward these colours (red, green, blue).
const Rgb kAlphaBlendColours[10] = {
    {255, 255, 255}, {223, 216, 188}, {64, 52, 48}, {0, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {255, 0, 0},     {0, 34, 69},  {0, 255, 255}, {148, 155, 140},
};
// Bands 11..13 add these colours with weights summing to more than one.
const Rgb kAlphaBrightenColours[3] = {{255, 255, 128}, {255, 160, 128}, {224, 224, 255}};
// Bands 14 and 15 blend toward this colour scaled per channel (unclamped:
// (714, 400, 128)).
const Rgb kAlphaScaledColour = {255, 160, 64};
constexpr int kFirstScaledRow = 14 * 16;
constexpr double kScaleRed = 2.8, kScaleGreen = 2.5, kScaleBlue = 2.0;

// Rows 0..rows-1 of a table from their cell targets (the rest stay 0),
// the matched cells all together: no cell depends on another.
template <class TargetOf>
LookupTable build_matched_table(const Palette& palette, int rows, TargetOf target_of) {
    LookupTable table{};
    match_euclid_cells(palette, rows,
                       [&](int row, CellTarget* cells) {
                           for (int e = 0; e < kTableSide; ++e) cells[e] = target_of(row, e);
                       },
                       table.data());
    return table;
}

}  // namespace

LookupTable build_translucency_table(WeightedMatcher& matcher, DitherState& dither) {
    LookupTable table{};
    const Palette& palette = matcher.palette();
    if (dither.enabled == 0) {
        // Every cell by itself, all together.
        match_translucency_cells(palette, table.data());
        return table;
    }
    auto fill = [&](DitherState& state, int first, int end, int lane) {
        for (int i = first; i < end; ++i) {
            const auto mix = translucency_mix(palette, i);
            table[static_cast<size_t>(i)] = matcher.match(state, mix.data(), lane);
        }
    };
    // The cells in order, in two halves on two threads. Each match takes
    // off the errors the one before left; but those errors depend only on
    // the entry chosen and the colour matched, so the second half, matched
    // from no errors, agrees with the true chain from the first cell where
    // both choose the same entry. The true errors then re-match the second
    // half only up to there.
    constexpr int kHalf = kTableCells / 2;
    DitherState guessed;
    guessed.enabled = dither.enabled;
    std::thread helper([&] { fill(guessed, kHalf, kTableCells, 1); });
    fill(dither, 0, kHalf, 0);
    helper.join();
    std::vector<std::uint8_t> second_half(3 * kHalf);
    for (int i = 0; i < kHalf; ++i) {
        const auto mix = translucency_mix(palette, kHalf + i);
        std::copy(mix.begin(), mix.end(), second_half.begin() + 3 * i);
    }
    matcher.rematch_until_agreeing(dither, guessed, second_half.data(), kHalf, table.data() + kHalf, 0);
    return table;
}

CellTarget alpha_target(const Palette& palette, int row, int entry) {
    const Rgb p = palette[static_cast<size_t>(entry)];
    const int band = row / 16, a = row % 16;
    if (band < 10) {
        const Rgb x = kAlphaBlendColours[band];
        return target(((16 - a) * p.red + a * x.red) / 16.0, ((16 - a) * p.green + a * x.green) / 16.0,
                      ((16 - a) * p.blue + a * x.blue) / 16.0);
    }
    if (band == 10) return fixed(entry);
    if (band < 14) {
        const Rgb d = kAlphaBrightenColours[band - 11];
        auto brighten = [&](int dc, int pc) {
            const double v = (4 * a * dc + (64 - a) * pc) / 64.0;
            return v > 255.0 ? 255.0 : v;  // clamped to exactly 255
        };
        return target(brighten(d.red, p.red), brighten(d.green, p.green), brighten(d.blue, p.blue));
    }
    const int k = row - kFirstScaledRow;
    const Rgb s = kAlphaScaledColour;
    auto scaled = [&](int sc, double factor, int pc) {
        return (static_cast<double>((32 - k) * sc) * factor + static_cast<double>((32 + k) * pc)) / 64.0;
    };
    return target(scaled(s.red, kScaleRed, p.red), scaled(s.green, kScaleGreen, p.green),
                  scaled(s.blue, kScaleBlue, p.blue));
}

CellTarget black_luminance_target(const Palette& palette, int row, int entry) {
    if (row >= 32) return fixed(0);
    if (entry >= kFirstFixedEntry) return fixed(entry);
    const Rgb p = palette[static_cast<size_t>(entry)];
    const int n = 32 - row;
    return target(p.red * n / 32.0, p.green * n / 32.0, p.blue * n / 32.0);
}

CellTarget fog_luminance_target(const Palette& palette, Rgb fog, int row, int entry) {
    if (row >= 32) return fixed(0);
    const Rgb p = palette[static_cast<size_t>(entry)];
    if (row < 16)
        return target(((16 - row) * fog.red + row * p.red) / 16.0,
                      ((16 - row) * fog.green + row * p.green) / 16.0,
                      ((16 - row) * fog.blue + row * p.blue) / 16.0);
    if (entry >= kFirstFixedEntry) return fixed(entry);
    const int n = 40 - row;
    // The integer P × n times 1/24, as the tool has always computed it.
    // (Dividing by 24 gives another double for some P × n, but never
    // another single-precision target.)
    constexpr double kOneTwentyFourth = 1.0 / 24.0;
    return target((p.red * n) * kOneTwentyFourth, (p.green * n) * kOneTwentyFourth,
                  (p.blue * n) * kOneTwentyFourth);
}

LookupTable build_alpha_table(const Palette& palette) {
    return build_matched_table(palette, 256, [&](int row, int e) { return alpha_target(palette, row, e); });
}

LookupTable build_black_luminance_table(const Palette& palette) {
    // Rows 32..255 are all 0.
    return build_matched_table(palette, 32, [&](int row, int e) { return black_luminance_target(palette, row, e); });
}

LookupTable build_fog_luminance_table(const Palette& palette, Rgb fog) {
    // Rows 32..255 are all 0.
    return build_matched_table(palette, 32,
                               [&](int row, int e) { return fog_luminance_target(palette, fog, row, e); });
}

}  // namespace quorl
