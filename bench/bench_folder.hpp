// The benchmark folders: smooth textures with some grain, written as
// plain 24-bit bitmaps, with the entries a terrain folder usually holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "formats/source_image.hpp"

namespace quorl::bench {

// A smooth picture with some grain, like a terrain texture.
inline SourceImage natural_texture(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grain(-12, 12);
    const int tint = static_cast<int>(seed % 7) * 12;
    SourceImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = (static_cast<size_t>(y) * width + x) * 3;
            const int g = grain(random);
            image.pixels[at] = static_cast<std::uint8_t>(std::clamp(40 + tint + x * 64 / width + g, 0, 255));
            image.pixels[at + 1] = static_cast<std::uint8_t>(std::clamp(100 + y * 48 / height + g, 0, 255));
            image.pixels[at + 2] =
                static_cast<std::uint8_t>(std::clamp(80 + tint / 2 + (x + y) * 40 / width + g, 0, 255));
        }
    }
    return image;
}

// A bottom-up 24-bit bitmap in the fixed 54-byte layout.
inline void write_bmp24(const std::filesystem::path& path, const SourceImage& image) {
    std::ofstream out(path, std::ios::binary);
    const std::uint32_t data = static_cast<std::uint32_t>(image.pixels.size());
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(v >> (8 * i)));
    };
    out.put('B');
    out.put('M');
    put(54 + data, 4), put(0, 4), put(54, 4), put(40, 4);
    put(static_cast<std::uint32_t>(image.width), 4), put(static_cast<std::uint32_t>(image.height), 4);
    put(1, 2), put(24, 2), put(0, 4), put(data, 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    const size_t row = static_cast<size_t>(image.width) * 3;
    for (int r = image.height - 1; r >= 0; --r)
        out.write(reinterpret_cast<const char*>(&image.pixels[static_cast<size_t>(r) * row]),
                  static_cast<std::streamsize>(row));
}

struct FolderShape {
    int textures = 32;     // of size × size, named texN0.bmp (automatic mip levels)
    int size = 256;
    int big = 1024;        // one more of big × big (0: none)
    bool sky = true;       // a 32-bit TGA of 256 × 256
    bool fog = true;       // fog.bmp
    bool dither = true;    // the dither marker
};

// Writes a fresh folder of that shape at dir (whatever was there goes).
// The default shape is the benchmark folder: 32 textures of 256 × 256
// with mip names, one of 1024 × 1024, a 32-bit TGA, fog.bmp, the dither
// marker and no terrain .act.
inline void make_benchmark_folder(const std::filesystem::path& dir, const FolderShape& shape) {
    namespace fs = std::filesystem;
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (int t = 0; t < shape.textures; ++t)
        write_bmp24(dir / ("tex" + std::to_string(t) + "0.bmp"),
                    natural_texture(shape.size, shape.size, 100 + static_cast<unsigned>(t)));
    if (shape.big > 0) write_bmp24(dir / "big0.bmp", natural_texture(shape.big, shape.big, 7));
    if (shape.fog) write_bmp24(dir / "fog.bmp", natural_texture(8, 8, 9));
    if (shape.dither) std::ofstream(dir / "dither") << "";
    if (shape.sky) {
        std::ofstream sky(dir / "sky0.tga", std::ios::binary);
        const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 32, 8};
        sky.write(reinterpret_cast<const char*>(header), 18);
        std::mt19937 random(5);
        for (int i = 0; i < 256 * 256 * 4; ++i) sky.put(static_cast<char>(random()));
    }
}

}  // namespace quorl::bench
