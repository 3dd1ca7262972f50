// The formats layer's file work in one include: the source decoders, the
// readers of whole files (textures by the tool's rules among them) and
// the writer that replaces a file whole. The pure definitions (the game's
// layout, the decoded image, the .map format, the settings fragment, the
// folder's fixed names) have headers of their own, which the layers that
// read no file include instead.
#pragma once

#include "formats/bmp.hpp"
#include "formats/decoding.hpp"
#include "formats/file_io.hpp"
#include "formats/map_file.hpp"
#include "formats/source_image.hpp"
#include "formats/texture_read.hpp"
#include "formats/tga.hpp"
