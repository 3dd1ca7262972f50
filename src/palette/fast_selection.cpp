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
#include <cmath>
#include <cstdint>
#include <vector>

#include "console/console.hpp"
#include "palette/palette_generation.hpp"

namespace quorl {
namespace {

constexpr int kTerrainFirst = 96;
constexpr int kTerrainCount = 128;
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

// min(out[k], weighted distance from colour c to bucket k) for k in [first, end).
__attribute__((noinline)) void fold_in_range(const float* __restrict lr, const float* __restrict lg, const float* __restrict lb,
                   float* __restrict out, Rgb c, size_t first, size_t end) {
    const float r = c.red, g = c.green, b = c.blue;
    for (size_t k = first; k < end; ++k) {
        const float dr = r - lr[k], dg = g - lg[k], db = b - lb[k];
        out[k] = std::min(out[k], 3.0f * dr * dr + 4.0f * dg * dg + 2.0f * db * db);
    }
}

void fold_in(const LiveBuckets& live, Rgb c, std::vector<float>& into, size_t first, size_t end) {
    fold_in_range(live.red.data(), live.green.data(), live.blue.data(), into.data(), c, first, end);
}

// A tournament tree over the scores: each node holds the best score below
// it and where it is, the leftmost among equals.
class ScoreTree {
public:
    explicit ScoreTree(size_t count) : leaves_(1) {
        while (leaves_ < count) leaves_ *= 2;
        score_.assign(2 * leaves_, kOutOfTheRunning);
        index_.assign(2 * leaves_, 0);
    }
    void rebuild(const std::vector<float>& scores) {
        for (size_t k = 0; k < leaves_; ++k) {
            score_[leaves_ + k] = k < scores.size() ? scores[k] : kOutOfTheRunning;
            index_[leaves_ + k] = static_cast<std::uint32_t>(k);
        }
        for (size_t node = leaves_; node-- > 1;) pull(node);
    }
    void update(size_t k, float value) {
        size_t node = leaves_ + k;
        score_[node] = value;
        for (node /= 2; node >= 1; node /= 2) pull(node);
    }
    float best_score() const { return score_[1]; }
    size_t best_index() const { return index_[1]; }

private:
    void pull(size_t node) {
        const size_t left = 2 * node, right = left + 1;
        const size_t from = score_[right] > score_[left] ? right : left;  // ties: the left one
        score_[node] = score_[from];
        index_[node] = index_[from];
    }
    size_t leaves_;
    std::vector<float> score_;
    std::vector<std::uint32_t> index_;
};

}  // namespace

void choose_colours(ColourHistogram& histogram, Palette& palette, Console& console) {
    for (int e = 0; e < 255; ++e)
        if (!terrain_entry(e)) histogram.buckets[bucket_index(palette[static_cast<size_t>(e)])].count = 0;

    LiveBuckets live;
    std::vector<float> share;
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

    // The fixed entries, a block of buckets at a time so that the arrays
    // stay in the first-level cache.
    std::vector<float> nearest(n, kFar);
    constexpr size_t kBlock = 2048;
    for (size_t first = 0; first < n; first += kBlock)
        for (int e = 0; e < 255; ++e)
            if (!terrain_entry(e)) fold_in(live, palette[static_cast<size_t>(e)], nearest, first, std::min(n, first + kBlock));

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
    // lowest index among equals: the root of a tournament tree over the
    // scores. A pick changes the scores of the buckets to which the new
    // entry is nearer than anything before; only those leaves are updated.
    ScoreTree tree(n);
    std::vector<float> score(n);
    size_t scored_slot = SIZE_MAX;
    auto score_all = [&](size_t slot_now) {
        const float* left = untouched[slot_now].data();
        for (size_t k = 0; k < n; ++k) score[k] = std::min(nearest[k], left[k]) + share[k];
        tree.rebuild(score);
        scored_slot = slot_now;
    };
    auto set_share = [&](size_t k, float value) {
        share[k] = value;
        score[k] = std::min(nearest[k], untouched[scored_slot][k]) + value;
        tree.update(k, score[k]);
    };
    // first_live[i]: how many live buckets have an index below i, so the
    // live buckets of indices a..b are the positions first_live[a] up to
    // first_live[b + 1].
    std::vector<std::uint32_t> first_live(kBucketCount + 1, 0);
    for (size_t k = 0; k < n; ++k) ++first_live[static_cast<size_t>(live.bucket[k]) + 1];
    for (int i = 0; i < kBucketCount; ++i) first_live[static_cast<size_t>(i) + 1] += first_live[static_cast<size_t>(i)];
    // An upper bound of every live bucket's distance so far: no entry
    // farther than that from a bucket can change it.
    float reach = 0.0f;
    for (size_t k = 0; k < n; ++k) reach = std::max(reach, nearest[k]);

    Rgb chosen_colour{0, 0, 0};
    bool any_chosen = false;
    for (int j = 0; j < kTerrainCount; ++j) {
        if (slot[static_cast<size_t>(j)] != scored_slot) score_all(slot[static_cast<size_t>(j)]);
        if (n > 0 && tree.best_score() > 0.0f) {
            const size_t k = tree.best_index();
            chosen_colour = histogram.buckets[live.bucket[k]].representative;
            histogram.buckets[live.bucket[k]].count = 0;
            set_share(k, kOutOfTheRunning);
            any_chosen = true;
        } else if (!any_chosen) {
            // Nothing chosen yet: the colour stays black and bucket 0 is
            // the chosen bucket, as in the full rescoring.
            histogram.buckets[0].count = 0;
            if (n > 0 && live.bucket[0] == 0) set_share(0, kOutOfTheRunning);
        }
        // A pick that finds nothing repeats the previous pick.
        palette[static_cast<size_t>(kTerrainFirst + j)] = chosen_colour;
        console.write(".");

        // Fold the entry just written into the buckets it can reach: on
        // each channel the weighted difference alone must stay below reach.
        const float* left = untouched[scored_slot].data();
        const int cr = chosen_colour.red, cg = chosen_colour.green, cb = chosen_colour.blue;
        auto span = [&](int centre, float weight) {
            const int radius = static_cast<int>(std::sqrt(reach / weight)) + 1;
            return std::pair{std::max(0, (centre - radius) >> 3), std::min(31, (centre + radius) >> 3)};
        };
        const auto [r0, r1] = span(cr, 3.0f);
        const auto [g0, g1] = span(cg, 4.0f);
        const auto [b0, b1] = span(cb, 2.0f);
        const float fr = static_cast<float>(cr), fg = static_cast<float>(cg), fb = static_cast<float>(cb);
        for (int r5 = r0; r5 <= r1; ++r5) {
            for (int g5 = g0; g5 <= g1; ++g5) {
                const int base = r5 * 1024 + g5 * 32;
                const size_t from = first_live[static_cast<size_t>(base + b0)];
                const size_t to = first_live[static_cast<size_t>(base + b1 + 1)];
                for (size_t k = from; k < to; ++k) {
                    const float dr = fr - live.red[k], dg = fg - live.green[k], db = fb - live.blue[k];
                    const float d = 3.0f * dr * dr + 4.0f * dg * dg + 2.0f * db * db;
                    if (d < nearest[k]) {
                        nearest[k] = d;
                        const float updated = std::min(d, left[k]) + share[k];
                        if (updated != score[k]) {
                            score[k] = updated;
                            tree.update(k, updated);
                        }
                    }
                }
            }
        }
        // Tighten the bound now and then (it only ever shrinks).
        if (j % 8 == 7) {
            reach = 0.0f;
            for (size_t k = 0; k < n; ++k) reach = std::max(reach, nearest[k]);
        }
    }
    console.write("\n");
    console.set_colour(kGreen);
}

}  // namespace quorl
