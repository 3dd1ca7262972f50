// Mathematics that every system works out to the same bits: nothing but
// additions, multiplications, divisions and square roots (which IEEE 754
// rounds the same everywhere), never a system's mathematics library. The
// colour figures are built on these, so that a palette chosen from them
// is the same bytes wherever it is chosen.
#pragma once

namespace quorl::colour {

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

}  // namespace quorl::colour
