// How far apart two colours look, worked out so that every system gets
// the same bits: the sRGB curve, CIELAB and CIEDE2000 on nothing but
// additions, multiplications, divisions and square roots (which IEEE 754
// rounds the same everywhere). The palette is chosen from these figures,
// so they must not depend on a system's mathematics library.
#pragma once

#include <cstdint>

#include "palette/colour.hpp"

namespace quorl::palette_tool {

// e^x, the natural logarithm (x > 0), x^y (x > 0), the cube root (x >= 0).
double portable_exp(double x);
double portable_log(double x);
double portable_pow(double x, double y);
double portable_cbrt(double x);
// Sine and cosine of an angle in degrees; the angle of (x, y) in degrees,
// -180 to 180 (0 for the origin).
double sin_degrees(double degrees);
double cos_degrees(double degrees);
double atan2_degrees(double y, double x);

struct LabColour {
    double lightness = 0;
    double a = 0;
    double b = 0;
};

// An 8-bit sRGB colour in CIELAB (the sRGB curve and primaries, the D65
// white 0.95047, 1, 1.08883), as the viewer measures it.
LabColour lab_of(Rgb colour);
// The same for a colour whose channels are real values on the 0..255 scale
// (a faded colour before rounding).
LabColour lab_of_real(double red, double green, double blue);
// The nearest 8-bit sRGB colour to a CIELAB colour (each channel rounded,
// clamped to 0..255).
Rgb rgb_of(const LabColour& lab);

// A CIELAB colour with its chroma (the length of a, b), worked out once
// for a colour that is compared many times.
struct LabPoint {
    double lightness = 0;
    double a = 0;
    double b = 0;
    double chroma = 0;
};
LabPoint point_of(const LabColour& lab);

// CIEDE2000 with kL = kC = kH = 1. The hue terms are worked out from the
// directions of the two colours in the a, b plane rather than from their
// angles: one arc tangent, and an exponential and a sine only for the
// blue hues where the formula turns the chroma and hue terms.
double delta_e(const LabPoint& first, const LabPoint& second);
double delta_e(const LabColour& first, const LabColour& second);

}  // namespace quorl::palette_tool
