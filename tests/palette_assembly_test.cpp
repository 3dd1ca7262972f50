// Putting a folder's palette together: the objects colours (objects.act or
// the built-in ones) and the terrain colours from a .act file, with what the
// console shows along the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "pipeline/folder_run.hpp"
#include "pipeline/palette_assembly.hpp"
#include "pipeline/run_context.hpp"
#include "support/test_support.hpp"

namespace quorl {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::TempDir;
using testing::write_file;

// The colour the built-in palette holds in entries 96..223, the span a terrain file fills, and in
// entry 255.
const Rgb kMagenta{255, 0, 255};

// Views the palette as the raw bytes a .act file holds, three per entry, so 30 bytes are the first
// ten entries. The size may cut the palette short but must not exceed sizeof(Palette), or the copy
// reads past its end.
Bytes bytes_of(const Palette& p, size_t size = sizeof(Palette)) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(p.data());
    return Bytes(b, b + size);
}

// Every entry different, and different from the built-in objects colours
// (no built-in entry has green 1 above red).
Palette objects_file_palette() {
    Palette p;
    // Green wraps at the last entry: e = 255 gives 256, stored as 0, so that entry is {255, 0,
    // 77}.
    for (int e = 0; e < 256; ++e)
        p[static_cast<size_t>(e)] = Rgb{static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(e + 1), 77};
    return p;
}

// A terrain file as the game's tools leave it: its 128 colours in entries
// 0..127, then entries 129..254 repeating entry 128.
Palette terrain_with_filler(Rgb entry_255) {
    Palette p;
    for (int e = 0; e < 128; ++e)
        p[static_cast<size_t>(e)] = Rgb{static_cast<std::uint8_t>(e), 200, static_cast<std::uint8_t>(255 - e)};
    // Starts at 128, the entry the others are compared with, and stops before 255, which the
    // caller chooses because it has no say in whether the file counts as filler.
    for (int e = 128; e < 255; ++e) p[static_cast<size_t>(e)] = Rgb{9, 9, 9};
    p[255] = entry_255;
    return p;
}

// A whole world palette: every entry different.
Palette full_terrain() {
    Palette p;
    // Red alone makes every entry different. Entry 129 is {129, 100, 64} against {128, 100, 64} in
    // entry 128, so this palette is not taken for one with filler.
    for (int e = 0; e < 256; ++e)
        p[static_cast<size_t>(e)] = Rgb{static_cast<std::uint8_t>(e), 100, static_cast<std::uint8_t>(e / 2)};
    return p;
}

// The default palette with entries 96..223 taken from terrain entries
// first..first+127.
Palette spliced(const Palette& objects, const Palette& terrain, int first) {
    Palette p = objects;
    // With first 0 the terrain moves up: its entry 0 lands on 96 and its entry 127 on 223. With
    // first 96 each colour keeps its own index. Entries 0..95 and 224..255 stay as the objects
    // palette has them. A first above 128 would read past the end of terrain.
    for (int t = 0; t < 128; ++t) p[static_cast<size_t>(96 + t)] = terrain[static_cast<size_t>(first + t)];
    return p;
}

using Parts = std::vector<std::pair<unsigned, std::string>>;

// Plays the expected pieces through a console of the same kind as the one under test, so both
// sides of a comparison are put into transcript form by the same code and a wrong colour fails as
// well as a wrong word.
std::string transcript_of(const Parts& parts) {
    CaptureConsole c;
    for (const auto& [colour, text] : parts) {
        c.set_colour(colour, kBlack);
        c.write(text);
    }
    return c.transcript();
}

// One folder's palette step, in a fresh or a carried-over run.
struct FolderRun {
    CaptureConsole console;
    // Has to stand after console: members are built in the order they are declared, and the
    // context is handed that console.
    RunContext context{console};
    FolderRun() { console.set_colour(kGreen, kBlack); }  // as the driver leaves it

    // True when a terrain file was taken; the palette in the context is set either way. Called
    // again on the same run it keeps the context and the console, which is how the tests with two
    // folders look for leftovers. The folder must exist, as the result of Folder::at is used
    // unchecked.
    bool assemble_in(const fs::path& dir) { return assemble_palette(context, *Folder::at(dir.string())); }
    // What the console showed, with "after" written last to show the
    // colour the step left.
    std::string transcript() {
        // This adds to the console, so call transcript() once, at the end of a run; a second call
        // would show "after" twice.
        console.write("after");
        return console.transcript();
    }
};

