/*
 * Takes one folder through its steps in a fixed order, each leaving its result in the shared
 * context for the next. The palette comes first because the tables and textures are made from it.
 * The fragment text grows on the way and is written last.
 */
#include "pipeline/folder_run.hpp"

#include <span>
#include <string>

#include "console/console.hpp"
#include "formats/folder_files.hpp"
#include "formats/settings_fragment.hpp"
#include "pipeline/palette_assembly.hpp"
#include "pipeline/palette_pass.hpp"
#include "pipeline/run_context.hpp"
#include "pipeline/saving.hpp"
#include "pipeline/tables_step.hpp"
#include "pipeline/texture_stage.hpp"
#include "rules/folder.hpp"
#include "rules/folder_steps.hpp"

namespace quorl {
namespace {

// Whether the folder is dithered: an entry named like the marker says so.
void read_dither_setting(RunContext& context, const Folder& folder) {
    const DitherChoice choice = dither_choice(folder);
    context.state.dither.enabled = choice.enabled ? 1 : 0;
    print_events(context.console, {choice.event});
}

void save_palette(RunContext& context, Folder& folder) {
    const SaveStep step = palette_save(context.settings.folder_name);
    print_events(context.console, step.before);
    const Palette& palette = context.state.folder.palette;
    save_file(context.console, folder, step.name,
              std::span(reinterpret_cast<const std::uint8_t*>(palette.data()), sizeof(Palette)));
    context.state.folder.fragment += step.fragment;
}

}  // namespace

void process_folder(RunContext& context, Folder& folder) {
    FolderState& state = context.state.folder;
    // The context outlives the folder, so text of the previous one would otherwise stay in front.
    state.fragment.clear();
    TextureStageStart textures;
    read_dither_setting(context, folder);
    // Entries 96..223 are generated only when no terrain .act supplied them; otherwise textures
    // stays as constructed.
    if (!assemble_palette(context, folder)) generate_terrain_palette(context, folder, textures);
    save_palette(context, folder);
    build_missing_tables(context, folder);
    convert_all_textures(context, folder, textures);

    // Drops the cached matches with their palette; the dither errors stay, to run on into the next
    // folder.
    context.state.matcher.reset();
    const std::string text = fragment_file_text(state.fragment);
    save_file(context.console, folder, kFragmentFile,
              std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace quorl
