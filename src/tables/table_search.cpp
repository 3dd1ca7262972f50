#include "tables/table_search.hpp"

#include <algorithm>
#include <bit>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define QUORL_TABLE_SSE2 1
#endif

#include "formats/game_layout.hpp"
#include "matching/candidate_grid.hpp"
#include "matching/matching.hpp"

namespace quorl {
namespace {

// Channel weights of the two distances.
// kOrigin: where the grid of lists starts, a channel's 512 places from
// it. A weighted target is a colour less carried errors of up to ±85, so
// in -85..340; a Euclidean one lies in 0..~485 (the alpha table's scaled
// colour).
struct Weighted {
    static constexpr float kRed = kWeightRed, kGreen = kWeightGreen, kBlue = kWeightBlue;
    static constexpr std::int32_t kOrigin = -96;
};
struct Euclid {
    static constexpr float kRed = 1, kGreen = 1, kBlue = 1;
    static constexpr std::int32_t kOrigin = 0;
};

// Candidates are scanned four at a time; a list is padded to a multiple of
// four with copies of its last entry, which change no bound and, coming
// after it, are never the first nearest.
constexpr int kWidth = 4;
constexpr int padded(int count) { return (count + kWidth - 1) / kWidth * kWidth; }

// Candidate lists as the matcher's grid keeps them: their channels as
// single-precision whole numbers (exact, like every bound and weighted
// distance made of them below: all whole numbers under 2^24).
using List = CandidateList;

struct Candidates {
    alignas(16) float red[kMatchableEntries + kWidth];
    alignas(16) float green[kMatchableEntries + kWidth];
    alignas(16) float blue[kMatchableEntries + kWidth];
    std::uint8_t entries[kMatchableEntries + kWidth];
    int count = 0;

