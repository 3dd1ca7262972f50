#include "tables/table_search.hpp"

#include <algorithm>

#include "formats/game_layout.hpp"
#include "matching/nearest.hpp"

namespace quorl {
namespace {

// A closed box: low corner and side, whole numbers.
struct Cube {
    std::int32_t red, green, blue, side;
};

// The candidates among from for the box cube.
void narrow(const CandidateList& from, const Cube& cube, CandidateStore& to) {
    const float lr = static_cast<float>(cube.red), lg = static_cast<float>(cube.green),
                lb = static_cast<float>(cube.blue), side = static_cast<float>(cube.side);
    to.count = narrow_to_box<EuclidMetric>(from, lr, lg, lb, lr + side, lg + side, lb + side, to.room());
}

// A target packed into one word: the whole parts of its channels (each
// 0..511; bits 34.., 25.., 16..) and the cell it fills (bits 0..15). The
// boxes' corners are whole numbers, so the whole part of a channel is
// enough to tell which half of a box the channel lies in: t >= m exactly
// when floor(t) >= m.
constexpr int kRedShift = 34, kGreenShift = 25, kBlueShift = 16;

std::uint64_t pack(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t cell) {
    return (std::uint64_t{red} << kRedShift) | (std::uint64_t{green} << kGreenShift) |
           (std::uint64_t{blue} << kBlueShift) | cell;
}
std::uint32_t cell_of(std::uint64_t t) { return static_cast<std::uint32_t>(t & 0xFFFFu); }
std::int32_t red_of(std::uint64_t t) { return static_cast<std::int32_t>((t >> kRedShift) & 511u); }
std::int32_t green_of(std::uint64_t t) { return static_cast<std::int32_t>((t >> kGreenShift) & 511u); }
std::int32_t blue_of(std::uint64_t t) { return static_cast<std::int32_t>((t >> kBlueShift) & 511u); }

// Boxes come from halving a box of side a power of two at the origin, so
// a box of side 2s has its corners at multiples of 2s, and the half a
// channel lies in is bit log2(s) of its whole part. Octant: red 4, green
// 2, blue 1, the upper half 1.
int octant(std::uint64_t t, int half_bit) {
    return static_cast<int>(((t >> (kRedShift + half_bit)) & 1u) << 2 | ((t >> (kGreenShift + half_bit)) & 1u) << 1 |
                            ((t >> (kBlueShift + half_bit)) & 1u));
}

Cube octant_cube(const Cube& cube, int o) {
    const std::int32_t half = cube.side / 2;
    return Cube{cube.red + ((o >> 2) & 1) * half, cube.green + ((o >> 1) & 1) * half, cube.blue + (o & 1) * half,
                half};
}

int log2_of(std::int32_t side) {
    int bits = 0;
    while ((std::int32_t{1} << (bits + 1)) <= side) ++bits;
    return bits;
}

// Moves the targets from into to, sorted by octant of the box; starts[o]
// is where octant o begins (starts[8] = count).
void split(const std::uint64_t* from, std::uint64_t* to, size_t count, const Cube& cube, size_t starts[9]) {
    const int half_bit = log2_of(cube.side) - 1;
    size_t sizes[8] = {};
    for (size_t i = 0; i < count; ++i) ++sizes[octant(from[i], half_bit)];
    size_t next[8];
    size_t at = 0;
    for (int o = 0; o < 8; ++o) {
        starts[o] = next[o] = at;
        at += sizes[o];
    }
    starts[8] = count;
    for (size_t i = 0; i < count; ++i) to[next[octant(from[i], half_bit)]++] = from[i];
}

// A box is halved while it holds at least halve_from targets and more
// than kShortList candidates, down to side kSmallestSide. Below either, a
// scan of its list per target costs less than narrowing eight new lists.
constexpr size_t kHalveFrom = 48;
constexpr int kShortList = 8;
constexpr std::int32_t kSmallestSide = 2;

// Goes down the boxes from cube (whose candidates are list), and hands
// every box where the halving stops to leaf(list, targets, count);
// spare[0..count) is free for halving the targets.
template <class Leaf>
void descend(const CandidateList& list, const Cube& cube, size_t halve_from, std::uint64_t* targets, std::uint64_t* spare,
             size_t count, const Leaf& leaf) {
    if (count < halve_from || list.count <= kShortList || cube.side <= kSmallestSide) {
        leaf(list, targets, count);
        return;
    }
    size_t starts[9];
    split(targets, spare, count, cube, starts);
    CandidateStore narrower;
    for (int o = 0; o < 8; ++o) {
        const size_t n = starts[o + 1] - starts[o];
        if (n == 0) continue;
        const Cube half = octant_cube(cube, o);
        narrow(list, half, narrower);
        descend(narrower.list(), half, halve_from, spare + starts[o], targets + starts[o], n, leaf);
    }
}

// The candidates among list for the smallest box of whole-number corners
// around the targets (from their whole parts to their whole parts + 1,
// which holds their fractions): often far fewer than the box's.
void narrow_to_targets(const CandidateList& list, const std::uint64_t* targets, size_t count, CandidateStore& to) {
    std::int32_t low[3] = {511, 511, 511}, high[3] = {0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        const std::int32_t c[3] = {red_of(targets[i]), green_of(targets[i]), blue_of(targets[i])};
        for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], c[k]), high[k] = std::max(high[k], c[k]);
    }
    to.count = narrow_to_box<EuclidMetric>(list, static_cast<float>(low[0]), static_cast<float>(low[1]),
                                           static_cast<float>(low[2]), static_cast<float>(high[0] + 1),
                                           static_cast<float>(high[1] + 1), static_cast<float>(high[2] + 1), to.room());
}

