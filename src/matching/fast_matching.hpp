// Exact fast paths of the two matchers: the same result as the
// straightforward 255-entry scans for every input, ties included.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "matching/candidate_grid.hpp"
#include "formats/source_image.hpp"
#include "matching/matching.hpp"

namespace quorl {

// The weighted matcher of one palette, with a cache of earlier answers.
// A match depends only on the target minus the carried error, so the
// cache is exact with and without dithering; the errors are still updated
// on every match.
class WeightedMatcher {
public:
    explicit WeightedMatcher(const Palette& palette);

    // The nearest entry to the colour at bgr (blue, green, red bytes),
    // with the carried errors taken off the target when dithering is on;
    // then, with dithering on, the errors are carried on (carry_errors).
    std::uint8_t match(DitherState& dither, const std::uint8_t* bgr);
    // One match per pixel of a 3-byte-per-pixel image, in buffer order.
    std::vector<std::uint8_t> quantise(DitherState& dither, const SourceImage& image);

    const Palette& palette() const { return palette_; }

private:
    std::uint8_t nearest(std::int32_t red, std::int32_t green, std::int32_t blue);

    Palette palette_;
    CandidateGrid<WeightedGridMetric> grid_;
    // Direct-mapped: key + 1 (0 = empty) and the answer.
    std::vector<std::uint32_t> cache_keys_;
    std::vector<std::uint8_t> cache_values_;
};

// The Euclidean matcher of one palette. Not for sharing between threads:
// its candidate lists are made as they are needed.
class EuclidMatcher {
public:
    explicit EuclidMatcher(const Palette& palette);
    // Same result as scan_euclid.
    std::uint8_t match(float red, float green, float blue);

private:
    Palette palette_;
    CandidateGrid<EuclidGridMetric> grid_;
};

}  // namespace quorl
