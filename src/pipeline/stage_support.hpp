// What the stages share among themselves (not for the layers above).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/formats.hpp"

namespace quorl {

class Console;

// A yellow header between two rules, with an empty line before it.
void print_section_header(Console& console, const std::string& title);

// read_bmp, then the red notice that an 8-bit bitmap was read, as the
// tool has always printed it right after such a file is decoded.
Decoded read_bmp_noting_depth(Console& console, const std::string& name, SourceImage& image);

// The palette pass's reading and counting on two threads
// (palette_pipeline.cpp): the same histogram and lines as one after the
// other, for the bitmaps and then the TGA files. The largest buffer it
// used is left in spare_buffer.
struct ColourHistogram;
void count_textures_overlapped(Console& console, ColourHistogram& histogram, const std::vector<std::string>& bitmaps,
                               const std::vector<std::string>& targas, std::vector<std::uint8_t>& spare_buffer);

// The texture stage on two threads (texture_pipeline.cpp): the same
// files and lines as converting the textures one after the other. It reads
// the first texture into the folder's spare buffer.
class FolderSnapshot;
struct RunContext;
void convert_textures_overlapped(RunContext& context, const FolderSnapshot& listing,
                                 const std::vector<std::string>& bitmaps, const std::vector<std::string>& targas);

}  // namespace quorl
