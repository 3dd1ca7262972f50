// How much a texture lost in the palette: the CIEDE2000 difference of
// every pixel of a .map (through the palette) from its source, the
// figures a modder compares textures by, the difference as a picture,
// and how often each palette entry is used.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/source_image.hpp"
#include "palette/colour.hpp"
#include "colour/colour_difference.hpp"
#include "colour/in_game.hpp"
#include "colour/summary.hpp"
#include "view/png_writer.hpp"

namespace quorl::view {

// The colour room's figures, by the names the viewer's code uses.
using colour::delta_e;
using colour::InGameFigures;
using colour::InGameTally;
using colour::Lab;
using colour::lab_of;
using colour::srgb_to_lab;
using colour::kLostDifference;
using colour::kNotCompared;
using colour::palette_lab;
using colour::PaletteLab;
using colour::Quality;
using colour::summarise;

// ΔE of source colours against palette entries, worked out once for each
// pair that occurs: textures repeat their colours, and the formula is
// costly. One cache serves every texture of a palette.
class DifferenceCache {
public:
    explicit DifferenceCache(const Palette& palette);
    double get(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t entry);

private:
    void resize(size_t capacity);
    size_t slot_of(std::uint64_t key) const;

    // A key and its value side by side: one cache line read per look-up.
    struct Slot {
        std::uint64_t key;
        double value;
    };
    PaletteLab entries_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

// The difference of each pixel into out, in the order of the source's
// buffer (the .map's order). source has 3-byte pixels (blue, green, red);
// indices one palette entry per pixel.
void indexed_differences(const SourceImage& source, std::span<const std::uint8_t> indices, DifferenceCache& cache,
                         std::vector<double>& out);
// The same for an ARGB4444 .map of a source with 4-byte pixels (blue,
// green, red, alpha): only pixels whose alpha nibble is 15 are compared,
// each 4-bit channel c read as c × 17; the others are kNotCompared.
void argb4444_differences(const SourceImage& source, std::span<const std::uint8_t> words, std::vector<double>& out);

// The heat-map colour of a difference: dark for none, through blue, green
// and yellow to red at kHeatTop and above.
inline constexpr double kHeatTop = 20;
Rgb heat_colour(double difference);
// The heat map is drawn in kHeatSteps steps, entries 0 to kHeatSteps - 1
// of its palette (an indexed PNG deflates three times faster than one of
// colours); the two entries after them are the checkerboard's greys.
inline constexpr int kHeatSteps = 254;
std::uint8_t heat_step(double difference);
Palette heat_palette();
// The differences of a width × height texture as steps of the heat
// palette; pixels not compared over the checkerboard of transparent pixels.
std::vector<std::uint8_t> heat_steps(std::int32_t width, std::int32_t height, std::span<const double> differences);
// The scale of the heat map: ΔE 0 to kHeatTop from left to right, every 5
// marked and numbered below.
RgbImage render_heat_legend();
// Where ΔE d lies along the legend's bar (its x in the picture).
std::int32_t legend_x(double difference);
inline constexpr std::int32_t kLegendBarTop = 4;
inline constexpr std::int32_t kLegendBarHeight = 14;

// Pixels of the folder's level-0 .map files per palette entry.
using EntryUse = std::array<std::uint64_t, 256>;
void count_entries(std::span<const std::uint8_t> indices, EntryUse& use);
// The terrain entries (96 to 223) that no pixel uses, in order.
std::vector<int> unused_terrain_entries(const EntryUse& use);

// One texture's line in the quality report.
struct TextureQuality {
    std::string source;  // the source file
    std::string map;     // its level-0 .map
    std::string anchor;  // its place on the page
    std::optional<Quality> figures;
    std::string no_figures;      // when there are none: why, in a few words
    std::string difference_png;  // the heat map, when it was saved
    // Its pixels at level 0: with alpha (an ARGB4444 .map) only the fully
    // opaque ones are scored, as only those are drawn as they are.
    std::uint64_t texture_pixels = 0;
    bool alpha = false;
    bool indexed = false;  // a .map of palette indices
    // Why its figures are of an old conversion (the .map is older than its
    // source, or not what the tool makes of it now); empty when they are
    // not. Such figures are kept, marked, and never the worst texture's.
    std::string stale;
    // A palette texture's figures at the 32 light levels, when the folder
    // has a luminance table to show it through.
    std::optional<InGameFigures> in_game;
};

// The texture the summary names as the one that lost most: the first of
// the report's order with figures that are not stale; nothing when none.
const TextureQuality* worst_texture(const std::vector<TextureQuality>& textures);

// The folder's figures: textures with figures by mean ΔE, worst first
// (the tool's order among equals), then those without, in the tool's
// order; the palette's use over the level-0 .map files of 8-bit form.
struct QualityReport {
    std::vector<TextureQuality> textures;
    size_t maps_counted = 0;  // level-0 .map files of 8-bit form in use
    EntryUse use{};
    std::vector<int> unused_terrain;
    // The folder-wide figures over every level-0 pixel of the palette
    // textures (.map files of palette indices) whose figures are not
    // stale, each pixel counted once: the pixel-weighted mean, the 99th
    // percentile and the share above 10. Nothing when there is none.
    std::optional<Quality> folder;
    size_t folder_textures = 0;     // the textures they are taken over
    size_t folder_stale_left_out = 0;  // palette textures left out as stale
    // The same pixels at the 32 light levels of the luminance table; why
    // there are none (no table of 65536 bytes) when there are none, and
    // why the table's figures are of an old one (stale) when they are.
    std::optional<InGameFigures> folder_in_game;
    std::string in_game_none;
    std::string table_stale;
};
// Puts textures (given in the tool's order) in the report's order.
void order_worst_first(std::vector<TextureQuality>& textures);

}  // namespace quorl::view
