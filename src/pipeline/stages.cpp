#include "console/console.hpp"
#include "formats/formats.hpp"
#include "pipeline/directory.hpp"
#include "pipeline/pipeline.hpp"
#include "tables/tables.hpp"
#include "textures/textures.hpp"

namespace quorl {
namespace {

const char kRule[] = "-------------------------------------------------------------------------------\n";

void print_section_header(Console& console, const std::string& title) {
    console.set_colour(kYellow);
    console.write(std::string("\n") + kRule);
    console.write(title + "\n");
    console.write(kRule);
    console.set_colour(kGreen);
}

// The matcher of the current palette, made on first use and made again
// whenever the palette has changed since.
WeightedMatcher& matcher_for(RunContext& context) {
    if (!context.matcher || context.matcher->palette() != context.world_palette)
        context.matcher = std::make_unique<WeightedMatcher>(context.world_palette);
    return *context.matcher;
}

std::vector<std::uint8_t> fast_quantise(RunContext& context, const SourceImage& image) {
    return matcher_for(context).quantise(context.dither, image);
}

LookupTable fast_translucency(RunContext& context) {
    return build_translucency_table(matcher_for(context), context.dither);
}

}  // namespace

const Kernels& fast_kernels() {
    static const Kernels kernels = {fast_quantise,          fast_translucency, build_alpha_table,
                                    build_black_luminance_table, build_fog_luminance_table,
                                    choose_colours};
    return kernels;
}

std::string make_output_name(const RunContext& context, const std::string& extension) {
    return context.folder_name + extension;
}

void write_fragment(RunContext& context, const std::string& text, const std::string& name) {
    const size_t at = text.find("%s");
    context.fragment += at == std::string::npos ? text : text.substr(0, at) + name + text.substr(at + 2);
}

std::string fragment_file_text(const std::string& fragment) {
    std::string out;
    for (const char c : fragment) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void generate_terrain_palette(RunContext& context) {
    Console& console = context.console;
    print_section_header(console, "Creating " + context.folder_name + " terrain palette from textures");
    // Each folder's palette depends on its own textures only: a fresh
    // histogram, released once the colours are chosen.
    context.histogram = make_histogram();
    ColourHistogram& histogram = *context.histogram;

    const auto bitmaps = find_entries("*.bmp");
    if (bitmaps.empty()) console.line("no .bmp textures found");
    for (const auto& name : bitmaps) {
        console.write("Loading " + name + "...");
        SourceImage image;
        if (read_bmp(console, name, image) != 0) {
            accumulate_histogram(histogram, image);
            console.write(" OK \n");
        } else {
            console.set_colour(kRed);
            console.write("Failed.\n");
            console.set_colour(kGreen);
        }
    }
    const auto targas = find_entries("*.tga");
    if (targas.empty()) console.line("no .tga textures found");
    for (const auto& name : targas) {
        console.write("Loading " + name + "\n");
        SourceImage image;
        if (read_tga24(name, image) != 0) {
            accumulate_histogram(histogram, image);
        } else {
            console.set_colour(kYellow);
            console.write("skipped: 32 bit file.\n");
            console.set_colour(kGreen);
        }
    }
    console.write("choosing colours");
    context.kernels->choose_colours(histogram, context.world_palette, console);
    console.line("sorting palette...");
    sort_palette(context.world_palette);
    context.histogram.reset();
}

namespace {

// The colour of the first pixel of fog.bmp (opened by the name the folder
// stores, FOG.BMP say), or black when it cannot be
// made into an image of at least one pixel.
Rgb read_fog_colour(RunContext& context, const std::string& stored_name) {
    SourceImage fog;
    if (read_bmp(context.console, stored_name, fog) != 0 && !fog.pixels.empty())
        return Rgb{fog.pixels[2], fog.pixels[1], fog.pixels[0]};
    context.console.line_in(kRed, "fog.bmp could not be read; using black fog.");
    return Rgb{0, 0, 0};
}

// Writes a built table; the builders leave the console green.
bool save_table(RunContext& context, const std::string& extension, const LookupTable& table) {
    const bool saved = write_table(context.console, make_output_name(context, extension), table);
    context.console.set_colour(kGreen);
    return saved;
}

void build_luminance(RunContext& context, const std::string& name) {
    Console& console = context.console;
    const auto fog_entries = find_entries("fog.bmp");
    if (fog_entries.empty()) {
        console.line("fog.bmp not found.");
        console.set_colour(kWhite);
        console.line("generating fog direction 0 (black)");
        console.set_colour(kGreen);
        if (save_table(context, ".lum", context.kernels->black_luminance(context.world_palette))) {
            write_fragment(context, "Luma = %s\n", name);
            write_fragment(context, "\n\n[NormalView]\nFogDirection = 0\n\n", name);
        }
        return;
    }
    console.line("fog.bmp found and loaded.");
    const Rgb fog = read_fog_colour(context, fog_entries.front());
    console.set_colour(kWhite);
    console.line("generating fog direction 1 (coloured)");
    console.set_colour(kGreen);
    if (save_table(context, ".lum", context.kernels->fog_luminance(context.world_palette, fog))) {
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
        if (save_table(context, ".alb", context.kernels->alpha(context.world_palette)))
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

void convert_all_textures(RunContext& context) {
    Console& console = context.console;
    print_section_header(console, "Creating .map files for " + context.folder_name + " palette");
    const FolderSnapshot listing;
    context.texture_listing = &listing;
    const auto bitmaps = find_entries("*.bmp");
    if (bitmaps.empty()) console.line("no .bmp textures found");
    for (const auto& name : bitmaps) convert_bmp_texture(context, name);
    const auto targas = find_entries("*.tga");
    if (targas.empty()) console.line("no .tga textures found");
    for (const auto& name : targas) convert_tga_texture(context, name);
    context.texture_listing = nullptr;
}

void process_folder(RunContext& context) {
    Console& console = context.console;
    context.fragment.clear();
    if (entry_exists("dither")) {
        console.line("dither enabled");
        context.dither.enabled = 1;
    } else {
        console.line("dither disabled");
        context.dither.enabled = 0;
    }
    if (!assemble_palette(context)) generate_terrain_palette(context);

    const std::string act = make_output_name(context, ".act");
    console.set_colour(kWhite);
    console.write("saving " + act + "\n");
    const bool saved = write_file_replacing(
        act, std::span(reinterpret_cast<const std::uint8_t*>(context.world_palette.data()),
                       sizeof(Palette)));
    if (!saved) report_write_failure(console, act);
    write_fragment(context, "[Color]\nPalette = %s\n", act);
    console.set_colour(kGreen);

    build_missing_tables(context);
    convert_all_textures(context);

    context.matcher.reset();
    const std::string text = fragment_file_text(context.fragment);
    if (!write_file_replacing("trn.txt", std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                   text.size())))
        report_write_failure(console, "trn.txt");
}

}  // namespace quorl
