/*
 * Supplies a run's default operations, its palette matcher on demand and its output names.
 */
#include "pipeline/run_context.hpp"

#include "pipeline/palette_pass.hpp"
#include "pipeline/texture_stage.hpp"

namespace quorl {

const HotOperations& fast_operations() {
    // Filled by position: alpha and black_luminance have the same type, so swapping them would
    // still compile.
    static const HotOperations operations = {build_translucency_table,    build_alpha_table,
                                             build_black_luminance_table, build_fog_luminance_table,
                                             choose_colours,              count_textures_overlapped,
                                             convert_textures_overlapped, true};  // steps side by side
    return operations;
}

WeightedMatcher& weighted_matcher(RunContext& context) {
    const Palette& palette = context.state.folder.palette;
    // Making a new matcher destroys the old one, so a reference from an earlier call must not be
    // kept across a palette change.
    if (!context.state.matcher || context.state.matcher->palette() != palette)
        context.state.matcher = std::make_unique<WeightedMatcher>(palette);
    return *context.state.matcher;
}

std::string make_output_name(const RunContext& context, const std::string& extension) {
    return context.settings.folder_name + extension;
}

}  // namespace quorl
