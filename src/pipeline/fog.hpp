// The folder's fog bitmap, read as the tool reads it: the tables step and
// quorl-view both take it from here.
#pragma once

#include <optional>

#include "formats/formats.hpp"
#include "palette/colour.hpp"

namespace quorl {

// The folder's fog bitmap ("fog.bmp", letter case ignored): the luminance
// table fades to the colour of its first pixel (the bitmap reader's first
// row: the top row of a 24-bit file, the bottom row of an 8-bit one).
struct Fog {
    bool found = false;
    Decoded decoded;            // how the bitmap reader took it
    std::optional<Rgb> colour;  // nothing when it is no image of at least one pixel
};
Fog read_fog();

}  // namespace quorl
