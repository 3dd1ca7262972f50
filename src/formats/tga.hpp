// TGA files (.tga): true colour, uncompressed or run-length encoded. Files
// as the game's tools wrote them (an 18-byte header straight before the
// pixels, bottom row first) decode exactly as they always did. Beyond
// that the decoder honours what standard files carry (an ID field, a
// colour map to skip, top-down or right-to-left order), and refuses what
// it cannot decode completely.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/decoding.hpp"
#include "formats/source_image.hpp"

namespace quorl {

// Decodes a whole file held in memory, never reading past the span, when
// its pixel depth is the asked one (24 or 32); buffer row 0 is the top of
// the picture.
Decoded decode_tga(std::span<const std::uint8_t> file, int depth, SourceImage& image);
// The same decoding of a file held in a buffer of its own, which it may
// take for the image: the pixels of an uncompressed file are then moved
// into place inside it and the image's previous memory is left in file, to
// read the next file into. Otherwise file is left as it was. The image and
// the result are exactly decode_tga's.
Decoded decode_tga_reusing(std::vector<std::uint8_t>& file, int depth, SourceImage& image);

}  // namespace quorl
