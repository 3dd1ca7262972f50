#include "view/quality.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "view/render.hpp"

namespace quorl::view {
namespace {

// The terrain entries of every palette.
constexpr int kFirstTerrainEntry = 96;
constexpr int kLastTerrainEntry = 223;

// The colour of a difference at a few points; straight lines between.
struct HeatStop {
    double difference;
    Rgb colour;
};
constexpr HeatStop kHeatStops[] = {
    {0, {12, 12, 36}},       // the same colour
    {1, {30, 60, 150}},      // about the least the eye sees side by side
    {3, {40, 160, 120}},     // seen when looked for
    {kLostDifference, {250, 210, 50}},  // another colour
    {kHeatTop, {220, 30, 30}},
};

// ΔE of source colours against palette entries, worked out once for each
// pair that occurs: textures repeat their colours, and the formula is
// costly. The key is the colour's 24 bits and the entry.
class DifferenceCache {
public:
    explicit DifferenceCache(const PaletteLab& entries) : entries_(entries) {}

    double get(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t entry) {
        const std::uint32_t key = (static_cast<std::uint32_t>(red) << 24) | (static_cast<std::uint32_t>(green) << 16) |
                                  (static_cast<std::uint32_t>(blue) << 8) | entry;
        const auto [it, added] = known_.try_emplace(key, 0.0);
        if (added) it->second = ciede2000(srgb_to_lab(red, green, blue), entries_[entry]);
        return it->second;
    }

private:
    const PaletteLab& entries_;
    std::unordered_map<std::uint32_t, double> known_;
};

std::uint8_t mix(std::uint8_t from, std::uint8_t to, double t) {
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * t));
}

// Legend geometry: the bar is kLegendBarWidth pixels for ΔE 0 to
// kHeatTop, with a margin either side for the numbers below it.
constexpr std::int32_t kLegendMargin = 10;
constexpr std::int32_t kLegendBarWidth = 201;  // ten pixels a unit of ΔE, both ends included
constexpr std::int32_t kLegendTickHeight = 4;

}  // namespace

PaletteLab palette_lab(const Palette& palette) {
    PaletteLab out;
    for (size_t e = 0; e < 256; ++e) out[e] = srgb_to_lab(palette[e].red, palette[e].green, palette[e].blue);
    return out;
}

std::vector<double> indexed_differences(const SourceImage& source, std::span<const std::uint8_t> indices,
                                        const PaletteLab& palette) {
    DifferenceCache cache(palette);
    std::vector<double> out(indices.size());
    const std::uint8_t* pixel = source.pixels.data();
    for (size_t i = 0; i < indices.size(); ++i, pixel += 3) out[i] = cache.get(pixel[2], pixel[1], pixel[0], indices[i]);
    return out;
}

std::vector<double> argb4444_differences(const SourceImage& source, std::span<const std::uint8_t> words) {
    std::vector<double> out(words.size() / 2, kNotCompared);
    const std::uint8_t* pixel = source.pixels.data();
    for (size_t i = 0; i < out.size(); ++i, pixel += 4) {
        // First byte: green (high nibble), blue; second: alpha, red.
        const std::uint8_t low = words[2 * i], high = words[2 * i + 1];
        if ((high >> 4) != 15) continue;
        const Lab made = srgb_to_lab(static_cast<std::uint8_t>((high & 0x0F) * 17),
                                     static_cast<std::uint8_t>((low >> 4) * 17), static_cast<std::uint8_t>((low & 0x0F) * 17));
        out[i] = ciede2000(srgb_to_lab(pixel[2], pixel[1], pixel[0]), made);
    }
    return out;
}

