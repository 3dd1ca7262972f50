#include "matching/matching.hpp"

namespace quorl {

// Above every distance that can occur: the weighted distance of targets
// within the carried-error range stays far below 2^31 - 8, the Euclidean
// one below three channels of ~485 squared.
constexpr std::int32_t kNoWeightedMatchYet = 0x7FFFFFF8;
constexpr std::int32_t kNoEuclidMatchYet = 9999999;

std::uint8_t scan_weighted(const Palette& palette, std::int32_t red, std::int32_t green,
                           std::int32_t blue) {
    std::int32_t best_distance = kNoWeightedMatchYet;
    int best = 0;
    for (int i = 0; i < kMatchableEntries; ++i) {
        const Rgb& e = palette[static_cast<size_t>(i)];
        const std::int32_t d = weighted_distance(e.red - red, e.green - green, e.blue - blue);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return static_cast<std::uint8_t>(best);
}

std::uint8_t scan_euclid(const Palette& palette, float red, float green, float blue) {
    std::int32_t best_distance = kNoEuclidMatchYet;
    int best = 0;
    for (int e = 0; e < kMatchableEntries; ++e) {
        const std::int32_t d = euclid_distance(palette[static_cast<size_t>(e)], red, green, blue);
        if (d < best_distance) {
            best_distance = d;
            best = e;
        }
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace quorl
