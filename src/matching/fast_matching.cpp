#include "matching/fast_matching.hpp"

#include <algorithm>
#include <numeric>

namespace quorl {
namespace {

// Entries 0..254 in green order; equal greens keep index order.
std::array<int, kMatchableEntries> green_order(const Palette& palette) {
    std::array<int, kMatchableEntries> order;
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return palette[static_cast<size_t>(a)].green < palette[static_cast<size_t>(b)].green;
    });
    return order;
}

// The carried errors stay within ±85 (a third of 255), so a target minus
// its error lies in -85..340: nine bits a channel once offset by 85.
constexpr std::int32_t kTargetOffset = 85;
constexpr std::int32_t kTargetSpan = 512;
constexpr int kCacheBits = 20;  // 1 Mi entries: 5 MiB

}  // namespace

WeightedMatcher::WeightedMatcher(const Palette& palette)
    : palette_(palette),
      cache_keys_(size_t{1} << kCacheBits, 0),
      cache_values_(size_t{1} << kCacheBits, 0) {
    const auto order = green_order(palette);
    for (int k = 0; k < kMatchableEntries; ++k) {
        const Rgb& c = palette[static_cast<size_t>(order[static_cast<size_t>(k)])];
        green_[static_cast<size_t>(k)] = c.green;
        red_[static_cast<size_t>(k)] = c.red;
        blue_[static_cast<size_t>(k)] = c.blue;
        index_[static_cast<size_t>(k)] = order[static_cast<size_t>(k)];
    }
}

std::uint8_t WeightedMatcher::nearest(std::int32_t red, std::int32_t green, std::int32_t blue) const {
    // The answer is the smallest (distance, index) pair, which is what the
    // scan in index order with a strict comparison finds.
    std::int32_t best_distance = 0x7FFFFFF8;
    std::int32_t best_index = 0;
    auto consider = [&](size_t k) {
        const std::int32_t dr = red_[k] - red, dg = green_[k] - green, db = blue_[k] - blue;
        const std::int32_t d = weighted_distance(dr, dg, db);
        if (d < best_distance || (d == best_distance && index_[k] < best_index)) {
            best_distance = d;
            best_index = index_[k];
        }
    };
    const auto start = std::lower_bound(green_.begin(), green_.end(), green) - green_.begin();
    std::ptrdiff_t down = start - 1, up = start;
    const std::ptrdiff_t end = kMatchableEntries;
    // Walk outward, nearer green first. Along each side the green
    // difference only grows; once 4·dG² alone exceeds the best distance no
    // further entry on that side can reach or tie it.
    while (down >= 0 || up < end) {
        const bool take_up = up < end && (down < 0 || green_[static_cast<size_t>(up)] - green <=
                                                          green - green_[static_cast<size_t>(down)]);
        const std::ptrdiff_t k = take_up ? up : down;
        const std::int32_t dg = green_[static_cast<size_t>(k)] - green;
        if (4 * dg * dg > best_distance) {
            if (take_up) up = end; else down = -1;
            continue;
        }
        consider(static_cast<size_t>(k));
        if (take_up) ++up; else --down;
    }
    return static_cast<std::uint8_t>(best_index);
}

std::uint8_t WeightedMatcher::nearest_cached(std::int32_t red, std::int32_t green, std::int32_t blue) {
    const std::int32_t r = red + kTargetOffset, g = green + kTargetOffset, b = blue + kTargetOffset;
    if (r < 0 || g < 0 || b < 0 || r >= kTargetSpan || g >= kTargetSpan || b >= kTargetSpan)
        return nearest(red, green, blue);
    const std::uint32_t key = (static_cast<std::uint32_t>(r) << 18) |
                              (static_cast<std::uint32_t>(g) << 9) | static_cast<std::uint32_t>(b);
    const std::uint32_t slot = (key * 2654435761u) >> (32 - kCacheBits);
    if (cache_keys_[slot] == key + 1) return cache_values_[slot];
    const std::uint8_t found = nearest(red, green, blue);
    cache_keys_[slot] = key + 1;
    cache_values_[slot] = found;
    return found;
}

std::uint8_t WeightedMatcher::match(DitherState& dither, const std::uint8_t* bgr) {
    const std::int32_t blue = bgr[0], green = bgr[1], red = bgr[2];
    if (dither.enabled == 0) return nearest_cached(red, green, blue);
    // Palette colour plus error against the source is palette colour
    // against the source minus the error.
    const std::uint8_t best = nearest_cached(red - dither.error_red, green - dither.error_green,
                                             blue - dither.error_blue);
    const Rgb& chosen = palette_[best];
    dither.error_red = (chosen.red - red) / 3;
    dither.error_green = (chosen.green - green) / 3;
    dither.error_blue = (chosen.blue - blue) / 3;
    return best;
}

std::vector<std::uint8_t> WeightedMatcher::quantise(DitherState& dither, const SourceImage& image) {
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<std::uint8_t> indices(count);
    for (size_t i = 0; i < count; ++i) indices[i] = match(dither, &image.pixels[3 * i]);
    return indices;
}

EuclidMatcher::EuclidMatcher(const Palette& palette) {
    const auto order = green_order(palette);
    for (int k = 0; k < kMatchableEntries; ++k) {
        const Rgb& c = palette[static_cast<size_t>(order[static_cast<size_t>(k)])];
        green_[static_cast<size_t>(k)] = c.green;
        red_[static_cast<size_t>(k)] = c.red;
        blue_[static_cast<size_t>(k)] = c.blue;
        index_[static_cast<size_t>(k)] = order[static_cast<size_t>(k)];
    }
}

std::uint8_t EuclidMatcher::match(float red, float green, float blue) const {
    const double r = red, g = green, b = blue;
    std::int32_t best_distance = 9999999;
    std::int32_t best_index = 0;
    const auto start = std::lower_bound(green_.begin(), green_.end(), g) - green_.begin();
    std::ptrdiff_t down = start - 1, up = start;
    const std::ptrdiff_t end = kMatchableEntries;
    while (down >= 0 || up < end) {
        const bool take_up = up < end && (down < 0 || green_[static_cast<size_t>(up)] - g <=
                                                          g - green_[static_cast<size_t>(down)]);
        const size_t k = static_cast<size_t>(take_up ? up : down);
        const double dg = green_[k] - g;
        // The distance is at least dG², so once dG² reaches the best
        // truncated distance + 1 nothing further on this side can tie it.
        if (dg * dg >= static_cast<double>(best_distance) + 1.0) {
            if (take_up) up = end; else down = -1;
            continue;
        }
        // Exactly the straightforward scan's arithmetic, summing order and
        // truncation included.
        const double dr = red_[k] - r, db = blue_[k] - b;
        const double distance = (db * db + dr * dr) + dg * dg;
        const auto truncated = static_cast<std::int32_t>(distance);
        if (truncated < best_distance || (truncated == best_distance && index_[k] < best_index)) {
            best_distance = truncated;
            best_index = index_[k];
        }
        if (take_up) ++up; else --down;
    }
    return static_cast<std::uint8_t>(best_index);
}

}  // namespace quorl
