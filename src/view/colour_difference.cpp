#include "view/colour_difference.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace quorl::view {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;


// CIELAB's cube root, with the straight piece near black that keeps the
// slope finite: t / (3 δ²) + 4/29 below δ³, δ = 6/29.
double lab_f(double t) {
    constexpr double delta = 6.0 / 29.0;
    return t > delta * delta * delta ? std::cbrt(t) : t / (3.0 * delta * delta) + 4.0 / 29.0;
}

// The hue angle in degrees, 0 to 360; 0 for a colour without chroma.
double hue_degrees(double b, double a) {
    if (a == 0 && b == 0) return 0;
    const double h = std::atan2(b, a) / kDegree;
    return h < 0 ? h + 360.0 : h;
}

// 25⁷: where a chroma's seventh power weighs as much as the constant.
constexpr double kPow25To7 = 6103515625.0;

double seventh(double x) {
    const double x2 = x * x;
    return x2 * x2 * x2 * x;
}

// The sRGB curve: the linear light of an 8-bit value.
double srgb_linear(std::uint8_t value) { return srgb_linear_of(value); }

// The curve at each of the 256 values, worked out once: a picture asks
// for millions of them.
struct LinearTable {
    std::array<double, 256> values;
    LinearTable() {
        for (int v = 0; v < 256; ++v) values[static_cast<size_t>(v)] = srgb_linear(static_cast<std::uint8_t>(v));
    }
};

}  // namespace

Lab srgb_to_lab(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    static const LinearTable linear;
    return linear_to_lab(linear.values[red], linear.values[green], linear.values[blue]);
}

double srgb_linear_of(double value) {
    const double v = value / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

Lab linear_to_lab(double red, double green, double blue) {
    const double rgb[3] = {red, green, blue};
    double xyz[3];
    for (int row = 0; row < 3; ++row)
        xyz[row] = kToXyz[row][0] * rgb[0] + kToXyz[row][1] * rgb[1] + kToXyz[row][2] * rgb[2];
    const double fx = lab_f(xyz[0] / kWhiteX), fy = lab_f(xyz[1]), fz = lab_f(xyz[2] / kWhiteZ);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double ciede2000(const Lab& first, const Lab& second) {
    // a* is stretched for colours of low chroma, by up to half at none.
    const double mean_chroma = (std::hypot(first.a, first.b) + std::hypot(second.a, second.b)) / 2.0;
    const double g = 0.5 * (1.0 - std::sqrt(seventh(mean_chroma) / (seventh(mean_chroma) + kPow25To7)));
    const double a1 = (1.0 + g) * first.a, a2 = (1.0 + g) * second.a;
    const double c1 = std::hypot(a1, first.b), c2 = std::hypot(a2, second.b);
    const double h1 = hue_degrees(first.b, a1), h2 = hue_degrees(second.b, a2);

    const double delta_l = second.lightness - first.lightness;
    const double delta_c = c2 - c1;
    double delta_h = 0;  // the hue angle's change, the short way round
    if (c1 * c2 != 0) {
        delta_h = h2 - h1;
        if (delta_h > 180.0) delta_h -= 360.0;
        else if (delta_h < -180.0) delta_h += 360.0;
    }
    const double delta_big_h = 2.0 * std::sqrt(c1 * c2) * std::sin(delta_h / 2.0 * kDegree);

    const double mean_l = (first.lightness + second.lightness) / 2.0;
    const double mean_c = (c1 + c2) / 2.0;
    double mean_h = h1 + h2;  // the mean hue, the short way round
    if (c1 * c2 != 0) {
        if (std::fabs(h1 - h2) <= 180.0) mean_h = (h1 + h2) / 2.0;
        else if (h1 + h2 < 360.0) mean_h = (h1 + h2 + 360.0) / 2.0;
        else mean_h = (h1 + h2 - 360.0) / 2.0;
    }

    const double t = 1.0 - 0.17 * std::cos((mean_h - 30.0) * kDegree) + 0.24 * std::cos(2.0 * mean_h * kDegree) +
                     0.32 * std::cos((3.0 * mean_h + 6.0) * kDegree) - 0.20 * std::cos((4.0 * mean_h - 63.0) * kDegree);
    const double l50 = (mean_l - 50.0) * (mean_l - 50.0);
    const double s_l = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double s_c = 1.0 + 0.045 * mean_c;
    const double s_h = 1.0 + 0.015 * mean_c * t;
    // Blue hues (near 275°) turn the chroma and hue terms against each other.
    const double rotation_angle = 30.0 * std::exp(-((mean_h - 275.0) / 25.0) * ((mean_h - 275.0) / 25.0));
    const double r_c = 2.0 * std::sqrt(seventh(mean_c) / (seventh(mean_c) + kPow25To7));
    const double r_t = -std::sin(2.0 * rotation_angle * kDegree) * r_c;

    const double l = delta_l / s_l, c = delta_c / s_c, h = delta_big_h / s_h;
    return std::sqrt(l * l + c * c + h * h + r_t * c * h);
}

}  // namespace quorl::view
