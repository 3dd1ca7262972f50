// The lines the palette pass and the texture stage print, written once:
// the two-thread stages and their one-thread twins in tests/reference
// print them alike.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/directory.hpp"
#include "formats/formats.hpp"

namespace quorl {

class Console;
struct ColourHistogram;

// A yellow header between two rules, with an empty line before it.
void print_section_header(Console& console, const std::string& title);

// The red notice that an 8-bit bitmap was read, printed right after such
// a file is decoded.
void print_eight_bit_notice(Console& console);

// "no .bmp textures found" or "no .tga textures found" when the folder has
// no source of that kind.
void print_when_none(Console& console, const std::vector<TextureSource>& sources, SourceKind kind);

// The palette pass's lines for one source, which is counted when it was
// decoded with three bytes a pixel (a 32-bit TGA is skipped, a refused
// file has failed, with its reason).
void count_source(Console& console, ColourHistogram& histogram, const TextureSource& source, const TextureRead& read,
                  const SourceImage& image);
// The same lines, with count_colours called where count_source counts.
void report_source(Console& console, const TextureSource& source, const TextureRead& read,
                   const std::function<void()>& count_colours);

// The texture stage's lines.
// "loading NAME...", and the notice for the top of a mip chain.
void print_loading(Console& console, const std::string& source, bool auto_mip);
// What reading the source came to: "Failed." and why in red (failure, when
// not empty), or "OK" ("32 bit tga OK" for ARGB4444 textures).
void print_read_outcome(Console& console, const std::string& failure, bool sixteen_bit);
// "Failed." with the reason after it, on one red line.
void print_failed(Console& console, const std::string& reason);
// The yellow notice that a mip chain ends at a level of that size.
void print_chain_stopped(Console& console, std::int32_t width, std::int32_t height);

}  // namespace quorl
