// The colour histogram: which bucket and exact colour a pixel counts in,
// and each bucket's most frequent colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "palette/palette_generation.hpp"
#include "support/test_support.hpp"
#include "rules/zeroed_histogram.hpp"

namespace quorl {
namespace {

using testing::fresh_histogram;

// An image as the readers hand it over: blue, green, red bytes per pixel.
SourceImage image_of(int width, int height, const std::vector<Rgb>& pixels) {
    // The dimensions and the pixel list are set independently, so the caller must pass exactly
    // width * height colours.
    SourceImage image;
    image.width = width;
    image.height = height;
    for (const Rgb& c : pixels) {
        image.pixels.push_back(c.blue);
        image.pixels.push_back(c.green);
        image.pixels.push_back(c.red);
    }
    return image;
}

// The upper five bits of each channel form the bucket, red * 1024 + green * 32 + blue, and the
// lower three form the fine index, red * 64 + green * 8 + blue. For {200, 20, 10} the upper parts
// are 25, 2 and 1, giving bucket 25665, and the lower parts are 0, 4 and 2, giving 34.
TEST(Histogram, BucketAndFineIndexSplitEachChannelIntoHighAndLowBits) {
    struct Case {
        Rgb colour;
        int bucket;
        int fine;
    };
    // The values 7 and 8 lie on either side of a bucket boundary: 7 is the last fine step of
    // bucket 0, and 8 starts the next bucket with fine index 0.
    const Case cases[] = {
        {{8, 0, 0}, 1024, 0},
        {{15, 7, 7}, 1024, 511},
        {{7, 0, 0}, 0, 7 * 64},
        {{0, 7, 0}, 0, 7 * 8},
        {{0, 0, 7}, 0, 7},
        {{0, 8, 0}, 32, 0},
        {{0, 0, 8}, 1, 0},
        {{255, 255, 255}, 32767, 511},
        {{200, 20, 10}, 25 * 1024 + 2 * 32 + 1, 0 * 64 + 4 * 8 + 2},
    };
    for (const Case& c : cases) {
        // The channels are converted to int because a stream would print 8-bit values as
        // characters.
        SCOPED_TRACE(::testing::Message() << int{c.colour.red} << "," << int{c.colour.green} << ","
                                          << int{c.colour.blue});
        EXPECT_EQ(bucket_index(c.colour), c.bucket);
        EXPECT_EQ(fine_index(c.colour), c.fine);
    }
}

TEST(Histogram, PixelsAreReadAsBlueGreenRed) {
    ColourHistogram* h = &fresh_histogram();
    SourceImage image;
    image.width = 1;
    image.height = 1;
    image.pixels = {10, 20, 200};  // blue 10, green 20, red 200
    accumulate_histogram(*h, image);
    const Rgb colour{200, 20, 10};
    EXPECT_EQ(h->buckets[bucket_index(colour)].count, 1);
    EXPECT_EQ(h->buckets[bucket_index(colour)].representative, colour);
    // With red and blue swapped the pixel would land in bucket 1113 instead of 25665, so this
    // bucket must stay empty.
    EXPECT_EQ(h->buckets[bucket_index(Rgb{10, 20, 200})].count, 0);
}

TEST(Histogram, SolidImagesCountEveryPixelAndAddUp) {
    ColourHistogram* h = &fresh_histogram();
    const Rgb c{77, 140, 3};
    HistogramBucket& b = h->buckets[bucket_index(c)];

    accumulate_histogram(*h, image_of(3, 2, std::vector<Rgb>(6, c)));
    EXPECT_EQ(b.count, 6);
    EXPECT_EQ(fine_count(*h, bucket_index(c), fine_index(c)), 6);
    EXPECT_EQ(h->pixel_total, 6);
    EXPECT_EQ(b.representative, c);
    EXPECT_EQ(b.peak, 6);

    // A second image adds to the counts already there, 6 + 4 = 10; accumulating does not start
    // over.
    accumulate_histogram(*h, image_of(2, 2, std::vector<Rgb>(4, c)));
    EXPECT_EQ(b.count, 10);
    EXPECT_EQ(fine_count(*h, bucket_index(c), fine_index(c)), 10);
    EXPECT_EQ(h->pixel_total, 10);
    EXPECT_EQ(b.peak, 10);
    std::int64_t fine_sum = 0;
    // The sum over the whole bucket shows that no pixel was also counted under another fine index.
    for (int f = 0; f < kFineCount; ++f) fine_sum += fine_count(*h, bucket_index(c), f);
    EXPECT_EQ(fine_sum, 10);
}

TEST(Histogram, RepresentativeIsTheFirstColourToReachTheHighestCount) {
    // Both colours share bucket 1024.
    const Rgb a{8, 0, 0}, b{15, 7, 7};
    struct Case {
        std::vector<Rgb> pixels;
        Rgb representative;
        std::int32_t peak;
    };
    // A colour takes over only when its count exceeds the peak. In a, b, b, a the first a sets the
    // peak to 1, the first b only ties, the second b raises it to 2, and the last a ties again, so
    // b stays.
    const Case cases[] = {
        {{a, b, b, a}, b, 2},     // b reaches 2 first; a's equal count does not displace it
        {{a, b, a, b}, a, 2},
        {{b, a}, b, 1},
        {{a, a, b, b, b}, b, 3},
    };
    for (const Case& c : cases) {
        ColourHistogram* h = &fresh_histogram();
        accumulate_histogram(*h, image_of(static_cast<int>(c.pixels.size()), 1, c.pixels));
        const HistogramBucket& bucket = h->buckets[1024];
        EXPECT_EQ(bucket.representative, c.representative);
        EXPECT_EQ(bucket.peak, c.peak);
        EXPECT_EQ(bucket.count, static_cast<std::int32_t>(c.pixels.size()));
        EXPECT_EQ(fine_count(*h, 1024, 0) + fine_count(*h, 1024, 511), bucket.count);
    }
}

TEST(Histogram, EmptyImageChangesNothing) {
    ColourHistogram* h = &fresh_histogram();
    accumulate_histogram(*h, image_of(2, 1, {{1, 2, 3}, {200, 100, 50}}));
    // The whole object is compared byte for byte, so slot assignments and cursors are covered as
    // well as counts. The two pixels counted first give the snapshot some content to lose.
    std::vector<std::uint8_t> before(sizeof(ColourHistogram));
    std::memcpy(before.data(), h, sizeof(ColourHistogram));

    accumulate_histogram(*h, image_of(0, 0, {}));
    accumulate_histogram(*h, image_of(0, 7, {}));
    EXPECT_EQ(std::memcmp(before.data(), h, sizeof(ColourHistogram)), 0);
}

// The ranges write_soon was told of: start address, bytes.
std::vector<std::pair<std::uintptr_t, size_t>> g_announced;

void record_write_soon(void* start, size_t bytes) {
    g_announced.emplace_back(reinterpret_cast<std::uintptr_t>(start), bytes);
}

// The ranges offered large pages.
std::vector<std::pair<std::uintptr_t, size_t>> g_large;

void record_large_pages(void* start, size_t bytes) { g_large.emplace_back(reinterpret_cast<std::uintptr_t>(start), bytes); }

// Every bucket counted, in random order: every slot of both shares given,
// each a bucket's alone, announced before its first count, in a few dozen
// batches that stay within the counts.
TEST(Histogram, SlotsAreAnnouncedBeforeTheirCountsAreWritten) {
    // The lists are global and the constructor already reports to them, so they are emptied before
    // it runs.
    g_announced.clear();
    g_large.clear();
    const ZeroedHistogram h(record_write_soon, record_large_pages);
    // The buckets and their slots at once, from the start.
    ASSERT_EQ(g_announced.size(), 1u);
    // One range covers both arrays, which relies on fine_slot following buckets directly in
    // memory.
    EXPECT_EQ(g_announced[0].first, reinterpret_cast<std::uintptr_t>(h->buckets));
    EXPECT_EQ(g_announced[0].second, sizeof h->buckets + sizeof h->fine_slot);
    g_announced.clear();
    const std::uintptr_t counts_start = reinterpret_cast<std::uintptr_t>(&h->fine_counts[0][0]);
    constexpr size_t kSlotBytes = sizeof h->fine_counts[0];
    // Each share's slots past its first 512 KiB, to the end of its own,
    // starting on a large page's boundary.
    ASSERT_EQ(g_large.size(), 2u);
    for (size_t share = 0; share < 2; ++share) {
        // Slot 0 belongs to neither share, hence the + 1. Share 0 owns slots 1 to kShareSlots, and
        // its large pages begin at slot 513, after its first 512 slots.
        EXPECT_EQ(g_large[share].first - counts_start, (share * kShareSlots + 1 + 512) * kSlotBytes);
        EXPECT_EQ(g_large[share].first % platform::kLargePageBytes, 0u);
        EXPECT_EQ(g_large[share].first - counts_start + g_large[share].second, (share + 1) * kShareSlots * kSlotBytes + kSlotBytes);
    }
    std::vector<int> order(kBucketCount);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    std::vector<Rgb> pixels;
    for (const int b : order) {
        // Each bucket gets one pixel, built by reversing the index split. Bucket 25665 has fine
        // index 65, so red is 25 * 8 + 1 = 201, green 2 * 8 + 0 = 16 and blue 1 * 8 + 1 = 9.
        const int fine = b % kFineCount;
        pixels.push_back(Rgb{static_cast<std::uint8_t>((b >> 10) << 3 | fine >> 6),
                             static_cast<std::uint8_t>(((b >> 5) & 31) << 3 | ((fine >> 3) & 7)),
                             static_cast<std::uint8_t>((b & 31) << 3 | (fine & 7))});
    }
    // Slots are numbered from 1, so the last number equals kBucketCount and needs one more
    // element. The marks last across batches, because a slot may be announced in one batch and
    // given out in a later one.
    std::vector<bool> announced(kBucketCount + 1);
    size_t calls = 0;
    for (size_t first = 0; first < pixels.size(); first += 1000) {
        const size_t count = std::min<size_t>(1000, pixels.size() - first);
        accumulate_histogram(*h, image_of(static_cast<int>(count), 1,
                                          std::vector<Rgb>(pixels.begin() + first, pixels.begin() + first + count)));
        for (const auto& [address, bytes] : g_announced) {
            const std::uintptr_t start = address - counts_start;
            ASSERT_EQ(start % kSlotBytes, 0u);
            ASSERT_EQ(bytes % kSlotBytes, 0u);
            ASSERT_GE(start, kSlotBytes);  // slot 0 is never written
            ASSERT_LE(start + bytes, (kBucketCount + 1) * kSlotBytes);
            // A range may span several slots, and its end is exclusive.
            for (size_t slot = start / kSlotBytes; slot < (start + bytes) / kSlotBytes; ++slot) announced[slot] = true;
        }
        calls += g_announced.size();
        g_announced.clear();
        // This starts empty for every batch because the loop goes through all buckets again,
        // including those given slots earlier.
        std::vector<bool> taken(kBucketCount + 1);
        for (int b = 0; b < kBucketCount; ++b) {
            const int slot = h->fine_slot[b];
            // Zero means that the bucket has no slot yet, as its pixel comes in a later batch.
            if (slot == 0) continue;
            // Subtracting 1 before dividing keeps slot kShareSlots, the last of share 0, from
            // being taken for share 1.
            ASSERT_EQ((slot - 1) / kShareSlots, histogram_share(b)) << "slot " << slot;  // its share's own
            ASSERT_TRUE(announced[static_cast<size_t>(slot)]) << "slot " << slot;
            ASSERT_FALSE(taken[static_cast<size_t>(slot)]) << "slot " << slot;
            taken[static_cast<size_t>(slot)] = true;
        }
    }
    EXPECT_EQ(h->cursors[0].given + h->cursors[1].given, kBucketCount);
    // Announcing each slot separately would take one call per bucket, so this limit holds only if
    // slots are announced in groups.
    EXPECT_LE(calls, 80u);  // about 32 a share
    for (int b = 0; b < kBucketCount; ++b) {
        ASSERT_EQ(h->buckets[b].count, 1);
        ASSERT_EQ(fine_count(*h, b, b % kFineCount), 1);
        // The neighbouring fine index must still read zero, which shows that the slot held no
        // stray counts. The remainder wraps the last index round to 0.
        ASSERT_EQ(fine_count(*h, b, (b + 1) % kFineCount), 0);
    }
}

}  // namespace
}  // namespace quorl
