// The folder's palette put together from its palette files: the objects
// colours (objects.act or the built-in ones) and a terrain palette's
// entries 96..223.
#pragma once

#include <cstddef>
#include <string>

#include "palette/colour.hpp"

namespace quorl {

class Console;
struct RunContext;

// The built-in objects colours, used when a folder has no "objects.act".
const Palette& default_objects_palette();

// Reads the first 768 bytes of a palette file over the destination
// (fewer bytes replace fewer entries). False when it cannot be read.
bool read_palette_file(const std::string& name, Palette& destination);

// Whether the search for a terrain palette passes over the .act at that
// place of the folder's .act files (in listing order) for its name, as
// one of objects colours.
bool passed_over_as_objects(const std::string& name, size_t place);

// Fills the folder's palette; true when a terrain .act supplied entries 96..223.
bool assemble_palette(RunContext& context);

// Copies the terrain palette's 128 terrain colours into entries 96..223 of
// the world palette, shifting them from 0..127 when entries 129..254
// merely repeat entry 128.
void splice_terrain_palette(Console& console, const Palette& terrain, Palette& world);

}  // namespace quorl
