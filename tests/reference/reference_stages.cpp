// The palette pass and the texture stage one texture after the other, on
// the calling thread: the order of lines and files the two-thread stages
// must keep, and the whole-process benchmark's yardstick.
#include "console/console.hpp"
#include "formats/directory.hpp"
#include "formats/formats.hpp"
#include "pipeline/run_context.hpp"
#include "pipeline/saving.hpp"
#include "pipeline/stage_lines.hpp"
#include "pipeline/texture_stage.hpp"
#include "rules/folder.hpp"
#include "reference/reference.hpp"
#include "textures/textures.hpp"

namespace quorl::reference {
namespace {

// Converts an image as level 0 or a mip level is converted and writes it.
// 3-byte pixels become palette indices, 4-byte ones ARGB4444 words.
void convert_and_save(RunContext& context, Folder& folder, const SourceImage& image, const std::string& name,
                      int bytes_per_pixel) {
    if (bytes_per_pixel == 3) {
        std::vector<std::uint8_t> indices = quantise_image(context.state.folder.palette, context.state.dither, image);
        save_map(context.console, folder, name, image.width, image.height, false, indices);
    } else {
        save_map(context.console, folder, name, image.width, image.height, true, pack_argb4444(image));
    }
}

// Level 0, then levels 1..3 for the top of a mip chain. The levels follow
// even when level 0 could not be written: their matches continue the
// carried dither errors all the same.
void convert_levels(RunContext& context, Folder& folder, SourceImage& image, const TextureNames& names,
                    int bytes_per_pixel) {
    convert_and_save(context, folder, image, names.level0, bytes_per_pixel);
    if (!names.auto_mip) return;
    for (const std::string& level : names.levels) {
        if (!can_halve(image)) {
            print_chain_stopped(context.console, image.width, image.height);
            return;
        }
        quorl::halve_image(image, bytes_per_pixel);  // the fast halving: the yardstick measures the matching
        convert_and_save(context, folder, image, level, bytes_per_pixel);
    }
}

// A source of a folder on disk read whole by its file's name, decoder
// after decoder: a bitmap; a TGA with 24 bits, else with 32. A TGA
// refused both ways is refused for the 24-bit reason, unless that one was
// only about the depth.
TextureRead read_source(const Folder& folder, const TextureSource& source, SourceImage& image) {
    const std::string file = folder.file_name(source.name);
    TextureRead read;
    if (source.kind == SourceKind::kBitmap) {
        read.decoded = read_bmp(file, image);
        return read;
    }
    read.decoded = read_tga24(file, image);
    if (read.decoded) return read;
    read.bytes_per_pixel = 4;
    const Decoded deep = read_tga32(file, image);
    if (deep || read.decoded.refusal == Refusal::kUnsupportedDepth) read.decoded = deep;
    return read;
}

void convert_texture(RunContext& context, const Folder& found, Folder& folder, const TextureSource& source) {
    // A mip chain is announced before the source is read.
    const TextureNames names = texture_names(source.name, source_extension(source.kind),
                                             [&](const std::string& sibling) { return found.has(sibling); });
    print_loading(context.console, source.name, names.auto_mip);
    SourceImage image;
    const TextureRead read = read_source(found, source, image);
    if (read.decoded && read.decoded.bits == 8) print_eight_bit_notice(context.console);
    std::string failure;
    if (!read.decoded) failure = refusal_reason(read.decoded);
    else if (!map_width_fits(image.width, read.bytes_per_pixel == 4)) failure = kTooWideReason;
    print_read_outcome(context.console, failure, read.bytes_per_pixel == 4);
    if (failure.empty()) convert_levels(context, folder, image, names, read.bytes_per_pixel);
}

}  // namespace

void count_textures(Console& console, ColourHistogram& histogram, const Folder& folder,
                    const std::vector<TextureSource>& sources, std::vector<std::uint8_t>&) {
    for (const TextureSource& source : sources) {
        SourceImage image;
        count_source(console, histogram, source, read_source(folder, source, image), image);
    }
}

void convert_textures(RunContext& context, const Folder& found, Folder& folder,
                      const std::vector<TextureSource>& sources, TextureStageStart&) {
    for (const TextureSource& source : sources) convert_texture(context, found, folder, source);
}

}  // namespace quorl::reference
