// The texture stage: every .bmp, then every .tga, converted into .map
// files, with mip levels for the top of a chain.
#pragma once

#include <vector>

#include "formats/directory.hpp"

namespace quorl {

struct RunContext;

// Converts every .bmp, then every .tga.
void convert_all_textures(RunContext& context);

// The conversions on two threads: the same files and lines as converting
// the textures one after the other. It reads the first texture into the
// folder's spare buffer.
void convert_textures_overlapped(RunContext& context, const FolderSnapshot& listing,
                                 const std::vector<TextureSource>& sources);

}  // namespace quorl
