// The pure parts of texture conversion: how a source's levels are named,
// ARGB4444 packing, and the box filter that makes each mip level.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/image_files.hpp"
#include "textures/textures.hpp"

namespace quorl {

namespace {
using testing::Bytes;

TEST(RewriteName, ReplacesTheFirstOccurrenceAndEndsThere) {
    struct Case {
        std::string name, from, to;
        bool found;
        std::string result;
    };
    const Case cases[] = {
        {"grass0.bmp", "0.bmp", "1.bmp", true, "grass1.bmp"},
        {"tile11.bmp", "1.bmp", "0.map", true, "tile10.map"},
        // Whatever followed the first occurrence is dropped.
        {"a0.bmp.0.bmp.old", "0.bmp", "1.map", true, "a1.map"},
        {"WALL.BMP", ".bmp", ".map", false, "WALL.BMP"},
        {"wall.tga", ".bmp", ".map", false, "wall.tga"},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(rewrite_name(name, c.from, c.to), c.found) << c.name;
        EXPECT_EQ(name, c.result) << c.name;
    }
}

TEST(PackArgb4444, KeepsTheTopFourBitsOfEachChannel) {
    SourceImage image;
    image.width = 2;
    image.height = 1;
    image.pixels = {0x12, 0x34, 0x56, 0x78,   // blue, green, red, alpha
                    0xFF, 0x0F, 0xA0, 0x05};
    // Little-endian words: green and blue nibbles, then alpha and red.
    EXPECT_EQ(pack_argb4444(image), (Bytes{0x31, 0x75, 0x0F, 0x0A}));
}

TEST(HalveImage, EachByteIsTheFlooredMeanOfItsBlock) {
    SourceImage image;
    image.width = 2;
    image.height = 2;
    // Blue 0,1,2,2 (mean 1.25); green 255,255,255,254 (254.75); red
    // 10,11,12,13 (11.5); alpha 0,0,255,255 (127.5).
    image.pixels = {0, 255, 10, 0, 1, 255, 11, 0, 2, 255, 12, 255, 2, 254, 13, 255};
    halve_image(image, 4);
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.pixels, (Bytes{1, 254, 11, 127}));
}

TEST(HalveImage, BlocksAreTwoByTwoInBufferOrder) {
    // 4 x 4, 3 bytes a pixel; the pixels of block (bx, by) hold
    // 40·(2·by + bx) + {0, 1, 2, 3} + channel, so the mean shows the block.
    SourceImage image;
    image.width = 4;
    image.height = 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < 3; ++k)
                image.pixels.push_back(static_cast<std::uint8_t>(40 * (2 * (y / 2) + x / 2) + (x % 2) + 2 * (y % 2) + k));
    halve_image(image, 3);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 41, 42, 43, 81, 82, 83, 121, 122, 123}));
}

TEST(CanHalve, OnlyEvenNonZeroSizes) {
    struct Case {
        std::int32_t width, height;
        bool halves;
    };
    for (const Case c : {Case{2, 2, true}, Case{64, 8, true}, Case{0, 4, false}, Case{4, 0, false},
                         Case{3, 4, false}, Case{4, 3, false}, Case{1, 1, false}}) {
        SourceImage image;
        image.width = c.width;
        image.height = c.height;
        EXPECT_EQ(can_halve(image), c.halves) << c.width << " x " << c.height;
    }
}

// Level 0 takes the source's name with .map for its extension; levels 1..3
// follow a source named "...0" + extension unless its "1" sibling is in
// the folder. Every rewrite takes the first occurrence, as the game's
// tools did.
TEST(TextureNames, LevelsFollowTheNameAndWhatExists) {
    struct Case {
        std::string source, extension;
        std::set<std::string> folder;  // lower-case names that exist
        std::string asked;             // the sibling asked about ("" none)
        std::string level0;
        std::vector<std::string> levels;  // empty: no automatic mip chain
    };
    const Case cases[] = {
        {"grass0.bmp", ".bmp", {}, "grass1.bmp", "grass0.map", {"grass1.map", "grass2.map", "grass3.map"}},
        {"grass0.bmp", ".bmp", {"grass1.bmp"}, "grass1.bmp", "grass0.map", {}},
        {"sky0.tga", ".tga", {}, "sky1.tga", "sky0.map", {"sky1.map", "sky2.map", "sky3.map"}},
        // An extension in capitals: level 0 keeps the name's case, the
        // levels are lower case.
        {"Grass0.BMP", ".bmp", {}, "grass1.bmp", "Grass0.map", {"grass1.map", "grass2.map", "grass3.map"}},
        {"WALL.BMP", ".bmp", {}, "", "WALL.map", {}},
        // tile10 asks for tile11; the level names rewrite the first "0.map"
        // of tile10.map, then the first "1.map" of tile11.map.
        {"tile10.bmp", ".bmp", {}, "tile11.bmp", "tile10.map", {"tile11.map", "tile12.map", "tile13.map"}},
        // An earlier "0.map" in the name takes the level number.
        {"lv0.map0.bmp", ".bmp", {}, "lv0.map1.bmp", "lv0.map0.map", {"lv1.map", "lv2.map", "lv3.map"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        const TextureNames names = texture_names(c.source, c.extension, [&](const std::string& name) {
            asked.push_back(name);
            return c.folder.count(name) != 0;
        });
        EXPECT_EQ(asked, c.asked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.asked})
            << c.source;
        EXPECT_EQ(names.level0, c.level0) << c.source;
        EXPECT_EQ(names.auto_mip, !c.levels.empty()) << c.source;
        if (!c.levels.empty()) {
            EXPECT_EQ(std::vector<std::string>(names.levels.begin(), names.levels.end()), c.levels) << c.source;
        }
    }
}

}  // namespace
}  // namespace quorl
