// The writers: the .map encoding, and files replaced only once the new
// bytes are complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/formats.hpp"
#include "support/image_files.hpp"
#include "support/test_support.hpp"

namespace quorl {

namespace {
namespace fs = std::filesystem;
using testing::Bytes;
using testing::counting_bytes;

TEST(EncodeMap, HeaderThenPixels) {
    struct Case {
        std::int32_t width, height;
        bool sixteen_bit;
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

std::vector<std::string> entries_of(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Both ways of writing: only renamed, and flushed to the disk around the
// rename (the system's real flush of a real file and folder).
constexpr Durability kDurabilities[] = {Durability::kRenamed, Durability::kOnDisk};

TEST(WriteFileReplacing, ReplacesTheWholeFile) {
    for (const Durability durability : kDurabilities) {
        testing::TempDir dir;
        const std::string name = (dir / "out.map").string();
        testing::write_file(name, counting_bytes(100));
        const Bytes shorter{9, 8, 7};
        EXPECT_TRUE(write_file_replacing(name, shorter, durability));
        EXPECT_EQ(testing::read_file(name), shorter);
        EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"out.map"});
    }
}

TEST(WriteFileReplacing, FolderInTheWayFailsAndLeavesNothing) {
    for (const Durability durability : kDurabilities) {
        testing::TempDir dir;
        fs::create_directory(dir / "out.map");
        testing::write_file(dir / "out.map" / "inside", {1});
        EXPECT_FALSE(write_file_replacing((dir / "out.map").string(), Bytes{1, 2, 3}, durability));
        EXPECT_TRUE(fs::is_directory(dir / "out.map"));
        EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"out.map"});
        EXPECT_EQ(entries_of(dir / "out.map"), std::vector<std::string>{"inside"});
    }
}


}  // namespace
}  // namespace quorl
