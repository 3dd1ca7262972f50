// Whole-folder behaviour that the recorded runs do not show: names in
// other letter cases, state that must not leak from folder to folder,
// files that cannot be written.
#include <gtest/gtest.h>

#include "console/console.hpp"
#include "cli/driver.hpp"
#include "formats/fog.hpp"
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

}  // namespace
}  // namespace quorl::testing
