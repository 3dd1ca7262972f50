#include "palette_tool/perceptual.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>

#include "view/colour_difference.hpp"

namespace quorl::palette_tool {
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

// The sRGB curve: the linear light of an 8-bit value.
double srgb_linear(int value) {
    const double v = value / 255.0;
    return v <= 0.04045 ? v / 12.92 : portable_pow((v + 0.055) / 1.055, 2.4);
}

// Its inverse, from linear light to the 0..1 scale.
double srgb_encoded(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * portable_pow(linear, 1.0 / 2.4) - 0.055;
}

struct LinearTable {
    std::array<double, 256> values;
    LinearTable() {
        for (int v = 0; v < 256; ++v) values[static_cast<size_t>(v)] = srgb_linear(v);
    }
};

// The viewer's white and primaries (the same figures measured the same
// way); the inverse of kToXyz.
using view::kToXyz;
using view::kWhiteX;
using view::kWhiteZ;
constexpr double kToLinear[3][3] = {
    {3.2404542, -1.5371385, -0.4985314},
    {-0.9692660, 1.8760108, 0.0415560},
    {0.0556434, -0.2040259, 1.0572252},
};
constexpr double kDelta = 6.0 / 29.0;

double lab_f(double t) {
    return t > kDelta * kDelta * kDelta ? portable_cbrt(t) : t / (3.0 * kDelta * kDelta) + 4.0 / 29.0;
}
double lab_f_inverse(double f) { return f > kDelta ? f * f * f : 3.0 * kDelta * kDelta * (f - 4.0 / 29.0); }

double seventh(double x) {
    const double x2 = x * x;
    return x2 * x2 * x2 * x;
}
constexpr double kPow25To7 = 6103515625.0;

double hue_of(double b, double a) {
    if (a == 0 && b == 0) return 0;
    const double h = atan2_degrees(b, a);
    return h < 0 ? h + 360.0 : h;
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

LabColour lab_of(Rgb colour) {
    static const LinearTable linear;
    const double rgb[3] = {linear.values[colour.red], linear.values[colour.green], linear.values[colour.blue]};
    double xyz[3];
    for (int row = 0; row < 3; ++row)
        xyz[row] = kToXyz[row][0] * rgb[0] + kToXyz[row][1] * rgb[1] + kToXyz[row][2] * rgb[2];
    const double fx = lab_f(xyz[0] / kWhiteX), fy = lab_f(xyz[1]), fz = lab_f(xyz[2] / kWhiteZ);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

LabColour lab_of_real(double red, double green, double blue) {
    const auto linear = [](double value) {
        const double v = value / 255.0;
        return v <= 0.04045 ? v / 12.92 : portable_pow((v + 0.055) / 1.055, 2.4);
    };
    const double rgb[3] = {linear(red), linear(green), linear(blue)};
    double xyz[3];
    for (int row = 0; row < 3; ++row)
        xyz[row] = kToXyz[row][0] * rgb[0] + kToXyz[row][1] * rgb[1] + kToXyz[row][2] * rgb[2];
    const double fx = lab_f(xyz[0] / kWhiteX), fy = lab_f(xyz[1]), fz = lab_f(xyz[2] / kWhiteZ);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Rgb rgb_of(const LabColour& lab) {
    const double fy = (lab.lightness + 16.0) / 116.0;
    const double fx = fy + lab.a / 500.0, fz = fy - lab.b / 200.0;
    const double xyz[3] = {lab_f_inverse(fx) * kWhiteX, lab_f_inverse(fy), lab_f_inverse(fz) * kWhiteZ};
    std::uint8_t out[3];
    for (int row = 0; row < 3; ++row) {
        double linear = kToLinear[row][0] * xyz[0] + kToLinear[row][1] * xyz[1] + kToLinear[row][2] * xyz[2];
        if (linear < 0) linear = 0;
        if (linear > 1) linear = 1;
        const double v = round_half_up(srgb_encoded(linear) * 255.0);
        out[row] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    return {out[0], out[1], out[2]};
}

namespace {

// The fixed angles of the hue weighting, worked out once.
struct HueConstants {
    double cos30 = cos_degrees(30), sin30 = sin_degrees(30);
    double cos6 = cos_degrees(6), sin6 = sin_degrees(6);
    double cos63 = cos_degrees(63), sin63 = sin_degrees(63);
    double cos275 = cos_degrees(275), sin275 = sin_degrees(275);
};

// The formula as written, by the hue angles: for colours without chroma.
double delta_e_by_angles(const LabColour& first, const LabColour& second) {
    const double mean_chroma =
        (std::sqrt(first.a * first.a + first.b * first.b) + std::sqrt(second.a * second.a + second.b * second.b)) / 2.0;
    const double g = 0.5 * (1.0 - std::sqrt(seventh(mean_chroma) / (seventh(mean_chroma) + kPow25To7)));
    const double a1 = (1.0 + g) * first.a, a2 = (1.0 + g) * second.a;
    const double c1 = std::sqrt(a1 * a1 + first.b * first.b), c2 = std::sqrt(a2 * a2 + second.b * second.b);
    const double h1 = hue_of(first.b, a1), h2 = hue_of(second.b, a2);

    const double delta_l = second.lightness - first.lightness;
    const double delta_c = c2 - c1;
    double delta_h = 0;
    if (c1 * c2 != 0) {
        delta_h = h2 - h1;
        if (delta_h > 180.0) delta_h -= 360.0;
        else if (delta_h < -180.0) delta_h += 360.0;
    }
    const double delta_big_h = 2.0 * std::sqrt(c1 * c2) * sin_degrees(delta_h / 2.0);

    const double mean_l = (first.lightness + second.lightness) / 2.0;
    const double mean_c = (c1 + c2) / 2.0;
    double mean_h = h1 + h2;
    if (c1 * c2 != 0) {
        if (std::fabs(h1 - h2) <= 180.0) mean_h = (h1 + h2) / 2.0;
        else if (h1 + h2 < 360.0) mean_h = (h1 + h2 + 360.0) / 2.0;
        else mean_h = (h1 + h2 - 360.0) / 2.0;
    }
    const double t = 1.0 - 0.17 * cos_degrees(mean_h - 30.0) + 0.24 * cos_degrees(2.0 * mean_h) +
                     0.32 * cos_degrees(3.0 * mean_h + 6.0) - 0.20 * cos_degrees(4.0 * mean_h - 63.0);
    const double l50 = (mean_l - 50.0) * (mean_l - 50.0);
    const double s_l = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double s_c = 1.0 + 0.045 * mean_c;
    const double s_h = 1.0 + 0.015 * mean_c * t;
    const double x = (mean_h - 275.0) / 25.0;
    const double rotation_angle = 30.0 * portable_exp(-x * x);
    const double r_c = 2.0 * std::sqrt(seventh(mean_c) / (seventh(mean_c) + kPow25To7));
    const double r_t = -sin_degrees(2.0 * rotation_angle) * r_c;
    const double l = delta_l / s_l, c = delta_c / s_c, h = delta_big_h / s_h;
    return std::sqrt(l * l + c * c + h * h + r_t * c * h);
}

}  // namespace

LabPoint point_of(const LabColour& lab) {
    return {lab.lightness, lab.a, lab.b, std::sqrt(lab.a * lab.a + lab.b * lab.b)};
}

double delta_e(const LabColour& first, const LabColour& second) {
    return delta_e(point_of(first), point_of(second));
}

double delta_e(const LabPoint& first, const LabPoint& second) {
    static const HueConstants k;
    const double mean_chroma = (first.chroma + second.chroma) / 2.0;
    const double g = 0.5 * (1.0 - std::sqrt(seventh(mean_chroma) / (seventh(mean_chroma) + kPow25To7)));
    const double a1 = (1.0 + g) * first.a, a2 = (1.0 + g) * second.a;
    const double c1 = std::sqrt(a1 * a1 + first.b * first.b), c2 = std::sqrt(a2 * a2 + second.b * second.b);
    if (c1 == 0 || c2 == 0) {
        return delta_e_by_angles({first.lightness, first.a, first.b}, {second.lightness, second.a, second.b});
    }
    // The hue directions as unit vectors; the hue change the short way
    // round, from the chord between them (2 sin of half the change) and
    // the side the second lies on.
    const double x1 = a1 / c1, y1 = first.b / c1, x2 = a2 / c2, y2 = second.b / c2;
    const double cross = x1 * y2 - y1 * x2, dot = x1 * x2 + y1 * y2;
    const double dx = x2 - x1, dy = y2 - y1;
    const double half_sine = (cross < 0 ? -0.5 : 0.5) * std::sqrt(dx * dx + dy * dy);
    const double delta_big_h = 2.0 * std::sqrt(c1 * c2) * half_sine;
    // The mean hue bisects the short way round: the sum of the directions,
    // or for more than a right angle apart the chord turned a right angle.
    double mx, my;
    if (dot >= 0) {
        mx = x1 + x2, my = y1 + y2;
    } else {
        const double side = cross < 0 ? -1.0 : 1.0;
        mx = side * dy, my = -side * dx;
    }
    const double length = std::sqrt(mx * mx + my * my);
    const double ch = mx / length, sh = my / length;
    const double c2h = ch * ch - sh * sh, s2h = 2.0 * sh * ch;
    const double c3h = c2h * ch - s2h * sh, s3h = s2h * ch + c2h * sh;
    const double c4h = c2h * c2h - s2h * s2h, s4h = 2.0 * s2h * c2h;
    const double t = 1.0 - 0.17 * (ch * k.cos30 + sh * k.sin30) + 0.24 * c2h + 0.32 * (c3h * k.cos6 - s3h * k.sin6) -
                     0.20 * (c4h * k.cos63 + s4h * k.sin63);

    const double delta_l = second.lightness - first.lightness;
    const double delta_c = c2 - c1;
    const double mean_l = (first.lightness + second.lightness) / 2.0;
    const double mean_c = (c1 + c2) / 2.0;
    const double l50 = (mean_l - 50.0) * (mean_l - 50.0);
    const double s_l = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double s_c = 1.0 + 0.045 * mean_c;
    const double s_h = 1.0 + 0.015 * mean_c * t;
    // The turn of the blue hues: the mean hue (0 to 360) against 275°. A
    // mean hue past 360 counts from 0, more than 7 widths of 25° away; the
    // turn is below e^-39 from 158° away and left out.
    double r_t = 0;
    const double from_blue = atan2_degrees(sh * k.cos275 - ch * k.sin275, ch * k.cos275 + sh * k.sin275);
    if (275.0 + from_blue < 360.0 && from_blue > -158.0) {
        const double x = from_blue / 25.0;
        const double rotation_angle = 30.0 * portable_exp(-x * x);
        const double r_c = 2.0 * std::sqrt(seventh(mean_c) / (seventh(mean_c) + kPow25To7));
        r_t = -sin_degrees(2.0 * rotation_angle) * r_c;
    }
    const double l = delta_l / s_l, c = delta_c / s_c, h = delta_big_h / s_h;
    return std::sqrt(l * l + c * c + h * h + r_t * c * h);
}

}  // namespace quorl::palette_tool
