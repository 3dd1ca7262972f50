/*
 * Builds palettes, palette indices and 64K lookup tables by exhaustive scans. Pixels are first
 * tallied into a histogram, whose buckets then compete for the terrain entries of the palette; the
 * finished palette drives image quantising and the table builders. Matching for images and
 * translucency runs through a DitherState that changes from one match to the next, so visiting
 * order affects the output, while the other tables use float targets and no dithering. The last
 * function bundles the operations for callers.
 */
#include "reference/reference.hpp"

#include <algorithm>
#include <climits>

#include "console/console.hpp"

namespace quorl::reference {

// Scans the matchable entries for the smallest weighted distance; a tie keeps the lowest index.
// With dithering on, errors left by earlier matches shift every difference, and the state is
// updated once the winner is known. Input bytes are in blue, green, red order.
std::uint8_t match_colour(const Palette& palette, DitherState& dither, const std::uint8_t* bgr) {
    const std::int32_t blue = bgr[0], green = bgr[1], red = bgr[2];
    std::int32_t error_red = 0, error_green = 0, error_blue = 0;
    if (dither.enabled != 0) {
        error_red = dither.error_red;
        error_green = dither.error_green;
        error_blue = dither.error_blue;
    }
    std::int32_t best_distance = INT32_MAX;
    int best = 0;
    for (int i = 0; i < kMatchableEntries; ++i) {
        const Rgb& entry = palette[static_cast<size_t>(i)];
        const std::int32_t d = weighted_distance(entry.red - red + error_red, entry.green - green + error_green,
                                                 entry.blue - blue + error_blue);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    if (dither.enabled != 0) carry_errors(dither, palette[static_cast<size_t>(best)], red, green, blue);
    return static_cast<std::uint8_t>(best);
}

// Histogram and exact_counts must be kept together across images, because bucket peaks are
// compared with running totals. exact_counts needs a slot for each 24-bit colour.
void accumulate_histogram(ColourHistogram& histogram, std::vector<std::int32_t>& exact_counts,
                          const SourceImage& image) {
    const std::int64_t n = static_cast<std::int64_t>(image.width) * image.height;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &image.pixels[static_cast<size_t>(3 * i)];
        const Rgb colour{p[2], p[1], p[0]};
        HistogramBucket& bucket = histogram.buckets[bucket_index(colour)];
        ++bucket.count;
        ++histogram.pixel_total;
        // Red 1, green 2, blue 3 lands at 65536 + 512 + 3 = 66051.
        const std::int32_t fine = ++exact_counts[(size_t{colour.red} << 16) | (size_t{colour.green} << 8) | colour.blue];
        // The representative is the bucket's most frequent exact colour; on a tie the one that
        // reached the count first stays.
        if (fine > bucket.peak) {
            bucket.representative = colour;
            bucket.peak = fine;
        }
    }
}

std::uint8_t match_colour_euclid(const Palette& palette, float red, float green, float blue) {
    return scan_euclid(palette, red, green, blue);  // the plain scan itself
}

std::int32_t colour_distance_to_palette(const ColourHistogram& histogram, const Palette& palette, int bucket) {
    const Rgb c = histogram.buckets[bucket].representative;
    std::int32_t smallest = INT32_MAX;
    for (int e = 0; e < kMatchableEntries; ++e) {
        const Rgb& entry = palette[static_cast<size_t>(e)];
        smallest = std::min(smallest, weighted_distance(entry.red - c.red, entry.green - c.green, entry.blue - c.blue));
    }
    return smallest;
}

std::vector<std::uint8_t> quantise_image(const Palette& palette, DitherState& dither,
                                         const SourceImage& image) {
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<std::uint8_t> indices(count);
    // Row by row from the first pixel, since each match may depend on the dither errors of the one
    // before.
    for (size_t i = 0; i < count; ++i) indices[i] = match_colour(palette, dither, &image.pixels[3 * i]);
    return indices;
}

// Averages 2x2 blocks per channel. An odd last row or column is dropped, so 5x3 becomes 2x1.
SourceImage halve_image(const SourceImage& image, int bytes_per_pixel) {
    const size_t w = static_cast<size_t>(image.width), h = static_cast<size_t>(image.height);
    const size_t p = static_cast<size_t>(bytes_per_pixel);
    SourceImage half;
    half.width = static_cast<std::int32_t>(w / 2);
    half.height = static_cast<std::int32_t>(h / 2);
    half.pixels.resize((w / 2) * (h / 2) * p);
    for (size_t i = 0; i + 1 < h; i += 2) {
        for (size_t j = 0; j + 1 < w; j += 2) {
            for (size_t k = 0; k < p; ++k) {
                const unsigned sum = image.pixels[(i * w + j) * p + k] + image.pixels[(i * w + j + 1) * p + k] +
                                     image.pixels[((i + 1) * w + j) * p + k] +
                                     image.pixels[((i + 1) * w + j + 1) * p + k];
                // The shift rounds down: 10, 11, 11, 11 sum to 43 and give 10.
                half.pixels[((i / 2) * (w / 2) + j / 2) * p + k] = static_cast<std::uint8_t>(sum >> 2);
            }
        }
    }
    return half;
}

// One dither state runs through all 65536 cells, so with dithering on they must be filled in
// ascending order.
LookupTable translucency_table(const Palette& palette, DitherState& dither) {
    LookupTable table{};
    for (int i = 0; i < 65536; ++i) {
        const auto mix = translucency_mix(palette, i);
        table[static_cast<size_t>(i)] = match_colour(palette, dither, mix.data());
    }
    return table;
}

namespace {

template <class TargetOf>
LookupTable matched_table(const Palette& palette, TargetOf target_of) {
    LookupTable table{};
    for (int row = 0; row < 256; ++row) {
        for (int e = 0; e < 256; ++e) {
            const CellTarget t = target_of(row, e);
            // Row 2, entry 5 is cell 517. Unmatched cells take their fixed value without a palette
            // search.
            table[static_cast<size_t>(row * 256 + e)] =
                t.matched ? match_colour_euclid(palette, t.red, t.green, t.blue) : t.fixed;
        }
    }
    return table;
}

}  // namespace

LookupTable alpha_table(const Palette& palette) {
    return matched_table(palette, [&](int row, int e) { return alpha_target(palette, row, e); });
}

LookupTable black_luminance_table(const Palette& palette) {
    return matched_table(palette, [&](int row, int e) { return black_luminance_target(palette, row, e); });
}

LookupTable fog_luminance_table(const Palette& palette, Rgb fog) {
    return matched_table(palette,
                         [&](int row, int e) { return fog_luminance_target(palette, fog, row, e); });
}

// Uses up the histogram: bucket counts are zeroed as colours are taken, but pixel_total stays, so
// shares remain relative to all pixels.
void choose_colours(ColourHistogram& histogram, Palette& palette, const PickProgress& picked) {
    // Object colours (entries 0..95 and 224..254) take their buckets out of
    // the running.
    for (int e = 0; e < kMatchableEntries; ++e) {
        if (e >= kTerrainFirst && e < kTerrainEnd) continue;
        histogram.buckets[bucket_index(palette[static_cast<size_t>(e)])].count = 0;
    }
    Rgb chosen_colour{0, 0, 0};
    int chosen_bucket = 0;
    for (int t = kTerrainFirst; t < kTerrainEnd; ++t) {
        std::int32_t best_score = 0;
        for (int i = 0; i < kBucketCount; ++i) {
            const std::int32_t count = histogram.buckets[i].count;
            if (count <= 0) continue;
            // Share in millionths: 500 of 20000 pixels gives 25000. The product needs 64 bits.
            const auto share = static_cast<std::int32_t>(std::int64_t{count} * 1000000 /
                                                         histogram.pixel_total);
            // Distance is measured against the palette as it stands, so each pick lowers the score
            // of similar colours, and the incoming contents of unfilled terrain entries count too.
            const std::int32_t score = colour_distance_to_palette(histogram, palette, i) + share;
            if (score > best_score) {
                best_score = score;
                chosen_bucket = i;
                chosen_colour = histogram.buckets[i].representative;
            }
        }
        // If no bucket scored above zero, this repeats the previous pick, or black when there was
        // none.
        palette[static_cast<size_t>(t)] = chosen_colour;
        histogram.buckets[chosen_bucket].count = 0;
        picked();
    }
}

const HotOperations& straightforward_operations() {
    // Initialised by position, so keep the field order; alpha_table and black_luminance_table
    // share a signature and could be swapped unnoticed.
    static const HotOperations straightforward = {translucency_table, alpha_table,    black_luminance_table,
                                                  fog_luminance_table, choose_colours, count_textures,
                                                  convert_textures};
    return straightforward;
}

}  // namespace quorl::reference
