#include "console/console.hpp"
#include "matching/matching.hpp"
#include "palette/palette_generation.hpp"

namespace quorl {

std::int32_t colour_distance_to_palette(const ColourHistogram& histogram, const Palette& palette,
                                        int bucket) {
    const Rgb c = histogram.buckets[bucket].representative;
    std::int32_t smallest = 0x7FFFFFF8;
    for (int e = 0; e < kMatchableEntries; ++e) {
        const Rgb& entry = palette[static_cast<size_t>(e)];
        const std::int32_t d =
            weighted_distance(entry.red - c.red, entry.green - c.green, entry.blue - c.blue);
        if (d < smallest) smallest = d;
    }
    return smallest;
}

void choose_colours(ColourHistogram& histogram, Palette& palette, Console& console) {
    // Object colours (entries 0..95 and 224..254) take their buckets out of
    // the running, so no terrain colour lands next to one of them.
    for (int e = 0; e < 255; ++e) {
        if (e >= 96 && e < 224) continue;
        histogram.buckets[bucket_index(palette[static_cast<size_t>(e)])].count = 0;
    }
    // When no pick ever finds a bucket, the terrain entries become black.
    Rgb chosen_colour{0, 0, 0};
    int chosen_bucket = 0;
    for (int t = 96; t < 224; ++t) {
        std::int32_t best_score = 0;
        for (int i = 0; i < kBucketCount; ++i) {
            const std::int32_t count = histogram.buckets[i].count;
            if (count <= 0) continue;
            // Share in millionths of all counted pixels, exact in 64 bits.
            const auto share = static_cast<std::int32_t>(std::int64_t{count} * 1000000 /
                                                         histogram.pixel_total);
            const std::int32_t score = colour_distance_to_palette(histogram, palette, i) + share;
            if (score > best_score) {
                best_score = score;
                chosen_bucket = i;
                chosen_colour = histogram.buckets[i].representative;
            }
        }
        // A pick that finds nothing repeats the previous pick.
        palette[static_cast<size_t>(t)] = chosen_colour;
        histogram.buckets[chosen_bucket].count = 0;
        console.write(".");
    }
    console.write("\n");
    console.set_colour(kGreen);
}

}  // namespace quorl
