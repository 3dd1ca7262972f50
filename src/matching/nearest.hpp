// The nearest entry among a list's candidates: one kernel per distance,
// for either kind of list, and the Euclidean batch kernel that answers
// several targets against one list. Each computes every distance exactly
// as the full scan does (scan_weighted, scan_euclid) and keeps the first
// smallest, the candidates coming in index order: the full scan's answer,
// ties included.
#pragma once

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>

#include "matching/candidate_grid.hpp"
#include "matching/matching.hpp"

namespace quorl {

// The nearest candidate to a target given as whole numbers (absolute
// channels) by the weighted distance. Every distance is a whole number
// below 2^24, exact in single precision: all of them first, a few lanes at
// a time, then the first smallest; no step waits for the one before.
template <class List, class L = lanes::Channels>
inline std::uint8_t nearest_weighted(const List& list, std::int32_t red, std::int32_t green, std::int32_t blue) {
    alignas(16) float distance[kMatchableEntries + lanes::kListPadding];
    const typename L::V tr = L::set(static_cast<float>(red)), tg = L::set(static_cast<float>(green)),
                        tb = L::set(static_cast<float>(blue)), wr = L::set(kWeightRed), wg = L::set(kWeightGreen),
                        wb = L::set(kWeightBlue);
    typename L::V least = L::set(1e30f);  // above every distance there is
    for (int i = 0; i < list.count; i += L::kWidth) {
        const typename L::V dr = L::sub(list.template reds<L>(i), tr), dg = L::sub(list.template greens<L>(i), tg),
                            db = L::sub(list.template blues<L>(i), tb);
        const typename L::V d =
            L::add(L::add(L::mul(wr, L::mul(dr, dr)), L::mul(wg, L::mul(dg, dg))), L::mul(wb, L::mul(db, db)));
        L::store(distance + i, d);
        least = L::min(least, d);
    }
    // The first lanes holding the smallest, then the first of them; the
    // padding repeats the last entry, so comes after any equal one.
    const typename L::V smallest = L::set(L::smallest(least));
    for (int k = 0;; k += L::kWidth) {
        const int equal = L::equal(L::load(distance + k), smallest);
        if (equal != 0) return list.entries[k + std::countr_zero(static_cast<unsigned>(equal))];
    }
}

namespace nearest_detail {

#ifdef QUORL_GRID_SSE2
// The channels of candidates k and k + 1, widened exactly to double.
// (channel is one of the list's channels: red, green or blue.)
inline __m128d pair(const CandidateList& list, int channel, int k) {
    const float* values = channel == 0 ? list.red : channel == 1 ? list.green : list.blue;
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values + k))));
}
inline __m128d pair(const EntryList& list, int channel, int k) {
    const float* values = channel == 0 ? list.all->red : channel == 1 ? list.all->green : list.all->blue;
    return _mm_setr_pd(values[list.entries[k]], values[list.entries[k + 1]]);
}
#endif

}  // namespace nearest_detail

// The nearest candidate to a target by the Euclidean distance of the
// tables (euclid_distance: double precision, summed blue, red, green,
// truncated); among equal distances the lowest index.
template <class List>
inline std::uint8_t nearest_euclid(const List& list, double red, double green, double blue) {
    alignas(16) std::int32_t distance[kMatchableEntries + lanes::kListPadding];
#ifdef QUORL_GRID_SSE2
    const __m128d tr = _mm_set1_pd(red), tg = _mm_set1_pd(green), tb = _mm_set1_pd(blue);
    for (int k = 0; k < list.count; k += 2) {
        const __m128d dr = _mm_sub_pd(nearest_detail::pair(list, 0, k), tr);
        const __m128d dg = _mm_sub_pd(nearest_detail::pair(list, 1, k), tg);
        const __m128d db = _mm_sub_pd(nearest_detail::pair(list, 2, k), tb);
        const __m128d d = _mm_add_pd(_mm_add_pd(_mm_mul_pd(db, db), _mm_mul_pd(dr, dr)), _mm_mul_pd(dg, dg));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(distance + k), _mm_cvttpd_epi32(d));
    }