    List list() const { return List{entries, red, green, blue, count}; }
    void pad() {
        for (int i = count; i < padded(count); ++i) {
            entries[i] = entries[count - 1];
            red[i] = red[count - 1];
            green[i] = green[count - 1];
            blue[i] = blue[count - 1];
        }
    }
};

void all_entries(const Palette& palette, Candidates& all) {
    for (int e = 0; e < kMatchableEntries; ++e) {
        const Rgb& c = palette[static_cast<size_t>(e)];
        all.entries[e] = static_cast<std::uint8_t>(e);
        all.red[e] = c.red;
        all.green[e] = c.green;
        all.blue[e] = c.blue;
    }
    all.count = kMatchableEntries;
    all.pad();
}

// A closed box: low corner and side, whole numbers.
struct Cube {
    std::int32_t red, green, blue, side;
};

// The candidates among from for the closed box from (lr, lg, lb) to
// (hr, hg, hb), whole numbers.
template <class Metric>
void narrow(const List& from, float lr, float lg, float lb, float hr, float hg, float hb, Candidates& to) {
    static_assert(kWidth % grid_lanes::For<float>::Type::kWidth == 0, "lists padded here are padded for the grid");
    to.count = narrow_to_box<Metric>(from, lr, lg, lb, hr, hg, hb, CandidateRoom{to.entries, to.red, to.green, to.blue});
    to.pad();  // to four, whatever the grid's lanes
}

// The nearest candidates to several targets at once by the Euclidean
// distance of the tables, four side by side, each distance computed as
// the full scan computes it (double precision, summed blue, red, green,
// truncated). The candidates come in index order, and a target's best
// changes only to a strictly nearer one, so among equal distances the
// lowest index stays, as in the full scan. found[i] is target i's answer.
void nearest_euclid_each(const List& list, const float* red, const float* green, const float* blue, int count,
                         std::uint8_t* found) {
    for (int i = 0; i < count; i += kWidth) {
        const int n = std::min(kWidth, count - i);
        alignas(16) double tr[kWidth], tg[kWidth], tb[kWidth];
        for (int j = 0; j < kWidth; ++j) {
            const int from = i + std::min(j, n - 1);
            tr[j] = red[from];
            tg[j] = green[from];
            tb[j] = blue[from];
        }
        alignas(16) std::int32_t best[kWidth];
#ifdef QUORL_TABLE_SSE2
        const __m128d r0 = _mm_load_pd(tr), r1 = _mm_load_pd(tr + 2), g0 = _mm_load_pd(tg), g1 = _mm_load_pd(tg + 2),
                      b0 = _mm_load_pd(tb), b1 = _mm_load_pd(tb + 2);
        __m128i best_distance = _mm_set1_epi32(INT32_MAX);
        __m128i best_entry = _mm_setzero_si128();
        for (int k = 0; k < list.count; ++k) {
            // Whole-number channels, widened exactly.
            const __m128d er = _mm_set1_pd(list.red[k]), eg = _mm_set1_pd(list.green[k]), eb = _mm_set1_pd(list.blue[k]);
            const __m128d dr0 = _mm_sub_pd(er, r0), dg0 = _mm_sub_pd(eg, g0), db0 = _mm_sub_pd(eb, b0);
            const __m128d dr1 = _mm_sub_pd(er, r1), dg1 = _mm_sub_pd(eg, g1), db1 = _mm_sub_pd(eb, b1);
            const __m128d d0 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(db0, db0), _mm_mul_pd(dr0, dr0)), _mm_mul_pd(dg0, dg0));
            const __m128d d1 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(db1, db1), _mm_mul_pd(dr1, dr1)), _mm_mul_pd(dg1, dg1));
            const __m128i d = _mm_unpacklo_epi64(_mm_cvttpd_epi32(d0), _mm_cvttpd_epi32(d1));
            const __m128i nearer = _mm_cmplt_epi32(d, best_distance);
            best_distance = _mm_or_si128(_mm_and_si128(nearer, d), _mm_andnot_si128(nearer, best_distance));
            best_entry = _mm_or_si128(_mm_and_si128(nearer, _mm_set1_epi32(list.entries[k])),
                                      _mm_andnot_si128(nearer, best_entry));
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(best), best_entry);
#else
        for (int j = 0; j < kWidth; ++j) {
            std::int32_t best_distance = INT32_MAX;
            best[j] = 0;
            for (int k = 0; k < list.count; ++k) {
                const double dr = static_cast<double>(list.red[k]) - tr[j],
                             dg = static_cast<double>(list.green[k]) - tg[j],
                             db = static_cast<double>(list.blue[k]) - tb[j];
                const auto d = static_cast<std::int32_t>((db * db + dr * dr) + dg * dg);
                if (d < best_distance) {
                    best_distance = d;
                    best[j] = list.entries[k];
                }
            }
        }
#endif
        for (int j = 0; j < n; ++j) found[i + j] = static_cast<std::uint8_t>(best[j]);
    }
}

// The candidates among from for the box cube.
template <class Metric>
void narrow(const List& from, const Cube& cube, Candidates& to) {
    const float lr = static_cast<float>(cube.red), lg = static_cast<float>(cube.green),
                lb = static_cast<float>(cube.blue), side = static_cast<float>(cube.side);
    narrow<Metric>(from, lr, lg, lb, lr + side, lg + side, lb + side, to);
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
template <class Metric, class Leaf>
void descend(const List& list, const Cube& cube, size_t halve_from, std::uint64_t* targets, std::uint64_t* spare,
             size_t count, const Leaf& leaf) {
    if (count < halve_from || list.count <= kShortList || cube.side <= kSmallestSide) {
        leaf(list, targets, count);
        return;
    }
    size_t starts[9];
    split(targets, spare, count, cube, starts);
    Candidates narrower;
    for (int o = 0; o < 8; ++o) {
        const size_t n = starts[o + 1] - starts[o];
        if (n == 0) continue;
        const Cube half = octant_cube(cube, o);
        narrow<Metric>(list, half, narrower);
        descend<Metric>(narrower.list(), half, halve_from, spare + starts[o], targets + starts[o], n, leaf);
    }
}

// The candidates among list for the smallest box of whole-number corners
// around the targets (from their whole parts to their whole parts + 1,
// which holds their fractions): often far fewer than the box's.
template <class Metric>
void narrow_to_targets(const List& list, const std::uint64_t* targets, size_t count, Candidates& to) {
    std::int32_t low[3] = {511, 511, 511}, high[3] = {0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        const std::int32_t c[3] = {red_of(targets[i]), green_of(targets[i]), blue_of(targets[i])};
        for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], c[k]), high[k] = std::max(high[k], c[k]);
    }
    narrow<Metric>(list, static_cast<float>(low[0]), static_cast<float>(low[1]), static_cast<float>(low[2]),
                   static_cast<float>(high[0] + 1), static_cast<float>(high[1] + 1), static_cast<float>(high[2] + 1),
                   to);
}

