#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "palette/palette_generation.hpp"

namespace quorl {

namespace {

void free_wide_counts(ColourHistogram& histogram) {
    if (histogram.wide_buckets == 0) return;  // the pointers' pages stay untouched
    for (std::int32_t*& counts : histogram.wide_counts) {
        std::free(counts);
        counts = nullptr;
    }
    histogram.wide_buckets = 0;
}

}  // namespace

// Histograms come from calloc (make_histogram) and go back to free.
void ColourHistogram::operator delete(void* memory) {
    free_wide_counts(*static_cast<ColourHistogram*>(memory));
    std::free(memory);
}

// No constructor runs (a new-expression would write every bucket's
// representative, touching all 32 MiB): the histogram is an aggregate, so
// the zeroed memory from calloc already holds one, all counts zero.
std::unique_ptr<ColourHistogram> make_histogram(WriteSoon write_soon) {
    void* memory = std::calloc(1, sizeof(ColourHistogram));
    if (memory == nullptr) throw std::bad_alloc();
    std::unique_ptr<ColourHistogram> histogram(static_cast<ColourHistogram*>(memory));
    histogram->write_soon = write_soon;
    return histogram;
}

void clear_histogram(ColourHistogram& histogram) {
    free_wide_counts(histogram);
    const WriteSoon write_soon = histogram.write_soon;
    std::memset(static_cast<void*>(&histogram), 0, sizeof histogram);
    histogram.write_soon = write_soon;
}

namespace {

// Where a colour's exact counter lies among all of them, bucket index
// times kFineCount plus fine index, as the sum of one value a channel.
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

// Gives bucket the next slot of fine counts. The slots' pages are
// announced a batch at a time, each batch a quarter of the slots given so
// far (32 to 1024 slots: a few dozen calls for a folder that fills every
// bucket, and never more than a quarter of the memory in use, or 32 KiB,
// announced and not yet used).
std::uint32_t give_slot(ColourHistogram& histogram, std::uint32_t bucket) {
    const std::int32_t slot = ++histogram.used_slots;
    if (slot >= histogram.ready_slots) {
        constexpr std::int32_t kSlotsInAll = kBucketCount + 1;
        const std::int32_t batch = std::min(std::clamp(slot / 4, 32, 1024), kSlotsInAll - slot);
        if (histogram.write_soon != nullptr)
            histogram.write_soon(histogram.fine_counts[slot], sizeof histogram.fine_counts[0] * static_cast<size_t>(batch));
        histogram.ready_slots = slot + batch;
    }
    histogram.fine_slot[bucket] = static_cast<std::uint16_t>(slot);
    return static_cast<std::uint32_t>(slot);
}

// The count of (bucket, fine) after one more, for a counter at the mark
// or one below it: the bucket's counts move to 32 bits first if they have
// not yet (exactly when this colour reaches the mark).
std::int32_t count_wide(ColourHistogram& histogram, std::uint32_t bucket, std::uint32_t slot, std::uint32_t fine) {
    std::int32_t*& wide = histogram.wide_counts[bucket];
    if (wide == nullptr) {
        wide = static_cast<std::int32_t*>(std::malloc(sizeof(std::int32_t) * kFineCount));
        if (wide == nullptr) throw std::bad_alloc();
        ++histogram.wide_buckets;
        std::uint16_t* narrow = histogram.fine_counts[slot];
        for (int f = 0; f < kFineCount; ++f) {
            wide[f] = narrow[f];
            narrow[f] = kWideMark;
        }
    }
    return ++wide[fine];
}

}  // namespace

std::int32_t fine_count(const ColourHistogram& histogram, int bucket, int fine) {
    const std::int32_t* wide = histogram.wide_counts[bucket];
    return wide != nullptr ? wide[fine] : histogram.fine_counts[histogram.fine_slot[bucket]][fine];
}

void accumulate_histogram(ColourHistogram& histogram, const SourceImage& image) {
    const std::int64_t n = static_cast<std::int64_t>(image.width) * image.height;
    const std::uint8_t* p = image.pixels.data();
    for (std::int64_t i = 0; i < n; ++i, p += 3) {
        // Both indices add up channel by channel (bucket_index, fine_index).
        const std::uint32_t place = kCounterPlaces.red[p[2]] + kCounterPlaces.green[p[1]] + kCounterPlaces.blue[p[0]];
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
            bucket.representative = Rgb{p[2], p[1], p[0]};
            bucket.peak = fine;
        }
    }
    histogram.pixel_total += static_cast<std::int32_t>(n);
}

}  // namespace quorl
