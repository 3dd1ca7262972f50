// The straightforward versions of the hot operations, written as plainly
// as they can be: every weighted or Euclidean match a scan of entries
// 0..254, every pick of the colour selection a rescoring of every live
// bucket. The fast paths must give exactly their results.
//
// | fast path (src)                          | straightforward version here     | why it is exact                          | compared by (tests/)                     |
// |------------------------------------------|----------------------------------|------------------------------------------|------------------------------------------|
// | WeightedMatcher::quantise, match_pixels  | quantise_image, match_colour     | fast_matching.hpp (answer table: one     | fast_paths_test: WeightedMatcher...,     |
// |   (matching/fast_matching.cpp: answer    |                                  |   answer per target), matching.hpp       |   QuantiseImage...,                      |
// |   table, a block answered at once,       |                                  |   (speculation, beside carry_errors:     |   QuantiseAgreesBeyondTheKeptAnswers,    |
// |   eight chains side by side, re-matched  |                                  |   an error depends only on the entry     |   GuessedStretchesRematch...,            |
// |   until they agree)                      |                                  |   chosen and the pixel)                  |   TwoThreadsShareOneMatcher;             |
// |                                          |                                  |                                          |   matching_test: MatchColour...          |
// | WeightedSearch::answer_block (a block of | match_colour                     | weighted_search.cpp key_terms: a key a   | fast_paths_test: BlocksOfAnswersAgree... |
// |   answers; SSE2 or AVX2 kernel)          |                                  |   target, distance · 256 + entry, exact  |   (every kernel the processor runs)      |
// | WeightedSearch::nearest_cached (targets  | match_colour                     | matching/candidate_lists.hpp (header),   | fast_paths_test: QuantiseAgreesBeyond... |
// |   of refused pages: textures' grid)      |                                  |   nearest.hpp (header)                   |                                          |
// | CandidateGrid (matching/candidate_grid.  | match_colour,                    | matching/candidate_lists.hpp (header:    | fast_paths_test: EuclidGridAgrees...,    |
// |   hpp: four levels for the textures, two |   match_colour_euclid            |   narrow_to_box), nearest.hpp (header:   |   TablesAgree; matching_test:            |
// |   for the tables), nearest_weighted,     |                                  |   every distance as the full scan, the   |   MatchColourEuclid...                   |
// |   nearest_euclid                         |                                  |   first smallest)                        |                                          |
// | build_translucency_table (tables/tables. | translucency_table               | the tables' weighted grid (above);       | fast_paths_test: TablesAgree (random,    |
// |   cpp: the tables' weighted grid;        |                                  |   dithered: rematch_until_agreeing       |   clustered, repeated, box-edge and tie  |
// |   dithered: four stretches side by side, |                                  |   (matching.hpp), as the texture         |   palettes, dithered and not);           |
// |   re-matched until they agree)           |                                  |   matcher                                |   tables_test: Translucency...           |
// | build_alpha_table (the tables' Euclidean | alpha_table, black_luminance_    | the same cell targets, each matched once | fast_paths_test: TablesAgree (fog        |
// |   grid), build_black_/fog_luminance_     |   table, fog_luminance_table     |   against its cube's or box's            |   colours at the extremes too)           |
// |   table (tables/table_search.cpp:        |                                  |   candidates: candidate_lists.hpp,       |                                          |
// |   targets sorted into boxes,             |                                  |   table_search.hpp (headers)             |                                          |
// |   nearest_euclid_each)                   |                                  |                                          |                                          |
// | halve_image (textures/textures.cpp,      | halve_image                      | the same sums, a pixel size at a time    | fast_paths_test: HalveImage...           |
// |   per pixel size, into a reused buffer;  |                                  |   (SSE2: the same 16-bit sums, a pair    |                                          |
// |   SSE2 for three bytes a pixel)          |                                  |   of input pixels at a time)             |                                          |
// | decode_bmp_reusing, decode_tga_reusing   | decode_bmp, decode_tga (src:     | rows moved within the file's buffer,     | readers_test: DecodeReusing...; fuzz     |
// |   (formats/bmp.cpp, formats/tga.cpp)     |   the decoders from a span)      |   each toward its start                  |   targets bmp and tga compare both       |
// | accumulate_histogram, accumulate_        | accumulate_histogram (32-bit     | palette/histogram.cpp: a counter's place | fast_paths_test: HistogramAgrees (whole, |
// |   histogram_share (palette/histogram.cpp,|   counts of every colour)        |   is the sum of one value a channel; a   |   by shares, on two threads; every       |
// |   places by table, 16-bit counts widened |                                  |   bucket widens before any count wraps;  |   bucket given a slot); histogram_test:  |
// |   at 65535, a bucket's counts in a slot  |                                  |   a slot is one bucket's alone, zero     |   SlotsAreAnnounced...                   |
// |   given at its first pixel, pages asked  |                                  |   until its first count; a bucket is in  |                                          |
// |   for in batches; two shares of buckets) |                                  |   one share, counted in pixel order      |                                          |
// | choose_colours (palette/fast_selection)  | choose_colours                   | palette/fast_selection.cpp (header)      | fast_paths_test: ChooseColoursAgrees     |
// | palette pass and texture stage on two    | count_textures, convert_textures | pipeline/palette_pass.cpp and            | palette_pass_test (lines and             |
// |   threads (pipeline/palette_pass.cpp:    |   (one thread, reference_        |   texture_stage.cpp (headers): lines     |   histogram; folders of one and two      |
// |   each texture counted by both threads,  |   stages.cpp), in                |   and files in the same order; each      |   textures), texture_pipeline_test       |
// |   a share of buckets each;               |   straightforward_operations()   |   texture's shares both counted before   |   (mixed folders: files and stretches)   |
// |   texture_stage.cpp)                     |                                  |   the next texture's                     |                                          |
// | a whole run (fast_operations)            | straightforward_operations()     | all of the above                         | fast_paths_test: WholeFolders...,        |
// |                                          |                                  |                                          |   texture_pipeline_test                  |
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
// every match and halving straightforward (reference_stages.cpp).
void count_textures(Console& console, ColourHistogram& histogram, const std::vector<TextureSource>& sources,
                    std::vector<std::uint8_t>& spare);
void convert_textures(RunContext& context, const FolderSnapshot& listing, const std::vector<TextureSource>& sources);

// A run with every hot operation straightforward.
const HotOperations& straightforward_operations();

}  // namespace quorl::reference
