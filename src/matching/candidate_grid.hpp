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
// where that leaves many candidates and the cube is asked often, its cubes
// of side 16 from the larger cube's candidates (a smaller cube's
// candidates are among the larger one's), and so on down to side 4.
//
// A list keeps its entries' channels beside their indices, four (or two)
// to a processor word, so that lists are made and scanned several entries
// at a time. Every value computed that way is a whole number below 2^24
// (weighted distances of places within 512 of each other, bounds of cubes)
// or the Euclidean distance computed exactly as the full scan computes it,
// in the same order: the same numbers as one at a time.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define QUORL_GRID_SSE2 1
#endif

#include "matching/matching.hpp"

namespace quorl {

// Channel weights of the two distances.
struct WeightedGridMetric {
    static constexpr std::int32_t kRed = kWeightRed, kGreen = kWeightGreen, kBlue = kWeightBlue;
};
struct EuclidGridMetric {
    static constexpr std::int32_t kRed = 1, kGreen = 1, kBlue = 1;
};

namespace grid_lanes {

// A few channel values at a time: SSE2 where there is SSE2, one at a time
// elsewhere. The operations are the plain IEEE ones either way.
template <class T>
struct Plain {
    static constexpr int kWidth = 1;
    using V = T;
    static V load(const T* p) { return *p; }
    static void store(T* p, V v) { *p = v; }
    static V set(T x) { return x; }
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V mul(V a, V b) { return a * b; }
    static V max(V a, V b) { return a < b ? b : a; }
    static V min(V a, V b) { return b < a ? b : a; }
    static T smallest(V v) { return v; }
    // Bit k set where lane k of a is at most b's.
    static int at_most(V a, V b) { return a <= b ? 1 : 0; }
};

#ifdef QUORL_GRID_SSE2
struct Floats {
    static constexpr int kWidth = 4;
    using V = __m128;
    static V load(const float* p) { return _mm_load_ps(p); }
    static void store(float* p, V v) { _mm_store_ps(p, v); }
    static V set(float x) { return _mm_set1_ps(x); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V max(V a, V b) { return _mm_max_ps(a, b); }
    static V min(V a, V b) { return _mm_min_ps(a, b); }
    static int at_most(V a, V b) { return _mm_movemask_ps(_mm_cmple_ps(a, b)); }
    static float smallest(V v) {
        v = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
        v = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_cvtss_f32(v);
    }
};
template <class T>
struct For;
template <>
struct For<float> {
    using Type = Floats;
};
#else
template <class T>
struct For {
    using Type = Plain<T>;
};
#endif

}  // namespace grid_lanes

// A list of candidate entries: count entries in increasing index order,
// and their channels as whole numbers in single precision, padded to a
// multiple of the lane width with copies of the last entry (which change
// no bound and, coming after it, are never the first nearest), each array
// starting on a multiple of the lane width.
struct CandidateList {
    const std::uint8_t* entries;
    const float* red;
    const float* green;
    const float* blue;
    int count;
};

// Where a narrowed list is written, laid out as a CandidateList: room for
// as many entries as the list narrowed has, padding included.
struct CandidateRoom {
    std::uint8_t* entries;
    float* red;
    float* green;
    float* blue;
};

// The candidates among from for the closed box from (lr, lg, lb) to (hr,
// hg, hb), whole numbers, by the metric's weighted distance: every entry
// whose nearest possible distance to the box is within the smallest
// farthest distance of any (the others are farther than that one
// everywhere in the box, so can neither win nor tie). Written to to in
// from's order and padded; returns their number. Every value computed is
// a whole number below 2^24, exact in single precision, whatever the
// lanes.
template <class Metric, class Lanes = grid_lanes::For<float>::Type>
int narrow_to_box(const CandidateList& from, float lr, float lg, float lb, float hr, float hg, float hb,
                  const CandidateRoom& to) {
    using L = Lanes;
    constexpr int kWidth = L::kWidth;
    const typename L::V zero = L::set(0), low_r = L::set(lr), low_g = L::set(lg), low_b = L::set(lb),
                        high_r = L::set(hr), high_g = L::set(hg), high_b = L::set(hb),
                        weight_r = L::set(static_cast<float>(Metric::kRed)),
                        weight_g = L::set(static_cast<float>(Metric::kGreen)),
                        weight_b = L::set(static_cast<float>(Metric::kBlue));
    // Above every distance there is.
    typename L::V best_farthest = L::set(1e30f);
    alignas(16) float nearest[kMatchableEntries + kWidth];
    for (int i = 0; i < from.count; i += kWidth) {
        const typename L::V vr = L::load(from.red + i), vg = L::load(from.green + i), vb = L::load(from.blue + i);
        const typename L::V nr = L::max(zero, L::max(L::sub(low_r, vr), L::sub(vr, high_r)));
        const typename L::V ng = L::max(zero, L::max(L::sub(low_g, vg), L::sub(vg, high_g)));
        const typename L::V nb = L::max(zero, L::max(L::sub(low_b, vb), L::sub(vb, high_b)));
        const typename L::V fr = L::max(L::sub(vr, low_r), L::sub(high_r, vr));
        const typename L::V fg = L::max(L::sub(vg, low_g), L::sub(high_g, vg));
        const typename L::V fb = L::max(L::sub(vb, low_b), L::sub(high_b, vb));
        L::store(nearest + i, L::add(L::add(L::mul(weight_r, L::mul(nr, nr)), L::mul(weight_g, L::mul(ng, ng))),
                                     L::mul(weight_b, L::mul(nb, nb))));
        best_farthest = L::min(best_farthest, L::add(L::add(L::mul(weight_r, L::mul(fr, fr)), L::mul(weight_g, L::mul(fg, fg))),
                                                     L::mul(weight_b, L::mul(fb, fb))));
    }
    // The kept ones found a few at a time, by the bits of a mask; the
    // padding past count is never taken.
    const typename L::V bound = L::set(L::smallest(best_farthest));
    int kept = 0;
    for (int i = 0; i < from.count; i += kWidth) {
        int mask = L::at_most(L::load(nearest + i), bound);
        if (from.count - i < kWidth) mask &= (1 << (from.count - i)) - 1;
        while (mask != 0) {
            const int j = i + std::countr_zero(static_cast<unsigned>(mask));
            mask &= mask - 1;
            to.entries[kept] = from.entries[j];
            to.red[kept] = from.red[j];
            to.green[kept] = from.green[j];
            to.blue[kept] = from.blue[j];
            ++kept;
        }
    }
    for (int i = kept; i < (kept + kWidth - 1) / kWidth * kWidth; ++i) {
        to.entries[i] = to.entries[kept - 1];
        to.red[i] = to.red[kept - 1];
        to.green[i] = to.green[kept - 1];
        to.blue[i] = to.blue[kept - 1];
    }
    return kept;
}

template <class Metric>
class CandidateGrid {
public:
    // Channels are whole numbers 0..255, held in single precision: the
    // bounds of cubes and the weighted distances made of them are exact.
    using Channel = float;
    using Lanes = typename grid_lanes::For<Channel>::Type;
    static constexpr int kWidth = Lanes::kWidth;

