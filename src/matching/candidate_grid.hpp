// Exact nearest-entry search through a grid of candidate lists. The colour
// space is cut into cubes; a cube's candidates are the entries that can be
// the answer for some point inside it. Entry e is dropped only when even
// its nearest possible distance to the cube exceeds the farthest distance
// of some other entry f: then e is farther than f everywhere in the cube
// and can neither win nor tie. Scanning the candidates in index order with
// the matcher's own distance and tie rule gives exactly the answer of the
// full scan.
//
// The cubes' corners and the entries are whole numbers, so the nearest and
// farthest distances are whole numbers too. For the Euclidean matcher,
// which truncates distances before comparing, "can tie" means a distance
// below the best farthest distance + 1, which for whole numbers is again
// "at most the best farthest distance": one rule serves both matchers.
//
// Lists are made on first use, two levels deep: a cube of side 32 from all
// entries, its cubes of side 16 from the larger cube's candidates (a
// smaller cube's candidates are among the larger one's).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "matching/matching.hpp"

namespace quorl {

// Channel weights of the two distances.
struct WeightedGridMetric {
    static constexpr std::int32_t kRed = 3, kGreen = 4, kBlue = 2;
};
struct EuclidGridMetric {
    static constexpr std::int32_t kRed = 1, kGreen = 1, kBlue = 1;
};

template <class Metric>
class CandidateGrid {
public:
    static constexpr int kSpan = 512;  // per channel, from the origin
    static constexpr int kCoarse = 32, kFine = 16;
    static constexpr int kCoarseCells = kSpan / kCoarse, kFineCells = kSpan / kFine;

    CandidateGrid(const Palette& palette, int origin)
        : origin_(origin),
          coarse_(kCoarseCells * kCoarseCells * kCoarseCells, -1),
          fine_(kFineCells * kFineCells * kFineCells, -1) {
        for (int e = 0; e < kMatchableEntries; ++e) {
            const Rgb& c = palette[static_cast<size_t>(e)];
            all_[e] = static_cast<std::uint8_t>(e);
            red_[e] = c.red;
            green_[e] = c.green;
            blue_[e] = c.blue;
        }
    }

    // Candidates of the fine cube at cell coordinates (r, g, b), each
    // 0..kFineCells-1, in increasing index order.
    const std::uint8_t* fine_candidates(int r, int g, int b, int& count) {
        const size_t cell = (static_cast<size_t>(r) * kFineCells + static_cast<size_t>(g)) * kFineCells +
                            static_cast<size_t>(b);
        if (fine_[cell] < 0) {
            constexpr int kRatio = kCoarse / kFine;
            const int cr = r / kRatio, cg = g / kRatio, cb = b / kRatio;
            const size_t coarse_cell =
                (static_cast<size_t>(cr) * kCoarseCells + static_cast<size_t>(cg)) * kCoarseCells +
                static_cast<size_t>(cb);
            if (coarse_[coarse_cell] < 0)
                coarse_[coarse_cell] = build(all_, kMatchableEntries, cr, cg, cb, kCoarse);
            // Copied out first: build() may move the pool.
            const auto at = static_cast<size_t>(coarse_[coarse_cell]);
            const int parent_count = pool_[at];
            std::copy_n(&pool_[at + 1], parent_count, parent_);
            fine_[cell] = build(parent_, parent_count, r, g, b, kFine);
        }
        const auto at = static_cast<size_t>(fine_[cell]);
        count = pool_[at];
        return &pool_[at + 1];
    }

private:
    // Appends the candidates among source[0..count) of the cube at cell
    // (r, g, b) of the given side to the pool; returns where they start.
    std::int32_t build(const std::uint8_t* source, int count, int r, int g, int b, int side) {
        const std::int32_t lr = origin_ + r * side, lg = origin_ + g * side, lb = origin_ + b * side;
        const std::int32_t hr = lr + side, hg = lg + side, hb = lb + side;  // closed cube
        // Nearest and farthest distances of every source entry to the cube
        // (the first level reads the entries in place, which vectorises).
        std::int32_t best_farthest = INT32_MAX;
        const bool all_entries = source == all_;
        for (int i = 0; i < count; ++i) {
            const int e = all_entries ? i : source[i];
            const std::int32_t vr = red_[e], vg = green_[e], vb = blue_[e];
            const std::int32_t nr = std::max(0, std::max(lr - vr, vr - hr));
            const std::int32_t ng = std::max(0, std::max(lg - vg, vg - hg));
            const std::int32_t nb = std::max(0, std::max(lb - vb, vb - hb));
            const std::int32_t fr = std::max(vr - lr, hr - vr);
            const std::int32_t fg = std::max(vg - lg, hg - vg);
            const std::int32_t fb = std::max(vb - lb, hb - vb);
            nearest_[i] = Metric::kRed * nr * nr + Metric::kGreen * ng * ng + Metric::kBlue * nb * nb;
            best_farthest =
                std::min(best_farthest, Metric::kRed * fr * fr + Metric::kGreen * fg * fg + Metric::kBlue * fb * fb);
        }
        const auto at = static_cast<std::int32_t>(pool_.size());
        pool_.push_back(0);
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            if (nearest_[i] <= best_farthest) {
                pool_.push_back(source[i]);
                ++kept;
            }
        }
        pool_[static_cast<size_t>(at)] = static_cast<std::uint8_t>(kept);  // at most 255
        return at;
    }

    int origin_;
    std::uint8_t all_[kMatchableEntries];
    std::int32_t red_[kMatchableEntries], green_[kMatchableEntries], blue_[kMatchableEntries];
    std::vector<std::int32_t> coarse_, fine_;  // where each cube's list starts, -1: not made yet
    std::vector<std::uint8_t> pool_;            // per list: its count, then its entries
    std::uint8_t parent_[kMatchableEntries];
    std::int32_t nearest_[kMatchableEntries];
};

}  // namespace quorl
