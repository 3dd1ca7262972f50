#include "textures/textures.hpp"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#endif

#include "formats/source_names.hpp"

namespace quorl {

bool rewrite_name(std::string& name, const std::string& from, const std::string& to) {
    const size_t at = name.find(from);
    if (at == std::string::npos) return false;
    name.resize(at);
    name += to;
    return true;
}

std::vector<std::uint8_t> pack_argb4444(const SourceImage& image) {
    std::vector<std::uint8_t> words(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 2);
    pack_argb4444(image, words);
    return words;
}

void pack_argb4444(const SourceImage& image, std::span<std::uint8_t> words) {
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    const std::uint8_t* p = image.pixels.data();
    std::uint8_t* out = words.data();
    for (size_t i = 0; i < count; ++i, p += 4, out += 2) {
        out[0] = static_cast<std::uint8_t>((p[1] & 0xF0) | (p[0] >> 4));  // green, blue
        out[1] = static_cast<std::uint8_t>((p[3] & 0xF0) | (p[2] >> 4));  // alpha, red
    }
}

bool can_halve(const SourceImage& image) {
    return image.width != 0 && image.height != 0 && image.width % 2 == 0 && image.height % 2 == 0;
}

namespace {

template <size_t P>
void halve_rows(const std::uint8_t* source, std::uint8_t* half, size_t w, size_t h) {
    const size_t half_w = w / 2;
    for (size_t i = 0; i + 1 < h; i += 2) {
        const std::uint8_t* top = source + i * w * P;
        const std::uint8_t* bottom = top + w * P;
        std::uint8_t* out = half + (i / 2) * half_w * P;
        for (size_t j = 0; j < half_w; ++j, top += 2 * P, bottom += 2 * P, out += P) {
            for (size_t k = 0; k < P; ++k) {
                const unsigned sum = top[k] + top[P + k] + bottom[k] + bottom[P + k];
                out[k] = static_cast<std::uint8_t>(sum >> 2);
            }
        }
    }
}

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
// Three bytes a pixel, a pair of input pixels at a time: their eight bytes
// from each row widened to 16 bits, the rows added, then each pixel's
// three sums to its neighbour's (six bytes on): the same four-byte sums,
// shifted, as halve_rows. Each output is written as four bytes, the
// fourth overwritten by the next output; a row's last pixel, whose eight
// bytes would reach past the row, is done one byte at a time.
void halve_rows_of_three(const std::uint8_t* source, std::uint8_t* half, size_t w, size_t h) {
    const size_t half_w = w / 2;
    if (half_w == 0) return;
    const __m128i zero = _mm_setzero_si128();
    for (size_t i = 0; i + 1 < h; i += 2) {
        const std::uint8_t* top = source + i * w * 3;
        const std::uint8_t* bottom = top + w * 3;
        std::uint8_t* out = half + (i / 2) * half_w * 3;
        for (size_t j = 0; j + 1 < half_w; ++j, top += 6, bottom += 6, out += 3) {
            const __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
            const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)), zero);
            const __m128i rows = _mm_add_epi16(t, b);
            const __m128i sums = _mm_srli_epi16(_mm_add_epi16(rows, _mm_srli_si128(rows, 6)), 2);
            const auto bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sums, sums)));
            std::memcpy(out, &bytes, 4);
        }
        for (size_t k = 0; k < 3; ++k) {
            const unsigned sum = top[k] + top[3 + k] + bottom[k] + bottom[3 + k];
            out[k] = static_cast<std::uint8_t>(sum >> 2);
        }
    }
}
#define QUORL_HALVE_SSE2 1
#endif

}  // namespace

void halve_image(const SourceImage& from, SourceImage& to, int bytes_per_pixel) {
    const size_t w = static_cast<size_t>(from.width), h = static_cast<size_t>(from.height);
    const size_t p = static_cast<size_t>(bytes_per_pixel);
    to.width = static_cast<std::int32_t>(w / 2);
    to.height = static_cast<std::int32_t>(h / 2);
    to.pixels.resize((w / 2) * (h / 2) * p);
#ifdef QUORL_HALVE_SSE2
    if (p == 3) halve_rows_of_three(from.pixels.data(), to.pixels.data(), w, h);
#else
    if (p == 3) halve_rows<3>(from.pixels.data(), to.pixels.data(), w, h);
#endif
    else halve_rows<4>(from.pixels.data(), to.pixels.data(), w, h);
}

void halve_image(SourceImage& image, int bytes_per_pixel) {
    SourceImage half;
    halve_image(image, half, bytes_per_pixel);
    image = std::move(half);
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
    static const char* const kLevelEndings[kMipLevels] = {"0.map", "1.map", "2.map", "3.map"};
    for (int level = 1; level < kMipLevels; ++level) {
        rewrite_name(chain, kLevelEndings[level - 1], kLevelEndings[level]);
        names.levels[static_cast<size_t>(level - 1)] = chain;
    }
    return names;
}

}  // namespace quorl
