// The palette pass's colour histogram, in memory that comes zeroed from
// the system (as the matcher's answers do): small pages where every
// folder counts, large pages starting on the boundaries of the parts a
// folder with many colours fills densely.
#pragma once

#include "palette/palette_generation.hpp"
#include "platform/platform.hpp"
#include "platform/zeroed_memory.hpp"

namespace quorl {

class ZeroedHistogram {
public:
    // An all-zero histogram. Its pages are announced to write_soon before
    // they are first written, and its dense parts (histogram_dense_range)
    // are offered to large_pages once; the platform's calls unless a test
    // watches them. Throws std::bad_alloc when there is no memory.
    explicit ZeroedHistogram(WriteSoon write_soon = platform::prepare_for_writing,
                             WriteSoon large_pages = platform::prefer_large_pages);
    ~ZeroedHistogram();
    ZeroedHistogram(const ZeroedHistogram&) = delete;
    ZeroedHistogram& operator=(const ZeroedHistogram&) = delete;

    ColourHistogram& operator*() const { return *histogram_; }
    ColourHistogram* operator->() const { return histogram_; }

private:
    platform::ZeroedMemory memory_;
    ColourHistogram* histogram_;
};

}  // namespace quorl
