/*
 * Measures how far the pixels of a converted texture lie from their source in ΔE, and turns those
 * differences into heat-map pictures. The palette form looks its values up in DifferenceCache,
 * while the ARGB4444 form computes them directly. heat_steps maps the values to entries of
 * heat_palette, and the legend is drawn through the same steps, so its bar and the pictures agree.
 * Separately, palette use is counted over textures and the report is put in order; worst_texture
 * relies on order_worst_first having run before it.
 */
#include "view/quality.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "formats/game_layout.hpp"
#include "view/render.hpp"

namespace quorl::view {
namespace {

// The colour of a difference at a few points; straight lines between.
struct HeatStop {
    double difference;
    Rgb colour;
};
// The stops must ascend in difference, as heat_colour walks them from the front and divides by the
// gap between neighbours.
constexpr HeatStop kHeatStops[] = {
    {0, {12, 12, 36}},                  // the same colour
    {1, {30, 60, 150}},                 // about the least the eye sees side by side
    {3, {40, 160, 120}},                // seen when looked for
    {kLostDifference, {250, 210, 50}},  // another colour
    {kHeatTop, {220, 30, 30}},
};

// The subtraction is done in int, so a falling channel works too: from 250 to 220 at t 0.5 gives
// 235. With t in 0 to 1 the result stays within a byte.
std::uint8_t mix(std::uint8_t from, std::uint8_t to, double t) {
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * t));
}

// The cache is open-addressed and at most half full, so that a look-up
// costs next to nothing beside the formula; beyond kMaxSlots it starts
// again empty rather than grow.
constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // no key has more than 32 bits
// Both sizes must be powers of two, because mask_ is the size less one and serves in place of a
// remainder.
constexpr size_t kFirstSlots = 4096;
constexpr size_t kMaxSlots = size_t{1} << 21;  // 32 MiB

// Legend geometry: the bar is kLegendBarWidth pixels for ΔE 0 to
// kHeatTop, with a margin either side for the numbers below it.
constexpr std::int32_t kLegendMargin = 10;
constexpr std::int32_t kLegendBarWidth = 201;  // ten pixels a unit of ΔE, both ends included
constexpr std::int32_t kLegendTickHeight = 4;

}  // namespace

// With slots_ still empty, resize has nothing to move and only lays out the first table and its
// mask.
DifferenceCache::DifferenceCache(const Palette& palette) : entries_(palette_lab(palette)) { resize(kFirstSlots); }

// Fibonacci hashing: the key's bits spread over the slot number.
size_t DifferenceCache::slot_of(std::uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
}

// Rebuilds the table at a new size. A key's slot depends on mask_, so each entry is placed afresh
// under the new mask; count_ stays as it is because the same entries are kept.
void DifferenceCache::resize(size_t capacity) {
    std::vector<Slot> old(capacity, Slot{kEmpty, 0});
    old.swap(slots_);
    mask_ = capacity - 1;
    for (const Slot& moved : old) {
        if (moved.key == kEmpty) continue;
        // Keys in the old table are distinct, so finding a free slot is enough and no comparison
        // is needed.
        size_t slot = slot_of(moved.key);
        while (slots_[slot].key != kEmpty) slot = (slot + 1) & mask_;
        slots_[slot] = moved;
    }
}

