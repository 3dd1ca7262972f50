/*
 * Prepares the colours the default search works on and measures a palette as the game shows it.
 * One optional fog colour ties the functions together: folder_fog supplies it,
 * game_weighted_colours fades copies of the colours by it, and measure_in_game builds the
 * luminance table and the tallies from it. The same fog has to reach both, or the search would aim
 * at other colours than the figures measure.
 */
#include "palette_tool/light_levels.hpp"

#include "rules/folder_steps.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "formats/fog.hpp"
#include "tables/tables.hpp"

namespace quorl::palette_tool {

std::vector<CountedColour> game_weighted_colours(const std::vector<CountedColour>& colours,
                                                 const std::optional<Rgb>& fog, std::uint32_t full_light_weight) {
    // Counted by colour in a table of every 24-bit colour, read back in
    // order: the faded copies fall on one another a great deal.
    constexpr std::uint32_t kColours = 1u << 24;
    // Counts saturate at 2^32 - 1, as a CountedColour's count does.
    const auto counts = std::make_unique<std::uint32_t[]>(kColours);
    const auto add = [&](Rgb c, std::uint64_t n) {
        // The key has red in its high bits, so reading the table by rising key gives the order the
        // search expects.
        std::uint32_t& at = counts[(std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue];
        // The sum is made in 64 bits before it is capped: 4294967290 + 10 stays at 4294967295 and
        // does not wrap to 4.
        at = static_cast<std::uint32_t>(std::min<std::uint64_t>(at + n, 0xFFFFFFFFu));
    };
    const auto round = [](double v) { return static_cast<std::uint8_t>(std::lround(v)); };
    for (const CountedColour& c : colours) {
        add(c.colour, std::uint64_t{c.count} * full_light_weight);
        for (int row = 0; row < colour::kLightRows; ++row) {
            // This row's copy is the colour itself, already added with its weight. At weight 155 a
            // colour counted twice gives 310 here and 2 for each of the 31 other rows.
            if (row == colour::full_light_row(fog)) continue;
            const colour::FadedColour f = colour::faded(c.colour, row, fog);
            add(Rgb{round(f.red), round(f.green), round(f.blue)}, c.count);
        }
    }
    std::vector<CountedColour> out;
    for (std::uint32_t k = 0; k < kColours; ++k)
        if (counts[k] != 0)
            out.push_back({Rgb{static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 8),
                               static_cast<std::uint8_t>(k)},
                           counts[k]});
    return out;
}

std::optional<Rgb> folder_fog(const Folder& folder) {
    const Fog fog = read_fog(folder);
    if (!fog.found) return std::nullopt;
    return fog.colour.value_or(Rgb{0, 0, 0});
}

GameFigures measure_in_game(const std::vector<FolderTexture>& textures, const Palette& palette,
                            const std::optional<Rgb>& fog) {
    const LookupTable table = fog ? build_fog_luminance_table(palette, *fog) : build_black_luminance_table(palette);
    colour::InGameTally texture(palette, table, fog), folder(palette, table, fog);
    Level0Matcher matcher(palette);
    GameFigures out;
    out.textures.resize(textures.size());
    for (size_t i = 0; i < textures.size(); ++i) {
        const FolderTexture& t = textures[i];
        if (!t.palette) continue;
        // One tally serves the textures in turn, so it is emptied first and merged into the
        // folder's before the next clear.
        texture.clear();
        texture.add_texture(t.level0, matcher.indices(t.level0));
        out.textures[i] = texture.figures();
        folder.merge(texture);
    }
    out.folder = folder.figures();
    return out;
}

}  // namespace quorl::palette_tool
