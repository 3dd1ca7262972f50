/*
 * Works out in memory the three tables that belong to a palette file, for comparison with those on
 * disk. The file's colours are joined with the folder's objects colours into one world palette,
 * and each table is built from that.
 */
#include "palette_tool/table_proof.hpp"

#include <algorithm>
#include <cstring>

#include "formats/fog.hpp"
#include "rules/folder_steps.hpp"
#include "rules/events.hpp"
#include "rules/folder.hpp"
#include "rules/palette_rules.hpp"
#include "rules/texture_road.hpp"
#include "tables/tables.hpp"

namespace quorl::palette_tool {

std::array<std::optional<std::vector<std::uint8_t>>, 3> tables_made_from(const Folder& folder, const std::vector<std::uint8_t>& palette_file) {
    // As the tool reads a terrain file: over zeros, its first 768 bytes.
    Palette terrain{};
    if (!palette_file.empty())
        std::memcpy(terrain.data(), palette_file.data(), std::min(palette_file.size(), sizeof(Palette)));
    Events unshown;
    const Palette world = spliced(terrain, objects_colours(folder, unshown), unshown);
    const auto bytes = [](const LookupTable& table) { return std::vector<std::uint8_t>(table.begin(), table.end()); };
    std::array<std::optional<std::vector<std::uint8_t>>, 3> made;
    // In a dithered folder made[0] stays empty, which compares unequal to any table's bytes.
    if (!folder_dithered(folder)) {
        DitherState off;
        made[0] = bytes(build_translucency_table(world, off));
    }
    made[1] = bytes(build_alpha_table(world));
    // Fog found without a colour counts as black fog, which has a different builder from no fog at
    // all.
    const Fog fog = read_fog(folder);
    made[2] = bytes(fog.found ? build_fog_luminance_table(world, fog.colour.value_or(Rgb{0, 0, 0}))
                              : build_black_luminance_table(world));
    return made;
}

}  // namespace quorl::palette_tool