// The rows are taken a group at a time: 1024 targets of 8 bytes stay in
// the processor's cache, and a group needs no memory beyond the stack
// (fresh pages cost more than the searches they would hold), and only
// about 28 KiB of that: a stack's pages stay with the process.
constexpr int kGroupRows = 4;
constexpr int kGroupCells = kGroupRows * kTableSide;
// A box's targets are matched this many at a time.
constexpr size_t kLeafChunk = 64;

}  // namespace

void match_euclid_by_boxes(const Palette& palette, int rows, const EuclidTargetsOfRow& targets_of_row,
                          std::uint8_t* table) {
    Candidates all;
    all_entries(palette, all);
    for (int group = 0; group * kGroupRows < rows; ++group) {
        const int first = group * kGroupCells;
        const int end = std::min(rows, (group + 1) * kGroupRows) * kTableSide;
        // The targets as they are matched, by cell of the group.
        float red[kGroupCells], green[kGroupCells], blue[kGroupCells];
        std::uint64_t targets[kGroupCells], spare[kGroupCells];
        size_t count = 0;
        std::uint32_t largest = 0;
        CellTarget row[kTableSide];
        for (int cell = first; cell < end; ++cell) {
            if ((cell & 0xff) == 0) targets_of_row(cell >> 8, row);
            const CellTarget& t = row[cell & 0xff];
            // Every target the tables make lies in 0..~485 (the alpha
            // table's scaled colour). Anything else (there is nothing
            // else) takes the plain scan.
            if (!t.matched) {
                table[cell] = t.fixed;
            } else if (t.red >= 0 && t.green >= 0 && t.blue >= 0 && t.red < 512 && t.green < 512 && t.blue < 512) {
                red[cell - first] = t.red, green[cell - first] = t.green, blue[cell - first] = t.blue;
                const auto r = static_cast<std::uint32_t>(t.red), g = static_cast<std::uint32_t>(t.green),
                           b = static_cast<std::uint32_t>(t.blue);
                largest = std::max(largest, std::max(r, std::max(g, b)));
                targets[count++] = pack(r, g, b, static_cast<std::uint32_t>(cell));
            } else {
                table[cell] = scan_euclid(palette, t.red, t.green, t.blue);
            }
        }
        // Mostly the palette's own range: a box of side 256 holds them.
        const Cube root{0, 0, 0, largest < 256 ? 256 : 512};
        const auto leaf = [&](const List& box_list, const std::uint64_t* ts, size_t in_box) {
            Candidates tight;
            narrow_to_targets<Euclid>(box_list, ts, in_box, tight);
            const List list = tight.list();
            for (size_t from = 0; from < in_box; from += kLeafChunk) {
                const size_t n = std::min(in_box - from, kLeafChunk);
                float r[kLeafChunk], g[kLeafChunk], b[kLeafChunk];
                std::uint8_t found[kLeafChunk];
                for (size_t i = 0; i < n; ++i) {
                    const std::uint32_t at = cell_of(ts[from + i]) - static_cast<std::uint32_t>(first);
                    r[i] = red[at], g[i] = green[at], b[i] = blue[at];
                }
                nearest_euclid_each(list, r, g, b, static_cast<int>(n), found);
                for (size_t i = 0; i < n; ++i) table[cell_of(ts[from + i])] = found[i];
            }
        };
        Candidates list;
        narrow<Euclid>(all.list(), root, list);
        descend<Euclid>(list.list(), root, kHalveFrom, targets, spare, count, leaf);
    }
}