std::optional<Quality> summarise(std::span<const double> differences) {
    std::vector<double> compared;
    compared.reserve(differences.size());
    double sum = 0;
    std::uint64_t lost = 0;
    for (const double d : differences) {
        if (d == kNotCompared) continue;
        compared.push_back(d);
        sum += d;
        lost += d > kLostDifference;
    }
    if (compared.empty()) return std::nullopt;
    Quality q;
    q.pixels = compared.size();
    q.mean = sum / static_cast<double>(q.pixels);
    q.share_lost = static_cast<double>(lost) / static_cast<double>(q.pixels);
    // Nearest rank: the smallest value with at least 99 % of the pixels
    // at or below it, the ceil(0.99 n)-th in ascending order.
    const size_t rank = static_cast<size_t>((q.pixels * 99 + 99) / 100);
    std::nth_element(compared.begin(), compared.begin() + static_cast<std::ptrdiff_t>(rank - 1), compared.end());
    q.percentile_99 = compared[rank - 1];
    return q;
}

Rgb heat_colour(double difference) {
    const HeatStop* stop = kHeatStops;
    const HeatStop* const last = std::end(kHeatStops) - 1;
    if (difference <= stop->difference) return stop->colour;
    if (difference >= last->difference) return last->colour;
    while (difference > stop[1].difference) ++stop;
    const double t = (difference - stop[0].difference) / (stop[1].difference - stop[0].difference);
    const Rgb a = stop[0].colour, b = stop[1].colour;
    return {mix(a.red, b.red, t), mix(a.green, b.green, t), mix(a.blue, b.blue, t)};
}

RgbImage render_differences(std::int32_t width, std::int32_t height, std::span<const double> differences) {
    RgbImage out = blank(width, height);
    size_t i = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x, ++i) {
            std::uint8_t* o = out.at(x, y);
            if (differences[i] == kNotCompared) {
                o[0] = o[1] = o[2] = checker_grey(x, y);
                continue;
            }
            const Rgb c = heat_colour(differences[i]);
            o[0] = c.red, o[1] = c.green, o[2] = c.blue;
        }
    }
    return out;
}

std::int32_t legend_x(double difference) {
    const double clamped = std::clamp(difference, 0.0, kHeatTop);
    return kLegendMargin + static_cast<std::int32_t>(std::lround(clamped / kHeatTop * (kLegendBarWidth - 1)));
}

RgbImage render_heat_legend() {
    const std::int32_t ticks = kLegendBarTop + kLegendBarHeight;
    RgbImage image = blank(kLegendBarWidth + 2 * kLegendMargin, ticks + kLegendTickHeight + 2 + kGlyphHeight + 4);
    fill(image, {0, 0, image.width, image.height}, Rgb{kChartGrey, kChartGrey, kChartGrey});
    for (std::int32_t x = 0; x < kLegendBarWidth; ++x) {
        const double difference = kHeatTop * x / (kLegendBarWidth - 1);
        fill(image, {kLegendMargin + x, kLegendBarTop, 1, kLegendBarHeight}, heat_colour(difference));
    }
    for (int mark = 0; mark <= static_cast<int>(kHeatTop); mark += 5) {
        const std::int32_t x = legend_x(mark);
        fill(image, {x, ticks, 1, kLegendTickHeight}, Rgb{kLegendGrey, kLegendGrey, kLegendGrey});
        const std::string number = std::to_string(mark);
        draw_number(image, x - text_width(number) / 2, ticks + kLegendTickHeight + 2, number);
    }
    return image;
}

void count_entries(std::span<const std::uint8_t> indices, EntryUse& use) {
    for (const std::uint8_t entry : indices) ++use[entry];
}

std::vector<int> unused_terrain_entries(const EntryUse& use) {
    std::vector<int> out;
    for (int e = kFirstTerrainEntry; e <= kLastTerrainEntry; ++e)
        if (use[static_cast<size_t>(e)] == 0) out.push_back(e);
    return out;
}

void order_worst_first(std::vector<TextureQuality>& textures) {
    std::stable_sort(textures.begin(), textures.end(), [](const TextureQuality& a, const TextureQuality& b) {
        if (!a.figures || !b.figures) return a.figures && !b.figures;
        return a.figures->mean > b.figures->mean;
    });
}

}  // namespace quorl::view
