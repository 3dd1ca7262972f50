// The .map format: the header the tool writes, and reading a file back
// as the game would take it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "formats/map_file.hpp"
#include "support/image_files.hpp"

namespace quorl {
namespace {
using testing::Bytes;
using testing::counting_bytes;

// The first four header bytes hold the row length and the form, the next four the height, all low
// byte first: a width of 300 is 0x2c then 1, as 44 + 256 = 300. The pixels follow unchanged from
// byte 8.
TEST(EncodeMap, HeaderThenPixels) {
    struct Case {
        std::int32_t width, height;
        bool sixteen_bit;
        // Width times height, doubled for 16-bit: 64 x 32 gives 2048 or 4096.
        size_t pixel_bytes;
        Bytes header;
    };
    const Case cases[] = {
        {64, 32, false, 2048, {0x40, 0, 0, 0, 0x20, 0, 0, 0}},
        // 16-bit: row length in bytes (128), and 1 in bytes 2..3.
        {64, 32, true, 4096, {0x80, 0, 1, 0, 0x20, 0, 0, 0}},
        {0, 0, true, 0, {0, 0, 1, 0, 0, 0, 0, 0}},
        {300, 2, false, 600, {0x2c, 1, 0, 0, 2, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Bytes pixels = counting_bytes(c.pixel_bytes, 3);
        const Bytes map = encode_map(c.width, c.height, c.sixteen_bit, pixels);
        ASSERT_EQ(map.size(), 8 + c.pixel_bytes) << c.width << " x " << c.height;
        EXPECT_EQ(Bytes(map.begin(), map.begin() + 8), c.header) << c.width << " x " << c.height;
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), map.begin() + 8));
    }
}

TEST(DecodeMap, ReadsBackWhatIsEncoded) {
    for (const bool sixteen_bit : {false, true}) {
        // Six pixels take 6 or 12 bytes. The 16-bit header stores a row length of 6, so getting
        // width 3 back shows that the decoder halves it.
        const Bytes pixels = counting_bytes(sixteen_bit ? 12 : 6, 5);
        const MapRead read = decode_map(encode_map(3, 2, sixteen_bit, pixels));
        ASSERT_TRUE(read.ok) << read.problem;
        EXPECT_EQ(read.image.width, 3);
        EXPECT_EQ(read.image.height, 2);
        EXPECT_EQ(read.image.sixteen_bit, sixteen_bit);
        EXPECT_EQ(read.image.pixels, pixels);
    }
}

TEST(DecodeMap, RefusesFilesThatDoNotAddUp) {
    const Bytes good = encode_map(3, 2, true, Bytes(12, 7));
    Bytes odd_row = good;
    odd_row[0] = 5;  // 5 bytes a row cannot hold 16-bit pixels
    Bytes unknown_form = encode_map(3, 2, false, Bytes(6, 1));
    // Byte 2 is 0 for 8-bit and 1 for 16-bit, so 2 is neither form.
    unknown_form[2] = 2;
    // The header still promises 3 x 2 = 6 pixel bytes, but 5 follow; the next case has 7.
    Bytes short_pixels = encode_map(3, 2, false, Bytes(6, 1));
    short_pixels.pop_back();
    Bytes extra = encode_map(3, 2, false, Bytes(6, 1));
    extra.push_back(0);
    // The first entry is three bytes long, too short for the 8-byte header.
    for (const Bytes& bad : {Bytes{1, 0, 0}, odd_row, unknown_form, short_pixels, extra}) {
        const MapRead refused = decode_map(bad);
        EXPECT_FALSE(refused.ok);
        EXPECT_FALSE(refused.problem.empty());
    }
}

}  // namespace
}  // namespace quorl