namespace {

// Candidate lists made as targets need them: the grid covers 512 places a
// channel from Metric::kOrigin in cubes of side 32, each cut into eight
// of side 16 when first asked. Lists hold entry numbers only (a byte
// each: a table asks a few thousand cubes, and fresh memory costs more
// than reading the channels from the palette). Not for sharing between
// threads.
template <class Metric>
class LazyGrid {
public:
    explicit LazyGrid(const Palette& palette) : palette_(palette), top_(kTopCells * kTopCells * kTopCells, kNone) {
        all_entries(palette, all_);
        pool_.reserve(size_t{1} << 17);
        children_.reserve(size_t{1} << 13);
    }

    // The nearest entry to (red, green, blue) by the Euclidean distance of
    // the tables, as scan_euclid.
    std::uint8_t nearest_euclid(float red, float green, float blue) {
        // NaN fails every comparison and so takes the plain scan too.
        if (!(red >= 0 && green >= 0 && blue >= 0 && red < kSpan && green < kSpan && blue < kSpan))
            return scan_euclid(palette_, red, green, blue);
        const std::uint32_t list =
            fine_list(static_cast<std::int32_t>(red), static_cast<std::int32_t>(green), static_cast<std::int32_t>(blue));
        const std::uint8_t* entries = &pool_[list + 1];
        const int count = pool_[list];
        alignas(16) std::int32_t distance[kMatchableEntries + kWidth];
#ifdef QUORL_TABLE_SSE2
        const __m128d tr = _mm_set1_pd(red), tg = _mm_set1_pd(green), tb = _mm_set1_pd(blue);
        for (int k = 0; k < count; k += 2) {
            // Whole-number channels, widened exactly.
            const std::uint8_t e0 = entries[k], e1 = entries[k + 1];
            const __m128d dr = _mm_sub_pd(_mm_setr_pd(all_.red[e0], all_.red[e1]), tr);
            const __m128d dg = _mm_sub_pd(_mm_setr_pd(all_.green[e0], all_.green[e1]), tg);
            const __m128d db = _mm_sub_pd(_mm_setr_pd(all_.blue[e0], all_.blue[e1]), tb);
            const __m128d d = _mm_add_pd(_mm_add_pd(_mm_mul_pd(db, db), _mm_mul_pd(dr, dr)), _mm_mul_pd(dg, dg));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(distance + k), _mm_cvttpd_epi32(d));
        }
#else
        for (int k = 0; k < count; ++k)
            distance[k] = euclid_distance(palette_[entries[k]], red, green, blue);
#endif
        int best = 0;
        for (int k = 1; k < count; ++k)
            if (distance[k] < distance[best]) best = k;
        return entries[best];
    }

