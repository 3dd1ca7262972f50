#include "console/console.hpp"
#include "formats/directory.hpp"
#include "formats/formats.hpp"
#include "pipeline/pipeline.hpp"
#include "pipeline/stage_support.hpp"

namespace quorl {

void print_loading(Console& console, const std::string& source, bool auto_mip) {
    console.write("\nloading " + source + "...");
    if (auto_mip) console.write_in(kYellow, " auto-mipping enabled...");
}

void print_read_outcome(Console& console, bool failed, bool sixteen_bit) {
    if (failed) console.failure_line("Failed.");
    else console.line(sixteen_bit ? "32 bit tga OK" : "OK");
}

void print_chain_stopped(Console& console, std::int32_t width, std::int32_t height) {
    console.line_in(kYellow, "mip chain stopped: " + std::to_string(width) + " x " + std::to_string(height) +
                                 " cannot be halved");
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
    context.kernels->convert_textures(context, listing, sources);
    context.folder.read_ahead = {};  // read for nothing if the stage found no textures after all
    print_when_none(console, sources, SourceKind::kTarga);
}

}  // namespace quorl
