// The .map files a source gives without dithering, as worked out for
// quorl-view, are the bytes the whole tool writes.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/formats.hpp"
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
    // Rows run from y = 0 with the channel innermost. The cast keeps the sum modulo 256: seed 1, x
    // = 11, y = 11, c = 2 gives 1093, stored as 69.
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
    // The position in maps is the mip level, so the names must stand in level order.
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
    // Five pixels take 15 bytes, so this BMP also has rows that are not a multiple of four bytes
    // long.
    write_file(folder / "plain.bmp", make_bmp24(5, 3, rows_of(5, 3, 3, 2)));
    write_file(folder / "reed0.tga", make_tga(16, 8, 24, rows_of(16, 8, 3, 3)));
    write_file(folder / "sky0.tga", make_tga(8, 8, 32, rows_of(8, 8, 4, 4)));
    ASSERT_EQ(run_tool_detached({"Fen"}, root.path()).exit_status, 0);

    // Matching against the palette the tool itself wrote leaves only the map bytes to differ. The
    // size check must come before the memcpy.
    const Bytes act = read_file(folder / "Fen.act");
    ASSERT_EQ(act.size(), sizeof(Palette));
    Palette palette;
    std::memcpy(palette.data(), act.data(), sizeof(Palette));
    WeightedMatcher matcher(palette);
    // The readers below get bare file names. Declared after root, this object is destroyed before
    // it.
    ScopedCurrentDirectory here(folder);
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        SourceImage image;
        // The depth is tested first because sky0.tga also ends in .tga and would otherwise go to
        // the 24-bit reader.
        const bool read = s.bytes_per_pixel == 4 ? static_cast<bool>(read_tga32(s.name, image))
                          : std::string(s.name).ends_with(".tga") ? static_cast<bool>(read_tga24(s.name, image))
                                                                   : static_cast<bool>(read_bmp(s.name, image));
        ASSERT_TRUE(read);
        const auto files = undithered_map_files(image, s.bytes_per_pixel, s.mip_chain, matcher);
        // Fatal on a mismatch, since the loop indexes maps by the level of files.
        ASSERT_EQ(files.size(), s.maps.size());
        for (size_t level = 0; level < files.size(); ++level)
            EXPECT_EQ(files[level], read_file(folder / s.maps[level])) << s.maps[level];
    }
    // The loop compares only the expected names, so a surplus level on disk has to be looked for
    // separately.
    EXPECT_FALSE(fs::exists(folder / "stone3.map"));
}

}  // namespace
}  // namespace quorl::testing
