#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "palette/palette_generation.hpp"

namespace quorl {

namespace {

void free_wide_counts(ColourHistogram& histogram) {
    // Without any, the pointers' pages stay untouched.
    if (histogram.cursors[0].wide_buckets == 0 && histogram.cursors[1].wide_buckets == 0) return;
    for (std::int32_t*& counts : histogram.wide_counts) {
        std::free(counts);
        counts = nullptr;
    }
    for (SlotCursor& cursor : histogram.cursors) cursor.wide_buckets = 0;
}

}  // namespace

// No constructor runs (a new-expression would write every bucket's
// representative, touching all 32 MiB): the histogram is an aggregate, so
// the zeroed memory it is handed already holds one, all counts zero.
ColourHistogram& make_histogram(void* zeroed_memory, WriteSoon write_soon) {
    auto* histogram = static_cast<ColourHistogram*>(zeroed_memory);
    histogram->write_soon = write_soon;
    if (write_soon != nullptr) write_soon(histogram->buckets, offsetof(ColourHistogram, pixel_total));
    return *histogram;
}

void release_histogram(ColourHistogram& histogram) { free_wide_counts(histogram); }

void clear_histogram(ColourHistogram& histogram) {
    free_wide_counts(histogram);
    const WriteSoon write_soon = histogram.write_soon;
    std::memset(static_cast<void*>(&histogram), 0, sizeof histogram);
    histogram.write_soon = write_soon;
}

namespace {

// Where a colour's exact counter lies among all of them, bucket index
// times kFineCount plus fine index, as the sum of one value a channel:
// red's five high bits, green's, blue's, then their three low bits.
struct CounterPlaces {
    std::uint32_t red[256], green[256], blue[256];
    constexpr CounterPlaces() : red(), green(), blue() {
        for (int v = 0; v < 256; ++v) {
            const Rgb r{static_cast<std::uint8_t>(v), 0, 0}, g{0, static_cast<std::uint8_t>(v), 0},
                b{0, 0, static_cast<std::uint8_t>(v)};
            red[v] = static_cast<std::uint32_t>(bucket_index(r) * kFineCount + fine_index(r));
            green[v] = static_cast<std::uint32_t>(bucket_index(g) * kFineCount + fine_index(g));
            blue[v] = static_cast<std::uint32_t>(bucket_index(b) * kFineCount + fine_index(b));
        }
    }
};
constexpr CounterPlaces kCounterPlaces;
static_assert(kFineCount == 512, "a counter's place splits into bucket and fine index by its low nine bits");

std::uint32_t counter_place(const std::uint8_t* bgr) {
    return kCounterPlaces.red[bgr[2]] + kCounterPlaces.green[bgr[1]] + kCounterPlaces.blue[bgr[0]];
}

// The colour whose counter lies at place.
Rgb place_colour(std::uint32_t place) {
    return Rgb{static_cast<std::uint8_t>((place >> 19 & 31) << 3 | (place >> 6 & 7)),
               static_cast<std::uint8_t>((place >> 14 & 31) << 3 | (place >> 3 & 7)),
               static_cast<std::uint8_t>((place >> 9 & 31) << 3 | (place & 7))};
}

// The share of the bucket at place (histogram_share of place >> 9).
std::uint32_t place_share(std::uint32_t place) { return ((place >> 14) ^ (place >> 19)) & 1; }
static_assert(histogram_share(1 << 5) == 1 && histogram_share(1 << 10) == 1 && histogram_share(1 << 4) == 0 &&
                  histogram_share(33 << 5) == 0,
              "place_share reads the bits histogram_share does");

// Gives bucket the next slot of its share's. The slots' pages are
// announced a batch at a time, each batch a quarter of the share's slots
// given so far (32 to 1024 slots: a few dozen calls for a folder that
// fills every bucket, and never more than a quarter of the memory in use,
// or 32 KiB, announced and not yet used).
[[gnu::noinline]] std::uint32_t give_slot(ColourHistogram& histogram, std::uint32_t bucket) {
    const int share = histogram_share(static_cast<int>(bucket));
    SlotCursor& cursor = histogram.cursors[share];
    const std::int32_t first = share * kShareSlots + 1;
    const std::int32_t given = ++cursor.given;
    if (given > cursor.announced) {
        const std::int32_t batch = std::min(std::clamp(given / 4, 32, 1024), kShareSlots - cursor.announced);
        if (histogram.write_soon != nullptr)
            histogram.write_soon(histogram.fine_counts[first + given - 1],
                                 sizeof histogram.fine_counts[0] * static_cast<size_t>(batch));
        cursor.announced = given + batch - 1;
    }
    const std::int32_t slot = first + given - 1;
    histogram.fine_slot[bucket] = static_cast<std::uint16_t>(slot);
    return static_cast<std::uint32_t>(slot);
}

// The count of (bucket, fine) after one more, for a counter at the mark
// or one below it: the bucket's counts move to 32 bits first if they have
// not yet (exactly when this colour reaches the mark).
[[gnu::noinline]] std::int32_t count_wide(ColourHistogram& histogram, std::uint32_t bucket, std::uint32_t slot, std::uint32_t fine) {
    std::int32_t*& wide = histogram.wide_counts[bucket];
    if (wide == nullptr) {
        wide = static_cast<std::int32_t*>(std::malloc(sizeof(std::int32_t) * kFineCount));
        if (wide == nullptr) throw std::bad_alloc();
        ++histogram.cursors[histogram_share(static_cast<int>(bucket))].wide_buckets;
        std::uint16_t* narrow = histogram.fine_counts[slot];
        for (int f = 0; f < kFineCount; ++f) {
            wide[f] = narrow[f];
            narrow[f] = kWideMark;
        }
    }
    return ++wide[fine];
}

// One pixel counted: the innermost step of the palette pass, written into
// the loops that count (the rare steps, a bucket's first slot and its
// widening, stay out of them).
[[gnu::always_inline]] inline void count_place(ColourHistogram& histogram, std::uint32_t place) {
    const std::uint32_t b = place >> 9;
    HistogramBucket& bucket = histogram.buckets[b];
    ++bucket.count;
    std::uint32_t slot = histogram.fine_slot[b];
    if (slot == 0) [[unlikely]] slot = give_slot(histogram, b);
    std::uint16_t& counter = histogram.fine_counts[slot][place & (kFineCount - 1)];
    const std::int32_t fine =
        counter < kWideMark - 1 ? ++counter : count_wide(histogram, b, slot, place & (kFineCount - 1));
    // Only a strictly higher count displaces the representative: among
    // equally frequent colours the one that got there first stays.
    if (fine > bucket.peak) {
        bucket.representative = place_colour(place);
        bucket.peak = fine;
    }
}

}  // namespace

std::int32_t fine_count(const ColourHistogram& histogram, int bucket, int fine) {
    const std::int32_t* wide = histogram.wide_counts[bucket];
    return wide != nullptr ? wide[fine] : histogram.fine_counts[histogram.fine_slot[bucket]][fine];
}

void accumulate_histogram(ColourHistogram& histogram, const SourceImage& image) {
    const std::int64_t n = static_cast<std::int64_t>(image.width) * image.height;
    const std::uint8_t* p = image.pixels.data();
    for (std::int64_t i = 0; i < n; ++i, p += 3) count_place(histogram, counter_place(p));
    histogram.pixel_total += static_cast<std::int32_t>(n);
}

void accumulate_histogram_share(ColourHistogram& histogram, const SourceImage& image, int share) {
    const std::int64_t n = static_cast<std::int64_t>(image.width) * image.height;
    const std::uint8_t* p = image.pixels.data();
    // A batch of pixels at a time: their places are listed, those of the
    // share's buckets kept (without a branch: which share a pixel falls in
    // is a coin toss on textures with grain), and the kept ones counted.
    constexpr std::int64_t kBatch = 512;
    std::uint32_t kept[kBatch];
    for (std::int64_t first = 0; first < n; first += kBatch) {
        const std::int64_t end = std::min(n, first + kBatch);
        std::int64_t k = 0;
        for (std::int64_t i = first; i < end; ++i, p += 3) {
            const std::uint32_t place = counter_place(p);
            kept[k] = place;
            k += place_share(place) == static_cast<std::uint32_t>(share);
        }
        for (std::int64_t i = 0; i < k; ++i) count_place(histogram, kept[i]);
    }
    if (share == 0) histogram.pixel_total += static_cast<std::int32_t>(n);
}

}  // namespace quorl
