// One folder's road: palette, tables, textures and the settings fragment.
// The pipeline is where files are read and written and where the user is
// told what happened; the layers below it compute.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/formats.hpp"
#include "matching/fast_matching.hpp"
#include "matching/matching.hpp"
#include "palette/colour.hpp"
#include "palette/palette_generation.hpp"
#include "tables/tables.hpp"

namespace quorl {

class Console;
class FolderSnapshot;
struct RunContext;
struct TextureSource;

// The hot operations of a run. A run uses the fast, exact versions; tests
// and benchmarks can run whole folders with the straightforward ones and
// compare.
struct Kernels {
    LookupTable (*translucency)(RunContext&);
    LookupTable (*alpha)(const Palette&);
    LookupTable (*black_luminance)(const Palette&);
    LookupTable (*fog_luminance)(const Palette&, Rgb);
    void (*choose_colours)(ColourHistogram&, Palette&, const PickProgress&);
    // The palette pass's reading and counting of the folder's textures
    // (sources in order; the largest buffer used may be left in spare for
    // the texture stage), and the texture stage's conversions. A run works
    // on two threads, reading ahead and matching stretches of the dither
    // chain speculatively; the files and lines are those of one texture
    // after the other.
    void (*count_textures)(Console&, ColourHistogram&, const std::vector<TextureSource>& sources,
                           std::vector<std::uint8_t>& spare);
    void (*convert_textures)(RunContext&, const FolderSnapshot& listing, const std::vector<TextureSource>& sources);
    // Whether later steps start early on a second thread: the missing
    // tables are made side by side (the translucency table on a second
    // thread while this one makes the others), and the texture stage's
    // first file is read while the colours are chosen. Lines are printed
    // and files written in the usual order all the same.
    bool steps_side_by_side = false;
};

const Kernels& fast_kernels();

// A file read ahead of its turn: its name, whether it could be read, and
// its bytes; and room for its level 0's .map, about as large as a 24-bit
// texture's needs (fresh memory costs most where it is first touched:
// here, on a thread that would otherwise wait).
struct ReadAhead {
    std::string name;
    bool readable = false;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> map_room;
};

// What belongs to the folder being processed; each folder starts afresh.
struct FolderState {
    std::string name;        // last component of the folder's full path
    Palette palette{};       // its 256 colours, as assembled
    std::string fragment;    // "trn.txt" as gathered so far ("\n" line ends)
    // The largest buffer the palette pass read a texture into, handed on
    // to the texture stage, which reads the same textures again: its pages
    // are touched once, not twice.
    std::vector<std::uint8_t> spare_buffer;
    // The texture stage's first file, read early (into the spare buffer)
    // when steps go side by side; not valid otherwise.
    std::future<ReadAhead> read_ahead;
};

// What lives for the whole run.
struct RunContext {
    explicit RunContext(Console& c, const Kernels& k = fast_kernels()) : console(c), kernels(&k) {}

    Console& console;
    DitherState dither;      // switch per folder, errors for the whole run
    const Kernels* kernels;
    // The weighted matcher of the current folder's palette and its cache
    // of answers, made on first use (weighted_matcher below).
    std::unique_ptr<WeightedMatcher> matcher;
    FolderState folder;
};

// The matcher of the folder's palette, made again whenever the palette
// has changed since it was made.
WeightedMatcher& weighted_matcher(RunContext& context);

// The built-in objects colours, used when a folder has no "objects.act".
const Palette& default_objects_palette();

// FolderName followed by the extension (with its dot).
std::string make_output_name(const RunContext& context, const std::string& extension);

// Reads the first 768 bytes of a palette file over the destination
// (fewer bytes replace fewer entries). False when it cannot be read.
bool read_palette_file(const std::string& name, Palette& destination);

// Fills the folder's palette; true when a terrain .act supplied entries 96..223.
bool assemble_palette(RunContext& context);

// Copies the terrain palette's 128 terrain colours into entries 96..223 of
// the world palette, shifting them from 0..127 when entries 129..254
// merely repeat entry 128.
void splice_terrain_palette(Console& console, const Palette& terrain, Palette& world);

// Counts the folder's textures and chooses and orders entries 96..223.
void generate_terrain_palette(RunContext& context);

// Builds and writes each of the three tables that the folder lacks.
void build_missing_tables(RunContext& context);

// Converts every .bmp, then every .tga.
void convert_all_textures(RunContext& context);

// The whole job for the current directory.
void process_folder(RunContext& context);

// Writing the tool's files and saying so. Each writes through
// write_file_replacing and prints the red "could not write NAME" when
// that fails.
// "saved NAME" (or "saved 16 bit NAME") in white after the write.
bool save_map(Console& console, const std::string& name, std::int32_t width, std::int32_t height,
              bool sixteen_bit, std::span<const std::uint8_t> pixels);
// The same for a .map already encoded (header and pixels).
bool save_map_file(Console& console, const std::string& name, bool sixteen_bit, std::span<const std::uint8_t> file);
// "saving data to NAME" in white before the write. Tables are kept once
// made, so they are on the disk before they get their name.
bool save_table(Console& console, const std::string& name, std::span<const std::uint8_t> table);
// No announcement: the caller has printed its own. Files that every run
// writes again (.map, .act, trn.txt) are only renamed into place.
bool save_file(Console& console, const std::string& name, std::span<const std::uint8_t> data,
               Durability durability = Durability::kRenamed);

}  // namespace quorl
