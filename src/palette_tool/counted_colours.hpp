// The distinct colours of a folder's pixels with how many pixels have each,
// which is what the palette is chosen for.
#pragma once

#include <cstdint>
#include <vector>

#include "palette/colour.hpp"

namespace quorl::palette_tool {

struct CountedColour {
    Rgb colour;
    std::uint32_t count = 0;
};

// Colours that differ only in the low bits of each channel, merged into
// one colour each (their count-weighted mean, rounded): the search works
// on these, a few hundred thousand at most, and the figures come out
// within a few hundredths of those of the exact colours.
std::vector<CountedColour> merged_colours(const std::vector<CountedColour>& colours, int shift);

}  // namespace quorl::palette_tool
