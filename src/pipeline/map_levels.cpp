/*
 * Builds .map files in memory, level by level: each buffer gets its header and any 16-bit pixels
 * first, then palette indices are matched in behind the header, and the image is halved for the
 * next level.
 */
#include "pipeline/map_levels.hpp"

#include <span>

#include "formats/formats.hpp"
#include "textures/textures.hpp"

namespace quorl {

void prepare_map_file(const SourceImage& level, int bytes_per_pixel, std::vector<std::uint8_t>& file) {
    const bool sixteen_bit = bytes_per_pixel == 4;
    const size_t pixels = static_cast<size_t>(level.width) * static_cast<size_t>(level.height);
    // A 4 by 2 level needs 16 bytes after the header as ARGB4444, or 8 as indices.
    file.resize(kMapHeaderBytes + pixels * (sixteen_bit ? 2 : 1));
    put_map_header(level.width, level.height, sixteen_bit,
                   std::span<std::uint8_t, kMapHeaderBytes>(file.data(), kMapHeaderBytes));
    if (sixteen_bit) pack_argb4444(level, std::span(file).subspan(kMapHeaderBytes));
}

std::vector<std::vector<std::uint8_t>> undithered_map_files(const SourceImage& source, int bytes_per_pixel,
                                                            bool mip_chain, WeightedMatcher& matcher) {
    std::vector<std::vector<std::uint8_t>> files;
    SourceImage level = source;
    for (;;) {
        files.emplace_back();
        prepare_map_file(level, bytes_per_pixel, files.back());
        if (bytes_per_pixel == 3) {
            DitherState off;
            matcher.quantise(off, level, std::span(files.back()).subspan(kMapHeaderBytes));
        }
        // Tested after a level is stored, so even a source too small to halve yields level 0.
        if (!mip_chain || files.size() == kMipLevels || !can_halve(level)) return files;
        halve_image(level, bytes_per_pixel);
    }
}

}  // namespace quorl
