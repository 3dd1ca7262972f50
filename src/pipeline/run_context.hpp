// What every step of a run is handed: the settings it was given and the
// state it carries from one step, texture and folder to the next.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/source_names.hpp"
#include "matching/fast_matching.hpp"
#include "matching/matching.hpp"
#include "palette/colour.hpp"
#include "palette/palette_generation.hpp"
#include "tables/tables.hpp"

namespace quorl {

class Console;
class Folder;
struct RunContext;
struct TextureStageStart;

// The hot operations of a run, each in one version: the fast, exact ones
// (fast_operations) or, in the tests and benchmarks, the straightforward
// twins they must agree with (tests/reference), so that whole folders can
// be run with both and compared.
struct HotOperations {
    LookupTable (*translucency)(const Palette&, DitherState&);
    LookupTable (*alpha)(const Palette&);
    LookupTable (*black_luminance)(const Palette&);
    LookupTable (*fog_luminance)(const Palette&, Rgb);
    void (*choose_colours)(ColourHistogram&, Palette&, const PickProgress&);
    // The palette pass's reading and counting of the folder's textures
    // (sources in order; the largest buffer used may be left in spare for
    // the texture stage), and the texture stage's conversions, which take
    // that buffer and any file read ahead (TextureStageStart), read from
    // the folder as the stage found it and write into the folder. The fast
    // ones work on two threads, reading ahead and matching stretches of
    // the dither chain speculatively; the files and lines are those of one
    // texture after the other.
    void (*count_textures)(Console&, ColourHistogram&, const Folder& folder, const std::vector<TextureSource>& sources,
                           std::vector<std::uint8_t>& spare);
    void (*convert_textures)(RunContext&, const Folder& found, Folder& folder, const std::vector<TextureSource>& sources,
                             TextureStageStart& start);
    // Whether later steps start early on a second thread: the missing
    // tables are made side by side (the translucency table on a second
    // thread while this one makes the others), and the texture stage's
    // first file is read while the colours are chosen. Lines are printed
    // and files written in the usual order all the same.
    bool steps_side_by_side = false;
};

const HotOperations& fast_operations();

// What the run is set to do, fixed while a folder is processed: the
// operations of the whole run, and what the current folder asks for.
struct RunSettings {
    const HotOperations* operations;
    std::string folder_name;  // last component of the folder's full path
};

// What a folder's steps have made so far; each folder starts afresh.
struct FolderState {
    Palette palette{};       // its 256 colours, as assembled
    std::string fragment;    // "trn.txt" as gathered so far ("\n" line ends)
};

// What the run makes as it goes.
struct RunState {
    // The dither chain: its switch, set as each folder starts (the folder
    // holds an entry named "dither"), and the errors it carries from one
    // weighted match to the next, which run on across the folders. Every
    // weighted match of the run takes it by reference.
    DitherState dither;
    // The weighted matcher of the current folder's palette and its cache
    // of answers, made on first use (weighted_matcher below).
    std::unique_ptr<WeightedMatcher> matcher;
    FolderState folder;
};

struct RunContext {
    explicit RunContext(Console& c, const HotOperations& operations = fast_operations())
        : console(c), settings{&operations, {}} {}

    Console& console;
    RunSettings settings;
    RunState state;
};

// The matcher of the folder's palette, made again whenever the palette
// has changed since it was made.
WeightedMatcher& weighted_matcher(RunContext& context);

// FolderName followed by the extension (with its dot).
std::string make_output_name(const RunContext& context, const std::string& extension);

// Buffers larger than this are given back once they have served (a large
// texture's file once it is decoded, its pixels once they are counted or
// saved), so that memory stays near what the largest texture needs and is
// not kept for the small ones after it.
inline constexpr size_t kKeptBufferBytes = size_t{1} << 20;

inline void give_back_if_large(std::vector<std::uint8_t>& buffer) {
    if (buffer.capacity() > kKeptBufferBytes) std::vector<std::uint8_t>().swap(buffer);
}

}  // namespace quorl
