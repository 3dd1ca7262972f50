// The palette pass: the folder's textures read and their colours counted,
// then entries 96..223 chosen and ordered, for a folder without a terrain
// palette of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/source_names.hpp"

namespace quorl {

class Console;
class Folder;
struct ColourHistogram;
struct RunContext;
struct TextureStageStart;

// Counts the folder's textures and chooses and orders entries 96..223;
// leaves in start what the texture stage can take over.
void generate_terrain_palette(RunContext& context, const Folder& folder, TextureStageStart& start);

// The reading and counting on two threads: the same histogram and lines
// as one texture after the other, in the sources' order. The largest
// buffer it used is left in spare_buffer.
void count_textures_overlapped(Console& console, ColourHistogram& histogram, const Folder& folder,
                               const std::vector<TextureSource>& sources, std::vector<std::uint8_t>& spare_buffer);

}  // namespace quorl
