// The reasons the tool gives, end to end through the built program: a
// source that is another kind of file than its name says, and a file that
// could not be written or read, each with what stood in the way.
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include "platform/platform.hpp"
#include "support/image_files.hpp"
#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

Bytes starting_with(const std::string& start) {
    Bytes out(start.begin(), start.end());
    out.resize(200, 0x41);
    return out;
}

// The palette pass and the texture stage both name what the file is.
TEST(ReasonsBinary, MisnamedSourcesSayWhatTheyAre) {
    struct Case {
        const char* name;
        Bytes file;
        std::string pass, stage;  // the lines of the two passes
    };
    const Bytes rows = counting_bytes(4 * 4 * 3);
    const std::string png_bmp = "Failed. a PNG picture named .bmp; save it as a 24-bit BMP\n";
    const std::string jpeg_bmp = "Failed. a JPEG picture named .bmp; save it as a 24-bit BMP\n";
    const std::string tga_bmp = "Failed. a TGA picture named .bmp; rename it to .tga\n";
    const std::string bmp_tga = "Failed. a BMP picture named .tga; rename it to .bmp\n";
    const Case cases[] = {
        {"photo.bmp", starting_with("\x89PNG\r\n\x1a\n"), "Loading photo.bmp..." + png_bmp, "loading photo.bmp..." + png_bmp},
        {"shot.bmp", starting_with("\xff\xd8\xff\xe1"), "Loading shot.bmp..." + jpeg_bmp, "loading shot.bmp..." + jpeg_bmp},
        {"wall.bmp", make_tga(4, 4, 24, rows), "Loading wall.bmp..." + tga_bmp, "loading wall.bmp..." + tga_bmp},
        {"sand.tga", make_bmp24(4, 4, rows), "Loading sand.tga\n" + bmp_tga, "loading sand.tga..." + bmp_tga},
    };
    TempDir dir;
    const fs::path folder = dir / "M";
    fs::create_directory(folder);
    for (const Case& c : cases) write_file(folder / c.name, c.file);
    write_file(folder / "rock.bmp", solid_bmp24(2, 2, 90, 80, 70));
    const RunResult run = run_tool_detached({"M"}, dir.path());
    EXPECT_EQ(run.exit_status, 1) << run.output;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(run.output.find(c.pass), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.stage), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(folder / (fs::path(c.name).stem().string() + ".map")));
    }
    EXPECT_TRUE(fs::is_regular_file(folder / "rock.map"));
}

// Each case makes one output unwritable, or one input unreadable; the run
// names the file, says why, and goes on.
TEST(ReasonsBinary, FilesNotWrittenOrReadSayWhy) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& folder);
        RunAs who;
        std::string line;
    };
    const Case cases[] = {
        {"a folder in the way", [](const fs::path& f) { fs::create_directory(f / "rock.map"); }, RunAs::kSelf,
         "loading rock.bmp...OK\ncould not write rock.map" + kFolderInTheWay + "\n"},
#ifndef _WIN32
        // As a user for whom permissions hold: the folder may not be
        // written, a file may not be read.
        {"a folder this user may not write",
         [](const fs::path& f) {
             fs::permissions(f, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec,
                             fs::perm_options::replace);
             fs::permissions(f, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
         },
         RunAs::kUnprivileged,
         "saving M.act\ncould not write M.act; this user is not allowed to change it or its folder: give yourself "
         "the right to write there (or copy the folder somewhere you may) and run quorl again\n"},
        {"a palette this user may not read",
         [](const fs::path& f) {
             write_file(f / "objects.act", Bytes(768, 7));
             fs::permissions(f / "objects.act", fs::perms::none, fs::perm_options::replace);
             fs::permissions(f, fs::perms::all, fs::perm_options::replace);
         },
         RunAs::kUnprivileged,
         "could not read objects.act; this user is not allowed to read it: give yourself the right to read it "
         "and run quorl again\n"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path folder = dir / "M";
        fs::create_directory(folder);
        write_file(folder / "rock.bmp", solid_bmp24(2, 2, 90, 80, 70));
        fs::permissions(dir.path(), fs::perms::all, fs::perm_options::replace);
        c.make(folder);
        const RunResult run = run_tool_detached({"M"}, dir.path(), c.who);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        if (run.exit_status == 127 && run.output.empty()) GTEST_SKIP() << "the user nobody may not start the tool";
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("All Done"), std::string::npos) << "the run went on to its end\n" << run.output;
    }
}

#ifdef _WIN32
// The game (or an editor) holding a file open without sharing it: the
// tool says another program has it, for writing and for reading.
TEST(ReasonsBinary, FileHeldOpenByAnotherProgram) {
    TempDir dir;
    const fs::path folder = dir / "M";
    fs::create_directory(folder);
    write_file(folder / "rock.bmp", solid_bmp24(2, 2, 90, 80, 70));
    write_file(folder / "rock.map", Bytes{1, 2, 3});
    write_file(folder / "objects.act", Bytes(768, 7));
    std::vector<HANDLE> held;
    for (const char* name : {"rock.map", "objects.act"}) {
        held.push_back(CreateFileW((folder / name).wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE(held.back(), INVALID_HANDLE_VALUE) << name;
    }
    const RunResult run = run_tool_detached({"M"}, dir.path());
    for (HANDLE file : held) CloseHandle(file);
    EXPECT_EQ(run.exit_status, 1);
    const std::string in_use = "; another program has it open (the game?): close it and run quorl again\n";
    for (const std::string& line : {"could not write rock.map" + in_use, "could not read objects.act" + in_use})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n---- output:\n" << run.output;
    EXPECT_EQ(read_file(folder / "rock.map"), (Bytes{1, 2, 3}));
}
#endif

}  // namespace
}  // namespace quorl::testing
