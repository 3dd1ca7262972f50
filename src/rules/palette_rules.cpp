/*
 * Builds one palette from two layers: objects_colours lays the base, and assemble_palette splices
 * terrain colours over its middle. Both layers go through read_palette_file, which overwrites only
 * as many bytes as the file has, so what the destination held beforehand shows through a short
 * file. Events are appended in the order things happen, and terrain_palette_taken applies the same
 * name test without reading a file.
 */
#include "rules/palette_rules.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/folder_files.hpp"
#include "formats/game_layout.hpp"
#include "formats/source_names.hpp"

namespace quorl {

// The destination is untouched on false. A 300-byte file replaces entries 0..99 and leaves the
// rest as the caller prepared them.
bool read_palette_file(const Folder& folder, const std::string& name, Palette& destination) {
    std::vector<std::uint8_t> bytes;
    if (!folder.read(name, sizeof(Palette), bytes)) return false;
    // An empty file has no buffer at all: nothing to copy from.
    if (!bytes.empty()) std::memcpy(destination.data(), bytes.data(), std::min(bytes.size(), sizeof(Palette)));
    return true;
}

// The place counts from 0. A file named object.act is accepted at place 0 but passed over at place
// 1.
bool passed_over_as_objects(const std::string& name, size_t place) {
    // The first candidate is passed over only for "objects", later ones
    // already for "object".
    return lower_ascii(name).find(place == 0 ? "objects" : "object") != std::string::npos;
}

// A file of 384 bytes read over zeros fills entries 0..127 and leaves the others equal, so it
// counts as shifted.
bool read_as_shifted(const Palette& terrain) {
    for (int e = kTerrainCount + 1; e < kMatchableEntries; ++e)
        if (!(terrain[static_cast<size_t>(e)] == terrain[kTerrainCount])) return false;
    return true;
}

Palette spliced(const Palette& terrain, Palette world, Events& events) {
    events.push_back({Event::Kind::kLine, "scanning palette..."});
    int first;
    if (read_as_shifted(terrain)) {
        events.push_back({Event::Kind::kLine, "correcting terrain palette, shifting index 0 to " + std::to_string(kTerrainFirst)});
        first = 0;
    } else {
        events.push_back({Event::Kind::kLine, "terrain palette appears correct"});
        first = kTerrainFirst;
    }
    // With first 0, entry 0 lands in 96 and entry 127 in 223; with first 96 each entry keeps its
    // index. Entries outside 96..223 stay the world's.
    std::copy_n(terrain.begin() + first, kTerrainCount, world.begin() + kTerrainFirst);
    events.push_back({Event::Kind::kLine, "terrain and object palettes spliced"});
    return world;
}

Palette objects_colours(const Folder& folder, Events& events) {
    Palette world = default_objects_palette();
    const auto objects = folder.entries(kObjectsPalette);
    if (objects.empty()) {
        events.push_back({Event::Kind::kLine, "no objects.act found, using default"});
        return world;
    }
    events.push_back({Event::Kind::kText, "loading objects palette: " + objects.front() + "\n"});
    if (!read_palette_file(folder, objects.front(), world)) {
        events.push_back({Event::Kind::kFailure, folder.could_not_read(objects.front(), "quorl")});
        world = default_objects_palette();
    }
    return world;
}

AssembledPalette assemble_palette(const Folder& folder) {
    AssembledPalette made;
    made.palette = objects_colours(folder, made.events);
    const auto candidates = folder.entries(std::string("*") + kPaletteExtension);
    if (candidates.empty()) {
        made.events.push_back({Event::Kind::kLine, "no terrain palette found"});
        return made;
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string& name = candidates[i];
        // Tested before the name, so every file after the terrain palette is reported as ignored,
        // whatever it is called.
        if (made.terrain) {
            made.events.push_back({Event::Kind::kWarning, "Multiple palettes found; ignoring " + name});
            continue;
        }
        if (passed_over_as_objects(name, i)) continue;
        const std::string lowered = lower_ascii(name);
        made.events.push_back({Event::Kind::kText, i == 0 ? "Loading " + lowered + "\n" : "Loading palette " + lowered + "\n\n"});
        // Read over a cleared palette: a short file leaves zeros.
        Palette terrain{};
        if (!read_palette_file(folder, name, terrain)) {
            made.events.push_back({Event::Kind::kFailure, folder.could_not_read(name, "quorl")});
            // The terrain flag is still false here, so the next candidate gets its turn.
            continue;
        }
        made.palette = spliced(terrain, made.palette, made.events);
        made.terrain = true;
    }
    return made;
}

std::optional<std::string> terrain_palette_taken(const Folder& folder, const std::string& extra) {
    std::vector<std::string> candidates = folder.entries(std::string("*") + kPaletteExtension);
    if (std::find(candidates.begin(), candidates.end(), extra) == candidates.end()) {
        candidates.push_back(extra);
        // The added name can push others back a place and so change the answer: object.act alone
        // is taken, but once extra sorts before it, it stands at place 1 and is passed over.
        std::stable_sort(candidates.begin(), candidates.end(), listing_order);
    }
    for (size_t i = 0; i < candidates.size(); ++i)
        if (!passed_over_as_objects(candidates[i], i)) return candidates[i];
    return std::nullopt;
}

}  // namespace quorl
