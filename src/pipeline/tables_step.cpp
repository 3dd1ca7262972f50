#include "pipeline/tables_step.hpp"

#include <array>
#include <future>
#include <string>

#include "console/console.hpp"
#include "formats/settings_fragment.hpp"
#include "formats/fog.hpp"
#include "pipeline/run_context.hpp"
#include "pipeline/saving.hpp"
#include "pipeline/palette_assembly.hpp"
#include "rules/folder_steps.hpp"
#include "rules/table_rules.hpp"
#include "tables/tables.hpp"

namespace quorl {
namespace {

static_assert(kTableKinds[0] == TableKind::kTranslucency && kTableKinds[1] == TableKind::kAlpha &&
              kTableKinds[2] == TableKind::kLuminance);

// The luminance table and the fog it was made for.
struct Luminance {
    Fog fog;
    LookupTable table;
};

// Reads fog.bmp and makes the table; prints nothing.
Luminance make_luminance(const RunContext& context, const Folder& folder) {
    const HotOperations& operations = *context.settings.operations;
    const Palette& palette = context.state.folder.palette;
    Luminance made{read_fog(folder), {}};
    made.table = made.fog.found ? operations.fog_luminance(palette, made.fog.colour.value_or(Rgb{0, 0, 0}))
                                : operations.black_luminance(palette);
    return made;
}

// Says what the step says of the table, writes it and adds its lines to
// trn.txt once it is written.
void save_made_table(RunContext& context, Folder& folder, const SaveStep& step, const LookupTable& table) {
    print_events(context.console, step.before);
    if (save_table(context.console, folder, step.name, table)) context.state.folder.fragment += step.fragment;
}

// A table to be made: now, on a second thread, or when asked for. Its
// failure (no memory) comes out where it is asked for, as if it were
// made there.
template <class T, class Make>
std::future<T> table_to_make(Make make, bool side_by_side, bool on_second_thread) {
    if (!side_by_side) return std::async(std::launch::deferred, std::move(make));
    if (on_second_thread) return std::async(std::launch::async, std::move(make));
    std::packaged_task<T()> task(std::move(make));
    std::future<T> made = task.get_future();
    task();
    return made;
}

// The tables the folder lacks, being made.
struct TablesToMake {
    std::future<LookupTable> translucency, alpha;
    std::future<Luminance> luminance;
};

// Starts the missing tables. Side by side, the translucency table (the
// longest to make) is made on a second thread while this one makes the
// other two.
TablesToMake start_missing_tables(RunContext& context, const Folder& folder, const std::array<TablePlan, 3>& plan) {
    const bool missing[3] = {plan[0].missing, plan[1].missing, plan[2].missing};
    const HotOperations& operations = *context.settings.operations;
    const bool side_by_side = operations.steps_side_by_side;
    TablesToMake tables;
    if (missing[0])
        tables.translucency = table_to_make<LookupTable>(
            [&context] {
                return context.settings.operations->translucency(context.state.folder.palette, context.state.dither);
            },
            side_by_side, true);
    if (missing[1])
        tables.alpha = table_to_make<LookupTable>(
            [&context] { return context.settings.operations->alpha(context.state.folder.palette); }, side_by_side,
            false);
    if (missing[2])
        tables.luminance = table_to_make<Luminance>([&context, &folder] { return make_luminance(context, folder); },
                                                    side_by_side, false);
    return tables;
}

}  // namespace

void build_missing_tables(RunContext& context, Folder& folder) {
    const std::array<TablePlan, 3> plan = table_plan(folder, context.settings.folder_name);
    TablesToMake tables = start_missing_tables(context, folder, plan);
    for (const TablePlan& step : plan) {
        print_events(context.console, {table_event(step)});
        if (!step.missing) continue;
        if (step.kind == TableKind::kLuminance) {
            const Luminance made = tables.luminance.get();
            save_made_table(context, folder, table_save(step, made.fog), made.table);
        } else {
            const LookupTable table =
                step.kind == TableKind::kTranslucency ? tables.translucency.get() : tables.alpha.get();
            save_made_table(context, folder, table_save(step, Fog{}), table);
        }
    }
}

}  // namespace quorl
