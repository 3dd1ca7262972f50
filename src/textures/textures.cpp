#include "textures/textures.hpp"

#include "formats/directory.hpp"

namespace quorl {

bool rewrite_name(std::string& name, const std::string& from, const std::string& to) {
    const size_t at = name.find(from);
    if (at == std::string::npos) return false;
    name.resize(at);
    name += to;
    return true;
}

std::vector<std::uint8_t> pack_argb4444(const SourceImage& image) {
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<std::uint8_t> words(count * 2);
    for (size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &image.pixels[4 * i];
        words[2 * i] = static_cast<std::uint8_t>((p[1] & 0xF0) | (p[0] >> 4));      // green, blue
        words[2 * i + 1] = static_cast<std::uint8_t>((p[3] & 0xF0) | (p[2] >> 4));  // alpha, red
    }
    return words;
}

bool can_halve(const SourceImage& image) {
    return image.width != 0 && image.height != 0 && image.width % 2 == 0 && image.height % 2 == 0;
}

void halve_image(SourceImage& image, int bytes_per_pixel) {
    const size_t w = static_cast<size_t>(image.width), h = static_cast<size_t>(image.height);
    const size_t p = static_cast<size_t>(bytes_per_pixel);
    const size_t half_w = w / 2, half_h = h / 2;
    std::vector<std::uint8_t> half(half_w * half_h * p);
    for (size_t i = 0; i + 1 < h; i += 2) {
        for (size_t j = 0; j + 1 < w; j += 2) {
            for (size_t k = 0; k < p; ++k) {
                const unsigned sum = image.pixels[(i * w + j) * p + k] +
                                     image.pixels[(i * w + j + 1) * p + k] +
                                     image.pixels[((i + 1) * w + j) * p + k] +
                                     image.pixels[((i + 1) * w + j + 1) * p + k];
                half[((i / 2) * half_w + j / 2) * p + k] = static_cast<std::uint8_t>(sum >> 2);
            }
        }
    }
    image.pixels = std::move(half);
    image.width = static_cast<std::int32_t>(half_w);
    image.height = static_cast<std::int32_t>(half_h);
}

TextureNames texture_names(const std::string& source, const std::string& extension,
                           const std::function<bool(const std::string&)>& exists) {
    TextureNames names;
    names.level0 = source;
    if (!rewrite_name(names.level0, extension, ".map")) {
        const size_t at = lower_ascii(source).find(extension);
        if (at != std::string::npos) names.level0.resize(at);
        names.level0 += ".map";
    }
    // grass0.bmp, lowered, asks for grass1.bmp; the chain then starts from
    // grass0.map and each level rewrites the one before it. The rewrites
    // take the first occurrence, as the game's tools always did.
    std::string chain = lower_ascii(source);
    if (!rewrite_name(chain, "0" + extension, "1" + extension) || exists(chain)) return names;
    names.auto_mip = true;
    rewrite_name(chain, "1" + extension, "0.map");
    static const char* const kLevelEndings[4] = {"0.map", "1.map", "2.map", "3.map"};
    for (int level = 1; level <= 3; ++level) {
        rewrite_name(chain, kLevelEndings[level - 1], kLevelEndings[level]);
        names.levels[static_cast<size_t>(level - 1)] = chain;
    }
    return names;
}

}  // namespace quorl
