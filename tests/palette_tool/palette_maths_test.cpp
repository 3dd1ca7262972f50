// The arithmetic the palette is chosen by: the same figures as the
// system's mathematics library gives, to far below what a choice could
// notice, from nothing but the operations every system rounds alike.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "palette_tool/perceptual.hpp"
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

}  // namespace
}  // namespace quorl::palette_tool
