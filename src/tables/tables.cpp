#include "tables/tables.hpp"

#include "formats/folder_files.hpp"
#include "matching/nearest.hpp"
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

// The targets of a table's rows, from the target of each cell.
template <class TargetOf>
EuclidTargetsOfRow rows_of(TargetOf target_of) {
    return [target_of](int row, CellTarget* cells) {
        for (int e = 0; e < kTableSide; ++e) cells[e] = target_of(row, e);
    };
}

// The alpha table's 61440 targets spread over the colour cube: a grid of
// lists, each made when a target first falls in its cube, serves them
// better than boxes of targets. One thread: a second would make its own
// lists, and a table takes a few milliseconds.
void match_euclid_by_grid(const Palette& palette, int rows, const EuclidTargetsOfRow& targets_of_row,
                          std::uint8_t* table) {
    TableGrid<EuclidMetric> grid(palette);
    CellTarget row[kTableSide];
    for (int r = 0; r < rows; ++r) {
        targets_of_row(r, row);
        for (int e = 0; e < kTableSide; ++e) {
            const CellTarget& t = row[e];
            table[r * kTableSide + e] = t.matched ? grid_nearest_euclid(grid, palette, t.red, t.green, t.blue) : t.fixed;
        }
    }
}

// The translucency table without dithering: every cell the weighted
// nearest entry to its mix.
void match_translucency(const Palette& palette, std::uint8_t* table) {
    TableGrid<WeightedMetric> grid(palette);
    for (int cell = 0; cell < kTableCells; ++cell) {
        const auto mix = translucency_mix(palette, cell);
        table[cell] = grid_nearest_weighted(grid, palette, mix[2], mix[1], mix[0]);
    }
}

// The translucency table with dithering: the cells in order, each taking
// the carried errors off its mix and carrying on its own (carry_errors).
// Each match waits for the one before, so the cells are matched as four
// runs side by side (match_side_by_side).
void match_translucency_chain(const Palette& palette, DitherState& dither, std::uint8_t* table) {
    TableGrid<WeightedMetric> grid(palette);
    DitherState guessed;
    guessed.enabled = dither.enabled;
    match_side_by_side<4>(dither, guessed, kTableCells, table, [&](DitherState& errors, size_t at) {
        const auto mix = translucency_mix(palette, static_cast<int>(at));
        const std::int32_t blue = mix[0], green = mix[1], red = mix[2];
        // Palette colour plus error against the mix is palette colour
        // against the mix less the error.
        const std::uint8_t best = grid_nearest_weighted(grid, palette, red - errors.error_red,
                                                        green - errors.error_green, blue - errors.error_blue);
        carry_errors(errors, palette[best], red, green, blue);
        return best;
    });
}

}  // namespace

LookupTable build_translucency_table(const Palette& palette, DitherState& dither) {
    LookupTable table{};
    if (dither.enabled == 0) match_translucency(palette, table.data());
    else match_translucency_chain(palette, dither, table.data());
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
    if (row >= kLuminanceRows) return fixed(0);
    if (entry >= kFirstFixedEntry) return fixed(entry);
    const Rgb p = palette[static_cast<size_t>(entry)];
    const int n = 32 - row;
    return target(p.red * n / 32.0, p.green * n / 32.0, p.blue * n / 32.0);
}

CellTarget fog_luminance_target(const Palette& palette, Rgb fog, int row, int entry) {
    if (row >= kLuminanceRows) return fixed(0);
    const Rgb p = palette[static_cast<size_t>(entry)];
    if (row < 16)
        return target(((16 - row) * fog.red + row * p.red) / 16.0,
                      ((16 - row) * fog.green + row * p.green) / 16.0,
                      ((16 - row) * fog.blue + row * p.blue) / 16.0);
    if (entry >= kFirstFixedEntry) return fixed(entry);
    const int n = 40 - row;
    // The integer P × n times 1/24. (Dividing by 24 gives another double
    // for some P × n, but never another single-precision target.)
    constexpr double kOneTwentyFourth = 1.0 / 24.0;
    return target((p.red * n) * kOneTwentyFourth, (p.green * n) * kOneTwentyFourth,
                  (p.blue * n) * kOneTwentyFourth);
}

LookupTable build_alpha_table(const Palette& palette) {
    LookupTable table{};
    match_euclid_by_grid(palette, 256, rows_of([&](int row, int e) { return alpha_target(palette, row, e); }),
                         table.data());
    return table;
}

LookupTable build_black_luminance_table(const Palette& palette) {
    // Rows 32..255 are all 0.
    LookupTable table{};
    match_euclid_by_boxes(palette, kLuminanceRows,
                          rows_of([&](int row, int e) { return black_luminance_target(palette, row, e); }),
                          table.data());
    return table;
}

LookupTable build_fog_luminance_table(const Palette& palette, Rgb fog) {
    // Rows 32..255 are all 0.
    LookupTable table{};
    match_euclid_by_boxes(palette, kLuminanceRows,
                          rows_of([&](int row, int e) { return fog_luminance_target(palette, fog, row, e); }),
                          table.data());
    return table;
}

}  // namespace quorl
