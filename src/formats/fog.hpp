// The folder's fog bitmap, read as the tool reads it: the luminance table
// fades to the colour of its first pixel.
#pragma once

#include <optional>

#include "formats/decoding.hpp"
#include "formats/game_layout.hpp"

namespace quorl {

struct Fog {
    bool found = false;         // the folder has an entry named fog.bmp (letter case ignored)
    Decoded decoded;            // how the bitmap decoder took it
    std::optional<Rgb> colour;  // nothing when it is no image of at least one pixel
};

// Reads the current directory's fog bitmap by the name the folder stores
// (FOG.BMP, say). Its first pixel is the bitmap decoder's first: the top
// row of a 24-bit file, the bottom row of an 8-bit one.
Fog read_fog();

}  // namespace quorl
