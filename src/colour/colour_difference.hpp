// How far apart two colours look: sRGB to CIELAB, and the CIEDE2000
// colour difference of two CIELAB colours. Worked out on the portable
// mathematics alone, so that every system gets the same bits: the
// palette quorl-palette chooses by these figures is the same bytes
// everywhere, and both companions print the same figures.
#pragma once

#include <cstdint>

#include "palette/colour.hpp"

namespace quorl::colour {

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
// The name quorl-palette's search gives it.
using LabColour = Lab;

// An 8-bit sRGB colour in CIELAB: the sRGB curve and primaries of
// IEC 61966-2-1, relative to the D65 white (0.95047, 1, 1.08883).
Lab lab_of(Rgb colour);
inline Lab srgb_to_lab(std::uint8_t red, std::uint8_t green, std::uint8_t blue) { return lab_of({red, green, blue}); }
// The linear light of a channel value on the same 0..255 scale, which
// need not be a whole number (a colour faded before any rounding), and a
// colour of linear light in CIELAB: lab_of is the two together.
double srgb_linear_of(double value);
Lab linear_to_lab(double red, double green, double blue);
// The same for a colour whose channels are real values on the 0..255
// scale (a faded colour before rounding).
Lab lab_of_real(double red, double green, double blue);
// The nearest 8-bit sRGB colour to a CIELAB colour (each channel rounded,
// clamped to 0..255).
Rgb rgb_of(const Lab& lab);

// A CIELAB colour with its chroma (the length of a, b), worked out once
// for a colour that is compared many times.
struct LabPoint {
    double lightness = 0;
    double a = 0;
    double b = 0;
    double chroma = 0;
};
LabPoint point_of(const Lab& lab);

// The CIEDE2000 difference of two colours, with the parametric factors
// kL = kC = kH = 1. About 1 is the smallest difference the eye sees side
// by side; 10 and more is another colour. The hue terms are worked out
// from the directions of the two colours in the a, b plane rather than
// from their angles: one arc tangent, and an exponential and a sine only
// for the blue hues where the formula turns the chroma and hue terms.
double delta_e(const LabPoint& first, const LabPoint& second);
double delta_e(const Lab& first, const Lab& second);

// The same conversion and difference on either mathematics. The figures
// at the 32 light levels ask for 32 conversions and differences a pixel,
// and take the system's own functions, several times faster and within
// rounding of the portable ones (their last bits may differ from system
// to system, far below the two decimals printed); what decides a palette
// takes the portable ones alone.
enum class Maths { kPortable, kSystem };
Lab linear_to_lab(double red, double green, double blue, Maths maths);
double delta_e(const LabPoint& first, const LabPoint& second, Maths maths);
double delta_e(const Lab& first, const Lab& second, Maths maths);

}  // namespace quorl::colour
