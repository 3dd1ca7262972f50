/*
 * Places a colour histogram inside zeroed system memory, laid out so that its dense parts can use
 * large pages, and releases it before that memory goes.
 */
#include "rules/zeroed_histogram.hpp"

namespace quorl {

namespace {
// Each share's dense part begins a large page once the first does.
static_assert((histogram_dense_range(1).offset - histogram_dense_range(0).offset) % platform::kLargePageBytes == 0);
static_assert(platform::kLargePageBytes % alignof(ColourHistogram) == 0 &&
              histogram_dense_range(0).offset % alignof(ColourHistogram) == 0);
}  // namespace

// memory_ is declared before histogram_ and so is ready when make_histogram builds into it.
ZeroedHistogram::ZeroedHistogram(WriteSoon write_soon, WriteSoon large_pages)
    : memory_(platform::ZeroedMemory::aligned_for_large_pages(sizeof(ColourHistogram),
                                                              histogram_dense_range(0).offset)),
      histogram_(&make_histogram(memory_.data(), write_soon)) {
    // With null, no large pages are asked for.
    if (large_pages == nullptr) return;
    for (int share = 0; share < kShares; ++share)
        large_pages(memory_.data() + histogram_dense_range(share).offset, histogram_dense_range(share).bytes);
}

ZeroedHistogram::~ZeroedHistogram() { release_histogram(*histogram_); }

}  // namespace quorl
