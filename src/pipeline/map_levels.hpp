// The .map files of a texture as the tool makes them from its decoded
// source: the buffer of each level, and every level's bytes for a folder
// that is not dithered. Nothing here reads, writes or prints; the texture
// stage and quorl-view both use it.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/folder_files.hpp"
#include "formats/source_image.hpp"
#include "matching/fast_matching.hpp"

namespace quorl {

// The .map buffer of one level, made again in file: the header, then the
// ARGB4444 words for 4-byte pixels, or room for the palette indices
// (which the matcher fills) for 3-byte pixels.
void prepare_map_file(const SourceImage& level, int bytes_per_pixel, std::vector<std::uint8_t>& file);

// The bytes of every .map the tool writes for a source without dithering,
// level 0 first: one level, or for the top of a mip chain as many as the
// box filter allows of kMipLevels. 3-byte pixels are matched by matcher
// with no error carried.
std::vector<std::vector<std::uint8_t>> undithered_map_files(const SourceImage& source, int bytes_per_pixel,
                                                            bool mip_chain, WeightedMatcher& matcher);

}  // namespace quorl
