/*
 * Scans the palette's matchable entries for the smallest weighted distance to the bucket's
 * representative, leaving both histogram and palette unchanged.
 */
#include "matching/matching.hpp"
#include "palette/palette_generation.hpp"

namespace quorl {

std::int32_t colour_distance_to_palette(const ColourHistogram& histogram, const Palette& palette,
                                        int bucket) {
    const Rgb c = histogram.buckets[bucket].representative;
    // Larger than a weighted distance can get, so the first entry compared replaces it.
    std::int32_t smallest = 0x7FFFFFF8;
    for (int e = 0; e < kMatchableEntries; ++e) {
        const Rgb& entry = palette[static_cast<size_t>(e)];
        const std::int32_t d =
            weighted_distance(entry.red - c.red, entry.green - c.green, entry.blue - c.blue);
        if (d < smallest) smallest = d;
    }
    return smallest;
}

}  // namespace quorl
