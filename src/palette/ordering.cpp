#include <utility>
#include <vector>

#include "palette/palette_generation.hpp"

namespace quorl {

std::int32_t compare_colours(const std::uint8_t* a, const std::uint8_t* b) {
    const int ar = a[0], ag = a[1], ab = a[2];
    const int br = b[0], bg = b[1], bb = b[2];
    if (ar > ag && ar > ab && (br < bg || br < bb)) return -1;
    if ((ar < ag || ar < ab) && br > bg && br > bb) return 1;
    if (ag > ab && bg < bb) return -1;
    if (ag < ab && bg > bb) return 1;
    return ar * ag * ab - br * bg * bb;
}

namespace {

void exchange(std::uint8_t* records, int width, int x, int y) {
    if (x == y) return;
    std::uint8_t* p = records + static_cast<std::ptrdiff_t>(x) * width;
    std::uint8_t* q = records + static_cast<std::ptrdiff_t>(y) * width;
    for (int k = 0; k < width; ++k) std::swap(p[k], q[k]);
}

}  // namespace

void sort_records(std::uint8_t* records, int count, int width, RecordComparison comparison) {
    if (count < 2 || width == 0) return;
    auto at = [&](int i) { return records + static_cast<std::ptrdiff_t>(i) * width; };
    // Ranges still to sort. The smaller half of each partition is sorted
    // first, so no more than about log2(count) ranges wait here.
    std::vector<std::pair<int, int>> pending;
    int lo = 0, hi = count - 1;
    for (;;) {
        const int size = hi - lo + 1;
        bool done = true;
        if (size <= 8) {
            // Selection of the largest: only a strictly greater record
            // replaces the largest found so far.
            while (hi > lo) {
                int m = lo;
                for (int p = lo + 1; p <= hi; ++p)
                    if (comparison(at(p), at(m)) > 0) m = p;
                exchange(records, width, m, hi);
                --hi;
            }
        } else {
            exchange(records, width, lo + size / 2, lo);  // the middle record is the pivot
            int i = lo, j = hi + 1;
            for (;;) {
                do ++i; while (i <= hi && comparison(at(i), at(lo)) <= 0);
                do --j; while (j > lo && comparison(at(j), at(lo)) >= 0);
                if (j < i) break;
                exchange(records, width, i, j);
            }
            exchange(records, width, lo, j);
            const int left_lo = lo, left_hi = j - 1, right_lo = i, right_hi = hi;
            const int left_size = left_hi - left_lo + 1, right_size = right_hi - right_lo + 1;
            // Both halves are smaller than the range, so the sort ends even
            // when the comparisons contradict each other.
            const bool right_smaller = left_size >= right_size;
            const std::pair<int, int> smaller = right_smaller ? std::pair{right_lo, right_hi}
                                                              : std::pair{left_lo, left_hi};
            const std::pair<int, int> larger = right_smaller ? std::pair{left_lo, left_hi}
                                                             : std::pair{right_lo, right_hi};
            if (larger.second - larger.first + 1 >= 2) pending.push_back(larger);
            if (smaller.second - smaller.first + 1 >= 2) {
                lo = smaller.first;
                hi = smaller.second;
                done = false;
            }
        }
        if (done) {
            if (pending.empty()) return;
            lo = pending.back().first;
            hi = pending.back().second;
            pending.pop_back();
        }
    }
}

void sort_palette(Palette& palette) {
    sort_records(reinterpret_cast<std::uint8_t*>(&palette[kTerrainFirst]), kTerrainCount, 3, compare_colours);
}

}  // namespace quorl
