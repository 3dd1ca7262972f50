// The greedy colour selection without rescoring 255 entries per bucket and
// pick. A bucket's distance to the palette at pick t is the minimum over
// three groups of entries: the fixed object colours (0..95, 224..254),
// the terrain entries already chosen (96..t-1) and the terrain entries
// that still hold the objects palette's values (t..223). The first is
// computed once, the second grows by one entry per pick, the third is a
// suffix minimum computed once; the result is exactly the full rescoring.
//
// The arithmetic is done in single precision, which is exact here: every
// distance (at most 585,225), share (at most 1,000,000) and score is a
// whole number below 2^24. Single-precision multiplies vectorise on every
// x86-64 processor, 32-bit integer multiplies only from SSE4.1 on.
#include <algorithm>
#include <bit>
#include <vector>

#include "formats/game_layout.hpp"
#include "palette/palette_generation.hpp"

namespace quorl {
namespace {

// A share that keeps a chosen bucket's score below 0 for good.
constexpr float kOutOfTheRunning = -1.0e9f;
constexpr float kFar = 1.0e9f;  // above every distance

bool terrain_entry(int e) { return e >= kTerrainFirst && e < kTerrainFirst + kTerrainCount; }

// The live buckets' representatives as structure of arrays.
struct LiveBuckets {
    std::vector<int> bucket;
    std::vector<float> red, green, blue;
    size_t size() const { return bucket.size(); }
};

// min(out[k], weighted distance from colour c to bucket k) for k in
// [first, end). Kept out of line: inlined into its callers' loops, GCC 12
// no longer vectorises it (three times the work).
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void fold_in_range(const float* __restrict lr, const float* __restrict lg, const float* __restrict lb,
                   float* __restrict out, Rgb c, size_t first, size_t end) {
    // The weighted distance in single precision: every value is a whole
    // number below 2^24, so the result is exactly weighted_distance's.
    constexpr float kRed = kWeightRed, kGreen = kWeightGreen, kBlue = kWeightBlue;
    const float r = c.red, g = c.green, b = c.blue;
    for (size_t k = first; k < end; ++k) {
        const float dr = r - lr[k], dg = g - lg[k], db = b - lb[k];
        out[k] = std::min(out[k], kRed * dr * dr + kGreen * dg * dg + kBlue * db * db);
    }
}

void fold_in(const LiveBuckets& live, Rgb c, std::vector<float>& into, size_t first, size_t end) {
    fold_in_range(live.red.data(), live.green.data(), live.blue.data(), into.data(), c, first, end);
}

}  // namespace

void choose_colours(ColourHistogram& histogram, Palette& palette, const PickProgress& picked) {
    for (int e = 0; e < kMatchableEntries; ++e)
        if (!terrain_entry(e)) histogram.buckets[bucket_index(palette[static_cast<size_t>(e)])].count = 0;

    LiveBuckets live;
    std::vector<float> share;
    size_t live_count = 0;
    for (int i = 0; i < kBucketCount; ++i) live_count += histogram.buckets[i].count > 0;
    for (auto* v : {&live.red, &live.green, &live.blue, &share}) v->reserve(live_count);
    live.bucket.reserve(live_count);
    for (int i = 0; i < kBucketCount; ++i) {
        const HistogramBucket& b = histogram.buckets[i];
        if (b.count <= 0) continue;
        live.bucket.push_back(i);
        live.red.push_back(b.representative.red);
        live.green.push_back(b.representative.green);
        live.blue.push_back(b.representative.blue);
        // In millionths of all counted pixels, exact in 64 bits.
        share.push_back(static_cast<float>(std::int64_t{b.count} * 1000000 / histogram.pixel_total));
    }
    const size_t n = live.size();

    // The fixed entries, a batch of buckets at a time so that the arrays
    // stay in the first-level cache.
    std::vector<float> nearest(n, kFar);
    constexpr size_t kBatch = 2048;
    for (size_t first = 0; first < n; first += kBatch)
        for (int e = 0; e < kMatchableEntries; ++e)
            if (!terrain_entry(e)) fold_in(live, palette[static_cast<size_t>(e)], nearest, first, std::min(n, first + kBatch));

    // Minimum over the untouched terrain entries 96 + j .. 223, for every j.
    // Runs of equal entries (the built-in palette's terrain range is one
    // colour throughout) share one list: slot[j] says which; slot 0 is
    // "no entry left".
    std::vector<size_t> slot(kTerrainCount + 1, 0);
    std::vector<std::vector<float>> untouched(1, std::vector<float>(n, kFar));
    for (int j = kTerrainCount - 1; j >= 0; --j) {
        const Rgb c = palette[static_cast<size_t>(kTerrainFirst + j)];
        if (j + 1 < kTerrainCount && c == palette[static_cast<size_t>(kTerrainFirst + j + 1)]) {
            slot[static_cast<size_t>(j)] = slot[static_cast<size_t>(j + 1)];
            continue;
        }
        std::vector<float> list = untouched[slot[static_cast<size_t>(j + 1)]];
        fold_in(live, c, list, 0, n);
        slot[static_cast<size_t>(j)] = untouched.size();
        untouched.push_back(std::move(list));
    }

    // Every pick takes the live bucket of the highest score above 0, the
    // lowest index among equals. One pass scores every bucket and finds
    // the top score; a second finds the first bucket that has it.
    // The top is found on the scores' bit patterns: for floats of 0 and
    // above they order as the values do, and the negative scores of
    // buckets out of the running fall below 0. (A float maximum would not
    // vectorise without giving up strict floating-point semantics.)
    std::vector<float> score(n);
    std::vector<std::int32_t> bits(n);
    auto score_all = [&](int j) {
        const float* left = untouched[slot[static_cast<size_t>(j)]].data();
        for (size_t k = 0; k < n; ++k) {
            score[k] = std::min(nearest[k], left[k]) + share[k];
            bits[k] = std::bit_cast<std::int32_t>(score[k]);
        }
        std::int32_t top = 0;
        for (size_t k = 0; k < n; ++k) top = std::max(top, bits[k]);
        return std::bit_cast<float>(top);
    };
    Rgb chosen_colour{0, 0, 0};
    bool any_chosen = false;
    for (int j = 0; j < kTerrainCount; ++j) {
        const float top = score_all(j);
        if (top > 0.0f) {
            const auto k = static_cast<size_t>(std::find(score.begin(), score.end(), top) - score.begin());
            chosen_colour = histogram.buckets[live.bucket[k]].representative;
            histogram.buckets[live.bucket[k]].count = 0;
            share[k] = kOutOfTheRunning;
            any_chosen = true;
        } else if (!any_chosen) {
            // Nothing chosen yet: the colour stays black and bucket 0 is
            // the chosen bucket, as in the full rescoring.
            histogram.buckets[0].count = 0;
            if (n > 0 && live.bucket[0] == 0) share[0] = kOutOfTheRunning;
        }
        // A pick that finds nothing repeats the previous pick.
        palette[static_cast<size_t>(kTerrainFirst + j)] = chosen_colour;
        fold_in(live, chosen_colour, nearest, 0, n);
        picked();
    }
}

}  // namespace quorl
