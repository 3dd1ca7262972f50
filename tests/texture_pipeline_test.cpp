// The texture stage on two threads against the one-thread stage of the
// straightforward operations: the same files, byte for byte, and the same
// console stretches, for folders with every kind of texture and failure.
#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "console/console.hpp"
#include "pipeline/folder_run.hpp"
#include "pipeline/run_context.hpp"
#include "rules/folder.hpp"
#include "reference/reference.hpp"
#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

// A smooth texture with grain, bottom row first (file order).
Bytes terrain_rows(int width, int height, std::mt19937& random) {
    const int tint = static_cast<int>(random() % 120);
    Bytes rows;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int grain = static_cast<int>(random() % 24);
            rows.push_back(static_cast<std::uint8_t>(30 + tint + x * 60 / width + grain));
            rows.push_back(static_cast<std::uint8_t>(70 + y * 90 / height + grain));
            rows.push_back(static_cast<std::uint8_t>(50 + (x + y) * 50 / (width + height) + tint / 2));
        }
    }
    return rows;
}

struct Recipe {
    const char* name;
    bool dither;
    int small_textures;  // 24 × 24, with mip names
    bool mixed;          // every other kind of texture and failure besides
};

void write_folder(const fs::path& dir, const Recipe& recipe, unsigned seed) {
    std::mt19937 random(seed);
    fs::create_directories(dir);
    if (recipe.dither) write_text(dir / "dither", "");
    for (int t = 0; t < recipe.small_textures; ++t) {
        std::string name = std::to_string(t);  // t0, t10, ... (GCC 12 warns wrongly about "t" + ...)
        name.insert(name.begin(), 't');
        write_file(dir / (name + "0.bmp"), make_bmp24(24, 24, terrain_rows(24, 24, random)));
    }
    if (!recipe.mixed) return;
    // Two stretches of the dither chain, and mips below them.
    write_file(dir / "wide0.bmp", make_bmp24(320, 256, terrain_rows(320, 256, random)));
    // A chain that stops at 3 x 5, one that stops at once (its level 0 is
    // matched before its halving is tried), a texture of no pixels, an
    // 8-bit bitmap.
    write_file(dir / "odd0.bmp", make_bmp24(12, 20, terrain_rows(12, 20, random)));
    write_file(dir / "dot0.bmp", make_bmp24(1, 1, terrain_rows(1, 1, random)));
    write_file(dir / "empty0.bmp", make_bmp24(0, 0, {}));
    Bytes table, indices;
    for (int e = 0; e < 256 * 3; ++e) table.push_back(static_cast<std::uint8_t>(random()));
    for (int i = 0; i < 16 * 16; ++i) indices.push_back(static_cast<std::uint8_t>(random() % 30));
    write_file(dir / "rock0.bmp", make_bmp8(16, 16, table, indices));
    // Failures: cut short, a folder, and a level that cannot be written.
    Bytes cut = make_bmp24(16, 16, terrain_rows(16, 16, random));
    cut.resize(cut.size() / 2);
    write_file(dir / "cut0.bmp", cut);
    fs::create_directories(dir / "hollow.bmp");
    write_file(dir / "wall0.bmp", make_bmp24(16, 16, terrain_rows(16, 16, random)));
    fs::create_directories(dir / "wall2.map");
    // TGAs: 24-bit with mips, 32-bit with mips, 16-bit (refused).
    Bytes tga24 = terrain_rows(32, 32, random), rgba;
    for (int i = 0; i < 32 * 32 * 4; ++i) rgba.push_back(static_cast<std::uint8_t>(random()));
    write_file(dir / "lake0.tga", make_tga(32, 32, 24, tga24));
    write_file(dir / "sky0.tga", make_tga(32, 32, 32, rgba));
    write_file(dir / "old.tga", make_tga(4, 4, 16, Bytes(32, 7)));
    write_file(dir / "fog.bmp", solid_bmp24(2, 2, 120, 130, 150));
}

// Runs the folders in order in one run; returns what was printed.
std::string run_folders(const fs::path& root, const std::vector<std::string>& folders, const HotOperations& operations) {
    CaptureConsole console;
    RunContext context(console, operations);
    for (const auto& folder : folders) {
        Folder entered = *Folder::at((root / folder).string());
        context.state.folder = FolderState{};
        context.settings.folder_name = folder;
        process_folder(context, entered);
    }
    return console.transcript();
}

void PrintTo(const Recipe& recipe, std::ostream* out) { *out << recipe.name; }

class TexturePipeline : public ::testing::TestWithParam<std::vector<Recipe>> {};

TEST_P(TexturePipeline, WritesWhatTheOneThreadStageWritesAndSaysTheSame) {
    TempDir dir;
    std::vector<std::string> folders;
    unsigned seed = 40;
    for (const Recipe& recipe : GetParam()) {
        folders.push_back(recipe.name);
        write_folder(dir / "fast" / recipe.name, recipe, seed);
        write_folder(dir / "ref" / recipe.name, recipe, seed);
        ++seed;
    }
    const std::string fast = run_folders(dir / "fast", folders, fast_operations());
    const std::string straightforward = run_folders(dir / "ref", folders, reference::straightforward_operations());
    EXPECT_EQ(fast, straightforward);
    for (const auto& line : compare_trees(dir / "fast", dir / "ref")) ADD_FAILURE() << line;
    // The folders held what they were meant to hold.
    for (const std::string& folder : folders) EXPECT_TRUE(fs::exists(dir / "fast" / folder / "t03.map")) << folder;
    if (fast.find("wide") != std::string::npos) {
        EXPECT_NE(fast.find("could not write wall2.map"), std::string::npos);
        EXPECT_NE(fast.find("mip chain stopped: 3 x 5 cannot be halved"), std::string::npos);
        EXPECT_NE(fast.find("mip chain stopped: 1 x 1 cannot be halved"), std::string::npos);
        EXPECT_NE(fast.find("saved 16 bit sky3.map"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, TexturePipeline,
    ::testing::Values(std::vector<Recipe>{{"Dithered", true, 12, true}},
                      std::vector<Recipe>{{"Plain", false, 12, true}},
                      // The carried errors run from folder to folder.
                      std::vector<Recipe>{{"First", true, 5, false}, {"Second", false, 4, false},
                                          {"Third", true, 30, false}}),
    [](const ::testing::TestParamInfo<std::vector<Recipe>>& info) {
        std::string name;
        for (const Recipe& r : info.param) name += r.name;
        return name;
    });

}  // namespace
}  // namespace quorl::testing
