// What the stages share among themselves (not for the layers above).
#pragma once

#include <string>

#include "formats/formats.hpp"

namespace quorl {

class Console;

// A yellow header between two rules, with an empty line before it.
void print_section_header(Console& console, const std::string& title);

// read_bmp, then the red notice that an 8-bit bitmap was read, as the
// tool has always printed it right after such a file is decoded.
Decoded read_bmp_noting_depth(Console& console, const std::string& name, SourceImage& image);

}  // namespace quorl
