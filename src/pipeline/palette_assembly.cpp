#include "pipeline/palette_assembly.hpp"

#include <algorithm>
#include <cstring>

#include "console/console.hpp"
#include "formats/directory.hpp"
#include "formats/failure_words.hpp"
#include "formats/folder_files.hpp"
#include "formats/formats.hpp"
#include "pipeline/run_context.hpp"

namespace quorl {

bool read_palette_file(const std::string& name, Palette& destination) {
    const auto bytes = read_regular_file(name, sizeof(Palette));
    if (!bytes) return false;
    // An empty file has no buffer at all: nothing to copy from.
    if (!bytes->empty()) std::memcpy(destination.data(), bytes->data(), std::min(bytes->size(), sizeof(Palette)));
    return true;
}

void splice_terrain_palette(Console& console, const Palette& terrain, Palette& world) {
    console.line("scanning palette...");
    // A file with its 128 terrain colours in entries 0..127 has filler after
    // them: entries 129..254 (not 255) all equal to entry 128.
    bool filler = true;
    for (int e = kTerrainCount + 1; e < kMatchableEntries; ++e)
        if (!(terrain[static_cast<size_t>(e)] == terrain[kTerrainCount])) filler = false;
    int first;
    if (filler) {
        console.line("correcting terrain palette, shifting index 0 to " + std::to_string(kTerrainFirst));
        first = 0;
    } else {
        console.line("terrain palette appears correct");
        first = kTerrainFirst;
    }
    std::copy_n(terrain.begin() + first, kTerrainCount, world.begin() + kTerrainFirst);
    console.line("terrain and object palettes spliced");
}

namespace {

// Reads a terrain candidate over a cleared palette (a short file leaves
// zeros, whatever an earlier folder read) and splices it in.
bool take_terrain_candidate(RunContext& context, const std::string& name) {
    Palette terrain{};
    if (!read_palette_file(name, terrain)) {
        context.console.failure_line(could_not_read(name, "quorl"));
        return false;
    }
    splice_terrain_palette(context.console, terrain, context.state.folder.palette);
    return true;
}

// The objects colours: the folder's objects.act over the built-in ones,
// or the built-in ones alone.
void take_objects_palette(Console& console, Palette& world) {
    world = default_objects_palette();
    const auto objects = find_entries(kObjectsPalette);
    if (objects.empty()) {
        console.line("no objects.act found, using default");
        return;
    }
    console.write("loading objects palette: " + objects.front() + "\n");
    if (!read_palette_file(objects.front(), world)) {
        console.failure_line(could_not_read(objects.front(), "quorl"));
        world = default_objects_palette();
    }
}

}  // namespace

bool passed_over_as_objects(const std::string& name, size_t place) {
    // The first candidate is passed over only for "objects", later ones
    // already for "object".
    return lower_ascii(name).find(place == 0 ? "objects" : "object") != std::string::npos;
}

bool assemble_palette(RunContext& context) {
    Console& console = context.console;
    take_objects_palette(console, context.state.folder.palette);
    const auto candidates = find_entries(std::string("*") + kPaletteExtension);
    if (candidates.empty()) {
        console.line("no terrain palette found");
        return false;
    }
    bool accepted = false;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string& name = candidates[i];
        if (accepted) {
            console.line_in(kRed, "Multiple palettes found; ignoring " + name);
            continue;
        }
        if (passed_over_as_objects(name, i)) continue;
        const std::string lowered = lower_ascii(name);
        console.write(i == 0 ? "Loading " + lowered + "\n" : "Loading palette " + lowered + "\n\n");
        accepted = take_terrain_candidate(context, name);
    }
    return accepted;
}

}  // namespace quorl
