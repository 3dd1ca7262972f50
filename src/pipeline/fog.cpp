#include "pipeline/fog.hpp"

#include "formats/directory.hpp"

namespace quorl {

Fog read_fog() {
    Fog fog;
    const auto entries = find_entries("fog.bmp");
    if (entries.empty()) return fog;
    fog.found = true;
    // Opened by the name the folder stores (FOG.BMP, say).
    SourceImage image;
    fog.decoded = read_bmp(entries.front(), image);
    if (fog.decoded && !image.pixels.empty()) fog.colour = Rgb{image.pixels[2], image.pixels[1], image.pixels[0]};
    return fog;
}

}  // namespace quorl
