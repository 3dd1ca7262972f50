#include "pipeline/folder_run.hpp"

#include <span>
#include <string>

#include "console/console.hpp"
#include "formats/directory.hpp"
#include "formats/folder_files.hpp"
#include "formats/settings_fragment.hpp"
#include "pipeline/palette_assembly.hpp"
#include "pipeline/palette_pass.hpp"
#include "pipeline/run_context.hpp"
#include "pipeline/saving.hpp"
#include "pipeline/tables_step.hpp"
#include "pipeline/texture_stage.hpp"

namespace quorl {
namespace {

// Whether the folder is dithered: an entry named like the marker says so.
void read_dither_setting(RunContext& context) {
    context.state.dither.enabled = entry_exists(kDitherMarker) ? 1 : 0;
    context.console.line(context.state.dither.enabled != 0 ? "dither enabled" : "dither disabled");
}

void save_palette(RunContext& context) {
    const std::string act = make_output_name(context, kPaletteExtension);
    context.console.write_in(kWhite, "saving " + act + "\n");
    const Palette& palette = context.state.folder.palette;
    save_file(context.console, act, std::span(reinterpret_cast<const std::uint8_t*>(palette.data()), sizeof(Palette)));
    context.state.folder.fragment += palette_lines(act);
}

}  // namespace

void process_folder(RunContext& context) {
    FolderState& folder = context.state.folder;
    folder.fragment.clear();
    TextureStageStart textures;
    read_dither_setting(context);
    if (!assemble_palette(context)) generate_terrain_palette(context, textures);
    save_palette(context);
    build_missing_tables(context);
    convert_all_textures(context, textures);

    context.state.matcher.reset();
    const std::string text = fragment_file_text(folder.fragment);
    save_file(context.console, kFragmentFile, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace quorl
