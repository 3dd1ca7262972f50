#include "colour/portable_maths.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>


namespace quorl::colour {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLn2 = 0.69314718055994530942;
constexpr double kDegree = kPi / 180.0;

// 1 / n for the series below, each rounded once (as a division would be),
// so that the series multiply instead of divide.
struct Reciprocals {
    std::array<double, 64> of{};
    constexpr Reciprocals() {
        for (int n = 1; n < 64; ++n) of[static_cast<size_t>(n)] = 1.0 / n;
    }
};
constexpr Reciprocals kReciprocal;
// 1 / ((2n) (2n + 1)) and 1 / ((2n - 1) 2n), the steps of the sine and
// cosine series.
struct SeriesSteps {
    std::array<double, 16> sine{}, cosine{};
    constexpr SeriesSteps() {
        for (int n = 1; n < 16; ++n) {
            sine[static_cast<size_t>(n)] = 1.0 / ((2 * n) * (2 * n + 1));
            cosine[static_cast<size_t>(n)] = 1.0 / ((2 * n - 1) * (2 * n));
        }
    }
};
constexpr SeriesSteps kSteps;

// Whole numbers of a double without the library: floor is exact and
// allowed; this names the rounding used below.
double round_half_up(double x) { return std::floor(x + 0.5); }

// 2^k, exact, written straight into the exponent bits (k from -1022 to
// 1023; below that, as small as makes no difference here: 0).
double power_of_two(int k) {
    if (k < -1022) return 0.0;
    return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// Sine of r, |r| <= pi / 4, by its series.
double sine_series(double r) {
    const double r2 = r * r;
    double term = r, sum = r;
    for (int n = 1; n <= 9; ++n) {
        term *= -r2 * kSteps.sine[static_cast<size_t>(n)];
        sum += term;
    }
    return sum;
}

double cosine_series(double r) {
    const double r2 = r * r;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 9; ++n) {
        term *= -r2 * kSteps.cosine[static_cast<size_t>(n)];
        sum += term;
    }
    return sum;
}

// Sine (or cosine) of an angle in degrees: reduced to an octant, so that
// the series sees at most 45°.
double sine_of(double degrees, bool cosine) {
    if (cosine) degrees += 90.0;
    double turn = degrees - 360.0 * std::floor(degrees / 360.0);  // 0 <= turn < 360
    double sign = 1.0;
    if (turn >= 180.0) turn -= 180.0, sign = -1.0;
    if (turn > 90.0) turn = 180.0 - turn;  // sin(180 - t) = sin t
    if (turn <= 45.0) return sign * sine_series(turn * kDegree);
    return sign * cosine_series((90.0 - turn) * kDegree);
}

// Arc tangent of t >= 0 in radians: t above 1 through the complement, then
// two halvings of the angle, then the series.
double arctan_nonnegative(double t) {
    bool complement = false;
    if (t > 1.0) t = 1.0 / t, complement = true;
    for (int i = 0; i < 2; ++i) t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double t2 = t * t;
    double power = t, sum = t;
    for (int n = 1; n <= 11; ++n) {
        power *= -t2;
        sum += power * kReciprocal.of[static_cast<size_t>(2 * n + 1)];
    }
    const double angle = 4.0 * sum;
    return complement ? kPi / 2.0 - angle : angle;
}

}  // namespace

double portable_exp(double x) {
    if (x < -700.0) return 0.0;
    // x = k ln 2 + r with |r| <= ln 2 / 2; e^r by its series.
    const double k = round_half_up(x / kLn2);
    const double r = x - k * kLn2;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 14; ++n) {
        term *= r * kReciprocal.of[static_cast<size_t>(n)];
        sum += term;
    }
    return sum * power_of_two(static_cast<int>(k));
}

double portable_log(double x) {
    // x = m 2^e with 1/sqrt 2 <= m < sqrt 2; ln m = 2 atanh((m - 1) / (m + 1)).
    int e = 0;
    while (x >= 1.4142135623730951) x *= 0.5, ++e;
    while (x < 0.7071067811865476) x *= 2.0, --e;
    const double z = (x - 1.0) / (x + 1.0), z2 = z * z;
    double power = z, sum = z;
    for (int n = 1; n <= 16; ++n) {
        power *= z2;
        sum += power * kReciprocal.of[static_cast<size_t>(2 * n + 1)];
    }
    return 2.0 * sum + e * kLn2;
}

double portable_pow(double x, double y) {
    if (x == 0) return 0;
    return portable_exp(y * portable_log(x));
}

double portable_cbrt(double x) {
    if (x == 0) return 0;
    double y = portable_exp(portable_log(x) / 3.0);
    y -= (y * y * y - x) / (3.0 * y * y);  // one Newton step
    return y;
}

double sin_degrees(double degrees) { return sine_of(degrees, false); }
double cos_degrees(double degrees) { return sine_of(degrees, true); }

double atan2_degrees(double y, double x) {
    if (x == 0 && y == 0) return 0;
    double angle;
    if (x == 0) angle = kPi / 2.0;
    else angle = arctan_nonnegative(std::fabs(y) / std::fabs(x));
    if (x < 0) angle = kPi - angle;
    if (y < 0) angle = -angle;
    return angle / kDegree;
}

}  // namespace quorl::colour
