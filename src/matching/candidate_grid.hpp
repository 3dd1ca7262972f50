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
// Lists are made on first use: a cube of side 32 from all entries, and
// where that leaves many candidates and the cube is asked often (a
// texture's colours), its cubes of side 16 from the larger cube's
// candidates (a smaller cube's candidates are among the larger one's),
// and so on down to side 4.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "matching/matching.hpp"

namespace quorl {

// Channel weights of the two distances.
struct WeightedGridMetric {
    static constexpr std::int32_t kRed = kWeightRed, kGreen = kWeightGreen, kBlue = kWeightBlue;
};
struct EuclidGridMetric {
    static constexpr std::int32_t kRed = 1, kGreen = 1, kBlue = 1;
};

template <class Metric>
class CandidateGrid {
public:
    static constexpr int kSpan = 512;  // per channel, from the origin
    // Cube sides from the first level down. Where the palette is dense a
    // cube holds many candidates; its eight halves are then made, and so
    // on down to the last level.
    static constexpr int kLevels = 4;
    static constexpr int kSide[kLevels] = {32, 16, 8, 4};
    static constexpr int kTopCells = kSpan / 32;
    // A list this short is scanned as it is: a scan of six entries costs
    // about what one more level of descent does (measured on textures).
    static constexpr int kEnoughCandidates = 6;
    // Queries of a crowded cube before its halves are made. A table visits
    // most cubes a few times and a texture the same few many times: 48
    // keeps the tables' lists shallow and lets the textures' go deep
    // (the best of 8..256 in the benchmark).
    static constexpr int kSplitAfter = 48;

    CandidateGrid(const Palette& palette, int origin)
        : origin_(origin), nodes_(static_cast<size_t>(kTopCells) * kTopCells * kTopCells) {
        for (int e = 0; e < kMatchableEntries; ++e) {
            const Rgb& c = palette[static_cast<size_t>(e)];
            all_[e] = static_cast<std::uint8_t>(e);
            red_[e] = c.red;
            green_[e] = c.green;
            blue_[e] = c.blue;
        }
    }

    // Candidates, in increasing index order, for a point with channels
    // r, g, b given from the origin (each 0..kSpan-1).
    const std::uint8_t* candidates(int r, int g, int b, int& count) {
        int side = kSide[0];
        int cr = r / side, cg = g / side, cb = b / side;
        auto node = static_cast<std::int32_t>((cr * kTopCells + cg) * kTopCells + cb);
        const std::uint8_t* source = all_;
        int source_count = kMatchableEntries;
        for (int level = 0;; ++level) {
            if (nodes_[static_cast<size_t>(node)].list < 0) {
                // Copied out first: build() may move the pool.
                std::copy_n(source, source_count, parent_);
                const std::int32_t list = build(parent_, source_count, cr, cg, cb, side);
                nodes_[static_cast<size_t>(node)].list = list;
            }
            const auto at = static_cast<size_t>(nodes_[static_cast<size_t>(node)].list);
            count = pool_[at];
            source = &pool_[at + 1];
            source_count = count;
            if (count <= kEnoughCandidates || level + 1 == kLevels) return source;
            // Down to the half-size cube that holds the point, once this
            // cube has been asked often enough to repay making the halves.
            if (nodes_[static_cast<size_t>(node)].children < 0) {
                if (++nodes_[static_cast<size_t>(node)].queries < kSplitAfter) return source;
                const auto children = static_cast<std::int32_t>(nodes_.size());
                nodes_.resize(nodes_.size() + 8);
                nodes_[static_cast<size_t>(node)].children = children;
            }
            side /= 2;
            const int hr = r / side, hg = g / side, hb = b / side;
            const int octant = ((hr - 2 * cr) << 2) | ((hg - 2 * cg) << 1) | (hb - 2 * cb);
            node = nodes_[static_cast<size_t>(node)].children + octant;
            cr = hr, cg = hg, cb = hb;
        }
    }

private:
    // Appends the candidates among source[0..count) of the cube at cell
    // (r, g, b) of the given side to the pool; returns where they start.
    std::int32_t build(const std::uint8_t* source, int count, int r, int g, int b, int side) {
        const std::int32_t lr = origin_ + r * side, lg = origin_ + g * side, lb = origin_ + b * side;
        const std::int32_t hr = lr + side, hg = lg + side, hb = lb + side;  // closed cube
        std::int32_t best_farthest = INT32_MAX;
        for (int i = 0; i < count; ++i) {
            const int e = source[i];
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
    // A cube: where its list starts in the pool (-1: not made yet) and
    // where its eight halves are among the nodes (-1: none yet).
    struct Node {
        std::int32_t list = -1;
        std::int32_t children = -1;
        std::int32_t queries = 0;
    };
    std::vector<Node> nodes_;  // the first-level cubes first
    std::vector<std::uint8_t> pool_;             // per list: its count, then its entries
    std::uint8_t parent_[kMatchableEntries];
    std::int32_t nearest_[kMatchableEntries];
};

}  // namespace quorl