double DifferenceCache::get(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t entry) {
    // Each part has its own byte, so different pairs cannot share a key: red 1, green 2, blue 3
    // and entry 4 give 0x01020304.
    const std::uint64_t key = (static_cast<std::uint64_t>(red) << 24) | (static_cast<std::uint64_t>(green) << 16) |
                              (static_cast<std::uint64_t>(blue) << 8) | entry;
    size_t slot = slot_of(key);
    // Linear probing from the key's slot. It ends because at least half of the slots are empty,
    // and an empty one proves that the key is absent.
    while (slots_[slot].key != key) {
        if (slots_[slot].key == kEmpty) {
            const double value = delta_e(srgb_to_lab(red, green, blue), entries_[entry]);
            // Checked before inserting: with 4096 slots the 2049th entry makes 2 * 2049 exceed
            // 4096 and doubles the table. At kMaxSlots the stored values are dropped instead,
            // which costs only computing them again.
            if (2 * (count_ + 1) > slots_.size()) {
                if (slots_.size() < kMaxSlots) {
                    resize(2 * slots_.size());
                } else {
                    std::fill(slots_.begin(), slots_.end(), Slot{kEmpty, 0});
                    count_ = 0;
                }
                // The free slot found above belonged to the table before it was resized or
                // cleared, so the search starts over.
                slot = slot_of(key);
                while (slots_[slot].key != kEmpty) slot = (slot + 1) & mask_;
            }
            ++count_;
            slots_[slot] = Slot{key, value};
            return value;
        }
        slot = (slot + 1) & mask_;
    }
    return slots_[slot].value;
}

// source must hold three bytes for each index, as nothing here checks it. out is resized to fit,
// so one vector can be reused from texture to texture.
void indexed_differences(const SourceImage& source, std::span<const std::uint8_t> indices, DifferenceCache& cache,
                         std::vector<double>& out) {
    out.resize(indices.size());
    const std::uint8_t* pixel = source.pixels.data();
    for (size_t i = 0; i < indices.size(); ++i, pixel += 3) out[i] = cache.get(pixel[2], pixel[1], pixel[0], indices[i]);
}

// Every pixel starts as kNotCompared and only the opaque ones are overwritten. The source pointer
// advances in the loop header, so that skipping a pixel keeps it in step with the words.
void argb4444_differences(const SourceImage& source, std::span<const std::uint8_t> words, std::vector<double>& out) {
    out.assign(words.size() / 2, kNotCompared);
    const std::uint8_t* pixel = source.pixels.data();
    for (size_t i = 0; i < out.size(); ++i, pixel += 4) {
        // First byte: green (high nibble), blue; second: alpha, red.
        const std::uint8_t low = words[2 * i], high = words[2 * i + 1];
        if ((high >> 4) != 15) continue;
        // Times 17 spreads a nibble over the whole byte range: 15 becomes 255 and 8 becomes 136.
        const Lab made = srgb_to_lab(static_cast<std::uint8_t>((high & 0x0F) * 17),
                                     static_cast<std::uint8_t>((low >> 4) * 17), static_cast<std::uint8_t>((low & 0x0F) * 17));
        out[i] = delta_e(srgb_to_lab(pixel[2], pixel[1], pixel[0]), made);
    }
}

// Difference 2 lies halfway between the stops at 1 and 3, so t is 0.5 and the colour is {35, 110,
// 135}.
Rgb heat_colour(double difference) {
    const HeatStop* stop = kHeatStops;
    const HeatStop* const last = std::end(kHeatStops) - 1;
    if (difference <= stop->difference) return stop->colour;
    // Returning here for the top of the scale also keeps stop[1] inside the table in the walk
    // below.
    if (difference >= last->difference) return last->colour;
    while (difference > stop[1].difference) ++stop;
    const double t = (difference - stop[0].difference) / (stop[1].difference - stop[0].difference);
    const Rgb a = stop[0].colour, b = stop[1].colour;
    return {mix(a.red, b.red, t), mix(a.green, b.green, t), mix(a.blue, b.blue, t)};
}

std::uint8_t heat_step(double difference) {
    const double clamped = std::clamp(difference, 0.0, kHeatTop);
    // Rounds to the nearest of steps 0 to 253: difference 5 gives 63.25, so step 63, and 20 gives
    // 253.
    return static_cast<std::uint8_t>(std::lround(clamped / kHeatTop * (kHeatSteps - 1)));
}

Palette heat_palette() {
    Palette palette{};
    // The inverse of heat_step: step 0 stands for no difference and step 253 for kHeatTop. With
    // the two greys after them the 256 entries are full.
    for (int step = 0; step < kHeatSteps; ++step)
        palette[static_cast<size_t>(step)] = heat_colour(kHeatTop * step / (kHeatSteps - 1));
    palette[kHeatSteps] = Rgb{255, 255, 255};
    palette[kHeatSteps + 1] = Rgb{204, 204, 204};
    return palette;
}

