#include "colour/summary.hpp"

#include <algorithm>
#include <cstdint>

namespace quorl::colour {

PaletteLab palette_lab(const Palette& palette) {
    PaletteLab out;
    for (size_t e = 0; e < out.size(); ++e) out[e] = lab_of(palette[e]);
    return out;
}

std::optional<Quality> summarise(std::span<const double> differences, std::vector<double>& scratch) {
    // The percentile's rank is found in a count of the values by buckets of
    // 1/64 ΔE (all above 128 in the last), then among that bucket's values
    // alone: the same value as ordering them all, without copying them all.
    constexpr double kBucketsPerUnit = 64;
    constexpr size_t kBuckets = 128 * 64 + 1;
    const auto bucket_of = [](double d) {
        return std::min(kBuckets - 1, static_cast<size_t>(d * kBucketsPerUnit));
    };
    std::vector<std::uint64_t> count(kBuckets, 0);
    double sum = 0;
    std::uint64_t compared = 0, lost = 0;
    for (const double d : differences) {
        if (d == kNotCompared) continue;
        ++compared;
        sum += d;
        lost += d > kLostDifference;
        ++count[bucket_of(d)];
    }
    if (compared == 0) return std::nullopt;
    Quality q;
    q.pixels = compared;
    q.mean = sum / static_cast<double>(q.pixels);
    q.share_lost = static_cast<double>(lost) / static_cast<double>(q.pixels);
    // Nearest rank: the smallest value with at least 99 % of the pixels
    // at or below it, the ceil(0.99 n)-th in ascending order.
    std::uint64_t rank = (q.pixels * 99 + 99) / 100;
    size_t bucket = 0;
    while (rank > count[bucket]) rank -= count[bucket++];
    scratch.clear();
    for (const double d : differences)
        if (d != kNotCompared && bucket_of(d) == bucket) scratch.push_back(d);
    std::nth_element(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(rank - 1), scratch.end());
    q.percentile_99 = scratch[rank - 1];
    return q;
}

}  // namespace quorl::colour
