// The terrain as the game shows it: each pixel through one of the 32 light
// levels of the luminance table quorl builds from the palette (to the fog
// colour of fog.bmp, or to black). The search weighs the levels by faded
// copies of the folder's colours; the figures go through the tool's own
// table.
#pragma once

#include <optional>
#include <vector>

#include "palette/colour.hpp"
#include "palette_tool/counted_colours.hpp"
#include "rules/colour_rules.hpp"
#include "rules/folder.hpp"
#include "rules/texture_road.hpp"
#include "colour/in_game.hpp"

namespace quorl::palette_tool {

// How the default search weighs full light against the light levels: the
// colours themselves count kFullLightWeight times, and their copies faded
// as each of the other 31 rows does once each, so that full light is 5/6
// of the objective and the 31 rows 1/6 together.
inline constexpr std::uint32_t kFullLightWeight = 5 * 31;

// The colours the search chooses for: every colour at full light, and its
// copy faded by each other row (rounded to 8 bits), equal colours added
// together, in ascending order of red, green, blue.
std::vector<CountedColour> game_weighted_colours(const std::vector<CountedColour>& colours,
                                                 const std::optional<Rgb>& fog, std::uint32_t full_light_weight);

// The colour the folder's luminance table fades to, as quorl reads fog.bmp
// in the folder (black when it is no image); nothing without it.
std::optional<Rgb> folder_fog(const Folder& folder);

// Each palette texture's figures at the 32 light levels of the table quorl
// builds from palette, and the folder's over all their level-0 pixels.
struct GameFigures {
    std::vector<std::optional<colour::InGameFigures>> textures;  // by texture; none for the others
    std::optional<colour::InGameFigures> folder;
};
GameFigures measure_in_game(const std::vector<FolderTexture>& textures, const Palette& palette,
                            const std::optional<Rgb>& fog);

}  // namespace quorl::palette_tool
