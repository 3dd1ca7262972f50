#include "colour/colour_difference.hpp"

#include <array>
#include <cmath>
#include <cstdint>

#include "colour/portable_maths.hpp"

namespace quorl::colour {
namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// The functions the conversions and the difference take, in two kinds:
// the portable ones (the same bits on every system) and the system's own.
struct PortableMaths {
    static double cbrt(double x) { return portable_cbrt(x); }
    static double exp(double x) { return portable_exp(x); }
    static double sin_degrees(double d) { return colour::sin_degrees(d); }
    static double cos_degrees(double d) { return colour::cos_degrees(d); }
    static double atan2_degrees(double y, double x) { return colour::atan2_degrees(y, x); }
};
struct SystemMaths {
    static double cbrt(double x) { return std::cbrt(x); }
    static double exp(double x) { return std::exp(x); }
    static double sin_degrees(double d) { return std::sin(d * kRadiansPerDegree); }
    static double cos_degrees(double d) { return std::cos(d * kRadiansPerDegree); }
    static double atan2_degrees(double y, double x) {
        return x == 0 && y == 0 ? 0 : std::atan2(y, x) / kRadiansPerDegree;
    }
};

// Whole numbers of a double without the library: floor is exact.
double round_half_up(double x) { return std::floor(x + 0.5); }

// The sRGB curve: the linear light of an 8-bit value.
double srgb_linear(int value) { return srgb_linear_of(value); }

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

// The inverse of kToXyz.
constexpr double kToLinear[3][3] = {
    {3.2404542, -1.5371385, -0.4985314},
    {-0.9692660, 1.8760108, 0.0415560},
    {0.0556434, -0.2040259, 1.0572252},
};
constexpr double kDelta = 6.0 / 29.0;

template <class M>
double lab_f(double t) {
    return t > kDelta * kDelta * kDelta ? M::cbrt(t) : t / (3.0 * kDelta * kDelta) + 4.0 / 29.0;
}
double lab_f_inverse(double f) { return f > kDelta ? f * f * f : 3.0 * kDelta * kDelta * (f - 4.0 / 29.0); }

double seventh(double x) {
    const double x2 = x * x;
    return x2 * x2 * x2 * x;
}
constexpr double kPow25To7 = 6103515625.0;

template <class M>
double hue_of(double b, double a) {
    if (a == 0 && b == 0) return 0;
    const double h = M::atan2_degrees(b, a);
    return h < 0 ? h + 360.0 : h;
}


}  // namespace

double srgb_linear_of(double value) {
    const double v = value / 255.0;
    return v <= 0.04045 ? v / 12.92 : portable_pow((v + 0.055) / 1.055, 2.4);
}

Lab lab_of(Rgb colour) {
    static const LinearTable linear;
    return linear_to_lab(linear.values[colour.red], linear.values[colour.green], linear.values[colour.blue]);
}