const char kNoObjects[] = "no objects.act found, using default\n";
const char kSpliced[] = "terrain and object palettes spliced\n";
// Shown for a terrain file whose entries 129..254 repeat entry 128: its entries 0..127 go to
// 96..223.
const std::string kShifted =
    std::string("scanning palette...\ncorrecting terrain palette, shifting index 0 to 96\n") + kSpliced;
// Shown for any other terrain file: its entries 96..223 are used at their own indices.
const std::string kAsItStands = std::string("scanning palette...\nterrain palette appears correct\n") + kSpliced;

// --- objects colours ------------------------------------------------------

TEST(Assembly, DefaultObjectsColours) {
    const Palette& p = default_objects_palette();
    EXPECT_EQ(p[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(p[20], (Rgb{255, 255, 255}));
    // The same 128 entries that spliced() overwrites, so magenta left there means that no terrain
    // was put in.
    for (int e = 96; e < 224; ++e) EXPECT_EQ(p[static_cast<size_t>(e)], kMagenta) << e;
    EXPECT_EQ(p[224], (Rgb{0, 255, 255}));
    EXPECT_EQ(p[254], (Rgb{64, 64, 0}));
    EXPECT_EQ(p[255], kMagenta);
}

TEST(Assembly, FolderWithoutPalettesGetsTheDefaultColours) {
    TempDir dir;
    FolderRun run;
    run.context.state.folder.palette.fill(Rgb{1, 2, 3});  // left from an earlier folder
    EXPECT_FALSE(run.assemble_in(dir.path()));
    EXPECT_EQ(run.context.state.folder.palette, default_objects_palette());
    // The line about a missing terrain palette belongs to a folder without any .act file. Where
    // there are .act files but each is passed over or unreadable, the tests below expect no such
    // line.
    EXPECT_EQ(run.transcript(), transcript_of({{kGreen, std::string(kNoObjects) + "no terrain palette found\nafter"}}));
}

TEST(Assembly, ObjectsFileReplacesAsManyBytesAsItHolds) {
    struct Case {
        std::string name;
        size_t size;
    };
    // A short file, an exact one and one too long: 30 bytes replace entries 0..9 and leave 10..255
    // built-in, 768 replace everything, and of 1000 the last 232 are ignored. The capitals check
    // that the name is found in any case and shown as it is spelled on disk, unlike a terrain
    // name, which is lowered when loaded.
    const Case cases[] = {{"objects.act", 30}, {"objects.act", 768}, {"OBJECTS.ACT", 1000}};
    const Palette source = objects_file_palette();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.size));
        TempDir dir;
        Bytes file = bytes_of(source);
        // Cuts the palette for 30 bytes and pads it for 1000.
        file.resize(c.size, 0xEE);
        write_file(dir / c.name, file);

        FolderRun run;
        // The objects file is the folder's only .act: the terrain search
        // passes it over without a word.
        EXPECT_FALSE(run.assemble_in(dir.path()));
        Palette expected = default_objects_palette();
        // The smaller of the two sizes keeps the copy inside expected when the file is longer than
        // a palette.
        std::copy_n(file.begin(), std::min(c.size, sizeof(Palette)), reinterpret_cast<std::uint8_t*>(expected.data()));
        EXPECT_EQ(run.context.state.folder.palette, expected);
        EXPECT_EQ(run.transcript(), transcript_of({{kGreen, "loading objects palette: " + c.name + "\nafter"}}));
    }
}

TEST(Assembly, NextFolderWithoutObjectsFileGetsTheDefaultsAgain) {
    TempDir first, second;
    write_file(first / "objects.act", bytes_of(objects_file_palette()));
    FolderRun run;
    run.assemble_in(first.path());
    // Without this the last check would prove nothing: the file's colours must have been in the
    // run before the second folder can be seen to replace them.
    ASSERT_EQ(run.context.state.folder.palette, objects_file_palette());
    run.assemble_in(second.path());
    EXPECT_EQ(run.context.state.folder.palette, default_objects_palette());
}

TEST(Assembly, UnreadableObjectsFileLeavesTheDefaultColours) {
    TempDir dir;
    // A directory under the file's name is found in the listing but cannot be read as a file,
    // which brings about the read error on any system.
    fs::create_directory(dir / "objects.act");
    FolderRun run;
    EXPECT_FALSE(run.assemble_in(dir.path()));
    EXPECT_EQ(run.context.state.folder.palette, default_objects_palette());
    // Only the error is red; the colour must be back to green for whatever is written next.
    EXPECT_EQ(run.transcript(), transcript_of({{kGreen, "loading objects palette: objects.act\n"},
                                               {kRed, "could not read objects.act" + testing::kFolderInTheWay + "\n"},
                                               {kGreen, "after"}}));
}

