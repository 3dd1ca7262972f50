// Choosing a folder's 128 terrain colours from its textures: the colour
// histogram, the greedy selection and the final ordering.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "formats/source_image.hpp"
#include "palette/colour.hpp"

namespace quorl {

// Colours are counted at two grains: 32768 buckets of the five high bits
// of each channel (what the selection chooses among) and, inside each, the
// 512 exact colours that share those bits (the fine counts), so that every
// bucket can offer its most frequent real colour.
inline constexpr int kBucketCount = 32768;
inline constexpr int kFineCount = 512;

struct HistogramBucket {
    std::int32_t count;
    Rgb representative;
    std::int32_t peak;
};

// A fine count is kept in 16 bits until one colour of its bucket reaches
// this many; then the whole bucket's counts move to 32 bits (wide_counts)
// and its 16-bit counters all hold this mark.
inline constexpr std::uint16_t kWideMark = 0xFFFF;

// Only ever on the heap, made by make_histogram. Its memory comes zeroed
// from the system and is not written to make it so, and the 32 MiB of
// exact-colour counts are kept apart from the 384 KiB of buckets: reading
// every bucket's count touches few pages, and a folder's textures touch
// only the pages of the colours they use.
struct ColourHistogram {
    HistogramBucket buckets[kBucketCount];
    std::int32_t pixel_total;
    std::int32_t wide_buckets;  // how many buckets have wide counts
    // By bucket: its 32-bit counts once it has any (null before), from malloc.
    std::int32_t* wide_counts[kBucketCount];
    // By bucket index, then fine index: one counter for each 24-bit colour.
    std::uint16_t fine_counts[kBucketCount][kFineCount];

    static void* operator new(std::size_t) = delete;  // only make_histogram makes one
    static void operator delete(void* memory);
};

// An all-zero histogram.
std::unique_ptr<ColourHistogram> make_histogram();
void clear_histogram(ColourHistogram& histogram);

constexpr int bucket_index(Rgb c) { return (c.red >> 3) * 1024 + (c.green >> 3) * 32 + (c.blue >> 3); }
constexpr int fine_index(Rgb c) { return (c.red & 7) * 64 + (c.green & 7) * 8 + (c.blue & 7); }

// Counts every pixel of a 3-byte-per-pixel image (blue, green, red).
void accumulate_histogram(ColourHistogram& histogram, const SourceImage& image);

// How often the colour (bucket, fine index) has been counted.
std::int32_t fine_count(const ColourHistogram& histogram, int bucket, int fine);

// Told of each pick as it is made.
using PickProgress = std::function<void()>;

// Fills entries 96..223 with 128 greedy picks, calling picked after each.
void choose_colours(ColourHistogram& histogram, Palette& palette, const PickProgress& picked);

// Terrain-colour order: red-dominant first, then green above blue before
// blue above green, otherwise by the product of the channels. Not a
// consistent order (it has cycles): only sort_records may sort with it.
std::int32_t compare_colours(const std::uint8_t* a, const std::uint8_t* b);

using RecordComparison = std::int32_t (*)(const std::uint8_t*, const std::uint8_t*);
// An in-place quicksort of count records of width bytes, with a selection
// pass for ranges of 8 or fewer. Bounded whatever the comparison says.
void sort_records(std::uint8_t* records, int count, int width, RecordComparison comparison);

// Sorts entries 96..223 with compare_colours.
void sort_palette(Palette& palette);

}  // namespace quorl