    // The weighted nearest entry to (red, green, blue), as scan_weighted.
    std::uint8_t nearest_weighted(std::int32_t red, std::int32_t green, std::int32_t blue) {
        const std::int32_t r = red - kOrigin, g = green - kOrigin, b = blue - kOrigin;
        if (((r | g | b) & ~(kSpan - 1)) != 0) return scan_weighted(palette_, red, green, blue);
        const std::uint32_t list = fine_list(r, g, b);
        const std::uint8_t* entries = &pool_[list + 1];
        const int count = pool_[list];
        // Every distance first (four at a time where there is SSE2, the
        // lists padded with copies of their last entry), then the first
        // smallest: no step waits for the one before.
        alignas(16) float distance[kMatchableEntries + kWidth];
#ifdef QUORL_TABLE_SSE2
        {
            const __m128 tr = _mm_set1_ps(static_cast<float>(red)), tg = _mm_set1_ps(static_cast<float>(green)),
                         tb = _mm_set1_ps(static_cast<float>(blue)), wr = _mm_set1_ps(kWeightRed),
                         wg = _mm_set1_ps(kWeightGreen), wb = _mm_set1_ps(kWeightBlue);
            __m128 least = _mm_set1_ps(1e30f);
            for (int k = 0; k < count; k += kWidth) {
                const std::uint8_t e0 = entries[k], e1 = entries[k + 1], e2 = entries[k + 2], e3 = entries[k + 3];
                const __m128 dr = _mm_sub_ps(_mm_setr_ps(all_.red[e0], all_.red[e1], all_.red[e2], all_.red[e3]), tr);
                const __m128 dg =
                    _mm_sub_ps(_mm_setr_ps(all_.green[e0], all_.green[e1], all_.green[e2], all_.green[e3]), tg);
                const __m128 db =
                    _mm_sub_ps(_mm_setr_ps(all_.blue[e0], all_.blue[e1], all_.blue[e2], all_.blue[e3]), tb);
                const __m128 d = _mm_add_ps(
                    _mm_add_ps(_mm_mul_ps(wr, _mm_mul_ps(dr, dr)), _mm_mul_ps(wg, _mm_mul_ps(dg, dg))),
                    _mm_mul_ps(wb, _mm_mul_ps(db, db)));
                _mm_store_ps(distance + k, d);
                least = _mm_min_ps(least, d);
            }
            least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(1, 0, 3, 2)));
            least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(2, 3, 0, 1)));
            // The first four holding the smallest, then its first.
            for (int k = 0;; k += kWidth) {
                const int equal = _mm_movemask_ps(_mm_cmpeq_ps(_mm_load_ps(distance + k), least));
                if (equal != 0) {
                    const std::uint8_t best = entries[k + std::countr_zero(static_cast<unsigned>(equal))];
                    return best;
                }
            }
        }
#else
        float smallest = 1e30f;
        for (int k = 0; k < count; ++k) {
            const std::uint8_t e = entries[k];
            distance[k] = static_cast<float>(weighted_distance(static_cast<std::int32_t>(all_.red[e]) - red,
                                                               static_cast<std::int32_t>(all_.green[e]) - green,
                                                               static_cast<std::int32_t>(all_.blue[e]) - blue));
            smallest = std::min(smallest, distance[k]);
        }
        int k = 0;
        while (distance[k] != smallest) ++k;
        const std::uint8_t best = entries[k];
        return best;
#endif
    }

private:
    static constexpr std::int32_t kOrigin = Metric::kOrigin, kSpan = 512;
    static constexpr std::int32_t kTopSide = 32, kFineSide = 16;
    static constexpr int kTopCells = kSpan / kTopSide;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Where the list of the fine cube holding (r, g, b) (places from the
    // origin) starts in the pool: its length, then its entries.
    std::uint32_t fine_list(std::int32_t r, std::int32_t g, std::int32_t b) {
        const auto top = static_cast<size_t>(((r / kTopSide) * kTopCells + g / kTopSide) * kTopCells + b / kTopSide);
        if (top_[top] == kNone) {
            // The cube's list, and its eight halves, not made yet.
            const Cube cube{r / kTopSide * kTopSide + kOrigin, g / kTopSide * kTopSide + kOrigin,
                            b / kTopSide * kTopSide + kOrigin, kTopSide};
            Candidates list;
            narrow<Metric>(all_.list(), cube, list);
            top_[top] = static_cast<std::uint32_t>(children_.size());
            children_.insert(children_.end(), 8, kNone);
            children_.push_back(static_cast<std::uint32_t>(pool_.size()));
            pool_.push_back(static_cast<std::uint8_t>(list.count));
            pool_.insert(pool_.end(), list.entries, list.entries + list.count);
        }
        const int octant = (((r / kFineSide) & 1) << 2) | (((g / kFineSide) & 1) << 1) | ((b / kFineSide) & 1);
        const std::uint32_t slot = top_[top] + static_cast<std::uint32_t>(octant);
        if (children_[slot] == kNone) {
            // From the larger cube's candidates, their channels read from
            // the palette.
            const std::uint32_t from = children_[top_[top] + 8];
            Candidates larger, list;
            larger.count = pool_[from];
            for (int k = 0; k < larger.count; ++k) {
                const std::uint8_t e = pool_[from + 1 + static_cast<std::uint32_t>(k)];
                larger.entries[k] = e;
                larger.red[k] = all_.red[e], larger.green[k] = all_.green[e], larger.blue[k] = all_.blue[e];
            }
            larger.pad();
            const Cube fine{r / kFineSide * kFineSide + kOrigin, g / kFineSide * kFineSide + kOrigin,
                            b / kFineSide * kFineSide + kOrigin, kFineSide};
            narrow<Metric>(larger.list(), fine, list);
            children_[slot] = static_cast<std::uint32_t>(pool_.size());
            pool_.push_back(static_cast<std::uint8_t>(list.count));
            pool_.insert(pool_.end(), list.entries, list.entries + padded(list.count));
        }
        return children_[slot];
    }

    const Palette& palette_;
    Candidates all_;
    // Per cube of side 32: where its nine slots start in children_, the
    // lists of its eight halves (by octant) and its own, in pool_.
    std::vector<std::uint32_t> top_;
    std::vector<std::uint32_t> children_;
    std::vector<std::uint8_t> pool_;
};

}  // namespace

