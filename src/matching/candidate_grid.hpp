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
    int cubes_reserved;     // room for this many cubes' nodes made at once (0: grown as needed)
};

// The textures' grid: down to cubes of side 4, whose 64 targets are
// answered at once. A scan of six entries costs about what one more level
// of descent does, and a texture asks the same few cubes many times while
// a table visits most a few times: 48 queries before a split lets the
// textures' lists go deep (the best of 8..256 in the benchmark).
inline constexpr GridDepth kTextureDepth{4, 6, 48, 0};
// The tables' grid: cubes of side 32 cut into side 16 at once. A table
// knows its targets are many and spread, and asks each cube a few times;
// its nodes (about 11000 for the alpha table) are given room at once, so
// that growing them touches no page twice.
inline constexpr GridDepth kTableDepth{2, 0, 1, 12288};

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
    explicit ListsOfEntries(const CandidateStore& all) : all_(&all) { pool_.reserve(size_t{1} << 17); }

    std::int32_t append(const CandidateList& list) {
        const auto at = static_cast<std::int32_t>(pool_.size());
        pool_.insert(pool_.end(), list.entries, list.entries + lanes::padded(list.count));
        return at;
    }

    List at(std::int32_t where, int count) const {
        return List{&pool_[static_cast<size_t>(where)], all_, count};
    }

private:
    const CandidateStore* all_;  // entry e's channels at e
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
        : lists_(all_) {
        nodes_.reserve(static_cast<size_t>(Depth.cubes_reserved));
        nodes_.resize(static_cast<size_t>(kTopCells) * kTopCells * kTopCells);
        all_entries(palette, all_);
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
    // where its eight halves start among the nodes (0: none yet; the
    // first-level cubes come first, so no halves start there).
    struct Plain {
        std::int32_t list = -1;
        std::uint32_t halves : 24 = 0;
        std::uint32_t count : 8 = 0;
    };
    // The same, with the queries so far of a cube without halves.
    struct Counting : Plain {
        std::uint8_t queries = 0;
    };
    using Node = std::conditional_t<(Depth.split_after > 1), Counting, Plain>;
    static_assert(Depth.split_after <= 255 && kMatchableEntries <= 255);
    // Every cube of every level fits the halves' 24 bits.
    static constexpr std::int64_t most_nodes() {
        std::int64_t level_cubes = std::int64_t{kTopCells} * kTopCells * kTopCells, all = 0;
        for (int level = 0; level < kLevels; ++level, level_cubes *= 8) all += level_cubes;
        return all;
    }
    static_assert(most_nodes() < (std::int64_t{1} << 24));

    static int octant(int r, int g, int b, int shift) {
        return (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
    }

    template <bool Finest>
    using Found = std::conditional_t<Finest, CandidateList, List>;

    // Down from the first-level cube that holds (r, g, b), making lists as
    // they are needed.
    template <bool Finest>
    Found<Finest> descend(int r, int g, int b) {
        constexpr int kShift = kTopShift;
        const auto node = static_cast<std::int32_t>(((r >> kShift) * kTopCells + (g >> kShift)) * kTopCells + (b >> kShift));
        return descend_from<Finest, 0>(node, -1, r, g, b);
    }

    // The same from node, the cube of level Level that holds (r, g, b),
    // whose list is narrowed from parent's (-1: every entry).
    template <bool Finest, int Level>
    Found<Finest> descend_from(std::int32_t node, std::int32_t parent, int r, int g, int b) {
        constexpr int kShift = kTopShift - Level;  // log2 of the side
        if (nodes_[static_cast<size_t>(node)].list < 0) keep_list(node, parent, r, g, b, kShift);
        Node& here = nodes_[static_cast<size_t>(node)];
        const int count = here.count;
        if constexpr (Level + 1 == kLevels) {
            return lists_.at(here.list, count);
        } else {
            if (!Finest && Depth.enough_candidates > 0 && count <= Depth.enough_candidates)
                return lists_.at(here.list, count);
            if constexpr (Finest && Level + 2 == kLevels) {
                // The whole of a smallest cube is answered at once and
                // never asked for again: unless it is kept already, its
                // list is made from this one's where the next such list
                // will overwrite it, and neither it nor a node for it is
                // kept.
                if (here.halves == 0 ||
                    nodes_[static_cast<size_t>(here.halves) + static_cast<size_t>(octant(r, g, b, kShift - 1))].list < 0) {
                    select(node, r, g, b, kShift - 1);
                    return passing_.list();
                }
            }
            // Down to the half-size cube that holds the point, once this
            // cube has been asked often enough to repay making the halves.
            if (here.halves == 0) {
                if constexpr (!Finest && Depth.split_after > 1) {
                    if (++here.queries < Depth.split_after) return lists_.at(here.list, count);
                }
                here.halves = static_cast<std::uint32_t>(nodes_.size()) & 0xFFFFFFu;
                nodes_.resize(nodes_.size() + 8);  // here is not to be used after this
            }
            const auto half = static_cast<std::int32_t>(nodes_[static_cast<size_t>(node)].halves) + octant(r, g, b, kShift - 1);
            return descend_from<Finest, Level + 1>(half, node, r, g, b);
        }
    }

    // Makes and keeps the list of node, the cube of side 1 << shift that
    // holds (r, g, b), from its parent's.
    void keep_list(std::int32_t node, std::int32_t parent, int r, int g, int b, int shift) {
        select(parent, r, g, b, shift);
        Node& made = nodes_[static_cast<size_t>(node)];
        made.list = lists_.append(passing_.list());
        made.count = static_cast<std::uint32_t>(passing_.count) & 0xFFu;
    }

    // Leaves in passing_ the candidates among parent's list (-1: every
    // entry) of the cube of side 1 << shift that holds (r, g, b).
    void select(std::int32_t parent, int r, int g, int b, int shift) {
        const int side = 1 << shift;
        const auto lr = static_cast<float>(Metric::kOrigin + (r >> shift) * side),
                   lg = static_cast<float>(Metric::kOrigin + (g >> shift) * side),
                   lb = static_cast<float>(Metric::kOrigin + (b >> shift) * side);
        const auto s = static_cast<float>(side);  // a closed cube
        if (parent < 0) {
            passing_.count = narrow_to_box<Metric>(all_.list(), lr, lg, lb, lr + s, lg + s, lb + s, passing_.room());
        } else {
            const Node& from = nodes_[static_cast<size_t>(parent)];
            passing_.count = narrow_to_box<Metric>(lists_.at(from.list, from.count), lr, lg, lb, lr + s, lg + s,
                                                   lb + s, passing_.room());
        }
    }

    CandidateStore all_;  // every entry, in index order
    Lists lists_;
    std::vector<Node> nodes_;  // the first-level cubes first
    // The last list made, before it is kept (or instead of keeping it).
    CandidateStore passing_;
};

// The textures' grid and the tables' grids.
using TextureGrid = CandidateGrid<WeightedMetric, kTextureDepth, ListsWithChannels>;
template <class Metric>
using TableGrid = CandidateGrid<Metric, kTableDepth, ListsOfEntries>;

}  // namespace quorl
