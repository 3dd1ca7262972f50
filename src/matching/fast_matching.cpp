#include "matching/fast_matching.hpp"

#include <climits>
#include <cmath>

namespace quorl {
namespace {

// The carried errors stay within ±85 (a third of 255), so a target minus
// its error lies in -85..340; the grid covers -96..415.
constexpr std::int32_t kWeightedOrigin = -96;
// Euclidean targets are 0..~485 (the alpha table's scaled colour).
constexpr std::int32_t kEuclidOrigin = 0;

constexpr int kCacheBits = 16;  // 64 Ki entries (320 KiB): stays in the processor cache

}  // namespace

WeightedMatcher::WeightedMatcher(const Palette& palette)
    : palette_(palette),
      grid_(palette_, kWeightedOrigin),
      cache_keys_(size_t{1} << kCacheBits, 0),
      cache_values_(size_t{1} << kCacheBits, 0) {}

std::uint8_t WeightedMatcher::nearest(std::int32_t red, std::int32_t green, std::int32_t blue) {
    using Grid = CandidateGrid<WeightedGridMetric>;
    const std::int32_t r = red - kWeightedOrigin, g = green - kWeightedOrigin, b = blue - kWeightedOrigin;
    if (r < 0 || g < 0 || b < 0 || r >= Grid::kSpan || g >= Grid::kSpan || b >= Grid::kSpan)
        return scan_weighted(palette_, red, green, blue);  // outside what a run can produce
    const std::uint32_t key = (static_cast<std::uint32_t>(r) << 18) | (static_cast<std::uint32_t>(g) << 9) |
                              static_cast<std::uint32_t>(b);
    const std::uint32_t slot = (key * 2654435761u) >> (32 - kCacheBits);
    if (cache_keys_[slot] == key + 1) return cache_values_[slot];

    int count = 0;
    const std::uint8_t* candidates = grid_.candidates(r, g, b, count);
    // Candidates come in index order: the strict comparison keeps the
    // lowest index among equal distances, as the full scan does.
    std::int32_t best_distance = INT32_MAX;
    int best = 0;
    for (int k = 0; k < count; ++k) {
        const Rgb& e = palette_[candidates[k]];
        const std::int32_t d = weighted_distance(e.red - red, e.green - green, e.blue - blue);
        if (d < best_distance) {
            best_distance = d;
            best = candidates[k];
        }
    }
    cache_keys_[slot] = key + 1;
    cache_values_[slot] = static_cast<std::uint8_t>(best);
    return static_cast<std::uint8_t>(best);
}

std::uint8_t WeightedMatcher::match(DitherState& dither, const std::uint8_t* bgr) {
    const std::int32_t blue = bgr[0], green = bgr[1], red = bgr[2];
    if (dither.enabled == 0) return nearest(red, green, blue);
    // Palette colour plus error against the source is palette colour
    // against the source minus the error.
    const std::uint8_t best = nearest(red - dither.error_red, green - dither.error_green,
                                      blue - dither.error_blue);
    carry_errors(dither, palette_[best], red, green, blue);
    return best;
}

std::vector<std::uint8_t> WeightedMatcher::quantise(DitherState& dither, const SourceImage& image) {
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<std::uint8_t> indices(count);
    for (size_t i = 0; i < count; ++i) indices[i] = match(dither, &image.pixels[3 * i]);
    return indices;
}

EuclidMatcher::EuclidMatcher(const Palette& palette) : palette_(palette), grid_(palette_, kEuclidOrigin) {}

std::uint8_t EuclidMatcher::match(float red, float green, float blue) {
    using Grid = CandidateGrid<EuclidGridMetric>;
    const double r = red, g = green, b = blue;
    const double limit = Grid::kSpan;
    // NaN fails every comparison and so takes the plain scan too.
    if (!(r >= kEuclidOrigin && g >= kEuclidOrigin && b >= kEuclidOrigin && r < limit && g < limit &&
          b < limit))
        return scan_euclid(palette_, red, green, blue);
    int count = 0;
    const std::uint8_t* candidates =
        grid_.candidates(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b), count);
    std::int32_t best_distance = INT32_MAX;
    int best = 0;
    for (int k = 0; k < count; ++k) {
        const std::int32_t d = euclid_distance(palette_[candidates[k]], r, g, b);
        if (d < best_distance) {
            best_distance = d;
            best = candidates[k];
        }
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace quorl