void match_euclid_by_grid(const Palette& palette, int rows, const EuclidTargetsOfRow& targets_of_row,
                          std::uint8_t* table) {
    LazyGrid<Euclid> grid(palette);
    CellTarget row[kTableSide];
    for (int r = 0; r < rows; ++r) {
        targets_of_row(r, row);
        for (int e = 0; e < kTableSide; ++e) {
            const CellTarget& t = row[e];
            table[r * kTableSide + e] = t.matched ? grid.nearest_euclid(t.red, t.green, t.blue) : t.fixed;
        }
    }
}

void match_translucency_by_grid(const Palette& palette, std::uint8_t* table) {
    LazyGrid<Weighted> grid(palette);
    for (int cell = 0; cell < kTableCells; ++cell) {
        const auto mix = translucency_mix(palette, cell);
        table[cell] = grid.nearest_weighted(mix[2], mix[1], mix[0]);
    }
}

void match_translucency_chain(const Palette& palette, DitherState& dither, std::uint8_t* table) {
    LazyGrid<Weighted> grid(palette);
    // Matches cell and carries its errors on.
    const auto step = [&](DitherState& errors, int cell) {
        const auto mix = translucency_mix(palette, cell);
        const std::int32_t blue = mix[0], green = mix[1], red = mix[2];
        // Palette colour plus error against the mix is palette colour
        // against the mix less the error.
        const std::uint8_t best =
            grid.nearest_weighted(red - errors.error_red, green - errors.error_green, blue - errors.error_blue);
        carry_errors(errors, palette[best], red, green, blue);
        return best;
    };
    // Each match waits for the one before. But a carried error depends
    // only on the entry chosen and the mix, so a stretch of cells matched
    // from other errors agrees with the true chain from the first cell
    // where both choose the same entry. The cells are therefore matched as
    // four stretches side by side, the later three from no errors (the
    // processor overlaps their waits), and each of those is then matched
    // again from the true errors only until it agrees.
    constexpr int kStretches = 4;
    constexpr int kLength = kTableCells / kStretches;
    DitherState errors[kStretches];
    errors[0] = dither;
    for (int c = 1; c < kStretches; ++c) errors[c].enabled = dither.enabled;
    for (int i = 0; i < kLength; ++i)
        for (int c = 0; c < kStretches; ++c) table[c * kLength + i] = step(errors[c], c * kLength + i);
    DitherState truth = errors[0];
    for (int c = 1; c < kStretches; ++c) {
        for (int cell = c * kLength; cell < (c + 1) * kLength; ++cell) {
            const std::uint8_t guessed = table[cell];
            table[cell] = step(truth, cell);
            if (table[cell] == guessed) {
                truth = errors[c];  // from here on the two are one
                break;
            }
        }
    }
    dither = truth;
}

}  // namespace quorl
