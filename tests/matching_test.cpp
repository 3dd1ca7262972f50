// The weighted match with its carried dither errors, and the Euclidean
// match of the alpha and luminance tables.
#include <gtest/gtest.h>


#include "reference/reference.hpp"
#include "matching/fast_matching.hpp"
#include "matching/matching.hpp"
#include "matching/nearest.hpp"

namespace quorl {
namespace {

using reference::match_colour;
using reference::match_colour_euclid;
using reference::quantise_image;

Palette filled(Rgb colour) {
    Palette palette;
    palette.fill(colour);
    return palette;
}

// A colour far from every source used below.
constexpr Rgb kFar{255, 0, 255};

struct Errors {
    std::int32_t red, green, blue;
    bool operator==(const Errors&) const = default;
};

Errors errors_of(const DitherState& dither) {
    return {dither.error_red, dither.error_green, dither.error_blue};
}

// The hand-worked cases below hold for the straightforward scan and for
// the matcher the tool uses alike.
std::uint8_t match_rgb(const Palette& palette, DitherState& dither, int red, int green, int blue) {
    const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
                                 static_cast<std::uint8_t>(red)};
    DitherState fast_dither = dither;
    std::uint8_t fast;
    WeightedMatcher(palette).match_pixels(fast_dither, bgr, 1, &fast, 0);
    const std::uint8_t plain = match_colour(palette, dither, bgr);
    EXPECT_EQ(fast, plain);
    EXPECT_EQ(errors_of(fast_dither), errors_of(dither));
    return plain;
}

TEST(MatchColour, GreenCountsMostAndBlueLeast) {
    // Source red 90, green 60, blue 30. Off by 9 green costs 4·81 = 324, by
    // 10 red 3·100 = 300, by 12 blue 2·144 = 288.
    constexpr int kGreenOff = 5, kRedOff = 17, kBlueOff = 40;
    struct Case {
        std::vector<int> present;
        int expected;
    };
    const Case cases[] = {
        {{kGreenOff, kRedOff}, kRedOff},
        {{kGreenOff, kBlueOff}, kBlueOff},
        {{kGreenOff, kRedOff, kBlueOff}, kBlueOff},
        {{kGreenOff}, kGreenOff},
    };
    for (const Case& c : cases) {
        Palette palette = filled(kFar);
        for (const int i : c.present) {
            if (i == kGreenOff) palette[static_cast<size_t>(i)] = {90, 69, 30};
            if (i == kRedOff) palette[static_cast<size_t>(i)] = {100, 60, 30};
            if (i == kBlueOff) palette[static_cast<size_t>(i)] = {90, 60, 42};
        }
        DitherState dither;
        EXPECT_EQ(match_rgb(palette, dither, 90, 60, 30), c.expected) << "expected " << c.expected;
    }
}

TEST(MatchColour, TiesGoToTheLowestEntryAndEntry255IsNeverChosen) {
    DitherState dither;
    // Every entry the same: entry 0, even though 255 is exact.
    Palette palette = filled({0, 0, 0});
    palette[255] = {200, 100, 50};
    EXPECT_EQ(match_rgb(palette, dither, 200, 100, 50), 0);

    palette = filled(kFar);
    palette[255] = {10, 20, 30};
    palette[7] = {10, 20, 31};
    palette[3] = {10, 20, 31};
    palette[254] = {10, 20, 30};
    EXPECT_EQ(match_rgb(palette, dither, 10, 20, 30), 254);
    palette[254] = kFar;
    EXPECT_EQ(match_rgb(palette, dither, 10, 20, 30), 3);
}

TEST(MatchColour, DitheringKeepsAThirdOfTheErrorTruncatedTowardZero) {
    Palette palette = filled(kFar);
    palette[6] = {90, 110, 100};
    DitherState dither;
    dither.enabled = 1;
    EXPECT_EQ(match_rgb(palette, dither, 100, 100, 100), 6);
    // -10 / 3 and 10 / 3.
    EXPECT_EQ(errors_of(dither), (Errors{-3, 3, 0}));
}

TEST(MatchColour, CarriedErrorsShiftTheMatchOnlyWhenDithering) {
    // Source 100,100,100; entry 1 is exact, entry 2 six redder. A carried
    // red error of -6 makes entry 2 the exact one (entry - source + error).
    Palette palette = filled(kFar);
    palette[1] = {100, 100, 100};
    palette[2] = {106, 100, 100};
    struct Case {
        std::int32_t enabled;
        Errors before;
        int expected;
        Errors after;
    };
    const Case cases[] = {
        // The new error replaces the carried one: 6 / 3, not -6 + 2.
        {1, {-6, 0, 0}, 2, {2, 0, 0}},
        {1, {0, 0, 0}, 1, {0, 0, 0}},
        {0, {-6, 0, 0}, 1, {-6, 0, 0}},
        {0, {7, -8, 9}, 1, {7, -8, 9}},
    };
    for (const Case& c : cases) {
        DitherState dither{c.enabled, c.before.red, c.before.green, c.before.blue};
        EXPECT_EQ(match_rgb(palette, dither, 100, 100, 100), c.expected)
            << "enabled " << c.enabled << ", red error " << c.before.red;
        EXPECT_EQ(errors_of(dither), c.after) << "enabled " << c.enabled << ", red error " << c.before.red;
    }
    // Green and blue errors are added the same way: entry 3 is exact once
    // all three are added, and leaves a third of its own error.
    palette[3] = {106, 95, 104};
    DitherState dither{1, -6, 5, -4};
    EXPECT_EQ(match_rgb(palette, dither, 100, 100, 100), 3);
    EXPECT_EQ(errors_of(dither), (Errors{2, -1, 1}));
}

TEST(QuantiseImage, EmptyImageMatchesNothing) {
    const Palette palette = filled({1, 2, 3});
    DitherState dither{1, 4, -5, 6};
    SourceImage image;
    image.width = 0;
    image.height = 3;
    EXPECT_TRUE(quantise_image(palette, dither, image).empty());
    EXPECT_EQ(errors_of(dither), (Errors{4, -5, 6}));
}

// The Euclidean match compares distances truncated to whole numbers: the
// plain scan and the tables' grid alike.
TEST(MatchColourEuclid, DistancesAreTruncatedBeforeComparing) {
    struct Case {
        const char* label;
        float red, green, blue;
        std::vector<std::pair<int, Rgb>> entries;
        int expected;
    };
    const Case cases[] = {
        // 40.5625 and 40.0625 both count as 40: the lower entry wins.
        {"farther lower entry", 10, 10, 10.25f, {{4, {16, 12, 11}}, {9, {12, 16, 10}}}, 4},
        // 41.0625 counts as 41, 40.5625 as 40.
        {"nearer higher entry", 10, 10, 10.25f, {{4, {15, 14, 10}}, {9, {16, 12, 11}}}, 9},
        // 0.75 each: both 0.
        {"halfway", 10.5f, 10.5f, 10.5f, {{2, {11, 11, 11}}, {5, {10, 10, 10}}}, 2},
        // Not clamped to 255: (230,0,0) would be nearer to 255,0,0.
        {"above 255", 300, 0, 0, {{1, {230, 0, 0}}, {2, {255, 30, 0}}}, 2},
        {"entry 255 left out", 10, 20, 30, {{255, {10, 20, 30}}, {100, {13, 20, 30}}}, 100},
    };
    for (const Case& c : cases) {
        Palette palette = filled({128, 128, 128});
        for (const auto& [index, colour] : c.entries) palette[static_cast<size_t>(index)] = colour;
        EXPECT_EQ(match_colour_euclid(palette, c.red, c.green, c.blue), c.expected) << c.label;
        TableGrid<EuclidMetric> grid(palette);
        EXPECT_EQ(grid_nearest_euclid(grid, palette, c.red, c.green, c.blue), c.expected) << c.label;
    }
    EXPECT_EQ(match_colour_euclid(filled({7, 7, 7}), 200, 3, 90), 0);
}

}  // namespace
}  // namespace quorl
