// The arithmetic the palette is chosen by: the same figures as the
// system's mathematics library gives, to far below what a choice could
// notice, from nothing but the operations every system rounds alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "formats/game_layout.hpp"
#include "palette_test_support.hpp"
#include "colour/colour_difference.hpp"
#include "colour/portable_maths.hpp"
#include "palette_tool/optimiser.hpp"
#include "palette_tool/terrain_order.hpp"

namespace quorl::palette_tool {
namespace {

using namespace colour;

// The formulas as written, on the system's mathematics library: what the
// portable figures must agree with.
namespace textbook {

// Radians in one degree: multiply by it before sin and cos, divide by it after atan2.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

double seventh(double x) { return x * x * x * x * x * x * x; }

// Hue angle in degrees. atan2 answers from -180 to 180, so a negative angle gets a full turn
// added: b = -1, a = 0 gives -90 and then 270. A grey has no hue and counts as 0, which the mean
// hue in ciede2000 relies on.
double hue(double b, double a) {
    if (a == 0 && b == 0) return 0;
    const double h = std::atan2(b, a) / kDegree;
    return h < 0 ? h + 360.0 : h;
}

// Goes from sRGB bytes to linear light, then XYZ, then Lab. The matrix and white point are
// colour's own constants; only the arithmetic around them is written out here. Y is not divided by
// a white value because white's Y is taken as 1.
colour::Lab lab(Rgb c) {
    const auto linear = [](std::uint8_t value) {
        const double v = value / 255.0;
        // The darkest bytes lie on a straight line and the rest on a power curve: byte 10 is
        // 0.0392 and takes the line, byte 11 is 0.0431 and takes the curve.
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double rgb[3] = {linear(c.red), linear(c.green), linear(c.blue)};
    double xyz[3];
    for (int row = 0; row < 3; ++row)
        xyz[row] = colour::kToXyz[row][0] * rgb[0] + colour::kToXyz[row][1] * rgb[1] + colour::kToXyz[row][2] * rgb[2];
    const auto f = [](double t) {
        constexpr double d = 6.0 / 29.0;
        // The cube root gives way to a line below d cubed, about 0.008856, and both give 6/29
        // where they meet. Black has t = 0 and f = 4/29, which makes its lightness 116 * 4/29 - 16
        // = 0.
        return t > d * d * d ? std::cbrt(t) : t / (3.0 * d * d) + 4.0 / 29.0;
    };
    const double fx = f(xyz[0] / colour::kWhiteX), fy = f(xyz[1]), fz = f(xyz[2] / colour::kWhiteZ);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double ciede2000(const colour::Lab& first, const colour::Lab& second) {
    constexpr double k25 = 6103515625.0;
    const double mean_chroma = (std::hypot(first.a, first.b) + std::hypot(second.a, second.b)) / 2.0;
    // Stretches the a axis for colours near grey. At mean chroma 0 g is 0.5, at 25 the two terms
    // under the root are equal and g is about 0.146, and for strong colours it falls towards 0.
    const double g = 0.5 * (1.0 - std::sqrt(seventh(mean_chroma) / (seventh(mean_chroma) + k25)));
    const double a1 = (1.0 + g) * first.a, a2 = (1.0 + g) * second.a;
    const double c1 = std::hypot(a1, first.b), c2 = std::hypot(a2, second.b);
    const double h1 = hue(first.b, a1), h2 = hue(second.b, a2);
    double delta_h = 0, mean_h = h1 + h2;
    // If either colour is grey there is no hue difference, so delta_h stays 0. mean_h then stays
    // the plain sum, which is the other colour's hue, since the grey added 0.
    if (c1 * c2 != 0) {
        delta_h = h2 - h1;
        // Takes the short way round the circle: from 350 to 10 the plain difference is -340, which
        // becomes 20.
        if (delta_h > 180.0) delta_h -= 360.0;
        else if (delta_h < -180.0) delta_h += 360.0;
        // The mean must lie on the short arc between the hues. For 10 and 340 the sum is 350, so a
        // turn is added and the mean is 355, not 175; for 350 and 10 the sum is 360 and the mean
        // is 0.
        if (std::fabs(h1 - h2) <= 180.0) mean_h = (h1 + h2) / 2.0;
        else if (h1 + h2 < 360.0) mean_h = (h1 + h2 + 360.0) / 2.0;
        else mean_h = (h1 + h2 - 360.0) / 2.0;
    }
    // Keeps the sign of delta_h, which the product c * h in the final sum needs.
    const double big_h = 2.0 * std::sqrt(c1 * c2) * std::sin(delta_h / 2.0 * kDegree);
    const double mean_l = (first.lightness + second.lightness) / 2.0, mean_c = (c1 + c2) / 2.0;
    const double t = 1.0 - 0.17 * std::cos((mean_h - 30.0) * kDegree) + 0.24 * std::cos(2.0 * mean_h * kDegree) +
                     0.32 * std::cos((3.0 * mean_h + 6.0) * kDegree) - 0.20 * std::cos((4.0 * mean_h - 63.0) * kDegree);
    const double l50 = (mean_l - 50.0) * (mean_l - 50.0);
    const double s_l = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50), s_c = 1.0 + 0.045 * mean_c,
                 s_h = 1.0 + 0.015 * mean_c * t;
    // The turn is greatest, 30 degrees, at hue 275 in the blues, and has fallen to about 11 at 25
    // degrees to either side. It couples chroma and hue differences through r_t.
    const double turn = 30.0 * std::exp(-((mean_h - 275.0) / 25.0) * ((mean_h - 275.0) / 25.0));
    const double r_t = -std::sin(2.0 * turn * kDegree) * 2.0 * std::sqrt(seventh(mean_c) / (seventh(mean_c) + k25));
    const double l = (second.lightness - first.lightness) / s_l, c = (c2 - c1) / s_c, h = big_h / s_h;
    return std::sqrt(l * l + c * c + h * h + r_t * c * h);
}

}  // namespace textbook

TEST(PortableMaths, FollowsTheLibraryOverTheRangesUsed) {
    // The tolerance scales with the result, because exp runs from about 1e-13 to 1e13 over this
    // range and one fixed bound could not suit both ends.
    for (double x = -30; x <= 30; x += 0.37) EXPECT_NEAR(portable_exp(x), std::exp(x), 1e-13 * std::exp(x)) << x;
    // The 1 + keeps the bound above zero at x = 1, where the logarithm is 0, while larger results
    // get a proportionally larger one.
    for (double x : {1e-6, 0.003, 0.2, 0.5, 0.70710678, 1.0, 1.5, 2.0, 10.0, 1234.5})
        EXPECT_NEAR(portable_log(x), std::log(x), 1e-14 * (1 + std::fabs(std::log(x)))) << x;
    for (double x : {0.0, 1e-5, 0.008856, 0.1, 0.5, 0.99, 1.0, 1.08})
        EXPECT_NEAR(portable_cbrt(x), std::cbrt(x), 1e-15) << x;
    for (double x : {0.06, 0.5, 1.0}) EXPECT_NEAR(portable_pow(x, 2.4), std::pow(x, 2.4), 1e-15) << x;
    const double degree = 3.14159265358979323846 / 180;
    // The range passes two full turns in both directions, so bringing large and negative angles
    // back into one turn is checked too.
    for (double d = -800; d <= 800; d += 7.3) {
        EXPECT_NEAR(sin_degrees(d), std::sin(d * degree), 1e-14) << d;
        EXPECT_NEAR(cos_degrees(d), std::cos(d * degree), 1e-14) << d;
    }
    // The grid takes in both axes and the origin. With y = 0 and x negative the answer must be 180
    // and not -180, and at the origin 0; unlike textbook::hue, negative angles stay negative.
    for (double y : {-3.0, -1.0, -0.2, 0.0, 0.2, 1.0, 3.0})
        for (double x : {-3.0, -1.0, -0.2, 0.0, 0.2, 1.0, 3.0})
            EXPECT_NEAR(atan2_degrees(y, x), std::atan2(y, x) / degree, 1e-12) << y << " " << x;
}

// The colour difference both companions work out agrees with the
// formula as written on the system's library, over colours spread through the whole cube (grey,
// saturated, the blue hues where CIEDE2000 turns).
TEST(PortableMaths, ColourDifferenceIsTheTextbooksWithinRounding) {
    // Only the largest error is kept, so a wrong formula gives one failure for the difference
    // instead of one for each pair.
    double largest = 0;
    // Steps of 51 land on both 0 and 255: six levels a channel, 216 colours, each set against the
    // five below. The last of those depends on the colour itself, keeping its green and changing
    // only the low three bits of its red.
    for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 51)
                for (const Rgb other : {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{30, 40, 200}, Rgb{128, 127, 126},
                                        Rgb{static_cast<std::uint8_t>(r ^ 7), static_cast<std::uint8_t>(g), 3}}) {
                    const Rgb a{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
                    const LabColour la = lab_of(a), lb = lab_of(other);
                    const Lab va = textbook::lab(a), vb = textbook::lab(other);
                    EXPECT_NEAR(la.lightness, va.lightness, 1e-10);
                    EXPECT_NEAR(la.a, va.a, 1e-10);
                    EXPECT_NEAR(la.b, va.b, 1e-10);
                    const double ours = delta_e(la, lb), viewers = textbook::ciede2000(va, vb);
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
        // Unsigned arithmetic wraps, so the fixed seed gives the same pairs on every system. The
        // top byte is used because the low bits of such a generator repeat after short cycles.
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    };
    std::vector<std::pair<Rgb, Rgb>> pairs;
    // The braces matter: they fix the calls to next() in left-to-right order, which function
    // arguments in parentheses would not.
    for (int i = 0; i < 20000; ++i) pairs.push_back({Rgb{next(), next(), next()}, Rgb{next(), next(), next()}});
    for (int i = 0; i < 2000; ++i) {
        const Rgb c{next(), next(), next()};
        // Moves one step, down from 255 to 254 instead of wrapping to 0, so the pair stays close.
        const auto near = [&](std::uint8_t v) { return static_cast<std::uint8_t>(v < 255 ? v + 1 : v - 1); };
        pairs.push_back({c, Rgb{near(c.red), c.green, c.blue}});
        pairs.push_back({c, c});
        pairs.push_back({c, Rgb{static_cast<std::uint8_t>(255 - c.red), static_cast<std::uint8_t>(255 - c.green),
                                static_cast<std::uint8_t>(255 - c.blue)}});
        pairs.push_back({c, Rgb{c.green, c.green, c.green}});
    }
    double largest = 0;
    for (const auto& [a, b] : pairs) {
        // Here delta_e is given what point_of makes of each Lab colour; the test above hands it
        // the result of lab_of directly.
        const double ours = delta_e(point_of(lab_of(a)), point_of(lab_of(b)));
        const double viewers = textbook::ciede2000(textbook::lab(a), textbook::lab(b));
        largest = std::max(largest, std::fabs(ours - viewers));
    }
    EXPECT_LT(largest, 1e-9);
}

// Lab back to bytes finds the colour itself.
TEST(PortableMaths, LabRoundTripsToTheSameBytes) {
    // Three different steps keep the channels from moving together. Red and green reach 255, blue
    // stops at 247. The bytes must match exactly, with no tolerance.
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
    // 60 clusters of 400 draws give at most 24000 different colours, well under the limit checked
    // next.
    const std::vector<CountedColour> colours = quorl::testing::clustered_colours(2701, 60, 400, 30, 40);
    ASSERT_LT(colours.size(), 65536u);  // the exact colours, not merged ones

    // Objects colours spread over the cube; terrain entries all grey to start.
    Palette start{};
    for (int e = 0; e < 256; ++e) {
        const auto v = static_cast<std::uint8_t>(e);
        // The products wrap to a byte, so 7 would give 3, 125, 91. As the factors are odd, no two
        // of these entries share a value in any channel.
        start[static_cast<size_t>(e)] = e >= kTerrainFirst && e < kTerrainEnd
                                            ? Rgb{v, v, v}
                                            : Rgb{static_cast<std::uint8_t>(v * 37), static_cast<std::uint8_t>(v * 91),
                                                  static_cast<std::uint8_t>(v * 13)};
    }
    // No mean difference can be negative, so if choose_terrain left this unset the comparison
    // below would fail.
    double tracked = -1;
    const Palette chosen = choose_terrain(colours, start, [](const std::string&) {}, &tracked);
    const double fresh = mean_difference(colours, chosen);
    EXPECT_NEAR(tracked, fresh, 1e-9 * fresh);
    // Asks for a real gain, at least a fifth off the starting mean, so returning the start
    // unchanged cannot pass.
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
    // Family 0 takes near greys as well as exact ones, such as 100, 110, 120. The others are
    // centred on every 30 degrees of hue: red 1, orange 2, yellow 3, green 5. Family 1 reaches
    // back across 0, so 255, 0, 40 at about 351 degrees is still red, and dark brown 90, 60, 30
    // falls in with orange at 30.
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
    // Packs the three bytes into one number, so equal keys mean equal colours and a plain sort can
    // compare the two sets.
    const auto key = [](const Rgb& c) { return (c.red << 16) | (c.green << 8) | c.blue; };
    std::vector<int> was, now;
    for (int e = kTerrainFirst; e < kTerrainEnd; ++e) was.push_back(key(palette[e])), now.push_back(key(ordered[e]));
    std::sort(was.begin(), was.end());
    std::vector<int> sorted_now = now;
    std::sort(sorted_now.begin(), sorted_now.end());
    // Compared after sorting, so order is ignored but repeats count: no terrain colour may be
    // lost, added or merged.
    EXPECT_EQ(sorted_now, was);
    for (int e = kTerrainFirst + 1; e < kTerrainEnd; ++e) {
        const Rgb a = ordered[e - 1], b = ordered[e];
        ASSERT_LE(hue_family(a), hue_family(b)) << e;
        if (hue_family(a) == hue_family(b)) {
            // Lightness as a weighted sum in whole numbers, at most 255000, so ties are exact.
            // Equal values are allowed, since a colour may repeat.
            EXPECT_LE(299 * a.red + 587 * a.green + 114 * a.blue, 299 * b.red + 587 * b.green + 114 * b.blue) << e;
        }
    }
    // Ordering twice must change nothing, so colours that tie in family and lightness need a
    // settled order too.
    EXPECT_EQ(ordered_terrain(ordered), ordered);
}

}  // namespace
}  // namespace quorl::palette_tool
