/*
 * Thin wrappers over the matching and palette code: distances and matches for single colours, a
 * palette chosen from counted images, and undithered indices for a whole image.
 */
#include "rules/colour_rules.hpp"

#include "matching/fast_matching.hpp"
#include "matching/matching.hpp"
#include "matching/metrics.hpp"
#include "palette/palette_generation.hpp"
#include "rules/zeroed_histogram.hpp"

namespace quorl {

std::int32_t tool_distance(Rgb a, Rgb b) {
    return weighted_distance(a.red - b.red, a.green - b.green, a.blue - b.blue);
}

std::int32_t table_distance(Rgb entry, float red, float green, float blue) {
    return euclid_distance(entry, red, green, blue);
}

std::uint8_t tool_match(const Palette& palette, Rgb colour) {
    return scan_weighted(palette, colour.red, colour.green, colour.blue);
}

// Works on a copy of objects. All images are counted into one histogram before choose_colours
// runs, and the palette is sorted last.
Palette tool_choice(const Palette& objects, const std::vector<const SourceImage*>& counted) {
    ZeroedHistogram histogram;
    for (const SourceImage* image : counted) accumulate_histogram(*histogram, *image);
    Palette palette = objects;
    choose_colours(*histogram, palette, [] {});
    sort_palette(palette);
    return palette;
}

// The matcher is built on the member copy, not the argument, so the caller's palette need not
// outlive this object.
Level0Matcher::Level0Matcher(const Palette& palette)
    : palette_(palette), matcher_(std::make_unique<WeightedMatcher>(palette_)) {}
Level0Matcher::~Level0Matcher() = default;

std::vector<std::uint8_t> Level0Matcher::indices(const SourceImage& image) {
    // Fresh for each call, so no dither state carries over between images.
    DitherState off;
    return matcher_->quantise(off, image);
}

}  // namespace quorl
