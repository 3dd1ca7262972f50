// The folder's palette as the tool puts it together from its palette
// files: the objects colours (objects.act or the built-in ones) and a
// terrain palette's entries 96..223. Decisions only: nothing here prints.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "palette/colour.hpp"
#include "rules/events.hpp"
#include "rules/folder.hpp"

namespace quorl {

// The built-in objects colours, used when a folder has no "objects.act".
const Palette& default_objects_palette();

// Reads the first 768 bytes of a palette file over the destination
// (fewer bytes replace fewer entries). False when it cannot be read.
bool read_palette_file(const Folder& folder, const std::string& name, Palette& destination);

// Whether the search for a terrain palette passes over the .act at that
// place of the folder's .act files (in listing order) for its name, as
// one of objects colours.
bool passed_over_as_objects(const std::string& name, size_t place);

// Whether a terrain file holds its 128 terrain colours in entries 0..127,
// to be moved: entries 129..254 (not 255) all equal to entry 128.
bool read_as_shifted(const Palette& terrain);

// The world palette with the terrain file's 128 terrain colours in
// entries 96..223 (moved from 0..127 when read_as_shifted).
Palette spliced(const Palette& terrain, Palette world, Events& events);

// The objects colours: the folder's objects.act over the built-in ones,
// or the built-in ones alone.
Palette objects_colours(const Folder& folder, Events& events);

// The folder's palette: the objects colours, and the first .act that is
// not passed over as objects colours and can be read spliced in; later
// .act files are ignored.
struct AssembledPalette {
    Palette palette;
    bool terrain = false;  // a terrain .act supplied entries 96..223
    Events events;
};
AssembledPalette assemble_palette(const Folder& folder);

// The name of the .act the tool takes as the terrain palette when the
// folder also holds extra (which may not exist yet); nothing when it
// takes none.
std::optional<std::string> terrain_palette_taken(const Folder& folder, const std::string& extra);

}  // namespace quorl
