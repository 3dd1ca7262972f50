// sRGB to CIELAB and the CIEDE2000 difference, against published values.
#include <gtest/gtest.h>

#include <array>

#include "colour/colour_difference.hpp"

namespace quorl::colour {
namespace {

// The 34 test pairs of Sharma, Wu and Dalal (2005), "The CIEDE2000
// colour-difference formula: implementation notes, supplementary test
// data, and mathematical observations", table 1: L*, a*, b* of each
// colour and the difference, to four decimals. They catch the usual slips:
// the hue's mean and difference taken the long way round, a hue of a
// colour without chroma, the rotation term's sign.
constexpr std::array<std::array<double, 7>, 34> kPairs = {{
    {50.0000, 2.6772, -79.7751, 50.0000, 0.0000, -82.7485, 2.0425},
    {50.0000, 3.1571, -77.2803, 50.0000, 0.0000, -82.7485, 2.8615},
    {50.0000, 2.8361, -74.0200, 50.0000, 0.0000, -82.7485, 3.4412},
    {50.0000, -1.3802, -84.2814, 50.0000, 0.0000, -82.7485, 1.0000},
    {50.0000, -1.1848, -84.8006, 50.0000, 0.0000, -82.7485, 1.0000},
    {50.0000, -0.9009, -85.5211, 50.0000, 0.0000, -82.7485, 1.0000},
    {50.0000, 0.0000, 0.0000, 50.0000, -1.0000, 2.0000, 2.3669},
    {50.0000, -1.0000, 2.0000, 50.0000, 0.0000, 0.0000, 2.3669},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0009, 7.1792},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0010, 7.1792},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0011, 7.2195},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0012, 7.2195},
    {50.0000, -0.0010, 2.4900, 50.0000, 0.0009, -2.4900, 4.8045},
    {50.0000, -0.0010, 2.4900, 50.0000, 0.0010, -2.4900, 4.8045},
    {50.0000, -0.0010, 2.4900, 50.0000, 0.0011, -2.4900, 4.7461},
    {50.0000, 2.5000, 0.0000, 50.0000, 0.0000, -2.5000, 4.3065},
    {50.0000, 2.5000, 0.0000, 73.0000, 25.0000, -18.0000, 27.1492},
    {50.0000, 2.5000, 0.0000, 61.0000, -5.0000, 29.0000, 22.8977},
    {50.0000, 2.5000, 0.0000, 56.0000, -27.0000, -3.0000, 31.9030},
    {50.0000, 2.5000, 0.0000, 58.0000, 24.0000, 15.0000, 19.4535},
    {50.0000, 2.5000, 0.0000, 50.0000, 3.1736, 0.5854, 1.0000},
    {50.0000, 2.5000, 0.0000, 50.0000, 3.2972, 0.0000, 1.0000},
    {50.0000, 2.5000, 0.0000, 50.0000, 1.8634, 0.5757, 1.0000},
    {50.0000, 2.5000, 0.0000, 50.0000, 3.2592, 0.3350, 1.0000},
    {60.2574, -34.0099, 36.2677, 60.4626, -34.1751, 39.4387, 1.2644},
    {63.0109, -31.0961, -5.8663, 62.8187, -29.7946, -4.0864, 1.2630},
    {61.2901, 3.7196, -5.3901, 61.4292, 2.2480, -4.9620, 1.8731},
    {35.0831, -44.1164, 3.7933, 35.0232, -40.0716, 1.5901, 1.8645},
    {22.7233, 20.0904, -46.6940, 23.0331, 14.9730, -42.5619, 2.0373},
    {36.4612, 47.8580, 18.3852, 36.2715, 50.5065, 21.2231, 1.4146},
    {90.8027, -2.0831, 1.4410, 91.1528, -1.6435, 0.0447, 1.4441},
    {90.9257, -0.5406, -0.9208, 88.6381, -0.8985, -0.7239, 1.5381},
    {6.7747, -0.2908, -2.4247, 5.8714, -0.0985, -2.2286, 0.6377},
    {2.0776, 0.0795, -1.1350, 0.9033, -0.0636, -0.5514, 0.9082},
}};

TEST(Ciede2000, GivesThePublishedDifferenceOfEveryTestPairInEitherOrder) {
    for (size_t i = 0; i < kPairs.size(); ++i) {
        const auto& p = kPairs[i];
        const Lab first{p[0], p[1], p[2]}, second{p[3], p[4], p[5]};
        EXPECT_NEAR(delta_e(first, second), p[6], 1e-4) << "pair " << i + 1;
        EXPECT_NEAR(delta_e(second, first), p[6], 1e-4) << "pair " << i + 1 << " reversed";
    }
    EXPECT_EQ(delta_e(Lab{40, 10, -20}, Lab{40, 10, -20}), 0.0);
}

TEST(SrgbToLab, GivesTheKnownValuesOfWhiteBlackAndThePrimaries) {
    struct Case {
        std::uint8_t red, green, blue;
        double lightness, a, b;
    };
    // White and black by definition; the primaries as the sRGB primaries
    // and the D65 white give them.
    const Case cases[] = {
        {255, 255, 255, 100, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {255, 0, 0, 53.2408, 80.0925, 67.2032},
        {0, 255, 0, 87.7347, -86.1827, 83.1793},
        {0, 0, 255, 32.2970, 79.1875, -107.8602},
        // On the straight piece of the sRGB curve (10 / 255 < 0.04045).
        {10, 10, 10, 2.7417, 0, 0},
    };
    for (const Case& c : cases) {
        const Lab lab = srgb_to_lab(c.red, c.green, c.blue);
        SCOPED_TRACE(testing::Message() << int{c.red} << "," << int{c.green} << "," << int{c.blue});
        EXPECT_NEAR(lab.lightness, c.lightness, 1e-3);
        EXPECT_NEAR(lab.a, c.a, 1e-3);
        EXPECT_NEAR(lab.b, c.b, 1e-3);
    }
}

}  // namespace
}  // namespace quorl::colour
