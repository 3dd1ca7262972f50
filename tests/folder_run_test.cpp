// Whole-folder behaviour that the recorded runs do not show: names in
// other letter cases, state that must not leak from folder to folder,
// files that cannot be written.
#include <gtest/gtest.h>

#include "console/console.hpp"
#include "cli/driver.hpp"
#include "formats/fog.hpp"
#include "pipeline/folder_run.hpp"
#include "pipeline/run_context.hpp"
#include "rules/folder.hpp"
#include "rules/folder_steps.hpp"
#include "support/image_files.hpp"
#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

// Runs the pipeline in-process over the named sub-folders of root, in one
// run (one context), and returns what was printed.
std::string run_folders(const fs::path& root, const std::vector<std::string>& folders) {
    ScopedCurrentDirectory here(root);
    CaptureConsole console;
    std::vector<std::string> absolute;
    for (const auto& f : folders) absolute.push_back((root / f).string());
    run_tool(absolute, console, [] { return 0; });
    return console.text();
}

TEST(FolderRun, FogBitmapStoredInCapitalsIsReadByItsStoredName) {
    TempDir dir;
    fs::create_directory(dir / "Fog");
    fs::create_directory(dir / "Plain");
    // 2 x 2, the same single colour, so any pixel is the fog colour.
    write_file(dir / "Fog" / "FOG.BMP", solid_bmp24(2, 2, 200, 40, 40));
    write_file(dir / "Plain" / "fog.bmp", solid_bmp24(2, 2, 200, 40, 40));
    const std::string out = run_folders(dir.path(), {"Fog", "Plain"});
    EXPECT_EQ(out.find("could not be read"), std::string::npos) << out;
    EXPECT_EQ(read_file(dir / "Fog" / "Fog.lum"), read_file(dir / "Plain" / "Plain.lum"));
    EXPECT_NE(read_text(dir / "Fog" / "trn.txt").find("FogDirection = 1\r\n"), std::string::npos);
}

TEST(FolderRun, EachFolderChoosesItsColoursFromItsOwnTexturesOnly) {
    TempDir dir;
    for (const char* name : {"A", "B", "B2"}) fs::create_directory(dir / name);
    // A offers far more than 128 buckets, so buckets it did not choose
    // still hold counts when B's colours are chosen.
    Bytes rows;
    for (int i = 0; i < 256; ++i) {
        rows.push_back(128);
        rows.push_back(static_cast<std::uint8_t>((i / 16) * 16 + 8));
        rows.push_back(static_cast<std::uint8_t>((i % 16) * 16 + 8));
    }
    write_file(dir / "A" / "many.bmp", make_bmp24(16, 16, rows));
    write_file(dir / "B" / "red.bmp", solid_bmp24(8, 8, 210, 30, 20));
    write_file(dir / "B2" / "red.bmp", solid_bmp24(8, 8, 210, 30, 20));
    run_folders(dir.path(), {"A", "B"});
    run_folders(dir.path(), {"B2"});
    // B after A in one run gives the same palette as the same folder alone.
    EXPECT_EQ(read_file(dir / "B" / "B.act"), read_file(dir / "B2" / "B2.act"));
}

TEST(FolderRun, SecondRunKeepsTheChosenTerrainColours) {
    TempDir dir;
    fs::create_directory(dir / "T");
    Bytes rows;
    for (int i = 0; i < 16 * 16; ++i) {
        rows.push_back(static_cast<std::uint8_t>(i));
        rows.push_back(static_cast<std::uint8_t>(255 - i));
        rows.push_back(static_cast<std::uint8_t>((i * 7) & 255));
    }
    write_file(dir / "T" / "mix.bmp", make_bmp24(16, 16, rows));
    run_folders(dir.path(), {"T"});
    const Bytes first = read_file(dir / "T" / "T.act");
    const Bytes map = read_file(dir / "T" / "mix.map");
    const std::string out = run_folders(dir.path(), {"T"});
    EXPECT_NE(out.find("Loading t.act\n"), std::string::npos) << out;
    EXPECT_EQ(read_file(dir / "T" / "T.act"), first);
    EXPECT_EQ(read_file(dir / "T" / "mix.map"), map);
    EXPECT_EQ(read_text(dir / "T" / "trn.txt"), "[Color]\r\nPalette = T.act\r\n");
}