#else
    for (int k = 0; k < list.count; ++k) {
        const double dr = static_cast<double>(list.red_of(k)) - red, dg = static_cast<double>(list.green_of(k)) - green,
                     db = static_cast<double>(list.blue_of(k)) - blue;
        distance[k] = static_cast<std::int32_t>((db * db + dr * dr) + dg * dg);
    }
#endif
    int best = 0;
    for (int k = 1; k < list.count; ++k)
        if (distance[k] < distance[best]) best = k;
    return list.entries[best];
}

namespace nearest_detail {

// The nearest candidates to four targets (channels tr, tg, tb), each
// distance computed as nearest_euclid computes it; best[j] is target j's.
inline void nearest_of_four(const CandidateList& list, const double* tr, const double* tg, const double* tb,
                            std::int32_t* best) {
#ifdef QUORL_GRID_SSE2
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
    _mm_storeu_si128(reinterpret_cast<__m128i*>(best), best_entry);
#else
    for (int j = 0; j < 4; ++j) {
        std::int32_t best_distance = INT32_MAX;
        best[j] = 0;
        for (int k = 0; k < list.count; ++k) {
            const double dr = static_cast<double>(list.red[k]) - tr[j], dg = static_cast<double>(list.green[k]) - tg[j],
                         db = static_cast<double>(list.blue[k]) - tb[j];
            const auto d = static_cast<std::int32_t>((db * db + dr * dr) + dg * dg);
            if (d < best_distance) {
                best_distance = d;
                best[j] = list.entries[k];
            }
        }
    }
#endif
}

}  // namespace nearest_detail

// The batch kernel: the nearest candidates to several targets at once by
// the Euclidean distance of the tables, four side by side. A target's best
// changes only to a strictly nearer candidate, so among equal distances
// the lowest index stays. found[i] is target i's answer.
inline void nearest_euclid_each(const CandidateList& list, const float* red, const float* green, const float* blue,
                                int count, std::uint8_t* found) {
    constexpr int kTargets = 4;
    for (int i = 0; i < count; i += kTargets) {
        // The last four repeat the last target where fewer are left.
        const int n = std::min(kTargets, count - i);
        alignas(16) double tr[kTargets], tg[kTargets], tb[kTargets];
        for (int j = 0; j < kTargets; ++j) {
            const int from = i + std::min(j, n - 1);
            tr[j] = red[from];
            tg[j] = green[from];
            tb[j] = blue[from];
        }
        alignas(16) std::int32_t best[kTargets];
        nearest_detail::nearest_of_four(list, tr, tg, tb, best);
        for (int j = 0; j < n; ++j) found[i + j] = static_cast<std::uint8_t>(best[j]);
    }
}

// The nearest entry to any weighted target through a grid; a target
// outside the grid takes the plain scan.
template <class Grid>
inline std::uint8_t grid_nearest_weighted(Grid& grid, const Palette& palette, std::int32_t red, std::int32_t green,
                                   std::int32_t blue) {
    constexpr std::int32_t kOrigin = WeightedMetric::kOrigin;
    const std::int32_t r = red - kOrigin, g = green - kOrigin, b = blue - kOrigin;
    if (((r | g | b) & ~(kGridSpan - 1)) != 0) return scan_weighted(palette, red, green, blue);
    return nearest_weighted(grid.candidates(r, g, b), red, green, blue);
}

// The same by the Euclidean distance (the grid's origin is 0).
template <class Grid>
inline std::uint8_t grid_nearest_euclid(Grid& grid, const Palette& palette, float red, float green, float blue) {
    static_assert(EuclidMetric::kOrigin == 0);
    // NaN fails every comparison and so takes the plain scan too.
    if (!(red >= 0 && green >= 0 && blue >= 0 && red < kGridSpan && green < kGridSpan && blue < kGridSpan))
        return scan_euclid(palette, red, green, blue);
    return nearest_euclid(grid.candidates(static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue)), red,
                          green, blue);
}

}  // namespace quorl
