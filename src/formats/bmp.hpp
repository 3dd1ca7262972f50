// Bitmaps (.bmp). Files in the layout the game's tools always wrote (a
// 54-byte header and 24 bits, or 8 bits with a 256-entry colour table at
// 54 and the indices at 1078) decode exactly as they always did, row order
// included. Beyond that the decoder honours what standard files carry, and
// refuses what it cannot decode completely.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/decoding.hpp"
#include "formats/source_image.hpp"

namespace quorl {

// Decodes a whole file held in memory, never reading past the span. An
// 8-bit bitmap is expanded to 3 bytes per pixel; its buffer row 0 is the
// bottom of the picture, a 24-bit one's the top.
Decoded decode_bmp(std::span<const std::uint8_t> file, SourceImage& image);
// The same decoding of a file held in a buffer of its own, which it may
// take for the image: the pixels are then moved into place inside it
// (24-bit bitmaps) and the image's previous memory is left in file, to
// read the next file into. Otherwise file is left as it was. The image
// and the result are exactly decode_bmp's.
Decoded decode_bmp_reusing(std::vector<std::uint8_t>& file, SourceImage& image);

}  // namespace quorl