    static constexpr int kSpan = 512;  // per channel, from the origin
    // Cube sides from the first level down. Where the palette is dense a
    // cube holds many candidates; its eight halves are then made, and so
    // on down to the last level.
    static constexpr int kLevels = 4;
    static constexpr int kSide[kLevels] = {32, 16, 8, 4};
    static constexpr int kTopShift = 5;  // log2 of the first side
    static constexpr int kTopCells = kSpan / 32;
    static_assert(kSide[0] == 1 << kTopShift && kSide[kLevels - 1] == 1 << (kTopShift - kLevels + 1));
    // A list this short is scanned as it is: a scan of six entries costs
    // about what one more level of descent does (measured on textures).
    static constexpr int kEnoughCandidates = 6;
    // Queries of a crowded cube before its halves are made. A table visits
    // most cubes a few times and a texture the same few many times: 48
    // keeps the tables' lists shallow and lets the textures' go deep
    // (the best of 8..256 in the benchmark).
    static constexpr int kSplitAfter = 48;
    // Above every distance there is, to start minimum searches from.
    static constexpr Channel kFarAway = 20000;

    using List = CandidateList;
    static_assert(std::is_same_v<Channel, float>);

    CandidateGrid(const Palette& palette, int origin)
        : origin_(origin), nodes_(static_cast<size_t>(kTopCells) * kTopCells * kTopCells) {
        std::uint8_t entries[kMatchableEntries];
        Channel red[kMatchableEntries], green[kMatchableEntries], blue[kMatchableEntries];
        for (int e = 0; e < kMatchableEntries; ++e) {
            const Rgb& c = palette[static_cast<size_t>(e)];
            entries[e] = static_cast<std::uint8_t>(e);
            red[e] = c.red;
            green[e] = c.green;
            blue[e] = c.blue;
        }
        all_ = append(entries, red, green, blue, kMatchableEntries);
    }

