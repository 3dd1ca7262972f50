// Exact nearest-entry search through a grid of candidate lists over one
// metric (candidate_lists.hpp: why a list gives the full scan's answer).
// The grid covers kGridSpan places a channel from the metric's origin, cut
// into cubes of side 32; a cube's list is made from every entry when a
// target first falls in it, and where that leaves many candidates and the
// cube is asked often, its eight cubes of side 16 from the larger cube's
// list (a smaller cube's candidates are among the larger one's), and so on
// down to the grid's depth.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "matching/candidate_lists.hpp"
#include "matching/metrics.hpp"

namespace quorl {

// How deep a grid goes, and when it goes deeper.
struct GridDepth {
    int levels;             // cube sides 32, 16, ... down to 32 >> (levels - 1)
    int enough_candidates;  // a list this short is scanned as it is
    int split_after;        // queries of a crowded cube before its halves are made
};

// The textures' grid: down to cubes of side 4, whose 64 targets are
// answered at once. A scan of six entries costs about what one more level
// of descent does, and a texture asks the same few cubes many times while
// a table visits most a few times: 48 queries before a split lets the
// textures' lists go deep (the best of 8..256 in the benchmark).
inline constexpr GridDepth kTextureDepth{4, 6, 48};
// The tables' grid: cubes of side 32 cut into side 16 at once. A table
// knows its targets are many and spread, and asks each cube a few times.
inline constexpr GridDepth kTableDepth{2, 0, 1};

// Lists kept with their channels beside their entries, in slabs that never
// move (a list never straddles two): for lists scanned and narrowed many
// times (the textures').
class ListsWithChannels {
public:
    using List = CandidateList;
    explicit ListsWithChannels(const CandidateStore&) {}

    // Keeps a copy of list, padded; returns where it starts.
    std::int32_t append(const CandidateList& list) {
        const int length = lanes::padded(list.count);
        if (slabs_.empty() || used_ + length > kSlabEntries) {
            slabs_.push_back(std::unique_ptr<Slab>(new Slab));  // not zeroed: lists are written before read
            used_ = 0;
        }
        Slab& slab = *slabs_.back();
        const int at = used_;
        for (int i = 0; i < length; ++i) {
            slab.entries[at + i] = list.entries[i];
            slab.red[at + i] = list.red[i];
            slab.green[at + i] = list.green[i];
            slab.blue[at + i] = list.blue[i];
        }
        used_ += length;
        return static_cast<std::int32_t>((slabs_.size() - 1) * kSlabEntries + static_cast<size_t>(at));
    }

    List at(std::int32_t where, int count) const {
        const Slab& slab = *slabs_[static_cast<size_t>(where / kSlabEntries)];
        const int i = where % kSlabEntries;
        return List{&slab.entries[i], &slab.red[i], &slab.green[i], &slab.blue[i], count};
    }

private:
    static constexpr int kSlabEntries = 4096;
    struct Slab {
        alignas(16) float red[kSlabEntries], green[kSlabEntries], blue[kSlabEntries];
        std::uint8_t entries[kSlabEntries];
    };
    std::vector<std::unique_ptr<Slab>> slabs_;
    int used_ = 0;  // of the last slab
};

// Lists of entry numbers only, a byte a candidate, the channels read from
// the palette's: for grids that make a few thousand lists and scan each a
// few times (the tables': fresh memory would cost more than the reads).
class ListsOfEntries {
public:
    using List = EntryList;
    explicit ListsOfEntries(const CandidateStore& all) : all_(all) { pool_.reserve(size_t{1} << 17); }

    std::int32_t append(const CandidateList& list) {
        const auto at = static_cast<std::int32_t>(pool_.size());
        pool_.insert(pool_.end(), list.entries, list.entries + lanes::padded(list.count));
        return at;
    }

    List at(std::int32_t where, int count) const {
        return List{&pool_[static_cast<size_t>(where)], all_.red, all_.green, all_.blue, count};
    }

private:
    const CandidateStore& all_;  // entry e's channels at e
    std::vector<std::uint8_t> pool_;
};

// Not for sharing between threads: lists are made as they are needed.
template <class Metric, GridDepth Depth, class Lists>
class CandidateGrid {
public:
    using List = typename Lists::List;
    static constexpr int kLevels = Depth.levels;
    static constexpr int kTopShift = 5;  // log2 of the first side
    static constexpr int kTopCells = kGridSpan >> kTopShift;
    // The side of the smallest cubes.
    static constexpr int kFinestSide = 1 << (kTopShift - kLevels + 1);
    static_assert(kLevels >= 1 && kLevels <= kTopShift);

    explicit CandidateGrid(const Palette& palette)
        : lists_(all_), nodes_(static_cast<size_t>(kTopCells) * kTopCells * kTopCells) {
        all_entries(palette, all_);
        every_entry_ = lists_.append(all_.list());
    }
    CandidateGrid(const CandidateGrid&) = delete;
    CandidateGrid& operator=(const CandidateGrid&) = delete;

