// The straightforward versions of the hot operations, written as plainly
// as they can be: every weighted or Euclidean match a scan of entries
// 0..254, every pick of the colour selection a rescoring of every live
// bucket. The fast paths must give exactly their results. Which fast
// path each stands beside, why that one is exact and which test compares
// the two: the table at the end of docs/SPEED.md.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/run_context.hpp"

namespace quorl::reference {

// The nearest entry to the colour at bgr (blue, green, red bytes), with
// the carried errors added to the differences when dithering is on; then,
// with dithering on, the errors become a third of this match's error.
std::uint8_t match_colour(const Palette& palette, DitherState& dither, const std::uint8_t* bgr);

// Counts every pixel into the histogram's buckets, one pixel at a time,
// with the exact count of every colour in exact_counts (2^24 counters, by
// red, green, blue) instead of the histogram's fine counts.
void accumulate_histogram(ColourHistogram& histogram, std::vector<std::int32_t>& exact_counts,
                          const SourceImage& image);

// Nearest entry by plain squared distance (double precision, truncated).
std::uint8_t match_colour_euclid(const Palette& palette, float red, float green, float blue);

// Smallest weighted distance from the bucket's representative to entries
// 0..254 of the palette as it stands.
std::int32_t colour_distance_to_palette(const ColourHistogram& histogram, const Palette& palette, int bucket);

std::vector<std::uint8_t> quantise_image(const Palette& palette, DitherState& dither,
                                         const SourceImage& image);
// The 2 × 2 box filter, each output byte from the four input bytes it
// covers, indexed from scratch.
SourceImage halve_image(const SourceImage& image, int bytes_per_pixel);
LookupTable translucency_table(const Palette& palette, DitherState& dither);
LookupTable alpha_table(const Palette& palette);
LookupTable black_luminance_table(const Palette& palette);
LookupTable fog_luminance_table(const Palette& palette, Rgb fog);
void choose_colours(ColourHistogram& histogram, Palette& palette, const PickProgress& picked);

// The palette pass and the texture stage one texture after the other,
// every match and halving straightforward (reference_stages.cpp), the
// sources read by their files' names in a folder on disk.
void count_textures(Console& console, ColourHistogram& histogram, const Folder& folder,
                    const std::vector<TextureSource>& sources,
                    std::vector<std::uint8_t>& spare);
void convert_textures(RunContext& context, const Folder& found, Folder& folder,
                      const std::vector<TextureSource>& sources, TextureStageStart& start);

// A run with every hot operation straightforward.
const HotOperations& straightforward_operations();

}  // namespace quorl::reference
