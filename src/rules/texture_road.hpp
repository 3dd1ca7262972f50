// A texture's road as the tool takes it: which sources a folder holds and
// in which order, how each is read, halved into mip levels and matched,
// and the .map bytes of each level. Nothing here prints or changes
// directory; the texture stage, the palette pass, quorl-view and
// quorl-palette all take their textures this way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/folder_files.hpp"
#include "formats/source_image.hpp"
#include "formats/source_names.hpp"
#include "formats/texture_read.hpp"
#include "matching/fast_matching.hpp"
#include "rules/folder.hpp"
#include "textures/textures.hpp"

namespace quorl {

// The folder's textures in the order the tool takes them: every "*.bmp"
// entry, then every "*.tga" entry, each kind in listing order.
std::vector<TextureSource> texture_sources(const Folder& folder);

// Reads and decodes one source of the folder under the rule given, the
// file read into file (its memory used again from source to source).
TextureRead read_source(const Folder& folder, const TextureSource& source, TextureRule rule,
                        std::vector<std::uint8_t>& file, SourceImage& image);

// Whether the palette pass counts a source so read: decoded with three
// bytes a pixel (a bitmap, or a TGA of 24 bits; a 32-bit TGA is not).
inline bool counted_in_palette(const TextureRead& read) { return read.decoded && read.bytes_per_pixel == 3; }

// How the source's levels are named in this folder (texture_names): its
// level-0 .map, and whether a mip chain is made, which the folder's "1"
// sibling prevents.
TextureNames level_names(const Folder& folder, const TextureSource& source);

// Whether the folder holds the dither marker.
bool folder_dithered(const Folder& folder);

// One texture of a folder as the texture stage takes it.
struct FolderTexture {
    std::string source;     // as the folder stores it
    std::string map;        // its level-0 .map
    bool read = false;      // decoded by the tool's readers
    std::string refusal;    // why not, in plain words
    bool palette = false;   // its pixels become palette indices (3-byte pixels, not too wide)
    bool counted = false;   // its level 0 counts toward the tool's own colour choice
    SourceImage level0;     // 3-byte pixels when read as such
};

// The folder's textures in the tool's order; each level the tool matches
// with palette indices (level 0 and the mip levels it makes) is handed to
// each_level once.
std::vector<FolderTexture> read_folder_textures(const Folder& folder,
                                                const std::function<void(const SourceImage&)>& each_level);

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
