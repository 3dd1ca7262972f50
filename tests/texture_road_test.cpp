// The core's road for a texture: the .map files a source gives without
// dithering are the bytes the whole tool writes, and a folder's textures
// read through a folder value in memory are those read from disk.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "formats/formats.hpp"
#include "rules/table_rules.hpp"
#include "rules/texture_road.hpp"
#include "support/image_files.hpp"
#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

// Pixels that differ from each other and from seed to seed, 3 or 4 bytes
// each, in file order.
Bytes rows_of(int width, int height, int bytes_per_pixel, int seed) {
    Bytes rows;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bytes_per_pixel; ++c)
                rows.push_back(static_cast<std::uint8_t>(x * 23 + y * 41 + c * 67 + seed * 13 + x * y * c));
    return rows;
}

TEST(UnditheredMapFiles, AreTheFilesTheToolWritesForEveryLevelOfEachKindOfSource) {
    TempDir root;
    const fs::path folder = root / "Fen";
    fs::create_directory(folder);
    struct Source {
        const char* name;
        int bytes_per_pixel;
        bool mip_chain;
        std::vector<const char*> maps;
    };
    const Source sources[] = {
        // 12 x 12 halves twice: the chain stops at 3 x 3, without level 3.
        {"stone0.bmp", 3, true, {"stone0.map", "stone1.map", "stone2.map"}},
        {"plain.bmp", 3, false, {"plain.map"}},
        {"reed0.tga", 3, true, {"reed0.map", "reed1.map", "reed2.map", "reed3.map"}},
        {"sky0.tga", 4, true, {"sky0.map", "sky1.map", "sky2.map", "sky3.map"}},
    };
    write_file(folder / "stone0.bmp", make_bmp24(12, 12, rows_of(12, 12, 3, 1)));
    write_file(folder / "plain.bmp", make_bmp24(5, 3, rows_of(5, 3, 3, 2)));
    write_file(folder / "reed0.tga", make_tga(16, 8, 24, rows_of(16, 8, 3, 3)));
    write_file(folder / "sky0.tga", make_tga(8, 8, 32, rows_of(8, 8, 4, 4)));
    ASSERT_EQ(run_tool_detached({"Fen"}, root.path()).exit_status, 0);

    const Bytes act = read_file(folder / "Fen.act");
    ASSERT_EQ(act.size(), sizeof(Palette));
    Palette palette;
    std::memcpy(palette.data(), act.data(), sizeof(Palette));
    WeightedMatcher matcher(palette);
    const auto fen = Folder::at(folder.string());
    ASSERT_TRUE(fen.has_value());
    std::vector<std::uint8_t> file;
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        SourceImage image;
        const TextureSource source{s.name, std::string(s.name).ends_with(".tga") ? SourceKind::kTarga : SourceKind::kBitmap};
        const TextureRead read = read_source(*fen, source, TextureRule::kTextureStage, file, image);
        ASSERT_TRUE(read.converts());
        ASSERT_EQ(read.bytes_per_pixel, s.bytes_per_pixel);
        ASSERT_EQ(level_names(*fen, source).auto_mip, s.mip_chain);
        const auto files = undithered_map_files(image, s.bytes_per_pixel, s.mip_chain, matcher);
        ASSERT_EQ(files.size(), s.maps.size());
        for (size_t level = 0; level < files.size(); ++level)
            EXPECT_EQ(files[level], read_file(folder / s.maps[level])) << s.maps[level];
    }
    EXPECT_FALSE(fs::exists(folder / "stone3.map"));
}

// A folder built in memory gives the same textures, in the same order,
// with the same refusals, levels and mip names as the same files on disk.
TEST(FolderTextures, InMemoryAreThoseOnDisk) {
    const std::map<std::string, Bytes> files = {
        {"b_rock.bmp", make_bmp24(8, 6, rows_of(8, 6, 3, 1))},
        {"a_sand0.BMP", make_bmp24(16, 16, rows_of(16, 16, 3, 2))},
        {"a_sand1.map", {}},  // a mip chain's second name present
        {"glass.tga", make_tga(4, 4, 32, rows_of(4, 4, 4, 3))},
        {"moss.tga", make_tga(5, 3, 24, rows_of(5, 3, 3, 4))},
        {"cut.bmp", Bytes(30, 0x42)},
        {"notes.txt", {1}},
    };
    TempDir dir;
    for (const auto& [name, bytes] : files) write_file(dir / name, bytes);
    const auto read = [](const Folder& folder, std::vector<SourceImage>& levels) {
        return read_folder_textures(folder, [&](const SourceImage& level) { levels.push_back(level); });
    };
    std::vector<SourceImage> disk_levels, memory_levels;
    const std::vector<FolderTexture> on_disk = read(*Folder::at(dir.path().string()), disk_levels);
    const auto in_memory = read(Folder::in_memory("F", files), memory_levels);
    ASSERT_EQ(in_memory.size(), on_disk.size());
    ASSERT_EQ(in_memory.size(), 5u);  // the .bmp and .tga entries only
    for (size_t i = 0; i < on_disk.size(); ++i) {
        const FolderTexture &m = in_memory[i], &d = on_disk[i];
        EXPECT_EQ(std::tie(m.source, m.map, m.read, m.refusal, m.palette, m.counted),
                  std::tie(d.source, d.map, d.read, d.refusal, d.palette, d.counted)) << d.source;
        EXPECT_EQ(m.level0.pixels, d.level0.pixels) << d.source;
    }
    ASSERT_EQ(memory_levels.size(), disk_levels.size());
    for (size_t i = 0; i < disk_levels.size(); ++i) EXPECT_EQ(memory_levels[i].pixels, disk_levels[i].pixels);
}

// Which tables are made and which kept: an entry of the table's name, in
// any letter case, keeps it; other names do not.
TEST(TablePlan, MakesWhatTheFolderLacks) {
    struct Case {
        std::vector<std::string> names;
        std::array<bool, 3> missing;
    };
    const Case cases[] = {
        {{}, {true, true, true}},
        {{"Forest.tbl"}, {false, true, true}},
        {{"FOREST.ALB", "forest.lum"}, {true, false, false}},
        {{"Forest.tbl.bak", "Forest", "Fores.lum", "Forest.act"}, {true, true, true}},
    };
    for (const Case& c : cases) {
        std::map<std::string, Bytes> files;
        for (const std::string& name : c.names) files[name] = {};
        const auto plan = table_plan(Folder::in_memory("Forest", files), "Forest");
        for (size_t k = 0; k < plan.size(); ++k) {
            EXPECT_EQ(plan[k].kind, kTableKinds[k]);
            EXPECT_EQ(plan[k].name, std::string("Forest") + table_extension(kTableKinds[k]));
            EXPECT_EQ(plan[k].missing, c.missing[k]) << plan[k].name << " among " << c.names.size() << " names";
        }
    }
}

}  // namespace
}  // namespace quorl::testing
