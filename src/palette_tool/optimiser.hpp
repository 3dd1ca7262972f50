// Choosing the 128 terrain colours for a folder's pixels: the palette
// whose entries, as the tool's own matching hands them out, leave the
// smallest pixel-weighted mean CIEDE2000. Works on the distinct colours
// and their counts; the same input gives the same palette on every system.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "palette/colour.hpp"
#include "palette_tool/counted_colours.hpp"

namespace quorl::palette_tool {


// Told a line of progress now and then.
using ProgressLine = std::function<void(const std::string&)>;

// The pixel-weighted mean ΔE of the colours under the palette (each colour
// compared with the entry the tool's matching gives it).
double mean_difference(const std::vector<CountedColour>& colours, const Palette& palette);

// Improves entries 96..223 of start (the others are fixed) for the colours,
// given in ascending order of red, green, blue. Each change that is kept
// lowers the mean ΔE; start itself is among the seeds. The mean the search
// kept track of for the colours it worked on (merged above 65536) goes to
// tracked_mean when given. At most rounds rounds of entry updates and
// moves come before the small steps.
Palette choose_terrain(const std::vector<CountedColour>& colours, const Palette& start, const ProgressLine& progress,
                       double* tracked_mean = nullptr, int rounds = 12);

}  // namespace quorl::palette_tool
