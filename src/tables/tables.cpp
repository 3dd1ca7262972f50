#include "tables/tables.hpp"

namespace quorl {
namespace {

// Targets are computed in double precision and handed over rounded once
// to single precision; the game's tables depend on exactly this.
std::uint8_t match_target(const Palette& palette, double red, double green, double blue) {
    return match_colour_euclid(palette, static_cast<float>(red), static_cast<float>(green),
                               static_cast<float>(blue));
}

// Entries 235..255 keep their own index in every darkening row.
constexpr int kFirstFixedEntry = 235;

}  // namespace

LookupTable build_translucency_table(const Palette& palette, DitherState& dither) {
    LookupTable table{};
    for (int i = 0; i < 65536; ++i) {
        const Rgb& row = palette[static_cast<size_t>(i >> 8)];
        const Rgb& column = palette[static_cast<size_t>(i & 0xff)];
        const std::uint8_t mix[3] = {
            static_cast<std::uint8_t>((column.blue + 2 * row.blue) / 3),
            static_cast<std::uint8_t>((column.green + 2 * row.green) / 3),
            static_cast<std::uint8_t>((column.red + 2 * row.red) / 3),
        };
        table[static_cast<size_t>(i)] = match_colour(palette, dither, mix);
    }
    return table;
}

namespace {

// Bands 0..9 blend toward these colours (red, green, blue).
const Rgb kAlphaBlendColours[10] = {
    {255, 255, 255}, {223, 216, 188}, {64, 52, 48}, {0, 0, 0},   {0, 255, 0},
    {255, 255, 0},   {255, 0, 0},     {0, 34, 69},  {0, 255, 255}, {148, 155, 140},
};
// Bands 11..13 add these colours with weights summing to more than one.
const Rgb kAlphaBrightenColours[3] = {{255, 255, 128}, {255, 160, 128}, {224, 224, 255}};
// Bands 14 and 15 blend toward this colour scaled per channel (unclamped:
// (714, 400, 128)).
const Rgb kAlphaScaledColour = {255, 160, 64};
constexpr double kScaleRed = 2.8, kScaleGreen = 2.5, kScaleBlue = 2.0;

}  // namespace

LookupTable build_alpha_table(const Palette& palette) {
    LookupTable table{};
    auto cell = [&](int row, int e) -> std::uint8_t& {
        return table[static_cast<size_t>(row * 256 + e)];
    };
    for (int band = 0; band < 10; ++band) {
        const Rgb x = kAlphaBlendColours[band];
        for (int a = 0; a < 16; ++a) {
            for (int e = 0; e < 256; ++e) {
                const Rgb p = palette[static_cast<size_t>(e)];
                cell(band * 16 + a, e) = match_target(palette, ((16 - a) * p.red + a * x.red) / 16.0,
                                                      ((16 - a) * p.green + a * x.green) / 16.0,
                                                      ((16 - a) * p.blue + a * x.blue) / 16.0);
            }
        }
    }
    for (int row = 160; row < 176; ++row)
        for (int e = 0; e < 256; ++e) cell(row, e) = static_cast<std::uint8_t>(e);
    for (int t = 0; t < 3; ++t) {
        const Rgb d = kAlphaBrightenColours[t];
        for (int a = 0; a < 16; ++a) {
            for (int e = 0; e < 256; ++e) {
                const Rgb p = palette[static_cast<size_t>(e)];
                auto brighten = [&](int dc, int pc) {
                    const double v = (4 * a * dc + (64 - a) * pc) / 64.0;
                    return v > 255.0 ? 255.0 : v;
                };
                cell(176 + 16 * t + a, e) = match_target(palette, brighten(d.red, p.red),
                                                         brighten(d.green, p.green),
                                                         brighten(d.blue, p.blue));
            }
        }
    }
    const Rgb s = kAlphaScaledColour;
    for (int k = 0; k < 32; ++k) {
        for (int e = 0; e < 256; ++e) {
            const Rgb p = palette[static_cast<size_t>(e)];
            auto scaled = [&](int sc, double factor, int pc) {
                return (static_cast<double>((32 - k) * sc) * factor +
                        static_cast<double>((32 + k) * pc)) / 64.0;
            };
            cell(224 + k, e) = match_target(palette, scaled(s.red, kScaleRed, p.red),
                                            scaled(s.green, kScaleGreen, p.green),
                                            scaled(s.blue, kScaleBlue, p.blue));
        }
    }
    return table;
}

LookupTable build_black_luminance_table(const Palette& palette) {
    LookupTable table{};
    for (int r = 0; r < 32; ++r) {
        const int n = 32 - r;
        for (int e = 0; e < 256; ++e) {
            const Rgb p = palette[static_cast<size_t>(e)];
            table[static_cast<size_t>(r * 256 + e)] =
                e >= kFirstFixedEntry
                    ? static_cast<std::uint8_t>(e)
                    : match_target(palette, p.red * n / 32.0, p.green * n / 32.0, p.blue * n / 32.0);
        }
    }
    return table;
}

LookupTable build_fog_luminance_table(const Palette& palette, Rgb fog) {
    LookupTable table{};
    for (int r = 0; r < 16; ++r) {
        for (int e = 0; e < 256; ++e) {
            const Rgb p = palette[static_cast<size_t>(e)];
            table[static_cast<size_t>(r * 256 + e)] =
                match_target(palette, ((16 - r) * fog.red + r * p.red) / 16.0,
                             ((16 - r) * fog.green + r * p.green) / 16.0,
                             ((16 - r) * fog.blue + r * p.blue) / 16.0);
        }
    }
    constexpr double kOneTwentyFourth = 1.0 / 24.0;
    for (int r = 16; r < 32; ++r) {
        const int n = 40 - r;
        for (int e = 0; e < 256; ++e) {
            const Rgb p = palette[static_cast<size_t>(e)];
            // The integer P × n times 1/24 (not divided by 24): the last bit
            // of some targets depends on it.
            table[static_cast<size_t>(r * 256 + e)] =
                e >= kFirstFixedEntry
                    ? static_cast<std::uint8_t>(e)
                    : match_target(palette, (p.red * n) * kOneTwentyFourth,
                                   (p.green * n) * kOneTwentyFourth, (p.blue * n) * kOneTwentyFourth);
        }
    }
    return table;
}

}  // namespace quorl
