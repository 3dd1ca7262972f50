#include <algorithm>
#include <cstring>

#include "console/console.hpp"
#include "formats/formats.hpp"
#include "pipeline/directory.hpp"
#include "pipeline/pipeline.hpp"

namespace quorl {

bool read_palette_file(const std::string& name, Palette& destination) {
    const auto bytes = read_regular_file(name, sizeof(Palette));
    if (!bytes) return false;
    std::memcpy(destination.data(), bytes->data(), std::min(bytes->size(), sizeof(Palette)));
    return true;
}

bool splice_terrain_palette(RunContext& context) {
    Console& console = context.console;
    const Palette& terrain = context.terrain_palette;
    console.line("scanning palette...");
    // A file with its 128 terrain colours in entries 0..127 has filler after
    // them: entries 129..254 (not 255) all equal to entry 128.
    bool filler = true;
    for (int e = 129; e <= 254; ++e)
        if (!(terrain[static_cast<size_t>(e)] == terrain[128])) filler = false;
    int first;
    if (filler) {
        console.line("correcting terrain palette, shifting index 0 to 96");
        first = 0;
    } else {
        console.line("terrain palette appears correct");
        first = 96;
    }
    std::copy_n(terrain.begin() + first, 128, context.world_palette.begin() + 96);
    console.line("terrain and object palettes spliced");
    return true;
}

namespace {

// Reads a terrain candidate over a cleared palette (a short file leaves
// zeros, whatever an earlier folder read) and splices it in.
bool take_terrain_candidate(RunContext& context, const std::string& name) {
    context.terrain_palette = Palette{};
    if (!read_palette_file(name, context.terrain_palette)) {
        context.console.line_in(kRed, "could not read " + name);
        return false;
    }
    return splice_terrain_palette(context);
}

}  // namespace

bool assemble_palette(RunContext& context) {
    Console& console = context.console;
    context.world_palette = default_objects_palette();
    const auto objects = find_entries("objects.act");
    if (objects.empty()) {
        console.line("no objects.act found, using default");
    } else {
        console.write("loading objects palette: " + objects.front() + "\n");
        if (!read_palette_file(objects.front(), context.world_palette)) {
            console.line_in(kRed, "could not read " + objects.front());
            context.world_palette = default_objects_palette();
        }
    }

    const auto candidates = find_entries("*.act");
    if (candidates.empty()) {
        console.line("no terrain palette found");
        return false;
    }
    bool accepted = false;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string& name = candidates[i];
        if (accepted) {
            console.set_colour(kRed);
            console.write("Multiple palettes found; ignoring " + name + "\n");
            console.set_colour(kGreen);
            continue;
        }
        const std::string lowered = lower_ascii(name);
        // The first candidate is passed over only for "objects", later
        // ones already for "object".
        if (i == 0) {
            if (lowered.find("objects") != std::string::npos) continue;
            console.write("Loading " + lowered + "\n");
        } else {
            if (lowered.find("object") != std::string::npos) continue;
            console.write("Loading palette " + lowered + "\n\n");
        }
        accepted = take_terrain_candidate(context, name);
    }
    return accepted;
}

}  // namespace quorl
