#include "matching/matching.hpp"

#include "matching/fast_matching.hpp"

namespace quorl {

std::uint8_t match_colour(const Palette& palette, DitherState& dither, const std::uint8_t* bgr) {
    const std::int32_t blue = bgr[0];
    const std::int32_t green = bgr[1];
    const std::int32_t red = bgr[2];
    std::int32_t error_red = 0, error_green = 0, error_blue = 0;
    if (dither.enabled != 0) {
        error_red = dither.error_red;
        error_green = dither.error_green;
        error_blue = dither.error_blue;
    }
    // Above every reachable distance (at most 1,040,400).
    std::int32_t best_distance = 0x7FFFFFF8;
    int best = 0;
    for (int i = 0; i < kMatchableEntries; ++i) {
        const Rgb& entry = palette[static_cast<size_t>(i)];
        const std::int32_t d = weighted_distance(entry.red - red + error_red,
                                                 entry.green - green + error_green,
                                                 entry.blue - blue + error_blue);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    if (dither.enabled != 0) {
        // A third of the plain error, truncated toward zero; it replaces the
        // carried error rather than adding to it.
        const Rgb& chosen = palette[static_cast<size_t>(best)];
        dither.error_red = (chosen.red - red) / 3;
        dither.error_green = (chosen.green - green) / 3;
        dither.error_blue = (chosen.blue - blue) / 3;
    }
    return static_cast<std::uint8_t>(best);
}

std::vector<std::uint8_t> quantise_image(const Palette& palette, DitherState& dither,
                                         const SourceImage& image) {
    WeightedMatcher matcher(palette);
    return matcher.quantise(dither, image);
}

std::uint8_t match_colour_euclid(const Palette& palette, float red, float green, float blue) {
    // Above every distance that can occur (three channels of at most ~485).
    std::int32_t best_distance = 9999999;
    int best = 0;
    const double r = red, g = green, b = blue;
    for (int e = 0; e < kMatchableEntries; ++e) {
        const Rgb& entry = palette[static_cast<size_t>(e)];
        const double dr = static_cast<double>(entry.red) - r;
        const double dg = static_cast<double>(entry.green) - g;
        const double db = static_cast<double>(entry.blue) - b;
        // The summing order and the truncation are part of the result:
        // distances that differ only in their fraction tie.
        const double distance = (db * db + dr * dr) + dg * dg;
        const auto truncated = static_cast<std::int32_t>(distance);
        if (truncated < best_distance) {
            best_distance = truncated;
            best = e;
        }
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace quorl
