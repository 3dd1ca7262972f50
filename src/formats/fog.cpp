/*
 * Decodes the first matching entry in listing order, and reports it as found even when decoding
 * fails.
 */
#include "formats/fog.hpp"

#include "formats/directory.hpp"
#include "formats/folder_files.hpp"
#include "formats/texture_read.hpp"

namespace quorl {

Fog read_fog() {
    Fog fog;
    const auto entries = find_entries(kFogBitmap);
    if (entries.empty()) return fog;
    fog.found = true;
    SourceImage image;
    fog.decoded = read_bmp(entries.front(), image);
    // The pixel's bytes lie blue, green, red, so they are taken backwards.
    if (fog.decoded && !image.pixels.empty()) fog.colour = Rgb{image.pixels[2], image.pixels[1], image.pixels[0]};
    return fog;
}

}  // namespace quorl