std::vector<std::uint8_t> heat_steps(std::int32_t width, std::int32_t height, std::span<const double> differences) {
    std::vector<std::uint8_t> out(differences.size());
    size_t i = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x, ++i) {
            // Tested before heat_step is called, since that clamps whatever it gets and would draw
            // a pixel not compared as a real difference.
            if (differences[i] != kNotCompared) {
                out[i] = heat_step(differences[i]);
            } else {
                // Matches the order in heat_palette: the white squares take entry 254, the grey
                // ones 255.
                out[i] = static_cast<std::uint8_t>(checker_grey(x, y) == 255 ? kHeatSteps : kHeatSteps + 1);
            }
        }
    }
    return out;
}

// Difference 5 lies at 10 + 50 = 60, and kHeatTop at 210, the bar's last column.
std::int32_t legend_x(double difference) {
    const double clamped = std::clamp(difference, 0.0, kHeatTop);
    return kLegendMargin + static_cast<std::int32_t>(std::lround(clamped / kHeatTop * (kLegendBarWidth - 1)));
}

RgbImage render_heat_legend() {
    const std::int32_t ticks = kLegendBarTop + kLegendBarHeight;
    RgbImage image = blank(kLegendBarWidth + 2 * kLegendMargin, ticks + kLegendTickHeight + 2 + kGlyphHeight + 4);
    fill(image, {0, 0, image.width, image.height}, Rgb{kChartGrey, kChartGrey, kChartGrey});
    const Palette steps = heat_palette();
    for (std::int32_t x = 0; x < kLegendBarWidth; ++x) {
        // The inverse of legend_x without its margin, so each tick stands under the column of its
        // own difference.
        const double difference = kHeatTop * x / (kLegendBarWidth - 1);
        fill(image, {kLegendMargin + x, kLegendBarTop, 1, kLegendBarHeight}, steps[heat_step(difference)]);
    }
    for (int mark = 0; mark <= static_cast<int>(kHeatTop); mark += 5) {
        const std::int32_t x = legend_x(mark);
        fill(image, {x, ticks, 1, kLegendTickHeight}, Rgb{kLegendGrey, kLegendGrey, kLegendGrey});
        const std::string number = std::to_string(mark);
        // Centred under the tick: "20" is 14 pixels wide and starts at 203, so it runs past the
        // bar into the right margin.
        draw_number(image, x - text_width(number) / 2, ticks + kLegendTickHeight + 2, number);
    }
    return image;
}

// Adds to what use already holds, so one zeroed array can gather the counts of many textures.
void count_entries(std::span<const std::uint8_t> indices, EntryUse& use) {
    for (const std::uint8_t entry : indices) ++use[entry];
}

std::vector<int> unused_terrain_entries(const EntryUse& use) {
    std::vector<int> out;
    for (int e = kTerrainFirst; e < kTerrainEnd; ++e)
        if (use[static_cast<size_t>(e)] == 0) out.push_back(e);
    return out;
}

void order_worst_first(std::vector<TextureQuality>& textures) {
    std::stable_sort(textures.begin(), textures.end(), [](const TextureQuality& a, const TextureQuality& b) {
        // Figures go before none. Two textures without figures compare as equal, and the stable
        // sort then leaves them in the order given.
        if (!a.figures || !b.figures) return a.figures && !b.figures;
        return a.figures->mean > b.figures->mean;
    });
}

// Takes the first match, which is the worst only in a list already sorted. The pointer is into
// textures and lasts only while that vector is left unchanged.
const TextureQuality* worst_texture(const std::vector<TextureQuality>& textures) {
    for (const TextureQuality& t : textures)
        if (t.figures && t.stale.empty()) return &t;
    return nullptr;
}

}  // namespace quorl::view
