#include "pipeline/tables_step.hpp"

#include <future>
#include <string>

#include "console/console.hpp"
#include "formats/directory.hpp"
#include "formats/settings_fragment.hpp"
#include "formats/fog.hpp"
#include "pipeline/run_context.hpp"
#include "pipeline/saving.hpp"
#include "pipeline/stage_lines.hpp"
#include "tables/tables.hpp"

namespace quorl {
namespace {

static_assert(kTableKinds[0] == TableKind::kTranslucency && kTableKinds[1] == TableKind::kAlpha &&
              kTableKinds[2] == TableKind::kLuminance);

bool save_table(RunContext& context, const std::string& extension, const LookupTable& table) {
    return save_table(context.console, make_output_name(context, extension), table);
}

// The luminance table and the fog it was made for.
struct Luminance {
    Fog fog;
    LookupTable table;
};

// Reads fog.bmp and makes the table; prints nothing.
Luminance make_luminance(const RunContext& context) {
    const HotOperations& operations = *context.settings.operations;
    const Palette& palette = context.state.folder.palette;
    Luminance made{read_fog(), {}};
    made.table = made.fog.found ? operations.fog_luminance(palette, made.fog.colour.value_or(Rgb{0, 0, 0}))
                                : operations.black_luminance(palette);
    return made;
}

void save_luminance(RunContext& context, const std::string& name, const Luminance& made) {
    Console& console = context.console;
    const Fog& fog = made.fog;
    if (!fog.found) {
        console.line("fog.bmp not found.");
        console.line_in(kWhite, "generating fog direction 0 (black)");
        if (save_table(context, table_extension(TableKind::kLuminance), made.table))
            context.state.folder.fragment += table_line(TableKind::kLuminance, name) + fog_direction_lines(false);
        return;
    }
    console.line("fog.bmp found and loaded.");
    if (fog.decoded && fog.decoded.bits == 8) print_eight_bit_notice(console);
    if (!fog.colour) console.failure_line("fog.bmp could not be read; using black fog.");
    console.line_in(kWhite, "generating fog direction 1 (coloured)");
    if (save_table(context, table_extension(TableKind::kLuminance), made.table))
        context.state.folder.fragment += table_line(TableKind::kLuminance, name) + fog_direction_lines(true);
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
TablesToMake start_missing_tables(RunContext& context, const bool (&missing)[3]) {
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
        tables.luminance = table_to_make<Luminance>([&context] { return make_luminance(context); }, side_by_side, false);
    return tables;
}

}  // namespace

void build_missing_tables(RunContext& context) {
    Console& console = context.console;
    // Which tables are missing, asked in order before any is written:
    // each has a name of its own, so writing one changes no answer.
    std::string names[3];
    bool missing[3];
    for (size_t k = 0; k < 3; ++k) {
        names[k] = make_output_name(context, table_extension(kTableKinds[k]));
        missing[k] = !entry_exists(names[k]);
    }
    TablesToMake tables = start_missing_tables(context, missing);
    for (size_t k = 0; k < 3; ++k) {
        const TableKind kind = kTableKinds[k];
        const char* what = kind == TableKind::kTranslucency ? "translucency" : kind == TableKind::kAlpha ? "alpha blend" : "luminance";
        const std::string& name = names[k];
        if (!missing[k]) {
            console.write(name + " exists, skipping " + what + " table creation\n");
            continue;
        }
        console.write(name + " not found, generating " + what + " table\n");
        if (kind == TableKind::kLuminance) {
            save_luminance(context, name, tables.luminance.get());
        } else {
            const LookupTable table = kind == TableKind::kTranslucency ? tables.translucency.get() : tables.alpha.get();
            if (save_table(context, table_extension(kind), table)) context.state.folder.fragment += table_line(kind, name);
        }
    }
}

}  // namespace quorl
