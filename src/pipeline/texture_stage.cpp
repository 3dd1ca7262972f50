#include "console/console.hpp"
#include "formats/directory.hpp"
#include "formats/formats.hpp"
#include "pipeline/pipeline.hpp"
#include "pipeline/stage_support.hpp"
#include "textures/textures.hpp"

namespace quorl {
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
            context.console.line_in(kYellow, "mip chain stopped: " + std::to_string(image.width) + " x " +
                                                 std::to_string(image.height) + " cannot be halved");
            return;
        }
        halve_image(image, bytes_per_pixel);
        convert_and_save(context, image, level, bytes_per_pixel);
    }
}

// Prints the "loading" text and names the levels; a mip chain is
// announced before the source is read.
TextureNames start_conversion(Console& console, const FolderSnapshot& listing, const std::string& name,
                              const std::string& extension) {
    console.write("\nloading " + name + "...");
    TextureNames names =
        texture_names(name, extension, [&](const std::string& sibling) { return listing.contains(sibling); });
    if (names.auto_mip) console.write_in(kYellow, " auto-mipping enabled...");
    return names;
}

}  // namespace

void convert_bmp_texture(RunContext& context, const FolderSnapshot& listing, const std::string& name) {
    const TextureNames names = start_conversion(context.console, listing, name, ".bmp");
    SourceImage image;
    if (!read_bmp_noting_depth(context.console, name, image) || image.width > kMaxMap8Width) {
        context.console.failure_line("Failed.");
        return;
    }
    context.console.line("OK");
    convert_levels(context, image, names, 3);
}

void convert_tga_texture(RunContext& context, const FolderSnapshot& listing, const std::string& name) {
    const TextureNames names = start_conversion(context.console, listing, name, ".tga");
    SourceImage image;
    if (read_tga24(name, image)) {
        context.console.line("OK");
        convert_levels(context, image, names, 3);
        return;
    }
    if (read_tga32(name, image) && image.width <= kMaxMap16Width) {
        context.console.line("32 bit tga OK");
        convert_levels(context, image, names, 4);
        return;
    }
    context.console.failure_line("Failed.");
}

void convert_all_textures(RunContext& context) {
    Console& console = context.console;
    print_section_header(console, "Creating .map files for " + context.folder.name + " palette");
    // The folder as the stage found it: the stage adds only .map files,
    // which no existence test asks about, so the answers are those of a
    // fresh search (and the folder is listed once, not once per texture).
    const FolderSnapshot listing;
    const auto bitmaps = find_entries("*.bmp");
    if (bitmaps.empty()) console.line("no .bmp textures found");
    if (context.kernels->overlapped) {
        // The stage only adds .map files: listing the TGA files first finds
        // what it would find after the bitmaps are done.
        const auto targas = find_entries("*.tga");
        convert_textures_overlapped(context, listing, bitmaps, targas);
        if (targas.empty()) console.line("no .tga textures found");
        return;
    }
    for (const auto& name : bitmaps) convert_bmp_texture(context, listing, name);
    const auto targas = find_entries("*.tga");
    if (targas.empty()) console.line("no .tga textures found");
    for (const auto& name : targas) convert_tga_texture(context, listing, name);
}

}  // namespace quorl