namespace {

template <class M>
Lab linear_to_lab_with(double red, double green, double blue) {
    const double rgb[3] = {red, green, blue};
    double xyz[3];
    for (int row = 0; row < 3; ++row)
        xyz[row] = kToXyz[row][0] * rgb[0] + kToXyz[row][1] * rgb[1] + kToXyz[row][2] * rgb[2];
    const double fx = lab_f<M>(xyz[0] / kWhiteX), fy = lab_f<M>(xyz[1]), fz = lab_f<M>(xyz[2] / kWhiteZ);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

}  // namespace

Lab linear_to_lab(double red, double green, double blue) {
    return linear_to_lab_with<PortableMaths>(red, green, blue);
}

Lab linear_to_lab(double red, double green, double blue, Maths maths) {
    return maths == Maths::kSystem ? linear_to_lab_with<SystemMaths>(red, green, blue)
                                   : linear_to_lab_with<PortableMaths>(red, green, blue);
}

Lab lab_of_real(double red, double green, double blue) {
    return linear_to_lab(srgb_linear_of(red), srgb_linear_of(green), srgb_linear_of(blue));
}

Rgb rgb_of(const Lab& lab) {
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
template <class M>
struct HueConstants {
    double cos30 = M::cos_degrees(30), sin30 = M::sin_degrees(30);
    double cos6 = M::cos_degrees(6), sin6 = M::sin_degrees(6);
    double cos63 = M::cos_degrees(63), sin63 = M::sin_degrees(63);
    double cos275 = M::cos_degrees(275), sin275 = M::sin_degrees(275);
};

// The formula as written, by the hue angles: for colours without chroma.
template <class M>
double delta_e_by_angles(const Lab& first, const Lab& second) {
    const double mean_chroma =
        (std::sqrt(first.a * first.a + first.b * first.b) + std::sqrt(second.a * second.a + second.b * second.b)) / 2.0;
    const double g = 0.5 * (1.0 - std::sqrt(seventh(mean_chroma) / (seventh(mean_chroma) + kPow25To7)));
    const double a1 = (1.0 + g) * first.a, a2 = (1.0 + g) * second.a;
    const double c1 = std::sqrt(a1 * a1 + first.b * first.b), c2 = std::sqrt(a2 * a2 + second.b * second.b);
    const double h1 = hue_of<M>(first.b, a1), h2 = hue_of<M>(second.b, a2);

    const double delta_l = second.lightness - first.lightness;
    const double delta_c = c2 - c1;
    double delta_h = 0;
    if (c1 * c2 != 0) {
        delta_h = h2 - h1;
        if (delta_h > 180.0) delta_h -= 360.0;
        else if (delta_h < -180.0) delta_h += 360.0;
    }
    const double delta_big_h = 2.0 * std::sqrt(c1 * c2) * M::sin_degrees(delta_h / 2.0);

    const double mean_l = (first.lightness + second.lightness) / 2.0;
    const double mean_c = (c1 + c2) / 2.0;
    double mean_h = h1 + h2;
    if (c1 * c2 != 0) {
        if (std::fabs(h1 - h2) <= 180.0) mean_h = (h1 + h2) / 2.0;
        else if (h1 + h2 < 360.0) mean_h = (h1 + h2 + 360.0) / 2.0;
        else mean_h = (h1 + h2 - 360.0) / 2.0;
    }
    const double t = 1.0 - 0.17 * M::cos_degrees(mean_h - 30.0) + 0.24 * M::cos_degrees(2.0 * mean_h) +
                     0.32 * M::cos_degrees(3.0 * mean_h + 6.0) - 0.20 * M::cos_degrees(4.0 * mean_h - 63.0);
    const double l50 = (mean_l - 50.0) * (mean_l - 50.0);
    const double s_l = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double s_c = 1.0 + 0.045 * mean_c;
    const double s_h = 1.0 + 0.015 * mean_c * t;
    const double x = (mean_h - 275.0) / 25.0;
    const double rotation_angle = 30.0 * M::exp(-x * x);
    const double r_c = 2.0 * std::sqrt(seventh(mean_c) / (seventh(mean_c) + kPow25To7));
    const double r_t = -M::sin_degrees(2.0 * rotation_angle) * r_c;
    const double l = delta_l / s_l, c = delta_c / s_c, h = delta_big_h / s_h;
    return std::sqrt(l * l + c * c + h * h + r_t * c * h);
}

}  // namespace

LabPoint point_of(const Lab& lab) {
    return {lab.lightness, lab.a, lab.b, std::sqrt(lab.a * lab.a + lab.b * lab.b)};
}

namespace {

template <class M>
double delta_e_with(const LabPoint& first, const LabPoint& second) {
    static const HueConstants<M> k;
    const double mean_chroma = (first.chroma + second.chroma) / 2.0;
    const double g = 0.5 * (1.0 - std::sqrt(seventh(mean_chroma) / (seventh(mean_chroma) + kPow25To7)));
    const double a1 = (1.0 + g) * first.a, a2 = (1.0 + g) * second.a;
    const double c1 = std::sqrt(a1 * a1 + first.b * first.b), c2 = std::sqrt(a2 * a2 + second.b * second.b);
    if (c1 == 0 || c2 == 0) {
        return delta_e_by_angles<M>({first.lightness, first.a, first.b}, {second.lightness, second.a, second.b});
    }
    // The hue directions as unit vectors; the hue change the short way
    // round, from the chord between them (2 sin of half the change) and
    // the side the second lies on.
    const double x1 = a1 / c1, y1 = first.b / c1, x2 = a2 / c2, y2 = second.b / c2;
    const double cross = x1 * y2 - y1 * x2, dot = x1 * x2 + y1 * y2;
    // Hues exactly opposite have no short way round: the formula then
    // takes the mean of the two angles (0 to 360) as they stand, a right
    // angle on from the lower, and the change from the first to the second.
    const bool opposite = cross == 0 && dot < 0;
    const bool first_lower = y1 > 0 || (y1 == 0 && x1 > 0);
    const double dx = x2 - x1, dy = y2 - y1;
    const double half_sine =
        (opposite ? (first_lower ? 0.5 : -0.5) : cross < 0 ? -0.5 : 0.5) * std::sqrt(dx * dx + dy * dy);
    const double delta_big_h = 2.0 * std::sqrt(c1 * c2) * half_sine;
    // The mean hue bisects the short way round: the sum of the directions,
    // or for more than a right angle apart the chord turned a right angle.
    double mx, my;
    if (dot >= 0) {
        mx = x1 + x2, my = y1 + y2;
    } else if (opposite) {
        mx = first_lower ? -y1 : -y2, my = first_lower ? x1 : x2;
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
    const double from_blue = M::atan2_degrees(sh * k.cos275 - ch * k.sin275, ch * k.cos275 + sh * k.sin275);
    if (275.0 + from_blue < 360.0 && from_blue > -158.0) {
        const double x = from_blue / 25.0;
        const double rotation_angle = 30.0 * M::exp(-x * x);
        const double r_c = 2.0 * std::sqrt(seventh(mean_c) / (seventh(mean_c) + kPow25To7));
        r_t = -M::sin_degrees(2.0 * rotation_angle) * r_c;
    }
    const double l = delta_l / s_l, c = delta_c / s_c, h = delta_big_h / s_h;
    return std::sqrt(l * l + c * c + h * h + r_t * c * h);
}

}  // namespace

double delta_e(const LabPoint& first, const LabPoint& second) { return delta_e_with<PortableMaths>(first, second); }

double delta_e(const Lab& first, const Lab& second) { return delta_e(point_of(first), point_of(second)); }

double delta_e(const LabPoint& first, const LabPoint& second, Maths maths) {
    return maths == Maths::kSystem ? delta_e_with<SystemMaths>(first, second)
                                   : delta_e_with<PortableMaths>(first, second);
}

double delta_e(const Lab& first, const Lab& second, Maths maths) {
    return delta_e(point_of(first), point_of(second), maths);
}

}  // namespace quorl::colour
