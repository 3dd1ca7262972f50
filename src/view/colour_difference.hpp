// How far apart two colours look: sRGB to CIELAB, and the CIEDE2000
// colour difference between two CIELAB colours.
#pragma once

#include <cstdint>

namespace quorl::view {

// The white the XYZ values are taken relative to (D65, Y = 1).
inline constexpr double kWhiteX = 0.95047;
inline constexpr double kWhiteZ = 1.08883;

// Linear RGB to XYZ for the sRGB primaries with that white: each row sums
// to the white's own X, Y and Z, so that white comes out as a* = b* = 0.
inline constexpr double kToXyz[3][3] = {
    {0.4124564, 0.3575761, 0.1804375},
    {0.2126729, 0.7151522, 0.0721750},
    {0.0193339, 0.1191920, 0.9503041},
};

struct Lab {
    double lightness = 0;  // L*, 0 (black) to 100 (white)
    double a = 0;          // green (negative) to red (positive)
    double b = 0;          // blue (negative) to yellow (positive)
};

// An 8-bit sRGB colour in CIELAB: the sRGB curve and primaries of
// IEC 61966-2-1, relative to the D65 white (0.95047, 1, 1.08883).
Lab srgb_to_lab(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// The linear light of a channel value on the same 0..255 scale, which
// need not be a whole number (a colour faded before any rounding), and a
// colour of linear light in CIELAB: srgb_to_lab is the two together.
double srgb_linear_of(double value);
Lab linear_to_lab(double red, double green, double blue);

// The CIEDE2000 difference of two colours, with the parametric factors
// kL = kC = kH = 1. About 1 is the smallest difference the eye sees side
// by side; 10 and more is another colour.
double ciede2000(const Lab& first, const Lab& second);

}  // namespace quorl::view