TEST(FolderRun, UnwritableOutputsAreReportedAndTheRunGoesOn) {
    TempDir dir;
    fs::create_directory(dir / "W");
    // Folders standing where the palette and a table should be written.
    fs::create_directory(dir / "W" / "W.act");
    fs::create_directory(dir / "W" / "trn.txt");
    write_file(dir / "W" / "wall.bmp", solid_bmp24(8, 8, 90, 90, 90));
    const std::string out = run_folders(dir.path(), {"W"});
    EXPECT_NE(out.find("saving W.act\ncould not write W.act" + kFolderInTheWay + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("saved wall.map\n"), std::string::npos);
    EXPECT_NE(out.find("could not write trn.txt" + kFolderInTheWay + "\n"), std::string::npos);
    EXPECT_EQ(read_file(dir / "W" / "W.tbl").size(), 65536u);
    for (const auto& entry : fs::directory_iterator(dir / "W"))
        EXPECT_EQ(entry.path().filename().string().rfind(".quorl-", 0), std::string::npos);
}

// Folders whose run asks every question of the folder: the marker, the
// fog in its forms, palette files, tables already there, mip chains and
// their siblings, names in capitals.
std::vector<std::pair<std::string, std::map<std::string, Bytes>>> asking_folders() {
    Bytes rows, grey8;
    for (int i = 0; i < 16 * 16; ++i) {
        rows.push_back(static_cast<std::uint8_t>(i));
        rows.push_back(static_cast<std::uint8_t>(255 - i));
        rows.push_back(static_cast<std::uint8_t>((i * 7) & 255));
        grey8.push_back(static_cast<std::uint8_t>(i % 3));
    }
    Bytes rgba(16 * 16 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 13 + 1);
    const Bytes table = {10, 20, 30, 200, 100, 50, 90, 90, 90};
    Bytes cut = make_bmp24(16, 16, rows);
    cut.resize(40);
    return {
        {"Plain", {{"mix.bmp", make_bmp24(16, 16, rows)}, {"sky0.tga", make_tga(16, 16, 32, rgba)}}},
        {"Dithered", {{"dither", {}}, {"rock0.bmp", make_bmp24(16, 16, rows)}, {"FOG.BMP", solid_bmp24(2, 2, 150, 160, 175)}}},
        {"EightBitFog", {{"a.tga", make_tga(16, 16, 24, rows)}, {"fog.bmp", make_bmp8(16, 16, table, grey8)}}},
        {"BrokenFog", {{"b0.bmp", make_bmp24(16, 16, rows)}, {"b1.bmp", make_bmp24(16, 16, rows)}, {"fog.bmp", cut}}},
        {"Kept", {{"Kept.tbl", Bytes(65536, 3)}, {"Kept.lum", Bytes(8192, 4)}, {"Objects.ACT", Bytes(768, 40)},
                  {"lake.act", Bytes(768, 90)}, {"m.bmp", make_bmp24(16, 16, rows)}}},
    };
}

// The run takes everything through the folder it is handed: a folder in
// memory and one at a path, neither of them the current directory, say
// and write what the tool run on the same folder says and writes.
TEST(FolderRun, AFolderInMemoryRunsAsTheSameFolderOnDisk) {
    for (const auto& [name, files] : asking_folders()) {
        SCOPED_TRACE(name);
        TempDir dir;
        for (const char* copy : {"tool", "at"}) {
            fs::create_directories(dir / copy / name);
            for (const auto& [file, bytes] : files) write_file(dir / copy / name / file, bytes);
        }
        const std::string tool_said = run_folders(dir / "tool", {name});
        Folder at = *Folder::at((dir / "at" / name).string());
        Folder in_memory = Folder::in_memory(name, files);
        for (Folder* folder : {&at, &in_memory}) {
            CaptureConsole console;
            RunContext context(console);
            context.settings.folder_name = name;
            process_folder(context, *folder);
            EXPECT_NE(tool_said.find(console.text()), std::string::npos) << console.text();
        }
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(dir / "tool" / name))
            written.push_back(entry.path().filename().string());
        std::sort(written.begin(), written.end());
        for (const Folder* folder : {&at, &in_memory}) {
            std::vector<std::string> held = folder->names();
            std::sort(held.begin(), held.end());
            EXPECT_EQ(held, written) << "the folder holds what was written into it";
            for (const std::string& file : written) {
                std::vector<std::uint8_t> bytes;
                ASSERT_TRUE(folder->read(file, kMaxSourceFileBytes, bytes)) << file;
                EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), read_file(dir / "tool" / name / file)) << file;
            }
        }
    }
}

// The fog read through a folder is the fog the tool reads in the current
// directory, whichever form the bitmap takes.
TEST(FolderRun, FogThroughAFolderIsTheFogOfTheCurrentDirectory) {
    for (const auto& [name, files] : asking_folders()) {
        SCOPED_TRACE(name);
        TempDir dir;
        for (const auto& [file, bytes] : files) write_file(dir / file, bytes);
        Fog here;
        {
            ScopedCurrentDirectory cd(dir.path());
            here = read_fog();
        }
        for (const Fog& fog : {read_fog(*Folder::at(dir.path().string())), read_fog(Folder::in_memory(name, files))}) {
            EXPECT_EQ(fog.found, here.found);
            EXPECT_EQ(fog.decoded.bits, here.decoded.bits);
            EXPECT_EQ(fog.decoded.refusal, here.decoded.refusal);
            EXPECT_EQ(fog.colour.has_value(), here.colour.has_value());
            if (fog.colour && here.colour) {
                EXPECT_EQ(*fog.colour, *here.colour);
            }
        }
    }
}

}  // namespace
}  // namespace quorl::testing
