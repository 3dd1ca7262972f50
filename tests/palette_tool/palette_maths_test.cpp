// The arithmetic the palette is chosen by: the same figures as the
// system's mathematics library gives, to far below what a choice could
// notice, from nothing but the operations every system rounds alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "formats/game_layout.hpp"
#include "palette_tool/optimiser.hpp"
#include "palette_tool/perceptual.hpp"
#include "palette_tool/terrain_order.hpp"
#include "view/colour_difference.hpp"

namespace quorl::palette_tool {
namespace {

TEST(PortableMaths, FollowsTheLibraryOverTheRangesUsed) {
    for (double x = -30; x <= 30; x += 0.37) EXPECT_NEAR(portable_exp(x), std::exp(x), 1e-13 * std::exp(x)) << x;
    for (double x : {1e-6, 0.003, 0.2, 0.5, 0.70710678, 1.0, 1.5, 2.0, 10.0, 1234.5})
        EXPECT_NEAR(portable_log(x), std::log(x), 1e-14 * (1 + std::fabs(std::log(x)))) << x;
    for (double x : {0.0, 1e-5, 0.008856, 0.1, 0.5, 0.99, 1.0, 1.08})
        EXPECT_NEAR(portable_cbrt(x), std::cbrt(x), 1e-15) << x;
    for (double x : {0.06, 0.5, 1.0}) EXPECT_NEAR(portable_pow(x, 2.4), std::pow(x, 2.4), 1e-15) << x;
    const double degree = 3.14159265358979323846 / 180;
    for (double d = -800; d <= 800; d += 7.3) {
        EXPECT_NEAR(sin_degrees(d), std::sin(d * degree), 1e-14) << d;
        EXPECT_NEAR(cos_degrees(d), std::cos(d * degree), 1e-14) << d;
    }
    for (double y : {-3.0, -1.0, -0.2, 0.0, 0.2, 1.0, 3.0})
        for (double x : {-3.0, -1.0, -0.2, 0.0, 0.2, 1.0, 3.0})
            EXPECT_NEAR(atan2_degrees(y, x), std::atan2(y, x) / degree, 1e-12) << y << " " << x;
}

// The colour difference the palette is chosen by agrees with the one
// quorl-view prints, over colours spread through the whole cube (grey,
// saturated, the blue hues where CIEDE2000 turns).
TEST(PortableMaths, ColourDifferenceIsTheViewersWithinRounding) {
    double largest = 0;
    for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 51)
                for (const Rgb other : {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{30, 40, 200}, Rgb{128, 127, 126},
                                        Rgb{static_cast<std::uint8_t>(r ^ 7), static_cast<std::uint8_t>(g), 3}}) {
                    const Rgb a{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
                    const LabColour la = lab_of(a), lb = lab_of(other);
                    const view::Lab va = view::srgb_to_lab(a.red, a.green, a.blue);
                    const view::Lab vb = view::srgb_to_lab(other.red, other.green, other.blue);
                    EXPECT_NEAR(la.lightness, va.lightness, 1e-10);
                    EXPECT_NEAR(la.a, va.a, 1e-10);
                    EXPECT_NEAR(la.b, va.b, 1e-10);
                    const double ours = delta_e(la, lb), viewers = view::ciede2000(va, vb);
                    largest = std::max(largest, std::fabs(ours - viewers));
                }
    EXPECT_LT(largest, 1e-9);
}

// The same over pairs drawn through the whole cube, and pairs made to sit
// where the hue terms are delicate: nearly the same hue, nearly opposite
// hues, a grey against a colour, the same colour twice.
TEST(PortableMaths, ColourDifferenceHoldsForAnyPair) {
    std::uint32_t state = 12345;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    };
    std::vector<std::pair<Rgb, Rgb>> pairs;
    for (int i = 0; i < 20000; ++i) pairs.push_back({Rgb{next(), next(), next()}, Rgb{next(), next(), next()}});
    for (int i = 0; i < 2000; ++i) {
        const Rgb c{next(), next(), next()};
        const auto near = [&](std::uint8_t v) { return static_cast<std::uint8_t>(v < 255 ? v + 1 : v - 1); };
        pairs.push_back({c, Rgb{near(c.red), c.green, c.blue}});
        pairs.push_back({c, c});
        pairs.push_back({c, Rgb{static_cast<std::uint8_t>(255 - c.red), static_cast<std::uint8_t>(255 - c.green),
                                static_cast<std::uint8_t>(255 - c.blue)}});
        pairs.push_back({c, Rgb{c.green, c.green, c.green}});
    }
    double largest = 0;
    for (const auto& [a, b] : pairs) {
        const double ours = delta_e(point_of(lab_of(a)), point_of(lab_of(b)));
        const double viewers = view::ciede2000(view::srgb_to_lab(a.red, a.green, a.blue),
                                               view::srgb_to_lab(b.red, b.green, b.blue));
        largest = std::max(largest, std::fabs(ours - viewers));
    }
    EXPECT_LT(largest, 1e-9);
}

// Lab back to bytes finds the colour itself.
TEST(PortableMaths, LabRoundTripsToTheSameBytes) {
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 19) {
                const Rgb c{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
                EXPECT_EQ(rgb_of(lab_of(c)), c) << r << " " << g << " " << b;
            }
}

// The search keeps each colour's entry, distances and difference up to date
// move by move instead of matching every colour again. Its running mean
// must be the mean of the palette it returns, worked out afresh, and no
// worse than the start's; and the objects colours stay.
TEST(TerrainChoice, TrackedMeanIsTheFreshMean) {
    std::uint32_t state = 2701;
    const auto next = [&](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    std::vector<std::uint32_t> count(1u << 24, 0);
    for (int cluster = 0; cluster < 60; ++cluster) {
        const int centre[3] = {static_cast<int>(next(256)), static_cast<int>(next(256)), static_cast<int>(next(256))};
        const int spread = 2 + static_cast<int>(next(30));
        for (int n = 0; n < 400; ++n) {
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = std::clamp(centre[k] + static_cast<int>(next(2 * spread + 1)) - spread, 0, 255);
            count[(static_cast<std::uint32_t>(c[0]) << 16) | (static_cast<std::uint32_t>(c[1]) << 8) |
                  static_cast<std::uint32_t>(c[2])] += 1 + next(40);
        }
    }
    std::vector<CountedColour> colours;
    for (std::uint32_t key = 0; key < count.size(); ++key)
        if (count[key] != 0)
            colours.push_back({Rgb{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                                   static_cast<std::uint8_t>(key)},
                               count[key]});
    ASSERT_LT(colours.size(), 65536u);  // the exact colours, not merged ones

    // Objects colours spread over the cube; terrain entries all grey to start.
    Palette start{};
    for (int e = 0; e < 256; ++e) {
        const auto v = static_cast<std::uint8_t>(e);
        start[static_cast<size_t>(e)] = e >= kTerrainFirst && e < kTerrainEnd
                                            ? Rgb{v, v, v}
                                            : Rgb{static_cast<std::uint8_t>(v * 37), static_cast<std::uint8_t>(v * 91),
                                                  static_cast<std::uint8_t>(v * 13)};
    }
    double tracked = -1;
    const Palette chosen = choose_terrain(colours, start, [](const std::string&) {}, &tracked);
    const double fresh = mean_difference(colours, chosen);
    EXPECT_NEAR(tracked, fresh, 1e-9 * fresh);
    EXPECT_LT(fresh, 0.8 * mean_difference(colours, start));
    for (int e = 0; e < 256; ++e) {
        if (e < kTerrainFirst || e >= kTerrainEnd) {
            EXPECT_EQ(chosen[static_cast<size_t>(e)], start[static_cast<size_t>(e)]) << e;
        }
    }
}

}  // namespace
}  // namespace quorl::palette_tool

