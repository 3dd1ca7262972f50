// The folder as a value: a folder at a path is the folder the current
// directory would be, without going there, and one built in memory reads
// and writes as one on disk.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "rules/folder.hpp"
#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

// No two names differ only in case, so a file system that ignores case still holds five files. The
// empty a.map is there to show that a file of no bytes reads successfully.
const std::map<std::string, Bytes> kFiles = {
    {"b.act", {1, 2, 3}}, {"A.bmp", {4}}, {"a.map", {}}, {"Zed.TGA", {5, 6}}, {"trn.txt", {7}},
};

TEST(Folder, AtAPathIsTheCurrentDirectoryThere) {
    TempDir dir;
    for (const auto& [name, bytes] : kFiles) write_file(dir / name, bytes);
    // A directory whose name fits "*.bmp" is listed and matched like a file, which is why the
    // count below is one more than kFiles, but reading it must fail.
    fs::create_directory(dir / "sub.bmp");
    const std::string here_before = platform::current_directory().value_or("");
    const auto at = Folder::at(dir.path().string());
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(platform::current_directory().value_or(""), here_before);
    std::vector<std::string> current_names;
    {
        ScopedCurrentDirectory cd(dir.path());
        current_names = Folder::current().names();
    }
    EXPECT_EQ(at->names(), current_names);
    EXPECT_EQ(at->names().size(), kFiles.size() + 1);
    // Matching ignores case, yet the result keeps the stored spelling: "B.ACT" finds b.act. The
    // order of the matches is checked too.
    const std::pair<const char*, std::vector<std::string>> patterns[] = {
        {"*.bmp", {"A.bmp", "sub.bmp"}}, {"*.tga", {"Zed.TGA"}}, {"B.ACT", {"b.act"}}, {"missing", {}}};
    for (const auto& [pattern, expected] : patterns) EXPECT_EQ(at->entries(pattern), expected) << pattern;
    // One buffer serves all reads, so each read must replace what the last one left. The map puts
    // a.map straight after Zed.TGA, so the buffer has to go from {5, 6} to empty.
    std::vector<std::uint8_t> bytes;
    for (const auto& [name, expected] : kFiles) {
        ASSERT_TRUE(at->read(name, 100, bytes)) << name;
        EXPECT_EQ(bytes, expected) << name;
    }
    EXPECT_FALSE(at->read("sub.bmp", 100, bytes));  // a folder is not a file
    EXPECT_FALSE(Folder::at((dir / "nowhere").string()).has_value());
}

TEST(Folder, ReadsAndWritesAlikeOnDiskAndInMemory) {
    TempDir dir;
    for (const auto& [name, bytes] : kFiles) write_file(dir / name, bytes);
    Folder on_disk = *Folder::at(dir.path().string());
    Folder in_memory = Folder::in_memory("F", kFiles);
    EXPECT_EQ(in_memory.names(), on_disk.names());
    for (Folder* folder : {&on_disk, &in_memory}) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(folder->read("b.act", 2, bytes));  // at most max bytes
        EXPECT_EQ(bytes, (Bytes{1, 2}));
        EXPECT_FALSE(folder->read("c.act", 100, bytes));
        EXPECT_TRUE(folder->has("ZED.tga"));
        EXPECT_FALSE(folder->has("Zed"));
        ASSERT_TRUE(folder->write("c.map", Bytes{9, 8}));
        // The new content is shorter than the old three bytes. A write that kept the tail would
        // read back as {0, 2, 3}.
        ASSERT_TRUE(folder->write("b.act", Bytes{0}));
        ASSERT_TRUE(folder->read("c.map", 100, bytes));
        EXPECT_EQ(bytes, (Bytes{9, 8}));
        ASSERT_TRUE(folder->read("b.act", 100, bytes));
        EXPECT_EQ(bytes, (Bytes{0}));
    }
    // Both folders have gained c.map by now, and it must take the same place in each listing.
    EXPECT_EQ(in_memory.names(), on_disk.names());
    EXPECT_EQ(read_file(dir / "c.map"), (Bytes{9, 8}));
    EXPECT_EQ(on_disk.entries("*.map"), (std::vector<std::string>{"a.map", "c.map"}));
}

}  // namespace
}  // namespace quorl::testing
