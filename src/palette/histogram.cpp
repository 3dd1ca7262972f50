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

void accumulate_histogram(ColourHistogram& histogram, const SourceImage& image) {
    const std::int64_t n = static_cast<std::int64_t>(image.width) * image.height;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &image.pixels[static_cast<size_t>(3 * i)];
        const Rgb colour{p[2], p[1], p[0]};
        const int b = bucket_index(colour);
        HistogramBucket& bucket = histogram.buckets[b];
        ++bucket.count;
        ++histogram.pixel_total;
        const std::int32_t fine = ++histogram.fine_counts[b][fine_index(colour)];
        // Only a strictly higher count displaces the representative: among
        // equally frequent colours the one that got there first stays.
        if (fine > bucket.peak) {
            bucket.representative = colour;
            bucket.peak = fine;
        }
    }
}

}  // namespace quorl