// The rows are taken a group at a time: 1024 targets of 8 bytes stay in
// the processor's cache, and a group needs no memory beyond the stack
// (fresh pages cost more than the searches they would hold), and only
// about 28 KiB of that: a stack's pages stay with the process.
constexpr int kGroupRows = 4;
constexpr int kGroupCells = kGroupRows * kTableSide;
// A box's targets are matched this many at a time.
constexpr size_t kLeafChunk = 64;

// The matched targets of a group: their channels by cell of the group,
// and packed for sorting into boxes.
struct GroupTargets {
    int first = 0;  // the group's first cell
    float red[kGroupCells], green[kGroupCells], blue[kGroupCells];
    std::uint64_t packed[kGroupCells], spare[kGroupCells];
    size_t count = 0;
    std::uint32_t largest = 0;  // whole part of the largest channel
};

// Reads the targets of cells group.first..end; fixed cells, and targets
// outside the boxes (there are none: every target the tables make lies
// in 0..~485, the alpha table's scaled colour), go straight into table.
void collect_targets(const Palette& palette, const EuclidTargetsOfRow& targets_of_row, int end,
                     GroupTargets& group, std::uint8_t* table) {
    const int first = group.first;
    CellTarget row[kTableSide];
    for (int cell = first; cell < end; ++cell) {
        if ((cell & 0xff) == 0) targets_of_row(cell >> 8, row);
        const CellTarget& t = row[cell & 0xff];
        if (!t.matched) {
            table[cell] = t.fixed;
        } else if (t.red >= 0 && t.green >= 0 && t.blue >= 0 && t.red < 512 && t.green < 512 && t.blue < 512) {
            group.red[cell - first] = t.red, group.green[cell - first] = t.green, group.blue[cell - first] = t.blue;
            const auto r = static_cast<std::uint32_t>(t.red), g = static_cast<std::uint32_t>(t.green),
                       b = static_cast<std::uint32_t>(t.blue);
            group.largest = std::max(group.largest, std::max(r, std::max(g, b)));
            group.packed[group.count++] = pack(r, g, b, static_cast<std::uint32_t>(cell));
        } else {
            table[cell] = scan_euclid(palette, t.red, t.green, t.blue);
        }
    }
}

// Matches the in_box targets at targets of a box whose candidates are
// box_list, against that list narrowed to the targets themselves.
void match_box(const GroupTargets& group, const CandidateList& box_list, const std::uint64_t* targets,
               size_t in_box, std::uint8_t* table) {
    CandidateStore tight;
    narrow_to_targets(box_list, targets, in_box, tight);
    const CandidateList list = tight.list();
    for (size_t from = 0; from < in_box; from += kLeafChunk) {
        const size_t n = std::min(in_box - from, kLeafChunk);
        float r[kLeafChunk], g[kLeafChunk], b[kLeafChunk];
        std::uint8_t found[kLeafChunk];
        for (size_t i = 0; i < n; ++i) {
            const std::uint32_t at = cell_of(targets[from + i]) - static_cast<std::uint32_t>(group.first);
            r[i] = group.red[at], g[i] = group.green[at], b[i] = group.blue[at];
        }
        nearest_euclid_each(list, r, g, b, static_cast<int>(n), found);
        for (size_t i = 0; i < n; ++i) table[cell_of(targets[from + i])] = found[i];
    }
}

}  // namespace

void match_euclid_by_boxes(const Palette& palette, int rows, const EuclidTargetsOfRow& targets_of_row,
                           std::uint8_t* table) {
    CandidateStore all;
    all_entries(palette, all);
    for (int group_index = 0; group_index * kGroupRows < rows; ++group_index) {
        GroupTargets group;
        group.first = group_index * kGroupCells;
        const int end = std::min(rows, (group_index + 1) * kGroupRows) * kTableSide;
        collect_targets(palette, targets_of_row, end, group, table);
        // Mostly the palette's own range: a box of side 256 holds them.
        const Cube root{0, 0, 0, group.largest < 256 ? 256 : 512};
        CandidateStore list;
        narrow(all.list(), root, list);
        descend(list.list(), root, kHalveFrom, group.packed, group.spare, group.count,
                [&](const CandidateList& box_list, const std::uint64_t* targets, size_t in_box) {
                    match_box(group, box_list, targets, in_box, table);
                });
    }
}

}  // namespace quorl
