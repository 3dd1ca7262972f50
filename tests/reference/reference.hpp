// The straightforward versions of the hot operations, written as plainly
// as they can be: every weighted or Euclidean match a scan of entries
// 0..254, every pick of the colour selection a rescoring of every live
// bucket. The fast paths must give exactly their results.
//
// | fast path (src)                          | straightforward version here     | why it is exact                          | compared by (tests/)                     |
// |------------------------------------------|----------------------------------|------------------------------------------|------------------------------------------|
// | WeightedMatcher::match / ::quantise      | match_colour, quantise_image     | matching/candidate_grid.hpp (header),    | fast_paths_test: WeightedMatcher...,     |
// |   (matching/fast_matching.cpp)           |                                  | fast_matching.hpp (answer cache)         |   QuantiseImage...                       |
// | EuclidMatcher::match                     | match_colour_euclid              | matching/candidate_grid.hpp (header)     | fast_paths_test: EuclidMatcher...        |
// | build_translucency_table(WeightedMatcher)| translucency_table               | one weighted match per cell, in order    | fast_paths_test: TablesAgree             |
// | build_alpha_table, build_black_/fog_     | alpha_table, black_luminance_    | same cell targets, EuclidMatcher per     | fast_paths_test: TablesAgree             |
// |   luminance_table (two threads)          |   table, fog_luminance_table     |   thread; cells independent              |                                          |
// | choose_colours (palette/fast_selection)  | choose_colours                   | palette/fast_selection.cpp (header)      | fast_paths_test: ChooseColoursAgrees     |
// | a whole run (fast_kernels)               | kernels()                        | all of the above                         | fast_paths_test: WholeFolders...         |
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/pipeline.hpp"

namespace quorl::reference {

// The nearest entry to the colour at bgr (blue, green, red bytes), with
// the carried errors added to the differences when dithering is on; then,
// with dithering on, the errors become a third of this match's error.
std::uint8_t match_colour(const Palette& palette, DitherState& dither, const std::uint8_t* bgr);

// Nearest entry by plain squared distance (double precision, truncated).
std::uint8_t match_colour_euclid(const Palette& palette, float red, float green, float blue);

// Smallest weighted distance from the bucket's representative to entries
// 0..254 of the palette as it stands.
std::int32_t colour_distance_to_palette(const ColourHistogram& histogram, const Palette& palette, int bucket);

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
