#include <cstdlib>
#include <cstring>
#include <new>

#include "palette/palette_generation.hpp"

namespace quorl {

// Histograms come from calloc (make_histogram) and go back to free.
void ColourHistogram::operator delete(void* memory) { std::free(memory); }

// No constructor runs (a new-expression would write every bucket's
// representative, touching all 64 MiB): the histogram is an aggregate, so
// the zeroed memory from calloc already holds one, all counts zero.
std::unique_ptr<ColourHistogram> make_histogram() {
    void* memory = std::calloc(1, sizeof(ColourHistogram));
    if (memory == nullptr) throw std::bad_alloc();
    return std::unique_ptr<ColourHistogram>(static_cast<ColourHistogram*>(memory));
}

void clear_histogram(ColourHistogram& histogram) {
    std::memset(static_cast<void*>(&histogram), 0, sizeof histogram);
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

}  // namespace

void accumulate_histogram(ColourHistogram& histogram, const SourceImage& image) {
    const std::int64_t n = static_cast<std::int64_t>(image.width) * image.height;
    const std::uint8_t* p = image.pixels.data();
    for (std::int64_t i = 0; i < n; ++i, p += 3) {
        // Both indices add up channel by channel (bucket_index, fine_index).
        const std::uint32_t place = kCounterPlaces.red[p[2]] + kCounterPlaces.green[p[1]] + kCounterPlaces.blue[p[0]];
        const std::uint32_t b = place >> 9;
        HistogramBucket& bucket = histogram.buckets[b];
        ++bucket.count;
        const std::int32_t fine = ++histogram.fine_counts[b][place & (kFineCount - 1)];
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
