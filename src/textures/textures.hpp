// Turning texture files into the game's .map textures, with mip levels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/source_image.hpp"

namespace quorl {

struct RunContext;

// Replaces the first occurrence of from (bytes compared exactly) by to and
// ends the name right after it. False when from does not occur.
bool rewrite_name(std::string& name, const std::string& from, const std::string& to);

// ARGB4444 words, little-endian, from 4-byte pixels: each channel keeps
// its top four bits.
std::vector<std::uint8_t> pack_argb4444(const SourceImage& image);

// Halves width and height with a 2 × 2 box filter (each byte the floor of
// the mean of four). The image must have even, non-zero sizes.
void halve_image(SourceImage& image, int bytes_per_pixel);

// Makes levels 1..3 from the level-0 image; name is the lower-cased level
// name ending in "0.map".
void make_mip_levels(RunContext& context, SourceImage& image, std::string name, int bytes_per_pixel);

void convert_bmp_texture(RunContext& context, const std::string& name);
void convert_tga_texture(RunContext& context, const std::string& name);

}  // namespace quorl
