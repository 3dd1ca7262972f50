// What the player sees: the game draws each pixel of a palette texture
// through one of the 32 light levels of the luminance table, so a pixel
// of entry e is shown, at row r, as entry lum[r][e]. Measured against the
// source colour faded exactly as the row fades a palette colour, before
// any rounding: what the table loses comes on top of what the palette
// lost.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "formats/source_image.hpp"
#include "palette/colour.hpp"
#include "colour/colour_difference.hpp"

namespace quorl::colour {

inline constexpr int kLightRows = 32;
// A large texture has too many colours to measure each at 32 levels in
// the time of a page: from 256 × 256 pixels up its colours are merged by
// the two low bits of each channel (per entry, as their mean), which moves
// a folder's figure by about 0.01 (by 0.02 on the benchmark's
// photograph-like folder, whose in-game figure is over 8).
inline constexpr size_t kMergeFrom = 65536;
inline constexpr int kMergeShift = 2;

// A colour on the 0..255 scale of each channel, not rounded.
struct FadedColour {
    double red = 0, green = 0, blue = 0;
};

// The source colour as row r fades a palette colour: with a fog colour,
// rows 0..15 from the fog to the colour, ((16 - r) F + r S) / 16, and
// rows 16..31 darker, S (40 - r) / 24; without, S (32 - r) / 32.
FadedColour faded(Rgb source, int row, const std::optional<Rgb>& fog);

// The row that fades nothing: the palette colour itself.
inline int full_light_row(const std::optional<Rgb>& fog) { return fog ? 16 : 0; }

struct InGameFigures {
    std::uint64_t pixels = 0;                   // pixels measured (each at every row)
    std::array<double, kLightRows> rows{};      // each row's pixel-weighted mean ΔE
    double mean = 0;                            // the mean of the rows, each weighing the same
    int worst_row = 0;                          // the row of the highest mean (the first such)
    double percentile_99 = 0;                   // over all (row, pixel) pairs, to within 1/512
    double share_lost = 0;                      // share of those pairs above ΔE 10, 0 to 1
    double worst() const { return rows[static_cast<size_t>(worst_row)]; }
};

// Adds up the differences of pixels at every row: a tally for a texture,
// merged into one for the folder.
class InGameTally {
public:
    // luminance holds at least the 32 rows of 256 entries.
    InGameTally(const Palette& palette, std::span<const std::uint8_t> luminance, std::optional<Rgb> fog);

    // count pixels of source colour (red, green, blue) stored as entry.
    void add(Rgb source, std::uint8_t entry, std::uint64_t count);
    // A texture: source of 3-byte pixels (blue, green, red), indices its
    // .map's entries in the same order. Equal pixels are measured once; in
    // a texture of kMergeFrom pixels or more, the colours of one entry
    // that differ only in the kMergeShift low bits of each channel are
    // measured together as their rounded mean (add_texture_merged).
    void add_texture(const SourceImage& source, std::span<const std::uint8_t> indices);
    void add_texture_exact(const SourceImage& source, std::span<const std::uint8_t> indices);
    void add_texture_merged(const SourceImage& source, std::span<const std::uint8_t> indices, int shift);
    void merge(const InGameTally& other);
    void clear();
    bool empty() const { return pixels_ == 0; }

    std::optional<InGameFigures> figures() const;

    // The entry row r shows for entry e.
    std::uint8_t shown(int row, std::uint8_t entry) const {
        return luminance_[static_cast<size_t>(row) * 256 + entry];
    }

private:
    // An empty tally of the same palette, table and fog.
    struct Empty {};
    InGameTally(const InGameTally& like, Empty);
    void add_rows(Rgb source, std::uint8_t entry, std::uint64_t count);
    // Measures runs_, the larger part on two threads.
    void add_runs();

    std::array<Lab, 256> entries_;
    std::vector<std::uint8_t> luminance_;
    std::optional<Rgb> fog_;
    std::uint64_t pixels_ = 0;
    std::array<double, kLightRows> sums_{};
    std::vector<std::uint64_t> buckets_;  // (row, pixel) pairs by ΔE, 1/256 apart
    std::uint64_t lost_ = 0;
    // Scratch of add_texture: the pixels as sortable keys, then each
    // colour and entry once with its count.
    struct Run {
        Rgb colour;
        std::uint8_t entry;
        std::uint64_t count;
    };
    std::vector<std::uint64_t> keys_;
    std::vector<Run> runs_;
    std::unique_ptr<InGameTally> partner_;  // the second thread's half of a large texture
};

}  // namespace quorl::colour