    // Candidates for a point with channels r, g, b given from the origin
    // (each 0..kGridSpan-1).
    List candidates(int r, int g, int b) { return descend<false>(r, g, b); }

    // The candidates of the smallest cube that holds the point, for
    // answering every point of that cube at once: its list is made
    // whatever the queries so far, and valid until the next call (it is
    // not kept unless candidates made it first).
    CandidateList finest_candidates(int r, int g, int b)
        requires std::is_same_v<List, CandidateList>
    {
        return descend<true>(r, g, b);
    }

private:
    // A cube: where its list starts (-1: not made yet), its length, and
    // where its eight halves are among the nodes (-1: none yet).
    struct Node {
        std::int32_t list = -1;
        std::int32_t children = -1;
        std::int16_t count = 0;
        std::int16_t queries = 0;
    };

    template <bool Finest>
    std::conditional_t<Finest, CandidateList, List> descend(int r, int g, int b) {
        int shift = kTopShift;
        int cr = r >> shift, cg = g >> shift, cb = b >> shift;
        auto node = static_cast<std::int32_t>((cr * kTopCells + cg) * kTopCells + cb);
        std::int32_t source = every_entry_;
        int source_count = kMatchableEntries;
        for (int level = 0;; ++level) {
            Node& here = nodes_[static_cast<size_t>(node)];
            if (here.list < 0) {
                select(source, source_count, cr, cg, cb, shift);
                here.list = lists_.append(passing_.list());
                here.count = static_cast<std::int16_t>(passing_.count);
            }
            const int count = here.count;
            if (level + 1 == kLevels || (!Finest && count <= Depth.enough_candidates))
                return lists_.at(here.list, count);
            if constexpr (Finest) {
                if (level + 2 == kLevels && here.children < 0) {
                    // The whole of a smallest cube is answered at once and
                    // never asked for again: its list is made from this
                    // one's where the next such list will overwrite it, and
                    // neither it nor a node for it is kept.
                    --shift;
                    return passing(here.list, count, r >> shift, g >> shift, b >> shift, shift);
                }
            }
            // Down to the half-size cube that holds the point, once this
            // cube has been asked often enough to repay making the halves.
            if (here.children < 0) {
                if (!Finest && ++here.queries < Depth.split_after) return lists_.at(here.list, count);
                const auto children = static_cast<std::int32_t>(nodes_.size());
                nodes_[static_cast<size_t>(node)].children = children;
                nodes_.resize(nodes_.size() + 8);  // here is not to be used after this
            }
            source = nodes_[static_cast<size_t>(node)].list;
            source_count = count;
            --shift;
            const int hr = r >> shift, hg = g >> shift, hb = b >> shift;
            const int octant = ((hr - 2 * cr) << 2) | ((hg - 2 * cg) << 1) | (hb - 2 * cb);
            node = nodes_[static_cast<size_t>(node)].children + octant;
            cr = hr, cg = hg, cb = hb;
            if constexpr (Finest) {
                if (level + 2 == kLevels && nodes_[static_cast<size_t>(node)].list < 0)
                    return passing(source, source_count, cr, cg, cb, shift);  // as above
            }
        }
    }

    // The candidates among the list at source (count entries) of the cube
    // at cell (r, g, b) of side 1 << shift, left in passing_ (valid until
    // the next list is made).
    CandidateList passing(std::int32_t source, int count, int r, int g, int b, int shift) {
        select(source, count, r, g, b, shift);
        return passing_.list();
    }

    // Leaves the candidates among the list at source (count entries) of
    // the cube at cell (r, g, b) of side 1 << shift in passing_.
    void select(std::int32_t source, int count, int r, int g, int b, int shift) {
        const int side = 1 << shift;
        const auto lr = static_cast<float>(Metric::kOrigin + r * side),
                   lg = static_cast<float>(Metric::kOrigin + g * side),
                   lb = static_cast<float>(Metric::kOrigin + b * side);
        const auto s = static_cast<float>(side);  // a closed cube
        passing_.count = narrow_to_box<Metric>(lists_.at(source, count), lr, lg, lb, lr + s, lg + s, lb + s,
                                               passing_.room());
    }

    CandidateStore all_;  // every entry, in index order
    Lists lists_;
    std::vector<Node> nodes_;  // the first-level cubes first
    std::int32_t every_entry_ = 0;  // where the list of every entry is kept
    // The last list made, before it is kept (or instead of keeping it).
    CandidateStore passing_;
};

// The textures' grid and the tables' grids.
using TextureGrid = CandidateGrid<WeightedMetric, kTextureDepth, ListsWithChannels>;
template <class Metric>
using TableGrid = CandidateGrid<Metric, kTableDepth, ListsOfEntries>;

}  // namespace quorl