namespace quorl::palette_tool {
namespace {

TEST(TerrainOrder, FamiliesGoRoundTheHueCircleAfterTheGreys) {
    const std::pair<Rgb, int> cases[] = {
        {{100, 110, 120}, 0}, {{0, 0, 0}, 0},     {{255, 255, 255}, 0}, {{255, 0, 0}, 1},   {{255, 0, 40}, 1},
        {{255, 128, 0}, 2},   {{255, 255, 0}, 3}, {{0, 255, 0}, 5},     {{0, 255, 255}, 7}, {{0, 0, 255}, 9},
        {{255, 0, 255}, 11},  {{90, 60, 30}, 2},  {{40, 70, 40}, 5},
    };
    for (const auto& [colour, family] : cases)
        EXPECT_EQ(hue_family(colour), family) << int(colour.red) << "," << int(colour.green) << "," << int(colour.blue);
}

TEST(TerrainOrder, TerrainEntriesSortedByFamilyThenLightnessAndNothingElseMoves) {
    Palette palette{};
    std::uint32_t state = 12345;
    const auto next = [&] { return static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 23); };
    for (Rgb& c : palette) c = {next(), next(), next()};
    palette[150] = palette[151];  // a repeated colour stays twice
    const Palette ordered = ordered_terrain(palette);
    for (int e = 0; e < kPaletteEntries; ++e)
        if (e < kTerrainFirst || e >= kTerrainEnd) {
            EXPECT_EQ(ordered[e], palette[e]) << e;
        }
    const auto key = [](const Rgb& c) { return (c.red << 16) | (c.green << 8) | c.blue; };
    std::vector<int> was, now;
    for (int e = kTerrainFirst; e < kTerrainEnd; ++e) was.push_back(key(palette[e])), now.push_back(key(ordered[e]));
    std::sort(was.begin(), was.end());
    std::vector<int> sorted_now = now;
    std::sort(sorted_now.begin(), sorted_now.end());
    EXPECT_EQ(sorted_now, was);
    for (int e = kTerrainFirst + 1; e < kTerrainEnd; ++e) {
        const Rgb a = ordered[e - 1], b = ordered[e];
        ASSERT_LE(hue_family(a), hue_family(b)) << e;
        if (hue_family(a) == hue_family(b)) {
            EXPECT_LE(299 * a.red + 587 * a.green + 114 * a.blue, 299 * b.red + 587 * b.green + 114 * b.blue) << e;
        }
    }
    EXPECT_EQ(ordered_terrain(ordered), ordered);
}

}  // namespace
}  // namespace quorl::palette_tool
