// Choosing a folder's 128 terrain colours from its textures: the colour
// histogram, the greedy selection and the final ordering.
#pragma once

#include <cstddef>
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

// Told that a range of a histogram's memory is about to be written; may do
// nothing. The pipeline passes the system's call that gives the range its
// pages at once (one call instead of a page fault for each page).
using WriteSoon = void (*)(void* start, std::size_t bytes);

// Each bucket belongs to one of two shares (histogram_share): two threads
// may count the same images at once, each the pixels of its own share's
// buckets. Every bucket then still sees its pixels in the images' order,
// which its representative depends on. A share's buckets come in runs of
// 32 (the share is fixed by the third bit of red and of green), so the
// two threads seldom write the same cache line.
inline constexpr int kShares = 2;
constexpr int histogram_share(int bucket) { return ((bucket >> 5) ^ (bucket >> 10)) & 1; }

// The slots of exact counts a share has given out and announced: share 0
// gives slots upward from 1, share 1 upward from kShareSlots + 1 (a share
// has kShareSlots buckets). A cache line each, written by the share's
// thread only.
inline constexpr int kShareSlots = kBucketCount / kShares;
struct alignas(64) SlotCursor {
    std::int32_t given;
    std::int32_t announced;
    std::int32_t wide_buckets;  // how many of the share's buckets have wide counts
};

// Only ever laid out by make_histogram in memory handed to it, which comes
// zeroed from the system and is not written to make it so. The exact-colour
// counts are kept apart from the 384 KiB of buckets (reading every
// bucket's count touches few pages), and a bucket gets its 1 KiB of them
// (a slot) when its first pixel is counted, the slots given out one after
// the other: a folder's textures touch only as many pages as they have
// buckets, each page full, and those pages are asked for in batches.
// Not to be copied byte for byte: it owns its wide counts.
struct ColourHistogram {
    // The buckets and their slots first: the selection reads every
    // bucket, so their pages are all used, and are asked for in one go.
    alignas(64) HistogramBucket buckets[kBucketCount];
    // By bucket: the slot of its counts, 0 before its first pixel.
    alignas(64) std::uint16_t fine_slot[kBucketCount];
    std::int32_t pixel_total;
    WriteSoon write_soon;  // null: nothing is announced
    SlotCursor cursors[kShares];
    // By bucket: its 32-bit counts once it has any (null before), from malloc.
    std::int32_t* wide_counts[kBucketCount];
    // By slot, then fine index: one counter for each colour of the slot's
    // bucket. Slot 0 is never written: buckets without counts read 0 there.
    std::uint16_t fine_counts[kBucketCount + 1][kFineCount];

    static void* operator new(std::size_t) = delete;  // only make_histogram lays one out
};

// Lays an all-zero histogram out in the memory handed to it: at least
// sizeof(ColourHistogram) bytes, aligned as the histogram, and zero as the
// system hands memory out (nothing is written to make it so, which would
// touch all 32 MiB). It announces the pages of its counts to write_soon
// before it first writes them. The memory stays the giver's and must
// outlast the histogram; release_histogram gives back what the histogram
// took for itself (its wide counts) before the memory goes.
ColourHistogram& make_histogram(void* zeroed_memory, WriteSoon write_soon = nullptr);
void release_histogram(ColourHistogram& histogram);
// Makes the histogram all zero again; it keeps its write_soon.
void clear_histogram(ColourHistogram& histogram);

// The parts of a histogram's memory that are filled densely when they are
// used at all: each share's slots past its first kSmallSlots (512 KiB). A
// folder that counts that many buckets fills them densely, and a large
// page costs about what a few small ones do where each small page is a
// fault (or an announcement) of its own; folders of smooth textures use
// fewer slots and stay on small pages, touched no further than they count.
// The giver of the memory may back these parts by large pages: the second
// starts a whole number of shares' slots after the first.
inline constexpr int kSmallSlots = 512;
struct HistogramRange {
    std::size_t offset;  // from the histogram's start
    std::size_t bytes;
};
constexpr HistogramRange histogram_dense_range(int share) {
    constexpr std::size_t kSlotBytes = sizeof(ColourHistogram::fine_counts[0]);
    return {offsetof(ColourHistogram, fine_counts) +
                kSlotBytes * static_cast<std::size_t>(share * kShareSlots + 1 + kSmallSlots),
            kSlotBytes * static_cast<std::size_t>(kShareSlots - kSmallSlots)};
}

constexpr int bucket_index(Rgb c) { return (c.red >> 3) * 1024 + (c.green >> 3) * 32 + (c.blue >> 3); }
constexpr int fine_index(Rgb c) { return (c.red & 7) * 64 + (c.green & 7) * 8 + (c.blue & 7); }

// Counts every pixel of a 3-byte-per-pixel image (blue, green, red).
void accumulate_histogram(ColourHistogram& histogram, const SourceImage& image);
// Counts the pixels of the image whose buckets are in the share; share 0
// also adds all of its pixels to pixel_total. Both shares of an image,
// one after the other or at once on two threads, count it exactly as
// accumulate_histogram does.
void accumulate_histogram_share(ColourHistogram& histogram, const SourceImage& image, int share);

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
