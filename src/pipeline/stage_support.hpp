// What the stages share among themselves (not for the layers above).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/directory.hpp"
#include "formats/formats.hpp"

namespace quorl {

class Console;

// Buffers larger than this are given back once they have served (a large
// texture's file once it is decoded, its pixels once they are counted or
// saved), so that memory stays near what the largest texture needs and is
// not kept for the small ones after it.
inline constexpr size_t kKeptBufferBytes = size_t{1} << 20;

inline void give_back_if_large(std::vector<std::uint8_t>& buffer) {
    if (buffer.capacity() > kKeptBufferBytes) std::vector<std::uint8_t>().swap(buffer);
}

// A yellow header between two rules, with an empty line before it.
void print_section_header(Console& console, const std::string& title);

// The red notice that an 8-bit bitmap was read, printed right after such
// a file is decoded.
void print_eight_bit_notice(Console& console);

// "no .bmp textures found" or "no .tga textures found" when the folder has
// no source of that kind.
void print_when_none(Console& console, const std::vector<TextureSource>& sources, SourceKind kind);

// The palette pass's lines for one source, which is counted when it was
// decoded: the same from the one-thread and the two-thread pass.
struct ColourHistogram;
void count_source(Console& console, ColourHistogram& histogram, const TextureSource& source, const Decoded& decoded,
                  const SourceImage& image);
// The same lines, with count_colours called where count_source counts.
void report_source(Console& console, const TextureSource& source, const Decoded& decoded,
                   const std::function<void()>& count_colours);

// The texture stage's lines, the same from the one-thread and the
// two-thread stage.
// "loading NAME...", and the notice for the top of a mip chain.
void print_loading(Console& console, const std::string& source, bool auto_mip);
// What reading the source came to: "Failed." in red, or "OK" ("32 bit tga
// OK" for ARGB4444 textures).
void print_read_outcome(Console& console, bool failed, bool sixteen_bit);
// The yellow notice that a mip chain ends at a level of that size.
void print_chain_stopped(Console& console, std::int32_t width, std::int32_t height);

// The palette pass's reading and counting on two threads
// (palette_pipeline.cpp): the same histogram and lines as one after the
// other, in the sources' order. The largest buffer it used is left in
// spare_buffer.
struct ColourHistogram;
void count_textures_overlapped(Console& console, ColourHistogram& histogram, const std::vector<TextureSource>& sources,
                               std::vector<std::uint8_t>& spare_buffer);

// The texture stage on two threads (texture_pipeline.cpp): the same
// files and lines as converting the textures one after the other. It reads
// the first texture into the folder's spare buffer.
class FolderSnapshot;
struct RunContext;
void convert_textures_overlapped(RunContext& context, const FolderSnapshot& listing,
                                 const std::vector<TextureSource>& sources);

}  // namespace quorl
