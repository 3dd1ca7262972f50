#include "console/console.hpp"
#include "formats/formats.hpp"
#include "formats/directory.hpp"
#include "pipeline/pipeline.hpp"
#include "pipeline/stage_support.hpp"
#include "tables/tables.hpp"

namespace quorl {
namespace {

std::vector<std::uint8_t> fast_quantise(RunContext& context, const SourceImage& image) {
    return weighted_matcher(context).quantise(context.dither, image);
}

LookupTable fast_translucency(RunContext& context) {
    // A matcher of its own: the table's lists spread over the whole
    // palette, and their memory serves the textures better once freed.
    WeightedMatcher matcher(context.folder.palette);
    return build_translucency_table(matcher, context.dither);
}

}  // namespace

const Kernels& fast_kernels() {
    static const Kernels kernels = {fast_quantise,          fast_translucency, build_alpha_table,
                                    build_black_luminance_table, build_fog_luminance_table,
                                    choose_colours, true};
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

Decoded read_bmp_noting_depth(Console& console, const std::string& name, SourceImage& image) {
    const Decoded decoded = read_bmp(name, image);
    if (decoded && decoded.bits == 8) console.write_in(kRed, " WARNING! 8 bit source image... ");
    return decoded;
}

std::string make_output_name(const RunContext& context, const std::string& extension) {
    return context.folder.name + extension;
}

void write_fragment(RunContext& context, const std::string& text, const std::string& name) {
    const size_t at = text.find("%s");
    context.folder.fragment += at == std::string::npos ? text : text.substr(0, at) + name + text.substr(at + 2);
}

std::string fragment_file_text(const std::string& fragment) {
    std::string out;
    for (const char c : fragment) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

namespace {

void choose_and_sort(RunContext& context, ColourHistogram& histogram) {
    context.console.write("choosing colours");
    context.kernels->choose_colours(histogram, context.folder.palette, context.console);
    context.console.line("sorting palette...");
    sort_palette(context.folder.palette);
}

}  // namespace

void generate_terrain_palette(RunContext& context) {
    Console& console = context.console;
    print_section_header(console, "Creating " + context.folder.name + " terrain palette from textures");
    // Each folder's palette depends on its own textures only: a fresh
    // histogram, released once the colours are chosen.
    const auto made = make_histogram();
    ColourHistogram& histogram = *made;

    const auto bitmaps = find_entries("*.bmp");
    if (bitmaps.empty()) console.line("no .bmp textures found");
    if (context.kernels->overlapped) {
        // Nothing is written meanwhile: the TGA files listed now are those
        // listed after the bitmaps.
        const auto targas = find_entries("*.tga");
        count_textures_overlapped(console, histogram, bitmaps, targas, context.folder.spare_buffer);
        if (targas.empty()) console.line("no .tga textures found");
        choose_and_sort(context, histogram);
        return;
    }
    for (const auto& name : bitmaps) {
        console.write("Loading " + name + "...");
        SourceImage image;
        if (read_bmp_noting_depth(console, name, image)) {
            accumulate_histogram(histogram, image);
            console.write(" OK \n");
        } else {
            console.failure_line("Failed.");
        }
    }
    const auto targas = find_entries("*.tga");
    if (targas.empty()) console.line("no .tga textures found");
    for (const auto& name : targas) {
        console.write("Loading " + name + "\n");
        SourceImage image;
        if (read_tga24(name, image)) {
            accumulate_histogram(histogram, image);
        } else {
            console.write_in(kYellow, "skipped: 32 bit file.\n");
        }
    }
    choose_and_sort(context, histogram);
}

namespace {

// The colour of the first pixel of fog.bmp (opened by the name the folder
// stores, FOG.BMP say), or black when it cannot be
// made into an image of at least one pixel.
Rgb read_fog_colour(RunContext& context, const std::string& stored_name) {
    SourceImage fog;
    if (read_bmp_noting_depth(context.console, stored_name, fog) && !fog.pixels.empty())
        return Rgb{fog.pixels[2], fog.pixels[1], fog.pixels[0]};
    context.console.failure_line("fog.bmp could not be read; using black fog.");
    return Rgb{0, 0, 0};
}

bool save_table(RunContext& context, const std::string& extension, const LookupTable& table) {
    return save_table(context.console, make_output_name(context, extension), table);
}

void build_luminance(RunContext& context, const std::string& name) {
    Console& console = context.console;
    const auto fog_entries = find_entries("fog.bmp");
    if (fog_entries.empty()) {
        console.line("fog.bmp not found.");
        console.line_in(kWhite, "generating fog direction 0 (black)");
        if (save_table(context, ".lum", context.kernels->black_luminance(context.folder.palette))) {
            write_fragment(context, "Luma = %s\n", name);
            write_fragment(context, "\n\n[NormalView]\nFogDirection = 0\n\n", name);
        }
        return;
    }
    console.line("fog.bmp found and loaded.");
    const Rgb fog = read_fog_colour(context, fog_entries.front());
    console.line_in(kWhite, "generating fog direction 1 (coloured)");
    if (save_table(context, ".lum", context.kernels->fog_luminance(context.folder.palette, fog))) {
        write_fragment(context, "Luma = %s\n", name);
        write_fragment(context, "\n\n[NormalView]\nFogDirection = 1\n", name);
    }
}

}  // namespace

void build_missing_tables(RunContext& context) {
    Console& console = context.console;
    const std::string tbl = make_output_name(context, ".tbl");
    if (entry_exists(tbl)) {
        console.write(tbl + " exists, skipping translucency table creation\n");
    } else {
        console.write(tbl + " not found, generating translucency table\n");
        if (save_table(context, ".tbl", context.kernels->translucency(context)))
            write_fragment(context, "Translucency = %s\n", tbl);
    }
    const std::string alb = make_output_name(context, ".alb");
    if (entry_exists(alb)) {
        console.write(alb + " exists, skipping alpha blend table creation\n");
    } else {
        console.write(alb + " not found, generating alpha blend table\n");
        if (save_table(context, ".alb", context.kernels->alpha(context.folder.palette)))
            write_fragment(context, "Alpha = %s\n", alb);
    }
    const std::string lum = make_output_name(context, ".lum");
    if (entry_exists(lum)) {
        console.write(lum + " exists, skipping luminance table creation\n");
    } else {
        console.write(lum + " not found, generating luminance table\n");
        build_luminance(context, lum);
    }
}

void process_folder(RunContext& context) {
    Console& console = context.console;
    context.folder.fragment.clear();
    if (entry_exists("dither")) {
        console.line("dither enabled");
        context.dither.enabled = 1;
    } else {
        console.line("dither disabled");
        context.dither.enabled = 0;
    }
    if (!assemble_palette(context)) generate_terrain_palette(context);

    const std::string act = make_output_name(context, ".act");
    console.write_in(kWhite, "saving " + act + "\n");
    save_file(console, act,
              std::span(reinterpret_cast<const std::uint8_t*>(context.folder.palette.data()), sizeof(Palette)));
    write_fragment(context, "[Color]\nPalette = %s\n", act);

    build_missing_tables(context);
    convert_all_textures(context);

    context.matcher.reset();
    const std::string text = fragment_file_text(context.folder.fragment);
    save_file(console, "trn.txt", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace quorl
