// The writer: files replaced only once the new bytes are complete.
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