// --- terrain colours ------------------------------------------------------

TEST(Assembly, TerrainColoursAreShiftedOnlyWhenEntries129To254RepeatEntry128) {
    struct Case {
        const char* what;
        Palette terrain;
        bool shifted;
    };
    // This and the next palette break the run at its first and its last compared entry, by one
    // step in one channel, so a comparison that starts late, stops early or allows near matches
    // fails here.
    Palette breaks_129 = terrain_with_filler(Rgb{9, 9, 9});
    breaks_129[129] = Rgb{9, 9, 10};
    Palette breaks_254 = terrain_with_filler(Rgb{9, 9, 9});
    breaks_254[254] = Rgb{10, 9, 9};
    const Case cases[] = {
        {"filler, 255 the same", terrain_with_filler(Rgb{9, 9, 9}), true},
        {"filler, 255 different", terrain_with_filler(Rgb{1, 2, 3}), true},
        {"129 differs", breaks_129, false},
        {"254 differs", breaks_254, false},
        {"whole palette", full_terrain(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir / "Terrain.ACT", bytes_of(c.terrain));
        FolderRun run;
        EXPECT_TRUE(run.assemble_in(dir.path()));
        // A shifted file is read from its entry 0, one that stands as it is from its entry 96;
        // both end up in 96..223.
        EXPECT_EQ(run.context.state.folder.palette, spliced(default_objects_palette(), c.terrain, c.shifted ? 0 : 96));
        // The name is shown lowered.
        EXPECT_EQ(run.transcript(),
                  transcript_of({{kGreen, std::string(kNoObjects) + "Loading terrain.act\n" +
                                              (c.shifted ? kShifted : kAsItStands) + "after"}}));
    }
}

TEST(Assembly, ObjectsAndTerrainFilesTogether) {
    TempDir dir;
    write_file(dir / "objects.act", bytes_of(objects_file_palette()));
    const Palette terrain = terrain_with_filler(Rgb{9, 9, 9});
    write_file(dir / "terrain.act", bytes_of(terrain));
    FolderRun run;
    EXPECT_TRUE(run.assemble_in(dir.path()));
    // The objects file shows in entries 0..95 and 224..255, the terrain's first 128 colours
    // between them. The filler of the terrain file reaches no entry.
    EXPECT_EQ(run.context.state.folder.palette, spliced(objects_file_palette(), terrain, 0));
    // The terrain file comes second in the listing.
    EXPECT_EQ(run.transcript(), transcript_of({{kGreen, "loading objects palette: objects.act\n"
                                                        "Loading palette terrain.act\n\n" +
                                                            kShifted + "after"}}));
}

TEST(Assembly, OnlyTheFirstAcceptedTerrainFileCounts) {
    TempDir dir;
    const Palette first = full_terrain();
    Palette other = full_terrain();
    // Entry 100 lies in the span taken from an unshifted terrain, so using b.act or Other.ACT by
    // mistake would change the result.
    other[100] = Rgb{1, 1, 1};
    write_file(dir / "a.act", bytes_of(first));
    write_file(dir / "b.act", bytes_of(other));
    write_file(dir / "Other.ACT", bytes_of(other));
    FolderRun run;
    EXPECT_TRUE(run.assemble_in(dir.path()));
    EXPECT_EQ(run.context.state.folder.palette, spliced(default_objects_palette(), first, 96));
    // The order of the lines is the order of the listing: Other.ACT comes last, although by plain
    // byte order its capital would put it before a.act. An ignored file is named as spelled on
    // disk.
    EXPECT_EQ(run.transcript(), transcript_of({{kGreen, std::string(kNoObjects) + "Loading a.act\n" + kAsItStands},
                                               {kRed,
                                                "Multiple palettes found; ignoring b.act\n"
                                                "Multiple palettes found; ignoring Other.ACT\n"},
                                               {kGreen, "after"}}));
}

TEST(Assembly, ObjectNamedCandidatesArePassedOver) {
    // The first candidate is passed over for "objects" in its name, later
    // ones already for "object".
    struct Case {
        std::vector<std::string> files;
        bool accepted;
        std::string accepted_file;
        Parts console;
    };
    const std::string shifted = kShifted;
    // object.act comes first and lacks the "s", so it is accepted. aobjects.act comes first and is
    // passed over for "objects", then the_object.act, now a later one, for "object", which leaves
    // zz.act. None of these names is objects.act itself, so each case also reports the default
    // object colours.
    const Case cases[] = {
        {{"object.act"}, true, "object.act", {{kGreen, kNoObjects + std::string("Loading object.act\n") + shifted + "after"}}},
        {{"object.act", "zz.act"},
         true,
         "object.act",
         {{kGreen, kNoObjects + std::string("Loading object.act\n") + shifted},
          {kRed, "Multiple palettes found; ignoring zz.act\n"},
          {kGreen, "after"}}},
        {{"aobjects.act", "the_object.act"}, false, "", {{kGreen, kNoObjects + std::string("after")}}},
        {{"aobjects.act", "the_object.act", "zz.act"},
         true,
         "zz.act",
         {{kGreen, kNoObjects + std::string("Loading palette zz.act\n\n") + shifted + "after"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.back());
        TempDir dir;
        // Each file a different terrain, so the one taken shows.
        for (size_t i = 0; i < c.files.size(); ++i)
            write_file(dir / c.files[i], bytes_of(terrain_with_filler(Rgb{static_cast<std::uint8_t>(i), 0, 0})));
        FolderRun run;
        EXPECT_EQ(run.assemble_in(dir.path()), c.accepted);
        if (c.accepted) {
            const auto at = std::find(c.files.begin(), c.files.end(), c.accepted_file) - c.files.begin();
            const Palette taken = terrain_with_filler(Rgb{static_cast<std::uint8_t>(at), 0, 0});
            EXPECT_EQ(run.context.state.folder.palette, spliced(default_objects_palette(), taken, 0));
        }
        EXPECT_EQ(run.transcript(), transcript_of(c.console));
    }
}

TEST(Assembly, UnreadableTerrainCandidateIsPassedOver) {
    TempDir dir;
    // A directory again, this time as the first terrain candidate: its loading line is printed
    // before the read fails.
    fs::create_directory(dir / "a.act");
    const Palette terrain = full_terrain();
    write_file(dir / "b.act", bytes_of(terrain));
    FolderRun run;
    EXPECT_TRUE(run.assemble_in(dir.path()));
    // The terrain is a whole palette without filler, hence 96.
    EXPECT_EQ(run.context.state.folder.palette, spliced(default_objects_palette(), terrain, 96));
    // b.act is judged as if nothing had been accepted: loaded, not ignored.
    EXPECT_EQ(run.transcript(), transcript_of({{kGreen, std::string(kNoObjects) + "Loading a.act\n"},
                                               {kRed, "could not read a.act" + testing::kFolderInTheWay + "\n"},
                                               {kGreen, "Loading palette b.act\n\n" + kAsItStands + "after"}}));

    // With no candidate left after the failure the step returns false and keeps the built-in
    // colours, and the red error stands in place of any line about a missing terrain palette.
    TempDir alone;
    fs::create_directory(alone / "a.act");
    FolderRun run2;
    EXPECT_FALSE(run2.assemble_in(alone.path()));
    EXPECT_EQ(run2.context.state.folder.palette, default_objects_palette());
    EXPECT_EQ(run2.transcript(), transcript_of({{kGreen, std::string(kNoObjects) + "Loading a.act\n"},
                                                {kRed, "could not read a.act" + testing::kFolderInTheWay + "\n"},
                                                {kGreen, "after"}}));
}

TEST(Assembly, ShortTerrainFileLeavesZerosWhateverAnEarlierFolderRead) {
    TempDir first, second;
    write_file(first / "terrain.act", bytes_of(full_terrain()));
    const Palette short_source = terrain_with_filler(Rgb{9, 9, 9});
    // 30 bytes hold ten entries; the other 246 are not in the file.
    write_file(second / "terrain.act", bytes_of(short_source, 30));

    FolderRun run;
    ASSERT_TRUE(run.assemble_in(first.path()));
    // Makes sure the first folder's terrain was really read in this run, so that its colours could
    // leak into the second.
    ASSERT_EQ(run.context.state.folder.palette, spliced(default_objects_palette(), full_terrain(), 96));
    EXPECT_TRUE(run.assemble_in(second.path()));

    // Starts as all zeros, as the rest of the short file must read. After the shift, entries
    // 96..105 hold the ten colours and 106..223 are black.
    Palette expected_terrain{};
    for (int e = 0; e < 10; ++e) expected_terrain[static_cast<size_t>(e)] = short_source[static_cast<size_t>(e)];
    // Entries 129..254 are now zeros like entry 128: shifted.
    EXPECT_EQ(run.context.state.folder.palette, spliced(default_objects_palette(), expected_terrain, 0));
}

// --- the saved palette ----------------------------------------------------

TEST(Assembly, ProcessFolderSavesTheWorldPaletteAsFolderNameAct) {
    TempDir dir;
    const Palette terrain = full_terrain();
    write_file(dir / "terrain.act", bytes_of(terrain));
    // Tables already there are kept: only the palette matters here.
    for (const char* table : {"Forest.tbl", "Forest.alb", "Forest.lum"}) write_file(dir / table, {1});

    FolderRun run;
    // The saved palette and the tables take their names from this setting, not from the directory,
    // whose name is a temporary one.
    run.context.settings.folder_name = "Forest";
    Folder folder = *Folder::at(dir.path().string());
    process_folder(run.context, folder);
    const Palette expected = spliced(default_objects_palette(), terrain, 96);
    EXPECT_EQ(run.context.state.folder.palette, expected);
    EXPECT_EQ(testing::read_file(dir / "Forest.act"), bytes_of(expected));

    Palette read_back;
    // A colour that the expected palette does not hold, so a read that reports success without
    // filling the entries is caught.
    read_back.fill(Rgb{7, 7, 7});
    // The folder value was made before Forest.act existed, and the file must be found through it
    // all the same.
    EXPECT_TRUE(read_palette_file(folder, "Forest.act", read_back));
    EXPECT_EQ(read_back, expected);
}

// --- the rule on a folder value ----------------------------------------------

// The palette rule on a folder built in memory decides and says what the
// tool prints and takes on the same files on disk.
TEST(Assembly, TheRuleOnAFolderInMemoryIsTheToolsOnDisk) {
    const Palette terrain = full_terrain();
    Palette shifted_file = terrain;
    // Turns the whole palette into one with filler, so the list below has a file that is shifted
    // next to one that is not.
    for (int e = 129; e < 255; ++e) shifted_file[static_cast<size_t>(e)] = shifted_file[128];
    Palette objects = terrain;
    // Entry 0 becomes {255, 100, 127}, so object colours and terrain colours cannot be mistaken
    // for each other.
    std::reverse(objects.begin(), objects.end());
    const Bytes whole = bytes_of(terrain);
    // Ends in the middle of an entry: 133 whole entries take 399 bytes, and one byte of the next
    // is left.
    const Bytes short_file(whole.begin(), whole.begin() + 400);
    // The map keeps names by byte value, which puts OBJECTS.ACT before object.act. The transcripts
    // agree only if the folder in memory and the one on disk are searched in the same order.
    const std::vector<std::map<std::string, Bytes>> folders = {
        {},
        {{"objects.act", bytes_of(objects)}},
        {{"Terrain.act", whole}},
        {{"b.act", bytes_of(shifted_file)}, {"a.act", whole}},
        {{"objects.act", bytes_of(objects)}, {"my_object.act", whole}, {"z.act", short_file}},
        {{"object.act", whole}, {"OBJECTS.ACT", bytes_of(objects)}},
        {{"readme.txt", {1, 2}}, {"rock.bmp", {}}},
    };
    for (size_t f = 0; f < folders.size(); ++f) {
        TempDir dir;
        for (const auto& [name, bytes] : folders[f]) write_file(dir / name, bytes);
        FolderRun on_disk;
        const bool took = on_disk.assemble_in(dir.path());

        // This form takes no context: it returns the palette, whether a terrain was taken, and the
        // messages as events, which print_events then puts on a console.
        const AssembledPalette made = assemble_palette(Folder::in_memory("F", folders[f]));
        CaptureConsole shown;
        // The same start as in FolderRun, and "after" is written last as its transcript() does;
        // otherwise the two transcripts would differ for reasons outside the rule.
        shown.set_colour(kGreen, kBlack);
        print_events(shown, made.events);
        shown.write("after");
        EXPECT_EQ(shown.transcript(), on_disk.transcript()) << "folder " << f;
        EXPECT_EQ(made.terrain, took) << "folder " << f;
        EXPECT_EQ(made.palette, on_disk.context.state.folder.palette) << "folder " << f;
    }
}

}  // namespace
}  // namespace quorl
