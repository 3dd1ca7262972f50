// The greedy colour selection without rescoring 255 entries per bucket and
// pick. A bucket's distance to the palette at pick t is the minimum over
// three groups of entries: the fixed object colours (0..95, 224..254),
// the terrain entries already chosen (96..t-1) and the terrain entries
// that still hold the objects palette's values (t..223). The first is
// computed once, the second grows by one entry per pick, the third is a
// suffix minimum computed once; the result is exactly the full rescoring.
#include <algorithm>
#include <climits>
#include <vector>

#include "console/console.hpp"
#include "matching/matching.hpp"
#include "palette/palette_generation.hpp"

namespace quorl {
namespace {

inline std::int32_t distance(const Rgb& a, std::int32_t r, std::int32_t g, std::int32_t b) {
    return weighted_distance(a.red - r, a.green - g, a.blue - b);
}

constexpr int kTerrainFirst = 96;
constexpr int kTerrainCount = 128;

}  // namespace

void choose_colours(ColourHistogram& histogram, Palette& palette, Console& console) {
    for (int e = 0; e < 255; ++e) {
        if (e >= kTerrainFirst && e < kTerrainFirst + kTerrainCount) continue;
        histogram.buckets[bucket_index(palette[static_cast<size_t>(e)])].count = 0;
    }

    // The live buckets in increasing index order, as structure of arrays.
    std::vector<std::int32_t> bucket, red, green, blue, share, best_so_far;
    for (int i = 0; i < kBucketCount; ++i) {
        const HistogramBucket& b = histogram.buckets[i];
        if (b.count <= 0) continue;
        bucket.push_back(i);
        red.push_back(b.representative.red);
        green.push_back(b.representative.green);
        blue.push_back(b.representative.blue);
        share.push_back(static_cast<std::int32_t>(std::int64_t{b.count} * 1000000 / histogram.pixel_total));
    }
    const size_t live = bucket.size();

    // Fixed entries: their minimum never changes.
    best_so_far.assign(live, INT32_MAX);
    for (int e = 0; e < 255; ++e) {
        if (e >= kTerrainFirst && e < kTerrainFirst + kTerrainCount) continue;
        const Rgb c = palette[static_cast<size_t>(e)];
        for (size_t k = 0; k < live; ++k)
            best_so_far[k] = std::min(best_so_far[k], distance(c, red[k], green[k], blue[k]));
    }
    // suffix[j * live + k]: minimum over the untouched terrain entries
    // 96 + j .. 223 (j = 128: none).
    std::vector<std::int32_t> suffix((kTerrainCount + 1) * live, INT32_MAX);
    for (int j = kTerrainCount - 1; j >= 0; --j) {
        const Rgb c = palette[static_cast<size_t>(kTerrainFirst + j)];
        const std::int32_t* after = suffix.data() + static_cast<size_t>(j + 1) * live;
        std::int32_t* here = suffix.data() + static_cast<size_t>(j) * live;
        for (size_t k = 0; k < live; ++k)
            here[k] = std::min(after[k], distance(c, red[k], green[k], blue[k]));
    }

    Rgb chosen_colour{0, 0, 0};
    size_t chosen = live;  // none yet
    std::vector<std::uint8_t> alive(live, 1);
    for (int j = 0; j < kTerrainCount; ++j) {
        std::int32_t best_score = 0;
        const std::int32_t* untouched = suffix.data() + static_cast<size_t>(j) * live;
        for (size_t k = 0; k < live; ++k) {
            if (!alive[k]) continue;
            const std::int32_t score = std::min(best_so_far[k], untouched[k]) + share[k];
            if (score > best_score) {
                best_score = score;
                chosen = k;
            }
        }
        if (chosen < live) {
            chosen_colour = Rgb{static_cast<std::uint8_t>(red[chosen]),
                                static_cast<std::uint8_t>(green[chosen]),
                                static_cast<std::uint8_t>(blue[chosen])};
            alive[chosen] = 0;
            histogram.buckets[bucket[chosen]].count = 0;
        } else {
            // Nothing chosen yet: the colour stays black and bucket 0 is
            // the chosen bucket, as in the full rescoring.
            histogram.buckets[0].count = 0;
            if (live > 0 && bucket[0] == 0) alive[0] = 0;
        }
        palette[static_cast<size_t>(kTerrainFirst + j)] = chosen_colour;
        for (size_t k = 0; k < live; ++k)
            best_so_far[k] = std::min(best_so_far[k], distance(chosen_colour, red[k], green[k], blue[k]));
        console.write(".");
    }
    console.write("\n");
    console.set_colour(kGreen);
}

}  // namespace quorl
