// Saving from the pipeline: what the console shows around each .map and
// table written, in which colours, when the write succeeds or fails.
#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <vector>

#include "console/console.hpp"
#include "formats/formats.hpp"
#include "pipeline/saving.hpp"
#include "rules/folder.hpp"
#include "support/image_files.hpp"
#include "support/test_support.hpp"

#ifdef __linux__
// Every fsync this test program makes is seen on its way to the system
// (this definition stands before the C library's for the whole program):
// what was flushed, by the path its descriptor had, and whether the file
// being saved was under its final name at that moment.
namespace flush_log {
struct Flush {
    std::string path;
    bool final_name_there;
};
std::vector<Flush> flushes;
std::filesystem::path watched;  // the final name of the file being saved
}  // namespace flush_log

extern "C" int fsync(int descriptor) {
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = readlink(link.c_str(), path, sizeof path);
    std::error_code error;
    flush_log::flushes.push_back({std::string(path, length > 0 ? static_cast<size_t>(length) : 0),
                                  std::filesystem::exists(flush_log::watched, error)});
    return static_cast<int>(syscall(SYS_fsync, descriptor));
}
#endif

namespace quorl {

namespace {
namespace fs = std::filesystem;
using testing::Bytes;
using testing::counting_bytes;
using Segments = std::vector<CaptureConsole::Segment>;

TEST(MapWriters, ReportTheSavedFileInWhiteThenGoBackToGreen) {
    testing::TempDir dir;
    Folder into = *Folder::at(dir.path().string());
    const Bytes pixels8 = counting_bytes(6), pixels16 = counting_bytes(12);
    CaptureConsole console;
    console.set_colour(kGreen, kBlack);
    EXPECT_TRUE(save_map(console, into, "a.map", 3, 2, false, pixels8));
    console.write("x");
    EXPECT_TRUE(save_map(console, into, "b.map", 3, 2, true, pixels16));
    console.write("y");
    EXPECT_EQ(console.segments(), (Segments{{kWhite, "saved a.map\n"}, {kGreen, "x"},
                                            {kWhite, "saved 16 bit b.map\n"}, {kGreen, "y"}}));
    EXPECT_EQ(testing::read_file(dir.path() / "a.map"), encode_map(3, 2, false, pixels8));
    EXPECT_EQ(testing::read_file(dir.path() / "b.map"), encode_map(3, 2, true, pixels16));
}

TEST(MapWriters, ReportAFailedWriteInRed) {
    testing::TempDir dir;
    Folder into = *Folder::at(dir.path().string());
    fs::create_directory(dir.path() / "a.map");
    fs::create_directory(dir.path() / "b.map");
    CaptureConsole console;
    console.set_colour(kGreen, kBlack);
    EXPECT_FALSE(save_map(console, into, "a.map", 1, 1, false, Bytes{0}));
    console.write("x");
    EXPECT_FALSE(save_map(console, into, "b.map", 1, 1, true, Bytes{0, 0}));
    console.write("y");
    EXPECT_EQ(console.segments(), (Segments{{kRed, "could not write a.map" + testing::kFolderInTheWay + "\n"}, {kGreen, "x"},
                                            {kRed, "could not write b.map" + testing::kFolderInTheWay + "\n"}, {kGreen, "y"}}));
}

TEST(WriteTable, AnnouncesTheFileBeforeWriting) {
    testing::TempDir dir;
    Folder into = *Folder::at(dir.path().string());
    fs::create_directory(dir.path() / "taken.tbl");
    const Bytes table = counting_bytes(300);
    CaptureConsole console;
    console.set_colour(kGreen, kBlack);
    EXPECT_TRUE(save_table(console, into, "good.tbl", table));
    EXPECT_FALSE(save_table(console, into, "taken.tbl", table));
    console.write("x");
    EXPECT_EQ(console.segments(), (Segments{{kWhite, "saving data to good.tbl\nsaving data to taken.tbl\n"},
                                            {kRed, "could not write taken.tbl" + testing::kFolderInTheWay + "\n"}, {kGreen, "x"}}));
    EXPECT_EQ(testing::read_file(dir.path() / "good.tbl"), table);
}

#ifdef __linux__
// A table is flushed to the disk under its temporary name, then renamed,
// then its folder is flushed; the files every run writes again are not
// flushed at all.
TEST(SavedFiles, OnlyTablesAreFlushedToTheDiskBeforeTheRenameAndTheFolderAfter) {
    testing::TempDir dir;
    Folder into = *Folder::at(dir.path().string());
    const fs::path folder = fs::canonical(dir.path());
    const Bytes data = counting_bytes(300);
    CaptureConsole console;
    struct Case {
        const char* name;
        std::function<bool()> save;
        bool flushed;
    };
    const Case cases[] = {
        {"F.tbl", [&] { return save_table(console, into, "F.tbl", data); }, true},
        {"F.lum", [&] { return save_table(console, into, "F.lum", data); }, true},
        {"rock.map", [&] { return save_map(console, into, "rock.map", 10, 30, false, data); }, false},
        {"F.act", [&] { return save_file(console, into, "F.act", Bytes(768, 7)); }, false},
        {"trn.txt", [&] { return save_file(console, into, "trn.txt", Bytes{'x', '\n'}); }, false},
    };
    for (const Case& c : cases) {
        flush_log::flushes.clear();
        flush_log::watched = folder / c.name;
        ASSERT_TRUE(c.save()) << c.name;
        if (!c.flushed) {
            EXPECT_TRUE(flush_log::flushes.empty()) << c.name << " was flushed";
            continue;
        }
        ASSERT_EQ(flush_log::flushes.size(), 2u) << c.name;
        const flush_log::Flush& file = flush_log::flushes[0];
        EXPECT_EQ(fs::path(file.path).parent_path(), folder) << c.name;
        const std::string temp = fs::path(file.path).filename().string();  // .quorl-<16 hex digits>.tmp
        EXPECT_TRUE(temp.size() == 27 && temp.starts_with(".quorl-") && temp.ends_with(".tmp") &&
                    temp.find_first_not_of("0123456789abcdef", 7) == 23)
            << c.name << ": " << file.path;
        EXPECT_FALSE(file.final_name_there) << c.name << " was renamed before its bytes were flushed";
        EXPECT_EQ(flush_log::flushes[1].path, folder.string()) << c.name;
        EXPECT_TRUE(flush_log::flushes[1].final_name_there) << c.name << ": folder flushed before the rename";
        EXPECT_EQ(testing::read_file(dir.path() / c.name), data) << c.name;
    }
    flush_log::watched.clear();
}
#endif

}  // namespace
}  // namespace quorl
