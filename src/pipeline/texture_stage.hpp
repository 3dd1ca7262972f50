// The texture stage: every .bmp, then every .tga, converted into .map
// files, with mip levels for the top of a chain.
#pragma once

#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "formats/source_names.hpp"

namespace quorl {

class Folder;
struct RunContext;

// A file read ahead of its turn: its name, whether it could be read, and
// its bytes; and room for its level 0's .map, about as large as a 24-bit
// texture's needs (fresh memory costs most where it is first touched:
// here, on a thread that would otherwise wait).
struct ReadAhead {
    std::string name;
    bool readable = false;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> map_room;
};

// What the texture stage of one folder is handed by the steps before it:
// the largest buffer the palette pass read a texture into (the stage reads
// the same textures again, so its pages are touched once, not twice), and
// the stage's first file, read early into that buffer when steps go side
// by side (not valid otherwise). Each folder has its own.
struct TextureStageStart {
    std::vector<std::uint8_t> buffer;
    std::future<ReadAhead> first_file;
};

// Converts every .bmp, then every .tga, of the folder, writing the .map
// files into it.
void convert_all_textures(RunContext& context, Folder& folder, TextureStageStart& start);

// The conversions on two threads: the same files and lines as converting
// the textures one after the other. It reads the sources and asks about
// names in found (the folder as the stage found it), reads into start's
// buffer and writes the .map files into folder.
void convert_textures_overlapped(RunContext& context, const Folder& found, Folder& folder,
                                 const std::vector<TextureSource>& sources, TextureStageStart& start);

}  // namespace quorl