    // Candidates for a point with channels r, g, b given from the origin
    // (each 0..kSpan-1).
    List candidates(int r, int g, int b) { return descend<false>(r, g, b); }

    // The candidates of the smallest cube (side kSide[kLevels - 1]) that
    // holds the point, for answering every point of that cube at once: its
    // list is made whatever the queries so far, and valid until the next
    // call (it is not kept unless candidates made it first).
    List finest_candidates(int r, int g, int b) { return descend<true>(r, g, b); }

private:
    static constexpr int padded(int count) { return (count + kWidth - 1) / kWidth * kWidth; }

    // Lists live in blocks that never move; a list never straddles two.
    static constexpr int kBlockEntries = 4096;
    struct Block {
        alignas(16) Channel red[kBlockEntries], green[kBlockEntries], blue[kBlockEntries];
        std::uint8_t entries[kBlockEntries];
    };

    List list_at(std::int32_t at, int count) const {
        const Block& block = *blocks_[static_cast<size_t>(at / kBlockEntries)];
        const int i = at % kBlockEntries;
        return List{&block.entries[i], &block.red[i], &block.green[i], &block.blue[i], count};
    }

    // Appends a list (entries and channels) to the blocks, padded with
    // copies of its last entry (which change no bound and, coming after
    // it, are never the first nearest); returns where it starts.
    std::int32_t append(const std::uint8_t* entries, const Channel* red, const Channel* green, const Channel* blue,
                        int count) {
        const int length = padded(count);
        if (blocks_.empty() || used_ + length > kBlockEntries) {
            blocks_.push_back(std::unique_ptr<Block>(new Block));  // not zeroed: lists are written before read
            used_ = 0;
        }
        Block& block = *blocks_.back();
        const int at = used_;
        for (int i = 0; i < length; ++i) {
            const int from = i < count ? i : count - 1;
            block.entries[at + i] = entries[from];
            block.red[at + i] = red[from];
            block.green[at + i] = green[from];
            block.blue[at + i] = blue[from];
        }
        used_ += length;
        return static_cast<std::int32_t>((blocks_.size() - 1) * kBlockEntries + static_cast<size_t>(at));
    }

