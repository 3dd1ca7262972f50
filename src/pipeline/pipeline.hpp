// One folder's road: palette, tables, textures and the settings fragment.
#pragma once

#include <memory>
#include <string>

#include "matching/fast_matching.hpp"
#include "pipeline/directory.hpp"
#include "matching/matching.hpp"
#include "palette/colour.hpp"
#include "palette/palette_generation.hpp"
#include "tables/tables.hpp"

namespace quorl {

class Console;
struct RunContext;

// The hot operations of a run. A run uses the fast, exact versions; tests
// and benchmarks can run whole folders with the straightforward ones and
// compare.
struct Kernels {
    std::vector<std::uint8_t> (*quantise)(RunContext&, const SourceImage&);
    LookupTable (*translucency)(RunContext&);
    LookupTable (*alpha)(const Palette&);
    LookupTable (*black_luminance)(const Palette&);
    LookupTable (*fog_luminance)(const Palette&, Rgb);
    void (*choose_colours)(ColourHistogram&, Palette&, Console&);
};

const Kernels& fast_kernels();

// Everything a run carries from step to step and folder to folder.
struct RunContext {
    explicit RunContext(Console& c) : console(c) {}

    Console& console;
    std::string folder_name;     // last component of the current folder's path
    Palette world_palette{};     // the current folder's 256 colours
    Palette terrain_palette{};   // the terrain .act file just read
    DitherState dither;          // switch per folder, errors for the whole run
    std::unique_ptr<ColourHistogram> histogram;  // 64 MiB, while a palette is generated
    std::string fragment;        // "trn.txt" as gathered so far ("\n" line ends)
    // The weighted matcher of the folder's palette and its cache of
    // answers, made on first use.
    std::unique_ptr<WeightedMatcher> matcher;
    const Kernels* kernels = &fast_kernels();
    // While the texture stage runs: the folder as the stage found it. The
    // stage adds only .map files, which no existence test asks about, so
    // the answers are those of a fresh search.
    const FolderSnapshot* texture_listing = nullptr;
};

// The built-in objects colours, used when a folder has no "objects.act".
const Palette& default_objects_palette();

// FolderName followed by the extension (with its dot).
std::string make_output_name(const RunContext& context, const std::string& extension);

// Adds text to the settings fragment, with name in place of its "%s".
void write_fragment(RunContext& context, const std::string& text, const std::string& name);

// The fragment as the game reads it: every line end a CR LF.
std::string fragment_file_text(const std::string& fragment);

// Reads the first 768 bytes of a palette file over the destination
// (fewer bytes replace fewer entries). False when it cannot be read.
bool read_palette_file(const std::string& name, Palette& destination);

// Fills the world palette; true when a terrain .act supplied entries 96..223.
bool assemble_palette(RunContext& context);

// Copies the terrain palette's 128 terrain colours into entries 96..223,
// shifting them from 0..127 when entries 129..254 merely repeat entry 128.
bool splice_terrain_palette(RunContext& context);

// Counts the folder's textures and chooses and orders entries 96..223.
void generate_terrain_palette(RunContext& context);

// Builds and writes each of the three tables that the folder lacks.
void build_missing_tables(RunContext& context);

// Converts every .bmp, then every .tga.
void convert_all_textures(RunContext& context);

// The whole job for the current directory.
void process_folder(RunContext& context);

}  // namespace quorl
