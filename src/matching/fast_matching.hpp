// Exact fast paths of the two matchers: the same result as the
// straightforward 255-entry scans for every input, ties included.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "matching/candidate_grid.hpp"
#include "matching/matching.hpp"

namespace quorl {

// The weighted matcher of one palette. A match depends only on the target
// (the colour minus the carried error), so answers can be kept and reused
// exactly, with and without dithering; the errors are still updated on
// every match.
//
// Textures keep their answers in a table with one byte for every target a
// run can produce (entry + 1; 0 = not asked yet), 16 × 16 × 16 targets to
// a 4 KiB page. Its memory comes zeroed from the system, so only the pages
// of the colours that are asked for are ever touched, and no more than
// kMaxAnswerPages of them are written; targets in further pages (a picture
// of noise, say) go through a small cache of answers instead. Single
// matches (the translucency table, whose targets spread over the whole
// palette) use that cache too.
class WeightedMatcher {
public:
    explicit WeightedMatcher(const Palette& palette);
    ~WeightedMatcher();
    WeightedMatcher(const WeightedMatcher&) = delete;
    WeightedMatcher& operator=(const WeightedMatcher&) = delete;

    // Same contract as match_colour.
    std::uint8_t match(DitherState& dither, const std::uint8_t* bgr);
    // One match per pixel of a 3-byte-per-pixel image, in buffer order,
    // into indices (one byte per pixel).
    void quantise(DitherState& dither, const SourceImage& image, std::span<std::uint8_t> indices);
    std::vector<std::uint8_t> quantise(DitherState& dither, const SourceImage& image);

    const Palette& palette() const { return palette_; }

    // At most this many 4 KiB pages of answers (4 MiB) are written.
    static constexpr int kMaxAnswerPages = 1024;

private:
    std::uint8_t nearest(std::int32_t red, std::int32_t green, std::int32_t blue);
    std::uint8_t scan(std::int32_t red, std::int32_t green, std::int32_t blue) const;
    // The answer for a target inside the table's range whose cell is still
    // empty: found, and kept when its page may be written.
    std::uint8_t fill(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t cell);
    template <bool Dithered>
    void quantise_pixels(DitherState& dither, const std::uint8_t* pixels, size_t count, std::uint8_t* out);

    Palette palette_;
    CandidateGrid<WeightedGridMetric> grid_;
    // Direct-mapped: key + 1 (0 = empty) and the answer.
    std::vector<std::uint32_t> cache_keys_;
    std::vector<std::uint8_t> cache_values_;
    // The answer table, made on the first texture; which of its pages
    // have been written.
    std::uint8_t* answers_ = nullptr;
    std::vector<std::uint8_t> page_written_;
    int pages_written_ = 0;
    // The palette's channels, for the carried errors.
    std::int32_t red_[256], green_[256], blue_[256];
};

// The Euclidean matcher of one palette. Not for sharing between threads:
// its candidate lists are made as they are needed.
class EuclidMatcher {
public:
    explicit EuclidMatcher(const Palette& palette);
    // Same contract as match_colour_euclid.
    std::uint8_t match(float red, float green, float blue);

private:
    Palette palette_;
    CandidateGrid<EuclidGridMetric> grid_;
};

}  // namespace quorl
