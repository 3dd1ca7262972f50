// Exact nearest-entry search through a grid of candidate lists. The colour
// space is cut into cubes; a cube's candidates are the entries that can be
// the answer for some point inside it: entry e is dropped only when even
// its nearest possible distance to the cube exceeds the farthest distance
// of some other entry, so it can neither win nor tie anywhere in the cube.
// Scanning the candidates in index order with the matcher's own distance
// and tie rule then gives exactly the answer of the full scan.
//
// Lists are made on first use, two levels deep: a cube of side 32 from
// all entries, its cubes of side 16 from the larger cube's candidates
// (a smaller cube's candidates are a subset of the larger one's).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "matching/matching.hpp"

namespace quorl {

// Weighted distance on integer targets: an entry that ties the best
// distance somewhere may still win on its index, so it is kept while its
// nearest distance is at most the best farthest distance.
struct WeightedGridMetric {
    using Distance = std::int64_t;
    static Distance combine(Distance r, Distance g, Distance b) { return 3 * r * r + 4 * g * g + 2 * b * b; }
    static bool may_win(Distance nearest, Distance best_farthest) { return nearest <= best_farthest; }
};

// Euclidean distance truncated to an integer before comparing: an entry
// whose distance is below the best one + 1 can tie after truncation. Cube
// corners and entries are integers, so these doubles are exact.
struct EuclidGridMetric {
    using Distance = double;
    static Distance combine(Distance r, Distance g, Distance b) { return r * r + g * g + b * b; }
    static bool may_win(Distance nearest, Distance best_farthest) { return nearest < best_farthest + 1.0; }
};

template <class Metric>
class CandidateGrid {
public:
    static constexpr int kSpan = 512;  // per channel, from the origin
    static constexpr int kCoarse = 32, kFine = 16;
    static constexpr int kCoarseCells = kSpan / kCoarse, kFineCells = kSpan / kFine;

    CandidateGrid(const Palette& palette, int origin)
        : palette_(palette),
          origin_(origin),
          coarse_(kCoarseCells * kCoarseCells * kCoarseCells, -1),
          fine_(kFineCells * kFineCells * kFineCells, -1) {
        all_.resize(kMatchableEntries);
        for (int e = 0; e < kMatchableEntries; ++e) all_[static_cast<size_t>(e)] = static_cast<std::uint8_t>(e);
    }

    // Candidates of the fine cube (given by its cell coordinates, each
    // 0..kFineCells-1), in increasing index order: first and count.
    const std::uint8_t* fine_candidates(int r, int g, int b, int& count) {
        const size_t cell = (static_cast<size_t>(r) * kFineCells + static_cast<size_t>(g)) * kFineCells +
                            static_cast<size_t>(b);
        if (fine_[cell] < 0) {
            const int cr = r * kFine / kCoarse, cg = g * kFine / kCoarse, cb = b * kFine / kCoarse;
            const size_t coarse_cell =
                (static_cast<size_t>(cr) * kCoarseCells + static_cast<size_t>(cg)) * kCoarseCells +
                static_cast<size_t>(cb);
            if (coarse_[coarse_cell] < 0)
                coarse_[coarse_cell] = build(all_.data(), kMatchableEntries, cr, cg, cb, kCoarse);
            const std::uint8_t* parent = &pool_[static_cast<size_t>(coarse_[coarse_cell]) + 1];
            const int parent_count = pool_[static_cast<size_t>(coarse_[coarse_cell])];
            // The parent's list lives in the pool, which build() may grow:
            // copy it first.
            scratch_.assign(parent, parent + parent_count);
            fine_[cell] = build(scratch_.data(), parent_count, r, g, b, kFine);
        }
        count = pool_[static_cast<size_t>(fine_[cell])];
        return &pool_[static_cast<size_t>(fine_[cell]) + 1];
    }

    int origin() const { return origin_; }

private:
    using Distance = typename Metric::Distance;

    // Writes the candidates among source[0..count) of the cube at cell
    // (r, g, b) of the given side into the pool; returns where.
    std::int32_t build(const std::uint8_t* source, int count, int r, int g, int b, int side) {
        const int lo[3] = {origin_ + r * side, origin_ + g * side, origin_ + b * side};
        auto nearest_and_farthest = [&](int e, Distance& nearest, Distance& farthest) {
            const Rgb& c = palette_[static_cast<size_t>(e)];
            const int value[3] = {c.red, c.green, c.blue};
            Distance near[3], far[3];
            for (int k = 0; k < 3; ++k) {
                const int a = lo[k], z = lo[k] + side;  // closed: [a, z]
                near[k] = value[k] < a ? a - value[k] : (value[k] > z ? value[k] - z : 0);
                far[k] = std::max(value[k] - a < 0 ? a - value[k] : value[k] - a,
                                  z - value[k] < 0 ? value[k] - z : z - value[k]);
            }
            nearest = Metric::combine(near[0], near[1], near[2]);
            farthest = Metric::combine(far[0], far[1], far[2]);
        };
        nearest_.resize(static_cast<size_t>(count));
        Distance best_farthest = 0;
        for (int i = 0; i < count; ++i) {
            Distance farthest;
            nearest_and_farthest(source[i], nearest_[static_cast<size_t>(i)], farthest);
            if (i == 0 || farthest < best_farthest) best_farthest = farthest;
        }
        const auto at = static_cast<std::int32_t>(pool_.size());
        pool_.push_back(0);
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            if (Metric::may_win(nearest_[static_cast<size_t>(i)], best_farthest)) {
                pool_.push_back(source[i]);
                ++kept;
            }
        }
        pool_[static_cast<size_t>(at)] = static_cast<std::uint8_t>(kept);  // at most 255
        return at;
    }

    const Palette& palette_;
    int origin_;
    std::vector<std::uint8_t> all_;
    std::vector<std::int32_t> coarse_, fine_;
    std::vector<std::uint8_t> pool_;  // per list: its count, then its entries
    std::vector<std::uint8_t> scratch_;
    std::vector<Distance> nearest_;
};

}  // namespace quorl
