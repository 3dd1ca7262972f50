// What quorl-palette counts and measures of a folder's textures: their
// distinct colours, and each palette texture's level-0 figures under a
// palette, as quorl matches it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "colour/colour_difference.hpp"
#include "colour/summary.hpp"
#include "formats/source_image.hpp"
#include "palette/colour.hpp"
#include "palette_tool/counted_colours.hpp"
#include "rules/texture_road.hpp"

namespace quorl::palette_tool {

// Every distinct colour of the levels handed in, with its count, in
// ascending order of red, green, blue.
class ColourCounts {
public:
    ColourCounts() : counts_(std::make_unique<std::uint32_t[]>(kColours)) {}
    void add(const SourceImage& image) {
        const std::uint8_t* p = image.pixels.data();
        const size_t n = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
        for (size_t i = 0; i < n; ++i, p += 3) ++counts_[(std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0]];
        pixels_ += n;
    }
    std::vector<CountedColour> distinct() const {
        std::vector<CountedColour> out;
        for (std::uint32_t key = 0; key < kColours; ++key)
            if (counts_[key] != 0)
                out.push_back({Rgb{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                                   static_cast<std::uint8_t>(key)},
                               counts_[key]});
        return out;
    }
    std::uint64_t pixels() const { return pixels_; }

    // Once distinct() is taken: each colour's number in it, in place of its
    // count.
    void number_colours() {
        std::uint32_t next = 0;
        for (std::uint32_t key = 0; key < kColours; ++key)
            if (counts_[key] != 0) counts_[key] = next++;
    }
    // The numbers of an image's colours, pixel by pixel.
    std::vector<std::uint32_t> numbers(const SourceImage& image) const {
        const std::uint8_t* p = image.pixels.data();
        std::vector<std::uint32_t> out(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
        for (size_t i = 0; i < out.size(); ++i, p += 3)
            out[i] = counts_[(std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0]];
        return out;
    }
    void release() { counts_.reset(); }

private:
    static constexpr std::uint32_t kColours = 1u << 24;
    std::unique_ptr<std::uint32_t[]> counts_;  // zeroed: the system gives the pages as they are touched
    std::uint64_t pixels_ = 0;
};

// Level 0's figures of each palette texture under one palette, and the
// pixel-weighted mean over all of them.
struct Figures {
    std::vector<std::optional<colour::Quality>> textures;
    double mean = 0;
};

// What the figures of any palette are measured on: each palette texture's
// level-0 pixels as numbers of the distinct colours, and each distinct
// colour in CIELAB as the viewer converts it.
struct FigureInput {
    std::vector<std::vector<std::uint32_t>> numbers;  // by texture; empty for the others
    std::vector<colour::Lab> lab;                       // by colour number
};

// The figures of every texture; on two threads, the textures split in two
// at half the pixels (each thread measures its own textures, so the
// figures do not depend on which ends first).
Figures measure(const std::vector<FolderTexture>& textures, const FigureInput& input, const Palette& palette,
                bool two_threads);

}  // namespace quorl::palette_tool
