// The straightforward versions of the hot operations, written as plainly
// as they can be: every weighted or Euclidean match a scan of entries
// 0..254, every pick of the colour selection a rescoring of every live
// bucket. The fast paths must give exactly their results.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/pipeline.hpp"

namespace quorl::reference {

std::vector<std::uint8_t> quantise_image(const Palette& palette, DitherState& dither,
                                         const SourceImage& image);
LookupTable translucency_table(const Palette& palette, DitherState& dither);
LookupTable alpha_table(const Palette& palette);
LookupTable black_luminance_table(const Palette& palette);
LookupTable fog_luminance_table(const Palette& palette, Rgb fog);
void choose_colours(ColourHistogram& histogram, Palette& palette, Console& console);

// A run with every hot operation straightforward.
const Kernels& kernels();

}  // namespace quorl::reference