    template <bool Finest>
    List descend(int r, int g, int b) {
        int shift = kTopShift;
        int cr = r >> shift, cg = g >> shift, cb = b >> shift;
        auto node = static_cast<std::int32_t>((cr * kTopCells + cg) * kTopCells + cb);
        std::int32_t source = all_;
        int source_count = kMatchableEntries;
        for (int level = 0;; ++level) {
            Node& here = nodes_[static_cast<size_t>(node)];
            if (here.list < 0) {
                here.list = build(source, source_count, cr, cg, cb, shift);
                here.count = static_cast<std::int16_t>(kept_);
            }
            const int count = here.count;
            if (level + 1 == kLevels || (!Finest && count <= kEnoughCandidates)) return list_at(here.list, count);
            if (Finest && level + 2 == kLevels && here.children < 0) {
                // The whole of a smallest cube is answered at once and
                // never asked for again: its list is made from this one's
                // where the next such list will overwrite it, and neither
                // it nor a node for it is kept.
                --shift;
                return build_passing(here.list, count, r >> shift, g >> shift, b >> shift, shift);
            }
            // Down to the half-size cube that holds the point, once this
            // cube has been asked often enough to repay making the halves.
            if (here.children < 0) {
                if (!Finest && ++here.queries < kSplitAfter) return list_at(here.list, count);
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
            if (Finest && level + 2 == kLevels && nodes_[static_cast<size_t>(node)].list < 0)
                return build_passing(source, source_count, cr, cg, cb, shift);  // as above
        }
    }

    // Appends the candidates among the list at source (count entries) of
    // the cube at cell (r, g, b) of side 1 << shift; returns where they
    // start and leaves their number in kept_.
    std::int32_t build(std::int32_t source, int count, int r, int g, int b, int shift) {
        const int kept = select(source, count, r, g, b, shift);
        kept_ = kept;
        return append(passing_.entries, passing_.red, passing_.green, passing_.blue, kept);
    }

    // The same list, left in passing_ (valid until the next list is made).
    List build_passing(std::int32_t source, int count, int r, int g, int b, int shift) {
        const int kept = select(source, count, r, g, b, shift);
        return List{passing_.entries, passing_.red, passing_.green, passing_.blue, kept};
    }

    // Leaves the candidates among the list at source (count entries) of
    // the cube at cell (r, g, b) of side 1 << shift in passing_, in the
    // list's order and padded; returns their number.
    int select(std::int32_t source, int count, int r, int g, int b, int shift) {
        const int side = 1 << shift;
        const Channel lr = static_cast<Channel>(origin_ + r * side), lg = static_cast<Channel>(origin_ + g * side),
                      lb = static_cast<Channel>(origin_ + b * side);
        const auto s = static_cast<Channel>(side);  // a closed cube
        return narrow_to_box<Metric, Lanes>(list_at(source, count), lr, lg, lb, lr + s, lg + s, lb + s,
                                            CandidateRoom{passing_.entries, passing_.red, passing_.green, passing_.blue});
    }

    int origin_;
    // A cube: where its list starts in the pools (-1: not made yet), its
    // length, and where its eight halves are among the nodes (-1: none yet).
    struct Node {
        std::int32_t list = -1;
        std::int32_t children = -1;
        std::int16_t count = 0;
        std::int16_t queries = 0;
    };
    std::vector<Node> nodes_;  // the first-level cubes first
    std::vector<std::unique_ptr<Block>> blocks_;
    int used_ = 0;          // of the last block
    std::int32_t all_ = 0;  // the list of every entry
    int kept_ = 0;
    // The last list made, before it is kept (or instead of keeping it).
    struct {
        alignas(16) Channel red[256], green[256], blue[256];
        std::uint8_t entries[256];
    } passing_;
};

// The nearest of a list's candidates to a target given as whole numbers
// (absolute channels), by the weighted distance; among equal distances the
// lowest index, as the full scan.
template <class Grid>
std::uint8_t nearest_weighted(const typename Grid::List& list, std::int32_t red, std::int32_t green,
                              std::int32_t blue) {
    using L = typename Grid::Lanes;
    using C = typename Grid::Channel;
    alignas(16) C distance[256];
    const typename L::V tr = L::set(static_cast<C>(red)), tg = L::set(static_cast<C>(green)),
                        tb = L::set(static_cast<C>(blue)), wr = L::set(kWeightRed), wg = L::set(kWeightGreen),
                        wb = L::set(kWeightBlue);
    typename L::V smallest = L::set(Grid::kFarAway * Grid::kFarAway * 16);
    for (int i = 0; i < list.count; i += Grid::kWidth) {
        const typename L::V dr = L::sub(L::load(list.red + i), tr), dg = L::sub(L::load(list.green + i), tg),
                            db = L::sub(L::load(list.blue + i), tb);
        const typename L::V d =
            L::add(L::add(L::mul(wr, L::mul(dr, dr)), L::mul(wg, L::mul(dg, dg))), L::mul(wb, L::mul(db, db)));
        L::store(distance + i, d);
        smallest = L::min(smallest, d);
    }
    const C best = L::smallest(smallest);
    int k = 0;
    while (distance[k] != best) ++k;  // the first: the lists are in index order
    return list.entries[k];
}

// The nearest of a list's candidates to a target by the Euclidean
// distance of the tables (euclid_distance: double precision, summed blue,
// red, green, truncated); among equal distances the lowest index.
template <class Grid>
std::uint8_t nearest_euclid(const typename Grid::List& list, double red, double green, double blue) {
    alignas(16) std::int32_t distance[256];
#ifdef QUORL_GRID_SSE2
    static_assert(Grid::kWidth == 4);
    const __m128d tr = _mm_set1_pd(red), tg = _mm_set1_pd(green), tb = _mm_set1_pd(blue);
    for (int i = 0; i < list.count; i += 2) {
        // Whole-number channels, widened exactly.
        const __m128d er = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(list.red + i))));
        const __m128d eg =
            _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(list.green + i))));
        const __m128d eb = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(list.blue + i))));
        const __m128d dr = _mm_sub_pd(er, tr), dg = _mm_sub_pd(eg, tg), db = _mm_sub_pd(eb, tb);
        const __m128d d = _mm_add_pd(_mm_add_pd(_mm_mul_pd(db, db), _mm_mul_pd(dr, dr)), _mm_mul_pd(dg, dg));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(distance + i), _mm_cvttpd_epi32(d));
    }
#else
    for (int i = 0; i < list.count; ++i) {
        const double dr = static_cast<double>(list.red[i]) - red, dg = static_cast<double>(list.green[i]) - green,
                     db = static_cast<double>(list.blue[i]) - blue;
        distance[i] = static_cast<std::int32_t>((db * db + dr * dr) + dg * dg);
    }
#endif
    int best = 0;
    for (int k = 1; k < list.count; ++k)
        if (distance[k] < distance[best]) best = k;
    return list.entries[best];
}

}  // namespace quorl
