#include "console/console.hpp"
#include "formats/directory.hpp"
#include "formats/formats.hpp"
#include "pipeline/pipeline.hpp"
#include "pipeline/stage_support.hpp"
#include "textures/textures.hpp"

namespace quorl {

void print_loading(Console& console, const std::string& source, bool auto_mip) {
    console.write("\nloading " + source + "...");
    if (auto_mip) console.write_in(kYellow, " auto-mipping enabled...");
}

void print_read_outcome(Console& console, bool failed, bool sixteen_bit) {
    if (failed) console.line_in(kRed, "Failed.");
    else console.line(sixteen_bit ? "32 bit tga OK" : "OK");
}

void print_chain_stopped(Console& console, std::int32_t width, std::int32_t height) {
    console.line_in(kYellow, "mip chain stopped: " + std::to_string(width) + " x " + std::to_string(height) +
                                 " cannot be halved");
}

namespace {

// Converts an image as level 0 or a mip level is converted and writes it.
// 3-byte pixels become palette indices, 4-byte ones ARGB4444 words.
void convert_and_save(RunContext& context, const SourceImage& image, const std::string& name,
                      int bytes_per_pixel) {
    if (bytes_per_pixel == 3)
        save_map(context.console, name, image.width, image.height, false,
                 context.kernels->quantise(context, image));
    else
        save_map(context.console, name, image.width, image.height, true, pack_argb4444(image));
}

// Level 0, then levels 1..3 for the top of a mip chain. The levels follow
// even when level 0 could not be written: their matches continue the
// carried dither errors all the same.
void convert_levels(RunContext& context, SourceImage& image, const TextureNames& names, int bytes_per_pixel) {
    convert_and_save(context, image, names.level0, bytes_per_pixel);
    if (!names.auto_mip) return;
    for (const std::string& level : names.levels) {
        if (!can_halve(image)) {
            print_chain_stopped(context.console, image.width, image.height);
            return;
        }
        halve_image(image, bytes_per_pixel);
        convert_and_save(context, image, level, bytes_per_pixel);
    }
}

}  // namespace

void convert_texture(RunContext& context, const FolderSnapshot& listing, const TextureSource& source) {
    // A mip chain is announced before the source is read.
    const TextureNames names = texture_names(source.name, source_extension(source.kind),
                                             [&](const std::string& sibling) { return listing.contains(sibling); });
    print_loading(context.console, source.name, names.auto_mip);
    SourceImage image;
    int bytes_per_pixel = 3;
    bool failed = false;
    if (source.kind == SourceKind::kBitmap) {
        failed = !read_bmp_noting_depth(context.console, source.name, image) || !map_width_fits(image.width, false);
    } else if (!read_tga24(source.name, image)) {
        bytes_per_pixel = 4;
        failed = !read_tga32(source.name, image) || !map_width_fits(image.width, true);
    }
    print_read_outcome(context.console, failed, bytes_per_pixel == 4);
    if (!failed) convert_levels(context, image, names, bytes_per_pixel);
}

void convert_all_textures(RunContext& context) {
    Console& console = context.console;
    print_section_header(console, "Creating .map files for " + context.folder.name + " palette");
    // The folder as the stage found it: the stage adds only .map files,
    // which no existence test asks about, so the answers are those of a
    // fresh search (and the folder is listed once, not once per texture).
    // For the same reason the TGA files listed now are those the stage
    // would find after the bitmaps are done.
    const FolderSnapshot listing;
    const auto sources = find_texture_sources();
    print_when_none(console, sources, SourceKind::kBitmap);
    if (context.kernels->overlapped) {
        convert_textures_overlapped(context, listing, sources);
    } else {
        for (const TextureSource& source : sources) convert_texture(context, listing, source);
    }
    print_when_none(console, sources, SourceKind::kTarga);
}

}  // namespace quorl
