// Lists of candidate entries, and how a list is narrowed to a box.
//
// A box's candidates are the entries that can be the answer for some point
// inside it. Entry e is dropped only when even its nearest possible
// distance to the box exceeds the farthest distance of some other entry
// f: then e is farther than f everywhere in the box and can neither win
// nor tie. Scanning the candidates in index order with the matcher's own
// distance and tie rule gives exactly the answer of the full scan.
//
// The boxes' corners and the entries are whole numbers, so the nearest and
// farthest distances are whole numbers too, below 2^24 (places within 512
// of each other, weights summing to 9): exact in single precision, several
// lanes at a time or one. For the Euclidean distance, whose comparisons
// are made on truncated values, "can tie" means a distance below the best
// farthest distance + 1, which for whole numbers is again "at most the
// best farthest distance" (and rounding in double precision keeps each
// computed distance within its whole-number bounds: every operation rounds
// monotonically and the bounds are representable). One rule serves both
// distances.
#pragma once

#include <bit>
#include <cstdint>

#include "matching/lanes.hpp"
#include "palette/colour.hpp"

namespace quorl {

// A list with its channels beside its entries: count entries in increasing
// index order, and their channels as whole numbers in single precision,
// padded (lanes::padded) with copies of the last entry (which change no
// bound and, coming after it, are never the first nearest), each array
// starting on a multiple of 16 bytes.
struct CandidateList {
    const std::uint8_t* entries;
    const float* red;
    const float* green;
    const float* blue;
    int count;

    template <class L>
    typename L::V reds(int i) const { return L::load(red + i); }
    template <class L>
    typename L::V greens(int i) const { return L::load(green + i); }
    template <class L>
    typename L::V blues(int i) const { return L::load(blue + i); }
    float red_of(int i) const { return red[i]; }
    float green_of(int i) const { return green[i]; }
    float blue_of(int i) const { return blue[i]; }
};

// Where a narrowed list is written, laid out as a CandidateList: room for
// as many entries as the list narrowed has, padding included.
struct CandidateRoom {
    std::uint8_t* entries;
    float* red;
    float* green;
    float* blue;
};

// Room for any list of entries 0..254, padding included.
struct CandidateStore {
    alignas(16) float red[kMatchableEntries + lanes::kListPadding];
    alignas(16) float green[kMatchableEntries + lanes::kListPadding];
    alignas(16) float blue[kMatchableEntries + lanes::kListPadding];
    std::uint8_t entries[kMatchableEntries + lanes::kListPadding];
    int count = 0;

    CandidateList list() const { return CandidateList{entries, red, green, blue, count}; }
    CandidateRoom room() { return CandidateRoom{entries, red, green, blue}; }
};

// A list of entry numbers only, padded the same way; the channels are read
// from a list of every entry by entry number (a byte a candidate: cheap to
// make where lists are many and each is scanned a few times).
struct EntryList {
    const std::uint8_t* entries;
    const CandidateStore* all;  // entry e's channels at e
    int count;

    template <class L>
    typename L::V reds(int i) const { return L::gather(all->red, entries + i); }
    template <class L>
    typename L::V greens(int i) const { return L::gather(all->green, entries + i); }
    template <class L>
    typename L::V blues(int i) const { return L::gather(all->blue, entries + i); }
    float red_of(int i) const { return all->red[entries[i]]; }
    float green_of(int i) const { return all->green[entries[i]]; }
    float blue_of(int i) const { return all->blue[entries[i]]; }
};

// Every entry 0..254 of the palette, in index order, padded.
inline void all_entries(const Palette& palette, CandidateStore& all) {
    for (int e = 0; e < kMatchableEntries; ++e) {
        const Rgb& c = palette[static_cast<size_t>(e)];
        all.entries[e] = static_cast<std::uint8_t>(e);
        all.red[e] = c.red;
        all.green[e] = c.green;
        all.blue[e] = c.blue;
    }
    all.count = kMatchableEntries;
    for (int i = all.count; i < lanes::padded(all.count); ++i) {
        all.entries[i] = all.entries[all.count - 1];
        all.red[i] = all.red[all.count - 1];
        all.green[i] = all.green[all.count - 1];
        all.blue[i] = all.blue[all.count - 1];
    }
}

// The candidates among from for the closed box from (lr, lg, lb) to (hr,
// hg, hb), whole numbers, by the metric's weighted distance: every entry
// whose nearest possible distance to the box is within the smallest
// farthest distance of any. Written to to in from's order and padded;
// returns their number.
template <class Metric, class List, class L = lanes::Channels>
int narrow_to_box(const List& from, float lr, float lg, float lb, float hr, float hg, float hb,
                  const CandidateRoom& to) {
    constexpr int kWidth = L::kWidth;
    const typename L::V zero = L::set(0), low_r = L::set(lr), low_g = L::set(lg), low_b = L::set(lb),
                        high_r = L::set(hr), high_g = L::set(hg), high_b = L::set(hb),
                        weight_r = L::set(static_cast<float>(Metric::kRed)),
                        weight_g = L::set(static_cast<float>(Metric::kGreen)),
                        weight_b = L::set(static_cast<float>(Metric::kBlue));
    // Above every distance there is.
    typename L::V best_farthest = L::set(1e30f);
    alignas(16) float nearest[kMatchableEntries + lanes::kListPadding];
    for (int i = 0; i < from.count; i += kWidth) {
        const typename L::V vr = from.template reds<L>(i), vg = from.template greens<L>(i),
                            vb = from.template blues<L>(i);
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
            to.red[kept] = from.red_of(j);
            to.green[kept] = from.green_of(j);
            to.blue[kept] = from.blue_of(j);
            ++kept;
        }
    }
    for (int i = kept; i < lanes::padded(kept); ++i) {
        to.entries[i] = to.entries[kept - 1];
        to.red[i] = to.red[kept - 1];
        to.green[i] = to.green[kept - 1];
        to.blue[i] = to.blue[kept - 1];
    }
    return kept;
}

}  // namespace quorl
