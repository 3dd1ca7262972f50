// The benchmark folders, written as plain 24-bit bitmaps with the entries
// a terrain folder usually holds. Three looks of texture: smooth (one hue
// family, a ramp plus grain: the answer table hits almost always), photo
// (several hues, smooth variation plus fine grain, like photographed
// ground: tens of thousands of colours in a texture) and random (every
// pixel its own colour: the worst case).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

// Random numbers the same on every standard library: mt19937's output is
// fixed by the standard, its distributions are not.
class Draws {
public:
    explicit Draws(unsigned seed) : random_(seed) {}
    // 0..n-1
    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }
    double uniform() { return (static_cast<double>(random_()) + 0.5) / 4294967296.0; }
    // Standard normal (Box-Muller).
    double normal() {
        const double u = uniform(), v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }

private:
    std::mt19937 random_;
};

// Value noise of several octaves, 0..1: random values on a lattice, eased
// in between; each octave's lattice twice as fine and half as strong.
class ValueNoise {
public:
    ValueNoise(int size, Draws& draws) {
        for (int o = 0; o < kOctaves; ++o) {
            const int cells = std::max(1, size / (kCoarsest >> o));
            Octave& octave = octaves_[o];
            octave.cells = cells;
            octave.scale = static_cast<double>(cells) / size;
            octave.values.resize(static_cast<size_t>(cells) * cells);
            for (double& v : octave.values) v = draws.uniform();
        }
    }
    double at(int x, int y) const {
        double sum = 0, weight = 1, total = 0;
        for (const Octave& octave : octaves_) {
            sum += weight * octave.at(x, y);
            total += weight;
            weight /= 2;
        }
        return sum / total;
    }

private:
    static constexpr int kOctaves = 5;
    static constexpr int kCoarsest = 128;  // pixels between lattice points in the first octave
    struct Octave {
        int cells = 1;
        double scale = 1;
        std::vector<double> values;
        double value(int i, int j) const {
            return values[static_cast<size_t>((j % cells + cells) % cells) * cells + (i % cells + cells) % cells];
        }
        double at(int x, int y) const {
            const double fx = x * scale, fy = y * scale;
            const int i = static_cast<int>(fx), j = static_cast<int>(fy);
            auto ease = [](double t) { return t * t * (3 - 2 * t); };
            const double tx = ease(fx - i), ty = ease(fy - j);
            const double top = value(i, j) + (value(i + 1, j) - value(i, j)) * tx;
            const double bottom = value(i, j + 1) + (value(i + 1, j + 1) - value(i, j + 1)) * tx;
            return top + (bottom - top) * ty;
        }
    };
    Octave octaves_[kOctaves];
};

// Like a photograph of ground: value noise through a ramp of four random
// colours (the texture's own), plus Gaussian grain of sigma 6 a channel.
inline SourceImage photo_texture(int width, int height, unsigned seed) {
    Draws draws(seed);
    int ramp[4][3];
    for (auto& colour : ramp)
        for (int& channel : colour) channel = draws.below(256);
    const ValueNoise noise(std::max(width, height), draws);
    SourceImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double t = std::clamp(noise.at(x, y), 0.0, 1.0) * 3;
            const int segment = std::min(2, static_cast<int>(t));
            const double f = t - segment;
            const size_t at = (static_cast<size_t>(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c) {
                const double base = ramp[segment][c] + (ramp[segment + 1][c] - ramp[segment][c]) * f;
                const long v = std::lround(base + 6 * draws.normal());
                image.pixels[at + 2 - static_cast<size_t>(c)] = static_cast<std::uint8_t>(std::clamp(v, 0L, 255L));
            }
        }
    }
    return image;
}

// Every pixel a uniformly random colour.
inline SourceImage random_texture(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    SourceImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 3);
    for (std::uint8_t& byte : image.pixels) byte = static_cast<std::uint8_t>(random());
    return image;
}

enum class Look { smooth, photo, random };

inline SourceImage texture(Look look, int width, int height, unsigned seed) {
    switch (look) {
    case Look::photo: return photo_texture(width, height, seed);
    case Look::random: return random_texture(width, height, seed);
    case Look::smooth: break;
    }
    return natural_texture(width, height, seed);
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
    Look look = Look::smooth;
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
                    texture(shape.look, shape.size, shape.size, 100 + static_cast<unsigned>(t)));
    if (shape.big > 0) write_bmp24(dir / "big0.bmp", texture(shape.look, shape.big, shape.big, 7));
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

// A folder of count textures of 8 x 8 (one colour pattern each) and a
// terrain palette, so that a run's time is the files' and not the colour
// choice's. Named tNNNNN_0.bmp (mip: each asks whether its tNNNNN_1.bmp
// exists, then gets three levels) or tNNNNNx.bmp (plain).
inline void make_many_small_folder(const std::filesystem::path& dir, int count, bool mip) {
    namespace fs = std::filesystem;
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i) {
        SourceImage image;
        image.width = image.height = 8;
        image.pixels.resize(8 * 8 * 3);
        for (int k = 0; k < 8 * 8 * 3; ++k) image.pixels[static_cast<size_t>(k)] = static_cast<std::uint8_t>(i * 7 + k * 13);
        char name[32];
        std::snprintf(name, sizeof name, mip ? "t%05d_0.bmp" : "t%05dx.bmp", i);
        write_bmp24(dir / name, image);
    }
    std::ofstream act(dir / "terrain.act", std::ios::binary);
    for (int i = 0; i < 768; ++i) act.put(static_cast<char>(i * 37));
}

}  // namespace quorl::bench
