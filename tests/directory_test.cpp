// Finding entries of the current directory: name and pattern matching,
// the listing order and what a listing leaves out, and the folder listed
// once for many questions.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "formats/directory.hpp"
#include "platform/platform.hpp"
#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

struct MatchCase {
    const char* name;
    const char* pattern;
    bool matches;
};

TEST(NameMatches, ExactNamesAndPatternsIgnoreAsciiCaseOnly) {
    const MatchCase cases[] = {
        {"objects.act", "objects.act", true},
        {"Objects.ACT", "objects.act", true},
        {"objects.act", "OBJECTS.ACT", true},
        {"objects.ac", "objects.act", false},
        {"objects.act", "objects.ac", false},
        {"xobjects.act", "objects.act", false},
        {"GRASS.BMP", "*.bmp", true},
        {"grass.bmp", "*.BMP", true},
        {".bmp", "*.bmp", true},
        {"a.bmpx", "*.bmp", false},
        {"abmp", "*.bmp", false},
        {"bmp", "*.bmp", false},
        {"grass.tga", "*.bmp", false},
        // Only A-Z have a lower case: '@' and '`' (or '[' and '{') are one
        // bit apart like 'A' and 'a', yet differ.
        {"a@b", "a`b", false},
        {"x[", "x{", false},
        // Bytes past ASCII are compared as they are (UTF-8 and Latin-1 forms
        // of capital and small e acute).
        {"\xC3\x89t\xC3\xA9.bmp", "\xC3\x89t\xC3\xA9.bmp", true},
        {"\xC3\x89t\xC3\xA9.bmp", "\xC3\xA9t\xC3\xA9.bmp", false},
        {"\xC9t\xE9.bmp", "\xE9t\xE9.bmp", false},
        {"\xC9t\xE9.BMP", "*.bmp", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(name_matches(c.name, c.pattern), c.matches) << c.name << " against " << c.pattern;
}

class DirectorySearch : public ::testing::Test {
protected:
    void add_file(const std::string& name) { write_text(dir_.path() / platform::file_path(name), "x"); }
    void add_folder(const std::string& name) { fs::create_directory(dir_.path() / platform::file_path(name)); }

    TempDir dir_;
};

using Names = std::vector<std::string>;

// The same names come out in the same order on every platform, whatever
// order the system lists them in.
TEST_F(DirectorySearch, FindsEntriesOfEveryKindInListingOrderAsStored) {
    for (const char* name : {"b.bmp", "A.bmp", "C.BMP", "notes.txt", "_.bmp", "ab.bmp", "\xE8\x8D\x89.bmp",
                             "\xC3\xA9.bmp", "z.bmp"})
        add_file(name);
    add_folder("d.bmp");
    ScopedCurrentDirectory cd(dir_.path());

    // Lowered bytes first ('_' comes before the letters once they are
    // lowered, and bytes past ASCII after 'z', by their UTF-8 bytes); a
    // shorter name before a longer one it starts.
    EXPECT_EQ(find_entries("*.bmp"), (Names{"_.bmp", "A.bmp", "ab.bmp", "b.bmp", "C.BMP", "d.bmp", "z.bmp",
                                            "\xC3\xA9.bmp", "\xE8\x8D\x89.bmp"}));
    EXPECT_EQ(find_entries("a.BMP"), (Names{"A.bmp"}));
    EXPECT_EQ(find_entries("D.BMP"), (Names{"d.bmp"}));
    EXPECT_EQ(find_entries("*.TXT"), (Names{"notes.txt"}));
    EXPECT_EQ(find_entries("*.tga"), Names{});
    EXPECT_EQ(find_entries("missing.bmp"), Names{});

    EXPECT_TRUE(listing_order("Ab", "abc"));
    EXPECT_FALSE(listing_order("abc", "Ab"));
}

#ifndef _WIN32  // a Windows folder cannot hold two names that differ only in case
TEST_F(DirectorySearch, NamesEqualWhenLoweredGoByTheirStoredBytes) {
    for (const char* name : {"a.bmp", "B.bmp", "A.bmp", "b.bmp"}) add_file(name);
    ScopedCurrentDirectory cd(dir_.path());

    EXPECT_EQ(find_entries("*.bmp"), (Names{"A.bmp", "a.bmp", "B.bmp", "b.bmp"}));
    EXPECT_EQ(find_entries("A.BMP"), (Names{"A.bmp", "a.bmp"}));
}
#endif

TEST_F(DirectorySearch, NeverFindsDotAndDotDot) {
    add_folder("sub");
#ifndef _WIN32  // Windows drops a trailing dot from a name
    add_file("x.");
#endif
    ScopedCurrentDirectory cd(dir_.path());

#ifndef _WIN32
    EXPECT_EQ(find_entries("*"), (Names{"sub", "x."}));
    EXPECT_EQ(find_entries("*."), (Names{"x."}));
#else
    EXPECT_EQ(find_entries("*"), (Names{"sub"}));
    EXPECT_EQ(find_entries("*."), Names{});
#endif
    EXPECT_EQ(find_entries("."), Names{});
    EXPECT_EQ(find_entries(".."), Names{});
    EXPECT_FALSE(entry_exists("."));
    EXPECT_FALSE(entry_exists(".."));
}

TEST_F(DirectorySearch, EntryExistsIgnoresCase) {
    add_file("objects.act");
    add_folder("Dither");
    ScopedCurrentDirectory cd(dir_.path());

    EXPECT_TRUE(entry_exists("objects.act"));
    EXPECT_TRUE(entry_exists("OBJECTS.ACT"));
    EXPECT_TRUE(entry_exists("dither"));
    EXPECT_FALSE(entry_exists("objects"));
    EXPECT_FALSE(entry_exists("fog.bmp"));
}

// The snapshot answers as a search would at the time it was made, and
// gives the stored name of what it finds.
TEST_F(DirectorySearch, SnapshotFindsStoredNamesIgnoringCase) {
    for (const char* name : {"Meadow.TBL", "a.bmp", "a.bmpx", "\xC3\x89t\xC3\xA9.bmp", "_"}) add_file(name);
    add_folder("Dither");
    ScopedCurrentDirectory cd(dir_.path());
    const FolderSnapshot snapshot;
    add_file("later.map");

    const struct {
        const char* asked;
        std::optional<std::string> found;
    } cases[] = {
        {"meadow.tbl", "Meadow.TBL"}, {"MEADOW.TBL", "Meadow.TBL"}, {"dither", "Dither"},
        {"A.BMP", "a.bmp"},           {"a.bmpX", "a.bmpx"},         {"a.bm", std::nullopt},
        {"_", "_"},                   {"", std::nullopt},           {"later.map", std::nullopt},
        // Only A-Z have a lower case.
        {"\xC3\x89T\xC3\xA9.BMP", "\xC3\x89t\xC3\xA9.bmp"}, {"\xC3\xA9t\xC3\xA9.bmp", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(snapshot.find(c.asked), c.found) << c.asked;
        EXPECT_EQ(snapshot.contains(c.asked), c.found.has_value()) << c.asked;
    }
}

#ifndef _WIN32  // a Windows folder cannot hold two names that differ only in case
TEST_F(DirectorySearch, SnapshotPrefersTheExactNameThenTheFirstInListingOrder) {
    for (const char* name : {"grass1.map", "GRASS1.map", "Grass1.MAP", "grass2.MAP", "Grass2.map"}) add_file(name);
    ScopedCurrentDirectory cd(dir_.path());
    const FolderSnapshot snapshot;

    EXPECT_EQ(snapshot.find("Grass1.MAP"), "Grass1.MAP");
    EXPECT_EQ(snapshot.find("grass1.map"), "grass1.map");
    EXPECT_EQ(snapshot.find("gRASS1.map"), "GRASS1.map");  // by stored bytes: 'G' before 'g'
    EXPECT_EQ(snapshot.find("grass2.map"), "Grass2.map");
    EXPECT_EQ(snapshot.find(find_entries("GRASS2.MAP").front()), "Grass2.map");
}
#endif

}  // namespace
}  // namespace quorl::testing
