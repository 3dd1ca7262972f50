#include "matching/fast_matching.hpp"

#include <cmath>
#include <cstdlib>
#include <new>

namespace quorl {
namespace {

// The carried errors stay within ±85 (a third of 255), so a target minus
// its error lies in -85..340; the grid and the answer table cover
// -96..415 (512 values a channel).
constexpr std::int32_t kWeightedOrigin = -96;
constexpr std::uint32_t kWeightedSpan = 512;
// Euclidean targets are 0..~485 (the alpha table's scaled colour).
constexpr std::int32_t kEuclidOrigin = 0;

constexpr int kCacheBits = 16;  // 64 Ki entries (320 KiB): stays in the processor cache

// The answer table: 512³ one-byte cells. A page holds a cube of 16 × 16 × 16
// targets, so the smooth colours of a texture share few pages.
constexpr size_t kAnswerCells = size_t{kWeightedSpan} * kWeightedSpan * kWeightedSpan;
constexpr std::uint32_t kPageBits = 12;
constexpr std::uint32_t kPages = static_cast<std::uint32_t>(kAnswerCells >> kPageBits);

// The cell of the target (r, g, b), each 0..511 from the origin: bits
// 27..12 the page (the high five bits of each channel), bits 11..0 the
// place in the page (the low four bits of each channel).
inline std::uint32_t answer_cell(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return ((r & 0x1F0u) << 18) | ((g & 0x1F0u) << 13) | ((b & 0x1F0u) << 8) | ((r & 15u) << 8) |
           ((g & 15u) << 4) | (b & 15u);
}

// A third of a difference of two channel values (-255..255), truncated
// toward zero as the division does.
struct Thirds {
    std::int8_t of[511];
    constexpr Thirds() : of() {
        for (int d = -255; d <= 255; ++d) of[d + 255] = static_cast<std::int8_t>(d / 3);
    }
};
constexpr Thirds kThirds;

}  // namespace

WeightedMatcher::WeightedMatcher(const Palette& palette)
    : palette_(palette),
      grid_(palette_, kWeightedOrigin),
      cache_keys_(size_t{1} << kCacheBits, 0),
      cache_values_(size_t{1} << kCacheBits, 0) {
    for (int e = 0; e < 256; ++e) {
        red_[e] = palette_[static_cast<size_t>(e)].red;
        green_[e] = palette_[static_cast<size_t>(e)].green;
        blue_[e] = palette_[static_cast<size_t>(e)].blue;
    }
}

WeightedMatcher::~WeightedMatcher() { std::free(answers_); }

std::uint8_t WeightedMatcher::scan(std::int32_t red, std::int32_t green, std::int32_t blue) const {
    std::int32_t best_distance = 0x7FFFFFF8;
    int best = 0;
    for (int i = 0; i < kMatchableEntries; ++i) {
        const std::int32_t d = weighted_distance(red_[i] - red, green_[i] - green, blue_[i] - blue);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return static_cast<std::uint8_t>(best);
}

std::uint8_t WeightedMatcher::nearest(std::int32_t red, std::int32_t green, std::int32_t blue) {
    using Grid = CandidateGrid<WeightedGridMetric>;
    const std::int32_t r = red - kWeightedOrigin, g = green - kWeightedOrigin, b = blue - kWeightedOrigin;
    // Outside what a run can produce: the plain scan.
    if (r < 0 || g < 0 || b < 0 || r >= Grid::kSpan || g >= Grid::kSpan || b >= Grid::kSpan)
        return scan(red, green, blue);
    const std::uint32_t key = (static_cast<std::uint32_t>(r) << 18) | (static_cast<std::uint32_t>(g) << 9) |
                              static_cast<std::uint32_t>(b);
    const std::uint32_t slot = (key * 2654435761u) >> (32 - kCacheBits);
    if (cache_keys_[slot] == key + 1) return cache_values_[slot];

    int count = 0;
    const std::uint8_t* candidates = grid_.candidates(r, g, b, count);
    // Candidates come in index order: the strict comparison keeps the
    // lowest index among equal distances, as the full scan does.
    std::int32_t best_distance = 0x7FFFFFF8;
    int best = 0;
    for (int k = 0; k < count; ++k) {
        const int e = candidates[k];
        const std::int32_t d = weighted_distance(red_[e] - red, green_[e] - green, blue_[e] - blue);
        if (d < best_distance) {
            best_distance = d;
            best = e;
        }
    }
    cache_keys_[slot] = key + 1;
    cache_values_[slot] = static_cast<std::uint8_t>(best);
    return static_cast<std::uint8_t>(best);
}

std::uint8_t WeightedMatcher::fill(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t cell) {
    const std::uint8_t best = nearest(static_cast<std::int32_t>(r) + kWeightedOrigin,
                                      static_cast<std::int32_t>(g) + kWeightedOrigin,
                                      static_cast<std::int32_t>(b) + kWeightedOrigin);
    std::uint8_t& written = page_written_[cell >> kPageBits];
    if (written == 0) {
        if (pages_written_ == kMaxAnswerPages) return best;  // the cache answers in this page
        written = 1;
        ++pages_written_;
    }
    answers_[cell] = static_cast<std::uint8_t>(best + 1);
    return best;
}

std::uint8_t WeightedMatcher::match(DitherState& dither, const std::uint8_t* bgr) {
    const std::int32_t blue = bgr[0], green = bgr[1], red = bgr[2];
    if (dither.enabled == 0) return nearest(red, green, blue);
    // Palette colour plus error against the source is palette colour
    // against the source minus the error.
    const std::uint8_t best = nearest(red - dither.error_red, green - dither.error_green,
                                      blue - dither.error_blue);
    dither.error_red = (red_[best] - red) / 3;
    dither.error_green = (green_[best] - green) / 3;
    dither.error_blue = (blue_[best] - blue) / 3;
    return best;
}

template <bool Dithered>
void WeightedMatcher::quantise_pixels(DitherState& dither, const std::uint8_t* pixels, size_t count,
                                      std::uint8_t* out) {
    const std::uint8_t* const answers = answers_;
    std::int32_t error_red = Dithered ? dither.error_red : 0;
    std::int32_t error_green = Dithered ? dither.error_green : 0;
    std::int32_t error_blue = Dithered ? dither.error_blue : 0;
    for (size_t i = 0; i < count; ++i, pixels += 3) {
        const std::int32_t blue = pixels[0], green = pixels[1], red = pixels[2];
        const std::int32_t tr = red - error_red, tg = green - error_green, tb = blue - error_blue;
        const auto r = static_cast<std::uint32_t>(tr - kWeightedOrigin);
        const auto g = static_cast<std::uint32_t>(tg - kWeightedOrigin);
        const auto b = static_cast<std::uint32_t>(tb - kWeightedOrigin);
        std::uint8_t best;
        // One test for all three channels: a target below the origin wraps
        // to a huge unsigned value.
        if (((r | g | b) & ~(kWeightedSpan - 1)) == 0) {
            const std::uint32_t cell = answer_cell(r, g, b);
            const std::uint8_t kept = answers[cell];
            best = kept != 0 ? static_cast<std::uint8_t>(kept - 1) : fill(r, g, b, cell);
        } else {
            best = scan(tr, tg, tb);
        }
        out[i] = best;
        if constexpr (Dithered) {
            // A third of this match's plain error, truncated toward zero.
            error_red = kThirds.of[red_[best] - red + 255];
            error_green = kThirds.of[green_[best] - green + 255];
            error_blue = kThirds.of[blue_[best] - blue + 255];
        }
    }
    if constexpr (Dithered) {
        dither.error_red = error_red;
        dither.error_green = error_green;
        dither.error_blue = error_blue;
    }
}

void WeightedMatcher::quantise(DitherState& dither, const SourceImage& image,
                               std::span<std::uint8_t> indices) {
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (count == 0) return;
    if (answers_ == nullptr) {
        answers_ = static_cast<std::uint8_t*>(std::calloc(kAnswerCells, 1));
        if (answers_ == nullptr) throw std::bad_alloc();
        page_written_.assign(kPages, 0);
    }
    if (dither.enabled != 0) quantise_pixels<true>(dither, image.pixels.data(), count, indices.data());
    else quantise_pixels<false>(dither, image.pixels.data(), count, indices.data());
}

std::vector<std::uint8_t> WeightedMatcher::quantise(DitherState& dither, const SourceImage& image) {
    std::vector<std::uint8_t> indices(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    quantise(dither, image, indices);
    return indices;
}

EuclidMatcher::EuclidMatcher(const Palette& palette) : palette_(palette), grid_(palette_, kEuclidOrigin) {}

std::uint8_t EuclidMatcher::match(float red, float green, float blue) {
    using Grid = CandidateGrid<EuclidGridMetric>;
    const double r = red, g = green, b = blue;
    const double limit = Grid::kSpan;
    // NaN fails every comparison and so takes the plain scan too.
    if (!(r >= kEuclidOrigin && g >= kEuclidOrigin && b >= kEuclidOrigin && r < limit && g < limit &&
          b < limit))
        return match_colour_euclid(palette_, red, green, blue);
    int count = 0;
    const std::uint8_t* candidates =
        grid_.candidates(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b), count);
    std::int32_t best_distance = 9999999;
    int best = 0;
    for (int k = 0; k < count; ++k) {
        const Rgb& e = palette_[candidates[k]];
        // Exactly the full scan's arithmetic, summing order and truncation
        // included.
        const double dr = static_cast<double>(e.red) - r;
        const double dg = static_cast<double>(e.green) - g;
        const double db = static_cast<double>(e.blue) - b;
        const double distance = (db * db + dr * dr) + dg * dg;
        const auto truncated = static_cast<std::int32_t>(distance);
        if (truncated < best_distance) {
            best_distance = truncated;
            best = candidates[k];
        }
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace quorl
