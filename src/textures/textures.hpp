// Turning decoded textures into the game's .map textures: the pixel forms,
// the mip levels and how every level is named. Nothing here touches a file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/folder_files.hpp"
#include "formats/source_image.hpp"

namespace quorl {

// Replaces the first occurrence of from (bytes compared exactly) by to and
// ends the name right after it. False when from does not occur.
bool rewrite_name(std::string& name, const std::string& from, const std::string& to);

// ARGB4444 words, little-endian, from 4-byte pixels: each channel keeps
// its top four bits.
std::vector<std::uint8_t> pack_argb4444(const SourceImage& image);
// The same into words (2 bytes a pixel), for a buffer used again and again.
void pack_argb4444(const SourceImage& image, std::span<std::uint8_t> words);

// The 2 × 2 box filter reads whole squares: only even, non-zero sizes halve.
bool can_halve(const SourceImage& image);

// Halves width and height with a 2 × 2 box filter (each byte the floor of
// the mean of four). The image must be one that can_halve.
void halve_image(SourceImage& image, int bytes_per_pixel);
// The same from one image into another (whose memory is reused).
void halve_image(const SourceImage& from, SourceImage& to, int bytes_per_pixel);

// How a source's levels are named. extension is ".bmp" or ".tga".
struct TextureNames {
    // Level 0: the source's own extension becomes ".map". A name whose
    // extension is not in lower case (WALL.BMP) has its first occurrence
    // in any case rewritten, so it gives WALL.map.
    std::string level0;
    // Whether levels 1..3 are made: the name holds "0" + extension
    // (letter case ignored) and no "1" sibling exists.
    bool auto_mip = false;
    // Levels 1..3 when auto_mip, lower case: grass0.bmp gives grass1.map,
    // grass2.map and grass3.map.
    std::array<std::string, kMipLevels - 1> levels;
};

// exists is asked (at most once) whether the lower-cased name of the "1"
// sibling is in the folder.
TextureNames texture_names(const std::string& source, const std::string& extension,
                           const std::function<bool(const std::string&)>& exists);

}  // namespace quorl
