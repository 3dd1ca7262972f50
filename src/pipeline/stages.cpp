#include <future>

#include "console/console.hpp"
#include "formats/formats.hpp"
#include "formats/directory.hpp"
#include "formats/fog.hpp"
#include "formats/folder_files.hpp"
#include "formats/settings_fragment.hpp"
#include "pipeline/pipeline.hpp"
#include "pipeline/stage_support.hpp"
#include "platform/platform.hpp"
#include "tables/tables.hpp"

namespace quorl {
namespace {

LookupTable fast_translucency(RunContext& context) {
    return build_translucency_table(context.folder.palette, context.dither);
}

}  // namespace

const Kernels& fast_kernels() {
    static const Kernels kernels = {fast_translucency,          build_alpha_table,
                                    build_black_luminance_table, build_fog_luminance_table,
                                    choose_colours,             count_textures_overlapped,
                                    convert_textures_overlapped, true};  // steps side by side
    return kernels;
}

WeightedMatcher& weighted_matcher(RunContext& context) {
    if (!context.matcher || context.matcher->palette() != context.folder.palette)
        context.matcher = std::make_unique<WeightedMatcher>(context.folder.palette);
    return *context.matcher;
}

void print_section_header(Console& console, const std::string& title) {
    const char rule[] = "-------------------------------------------------------------------------------\n";
    console.write_in(kYellow, std::string("\n") + rule + title + "\n" + rule);
}

void print_eight_bit_notice(Console& console) { console.write_in(kRed, " WARNING! 8 bit source image... "); }

void print_when_none(Console& console, const std::vector<TextureSource>& sources, SourceKind kind) {
    if (count_sources(sources, kind) == 0)
        console.line(std::string("no ") + source_extension(kind) + " textures found");
}

std::string make_output_name(const RunContext& context, const std::string& extension) {
    return context.folder.name + extension;
}

namespace {

void choose_and_sort(RunContext& context, ColourHistogram& histogram) {
    context.console.write("choosing colours");
    // A dot a pick, in the colour in force.
    context.kernels->choose_colours(histogram, context.folder.palette, [&] { context.console.write("."); });
    context.console.write("\n");
    context.console.line("sorting palette...");
    sort_palette(context.folder.palette);
}

}  // namespace

void report_source(Console& console, const TextureSource& source, const Decoded& decoded,
                   const std::function<void()>& count_colours) {
    if (source.kind == SourceKind::kBitmap) {
        console.write("Loading " + source.name + "...");
        if (decoded && decoded.bits == 8) print_eight_bit_notice(console);
        if (decoded) {
            count_colours();
            console.write(" OK \n");
        } else {
            console.failure_line("Failed.");
        }
    } else {
        // A TGA the 24-bit reader refuses is taken for a 32-bit one.
        console.write("Loading " + source.name + "\n");
        if (decoded) count_colours();
        else console.write_in(kYellow, "skipped: 32 bit file.\n");
    }
}

void count_source(Console& console, ColourHistogram& histogram, const TextureSource& source, const Decoded& decoded,
                  const SourceImage& image) {
    report_source(console, source, decoded, [&] { accumulate_histogram(histogram, image); });
}

void generate_terrain_palette(RunContext& context) {
    Console& console = context.console;
    print_section_header(console, "Creating " + context.folder.name + " terrain palette from textures");
    // Each folder's palette depends on its own textures only: a fresh
    // histogram, released once the colours are chosen, whose pages come
    // from the system in batches (large ones where it fills many).
    const auto made = make_histogram(platform::prepare_for_writing, platform::prefer_large_pages);
    ColourHistogram& histogram = *made;

    // Nothing is written meanwhile: the TGA files listed now are those
    // listed after the bitmaps.
    const auto sources = find_texture_sources();
    print_when_none(console, sources, SourceKind::kBitmap);
    context.kernels->count_textures(console, histogram, sources, context.folder.spare_buffer);
    print_when_none(console, sources, SourceKind::kTarga);
    if (context.kernels->steps_side_by_side && !sources.empty()) {
        // The texture stage starts with the same first file: read on a
        // second thread while the colours are chosen and the tables made.
        // Only textures are read, and nothing written meanwhile is one.
        context.folder.read_ahead =
            std::async(std::launch::async, [name = sources.front().name, buffer = std::move(context.folder.spare_buffer)]() mutable {
                ReadAhead read{name, false, std::move(buffer), {}};
                read.readable = read_regular_file(name, kMaxSourceFileBytes, read.bytes);
                if (read.readable) read.map_room.resize(kMapHeaderBytes + read.bytes.size() / 3);
                return read;
            });
    }
    choose_and_sort(context, histogram);
}

namespace {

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
    Luminance made{read_fog(), {}};
    made.table = made.fog.found
                     ? context.kernels->fog_luminance(context.folder.palette, made.fog.colour.value_or(Rgb{0, 0, 0}))
                     : context.kernels->black_luminance(context.folder.palette);
    return made;
}

void save_luminance(RunContext& context, const std::string& name, const Luminance& made) {
    Console& console = context.console;
    const Fog& fog = made.fog;
    if (!fog.found) {
        console.line("fog.bmp not found.");
        console.line_in(kWhite, "generating fog direction 0 (black)");
        if (save_table(context, table_extension(TableKind::kLuminance), made.table))
            context.folder.fragment += table_line(TableKind::kLuminance, name) + fog_direction_lines(false);
        return;
    }
    console.line("fog.bmp found and loaded.");
    if (fog.decoded && fog.decoded.bits == 8) print_eight_bit_notice(console);
    if (!fog.colour) console.failure_line("fog.bmp could not be read; using black fog.");
    console.line_in(kWhite, "generating fog direction 1 (coloured)");
    if (save_table(context, table_extension(TableKind::kLuminance), made.table))
        context.folder.fragment += table_line(TableKind::kLuminance, name) + fog_direction_lines(true);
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
    static_assert(kTableKinds[0] == TableKind::kTranslucency && kTableKinds[1] == TableKind::kAlpha &&
                  kTableKinds[2] == TableKind::kLuminance);
    // Side by side, the translucency table (the longest to make) is made
    // on a second thread while this one makes the other two.
    const bool side_by_side = context.kernels->steps_side_by_side;
    std::future<LookupTable> translucency, alpha;
    std::future<Luminance> luminance;
    if (missing[0])
        translucency = table_to_make<LookupTable>([&context] { return context.kernels->translucency(context); },
                                                  side_by_side, true);
    if (missing[1])
        alpha = table_to_make<LookupTable>([&context] { return context.kernels->alpha(context.folder.palette); },
                                           side_by_side, false);
    if (missing[2])
        luminance = table_to_make<Luminance>([&context] { return make_luminance(context); }, side_by_side, false);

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
            save_luminance(context, name, luminance.get());
        } else {
            const LookupTable table = kind == TableKind::kTranslucency ? translucency.get() : alpha.get();
            if (save_table(context, table_extension(kind), table)) context.folder.fragment += table_line(kind, name);
        }
    }
}

void process_folder(RunContext& context) {
    Console& console = context.console;
    context.folder.fragment.clear();
    context.folder.read_ahead = {};  // an earlier folder's, never of this one
    if (entry_exists(kDitherMarker)) {
        console.line("dither enabled");
        context.dither.enabled = 1;
    } else {
        console.line("dither disabled");
        context.dither.enabled = 0;
    }
    if (!assemble_palette(context)) generate_terrain_palette(context);

    const std::string act = make_output_name(context, kPaletteExtension);
    console.write_in(kWhite, "saving " + act + "\n");
    save_file(console, act,
              std::span(reinterpret_cast<const std::uint8_t*>(context.folder.palette.data()), sizeof(Palette)));
    context.folder.fragment += palette_lines(act);

    build_missing_tables(context);
    convert_all_textures(context);

    context.matcher.reset();
    const std::string text = fragment_file_text(context.folder.fragment);
    save_file(console, kFragmentFile, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace quorl
