// The palette benchmark's helper (bench/palette_bench.sh), on a folder the
// tool has run over:
//   quorl_palette_yardstick picture DIR OUT.ppm
//     every level-0 pixel of the textures that use the palette, in the
//     tool's order, in one square picture (the last row completed with
//     pixels from the start), for the general-purpose quantisers;
//   quorl_palette_yardstick figures DIR
//     the folder-wide figures of the .map files quorl wrote, measured as
//     quorl-view measures each texture: pixel-weighted mean ΔE, the 99th
//     percentile (nearest rank) and the share above ΔE 10.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/formats.hpp"
#include "formats/map_file.hpp"
#include "rules/texture_road.hpp"
#include "platform/platform.hpp"
#include "view/quality.hpp"

using namespace quorl;

namespace {

int picture(const std::string& out) {
    std::vector<std::uint8_t> rgb;
    const auto textures = read_folder_textures(Folder::current(), [](const SourceImage&) {});
    for (const auto& t : textures) {
        if (!t.palette) continue;
        const std::uint8_t* p = t.level0.pixels.data();
        const size_t n = static_cast<size_t>(t.level0.width) * static_cast<size_t>(t.level0.height);
        for (size_t i = 0; i < n; ++i, p += 3) rgb.insert(rgb.end(), {p[2], p[1], p[0]});
    }
    const size_t pixels = rgb.size() / 3;
    if (pixels == 0) return 1;
    size_t side = static_cast<size_t>(std::sqrt(static_cast<double>(pixels)));
    while (side * side < pixels) ++side;
    for (size_t i = 0; rgb.size() < side * side * 3; ++i) rgb.insert(rgb.end(), rgb.begin() + 3 * i, rgb.begin() + 3 * i + 3);
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) return 1;
    std::fprintf(f, "P6\n%zu %zu\n255\n", side, side);
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    return std::fclose(f) == 0 ? 0 : 1;
}

int figures(const std::string& folder) {
    const auto act = read_regular_file(folder + ".act", 768);
    if (!act || act->size() != 768) return 1;
    Palette palette;
    std::memcpy(palette.data(), act->data(), 768);
    view::DifferenceCache cache(palette);
    std::vector<double> all, differences;
    const auto textures = read_folder_textures(Folder::current(), [](const SourceImage&) {});
    for (const auto& t : textures) {
        if (!t.palette) continue;
        const auto file = read_regular_file(t.map, kMaxMapFileBytes);
        if (!file) return 1;
        const MapRead map = decode_map(*file);
        view::indexed_differences(t.level0, map.image.pixels, cache, differences);
        all.insert(all.end(), differences.begin(), differences.end());
    }
    if (all.empty()) return 1;
    double sum = 0;
    size_t lost = 0;
    for (double d : all) sum += d, lost += d > colour::kLostDifference;
    const size_t rank = (all.size() * 99 + 99) / 100;
    std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(rank - 1), all.end());
    std::printf("%.4f %.4f %.4f\n", sum / static_cast<double>(all.size()), all[rank - 1],
                static_cast<double>(lost) / static_cast<double>(all.size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s picture DIR OUT.ppm | figures DIR\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const std::string out = argc > 3 ? platform::path_name(std::filesystem::absolute(argv[3])) : "";
    if (!platform::change_directory(argv[2])) return 2;
    const auto here = platform::current_directory();
    const std::string folder = here->substr(here->rfind(platform::path_separator()) + 1);
    if (mode == "picture" && argc == 4) return picture(out);
    if (mode == "figures") return figures(folder);
    return 2;
}
