// The platform layer: names between UTF-8 and the 16-bit units of
// Windows, the console colours, files that may not be replaced, names
// beyond ASCII through every file call, the folder name of the current
// directory; and the same seen through the built tool on each platform:
// such names end to end, read-only outputs kept, and on Windows the
// console's key, colours and text.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <functional>

#include "cli/driver.hpp"
#include "platform/platform.hpp"
#include "platform/wide_names.hpp"
#include "platform/zeroed_memory.hpp"
#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

// ------------------------------------------------------------ wide names

struct NameCase {
    std::u16string units;
    std::string bytes;
};

TEST(WideNames, EveryUnitSequenceHasOneFormBothWays) {
    const NameCase cases[] = {
        {u"", ""},
        {u"Meadow", "Meadow"},
        {u"\u0080\u07FF\u0800", "\xC2\x80\xDF\xBF\xE0\xA0\x80"},  // the edges of 2 and 3 bytes
        {u"W\u00FCste", "W\xC3\xBCste"},
        {u"\u8349\u539F", "\xE8\x8D\x89\xE5\x8E\x9F"},
        {u"\uFFFF", "\xEF\xBF\xBF"},
        // A pair is one code point of 4 bytes: U+1F600 and U+10FFFF.
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        // A unit that does not pair up keeps its own value, in 3 bytes.
        {u"\xD800", "\xED\xA0\x80"},
        {u"\xDC00", "\xED\xB0\x80"},
        {u"a\xDBFFz", "a\xED\xAF\xBFz"},
        {u"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},  // low before high: two lone units
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::utf8_from_utf16(c.units), c.bytes) << c.bytes;
        EXPECT_EQ(platform::utf16_from_utf8(c.bytes), c.units) << c.bytes;
    }
}

TEST(WideNames, MalformedBytesBecomeReplacementCharacters) {
    const std::u16string r = u"\uFFFD";
    const NameCase cases[] = {
        {r, "\xFF"},
        {r, "\x80"},                                    // a continuation byte alone
        {u"a" + r + r + u"b", "a\xE8\x8D" "b"},          // a sequence cut short, then its tail
        {r + r, "\xC0\xAF"},                            // overlong '/'
        {r + r + r, "\xE0\x80\xAF"},                    // overlong '/' in 3 bytes
        {r + r + r + r, "\xF4\x90\x80\x80"},            // past U+10FFFF
        {u"x" + r + r + r, "x\xF0\x9F\x98"},            // the text ends inside a sequence
    };
    for (const auto& c : cases) EXPECT_EQ(platform::utf16_from_utf8(c.bytes), c.units) << c.bytes.size();
}

// --------------------------------------------------------------- colours

// The console's attribute bits (Windows' FOREGROUND_BLUE, _GREEN, _RED;
// the background the same four places up).
constexpr unsigned short kBlueBit = 0x01, kGreenBit = 0x02, kRedBit = 0x04;
#ifdef _WIN32
static_assert(kBlueBit == FOREGROUND_BLUE && kGreenBit == FOREGROUND_GREEN && kRedBit == FOREGROUND_RED);
static_assert(kBlueBit << 4 == BACKGROUND_BLUE && kRedBit << 4 == BACKGROUND_RED);
#endif

TEST(ConsoleTextAttribute, EachColourIsItsMixOfRedGreenAndBlue) {
    const struct {
        unsigned foreground, background;
        unsigned short attribute;
    } cases[] = {
        {kBlack, kBlack, 0},
        {kRed, kBlack, kRedBit},
        {kGreen, kBlack, kGreenBit},
        {kBlue, kBlack, kBlueBit},
        {kYellow, kBlack, kRedBit | kGreenBit},
        {kMagenta, kBlack, kRedBit | kBlueBit},
        {kCyan, kBlack, kGreenBit | kBlueBit},
        {kWhite, kBlack, kRedBit | kGreenBit | kBlueBit},
        {kWhite, kBlue, 0x07 | kBlueBit << 4},
        {kBlack, kYellow, (kRedBit | kGreenBit) << 4},
        // Codes past white are black, on either side; never intense.
        {8, kBlack, 0},
        {kRed, 8, kRedBit},
        {255, 255, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::console_text_attribute(c.foreground, c.background), c.attribute)
            << c.foreground << " on " << c.background;
}

// ------------------------------------------------------------ file calls

// Answers a question about the file system as a user for whom permissions
// hold: on POSIX as nobody when this process is root (in a child process),
// otherwise as this process.
bool asked_unprivileged(const std::function<bool()>& question) {
#ifndef _WIN32
    if (geteuid() == 0) {
        const struct passwd* nobody = getpwnam("nobody");
        const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
        const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
        const pid_t child = fork();
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
            _exit(question() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) throw std::runtime_error("cannot ask as nobody");
        return WEXITSTATUS(status) == 0;
    }
#endif
    return question();
}

void make_read_only(const fs::path& path) {
    // On Windows this is the read-only attribute.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
}

void make_writable_by_all(const fs::path& path) {
    fs::permissions(path,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::group_write | fs::perms::others_read | fs::perms::others_write |
                        (fs::is_directory(path) ? fs::perms::owner_exec | fs::perms::group_exec |
                                                      fs::perms::others_exec
                                                : fs::perms::none),
                    fs::perm_options::replace);
}

TEST(PlatformFiles, MayReplaceOnlyWhatThisUserMayWrite) {
    TempDir dir;
    make_writable_by_all(dir.path());
    write_text(dir / "open.txt", "x");
    make_writable_by_all(dir / "open.txt");
    write_text(dir / "kept.txt", "x");
    make_read_only(dir / "kept.txt");
    const std::string base = name_of(dir.path()) + "/";

    EXPECT_TRUE(asked_unprivileged([&] { return platform::may_replace(base + "missing.txt"); }));
    EXPECT_TRUE(asked_unprivileged([&] { return platform::may_replace(base + "open.txt"); }));
    EXPECT_FALSE(asked_unprivileged([&] { return platform::may_replace(base + "kept.txt"); }));
#ifndef _WIN32
    // Root may write a file without write permission: the answer is
    // root's own, as a plain open for writing would give it.
    if (geteuid() == 0) {
        EXPECT_TRUE(platform::may_replace(base + "kept.txt"));
    }
#endif
    fs::permissions(dir / "kept.txt", fs::perms::owner_write, fs::perm_options::add);
}

// Names beyond ASCII, including ones the Windows code pages cannot hold,
// are entered, listed, opened, renamed and removed by their UTF-8 form.
TEST(PlatformFiles, AnyNameIsEnteredListedOpenedRenamedAndRemoved) {
    std::vector<std::string> names = {"Meadow", "W\xC3\xBCste", "\xC5\x81\xC4\x85ka", "\xE8\x8D\x89\xE5\x8E\x9F",
                                      "\xF0\x9F\x8C\xBE fields"};
#ifndef _WIN32
    names.push_back("\xFF\xFE bytes");  // any bytes but '/' and NUL
#endif
    TempDir dir;
    ScopedCurrentDirectory back(dir.path());
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        fs::create_directory(dir.path() / platform::file_path(name));
        ASSERT_TRUE(platform::change_directory(name_of(dir.path())));
        ASSERT_TRUE(platform::change_directory(name));
        const auto here = platform::current_directory();
        ASSERT_TRUE(here.has_value());
        EXPECT_EQ(folder_name_of(*here, platform::path_separator()), name);

        std::FILE* file = platform::open_file(name + ".tmp", "wb");
        ASSERT_NE(file, nullptr);
        EXPECT_GE(std::fputs("text", file), 0);
        std::fclose(file);
        EXPECT_TRUE(platform::replace_file(name + ".tmp", name + ".act"));
        const auto listed = platform::list_current_directory();
        ASSERT_TRUE(listed.has_value());
        EXPECT_EQ(*listed, std::vector<std::string>{name + ".act"});
        EXPECT_EQ(read_text(dir.path() / platform::file_path(name) / platform::file_path(name + ".act")), "text");
        EXPECT_TRUE(platform::remove_file(name + ".act"));
        EXPECT_EQ(platform::list_current_directory(), std::vector<std::string>{});
    }
}

TEST(PlatformFiles, ReplacingTakesTheNewFileAtOnce) {
    TempDir dir;
    write_text(dir / "new", "new");
    write_text(dir / "old", "old");
    const std::string base = name_of(dir.path()) + "/";
    EXPECT_TRUE(platform::replace_file(base + "new", base + "old"));
    EXPECT_EQ(read_text(dir / "old"), "new");
    EXPECT_FALSE(fs::exists(dir / "new"));
    EXPECT_FALSE(platform::replace_file(base + "new", base + "old")) << "nothing left to rename";
    EXPECT_FALSE(platform::remove_file(base + "new"));
}

// The flushes reach the system and come back done for a real file and for
// the folder of a name with or without a folder part.
TEST(PlatformFiles, FlushesAFileAndItsFolderToTheDisk) {
    TempDir dir;
    ScopedCurrentDirectory back(dir.path());
    fs::create_directory(dir / "sub");
    std::FILE* file = platform::open_file("sub/t.tbl", "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_GE(std::fputs("table", file), 0);
    EXPECT_TRUE(platform::flush_to_disk(file));
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_EQ(read_text(dir / "sub" / "t.tbl"), "table");
    EXPECT_TRUE(platform::flush_folder_of("sub/t.tbl"));
    EXPECT_TRUE(platform::flush_folder_of("t.tbl"));
    EXPECT_TRUE(platform::flush_folder_of(name_of(dir.path()) + "/sub/t.tbl"));
#ifndef _WIN32
    EXPECT_FALSE(platform::flush_folder_of("missing/t.tbl")) << "a folder that is not there was flushed";
#endif
}

// The folder name is the last part of the current directory as the system
// writes it; a root has none.
TEST(PlatformFiles, FolderNameOfTheCurrentDirectory) {
    TempDir dir;
    fs::create_directories(dir.path() / platform::file_path("Maps") / platform::file_path("\xC5\x81\xC4\x85ka"));
    ScopedCurrentDirectory back(dir.path());
    ASSERT_TRUE(platform::change_directory("Maps/\xC5\x81\xC4\x85ka"));
    const std::string here = platform::current_directory().value();
    const std::string tail = std::string(1, platform::path_separator()) + "Maps" + platform::path_separator() +
                             "\xC5\x81\xC4\x85ka";
    ASSERT_GE(here.size(), tail.size());
    EXPECT_EQ(here.substr(here.size() - tail.size()), tail) << "separators as the system writes them";
    EXPECT_EQ(folder_name_of(here, platform::path_separator()), "\xC5\x81\xC4\x85ka");

#ifdef _WIN32
    const std::string root = name_of(dir.path().root_path());  // the drive of the temporary folder, "C:\"
#else
    const std::string root = "/";
#endif
    ASSERT_TRUE(platform::change_directory(root));
    const std::string at_root = platform::current_directory().value();
    EXPECT_EQ(at_root, root);
    EXPECT_EQ(folder_name_of(at_root, platform::path_separator()), "");
}

// ---------------------------------------------------------- zeroed memory

// Zero everywhere and writable to its last byte, with and without a part
// in large pages (whose start is moved to a large page's boundary), and
// laid out for large pages its owner asks for (the byte named begins a
// large page on every system); a move hands the memory over whole.
TEST(ZeroedMemory, ZeroWritableAndMovedWhole) {
    constexpr size_t kMiB = size_t{1} << 20;
    struct Case {
        size_t bytes, small;
        bool aligned;  // aligned_for_large_pages, small the byte that begins one
    };
    for (const Case& c : {Case{3 * kMiB + 5, kMiB + 1, false}, Case{kMiB, kMiB, false}, Case{1, 0, false},
                          Case{3 * kMiB + 5, kMiB + 64, true}, Case{kMiB, 0, true}}) {
        const size_t bytes = c.bytes;
        platform::ZeroedMemory memory = c.aligned ? platform::ZeroedMemory::aligned_for_large_pages(bytes, c.small)
                                                  : platform::ZeroedMemory(bytes, c.small);
        ASSERT_EQ(memory.size(), bytes);
        if (c.aligned) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory.data() + c.small) % platform::kLargePageBytes, 0u);
        }
        std::uint8_t* data = memory.data();
        for (size_t at = 0; at < bytes; at += 4093) EXPECT_EQ(data[at], 0) << bytes << " at " << at;
        EXPECT_EQ(data[bytes - 1], 0);
        data[bytes - 1] = 7;
        platform::ZeroedMemory moved(std::move(memory));
        EXPECT_EQ(memory.data(), nullptr);
        EXPECT_EQ(memory.size(), 0u);
        ASSERT_EQ(moved.data(), data);
        EXPECT_EQ(moved.data()[bytes - 1], 7);
        platform::ZeroedMemory assigned;
        assigned = std::move(moved);
        EXPECT_EQ(assigned.data(), data);
        EXPECT_EQ(moved.data(), nullptr);
    }
}

// ------------------------------------------------------ through the tool

const std::string kFolder = "\xE8\x8D\x89\xE5\x8E\x9F";     // two Chinese characters
const std::string kTexture = "W\xC3\xBCste0.bmp";          // W, u umlaut, ste0.bmp

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

// A folder named outside every ANSI code page, given as the absolute path
// that dragging it onto the program gives: found, entered, listed, its
// texture and mip levels opened and written, and every name printed in
// UTF-8. trn.txt holds CR LF line ends and nothing else: binary output.
TEST(PlatformBinary, NamesBeyondAsciiEndToEnd) {
    TempDir dir;
    const fs::path folder = dir.path() / platform::file_path(kFolder);
    fs::create_directory(folder);
    write_file(folder / platform::file_path(kTexture), solid_bmp24(4, 4, 120, 160, 40));
    const std::string argument = name_of(folder);
    const RunResult run = run_tool_detached({argument}, dir.path());
    EXPECT_EQ(run.exit_status, 0);
    for (const std::string& line :
         {"Processing folder: " + kFolder + "\n", "Creating " + kFolder + " terrain palette from textures\n",
          "Loading " + kTexture + "... OK \n", "saving " + kFolder + ".act\n",
          "loading " + kTexture + "... auto-mipping enabled...OK\nsaved W\xC3\xBCste0.map\nsaved w\xC3\xBCste1.map\n"
          "saved w\xC3\xBCste2.map\nmip chain stopped: 1 x 1 cannot be halved\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n---- output:\n" << run.output;
    for (const std::string& name : {kFolder + ".act", kFolder + ".tbl", kFolder + ".alb", kFolder + ".lum",
                                    std::string("W\xC3\xBCste0.map"), std::string("w\xC3\xBCste2.map")})
        EXPECT_TRUE(fs::is_regular_file(folder / platform::file_path(name))) << name;
    EXPECT_EQ(read_text(folder / "trn.txt"),
              crlf_lines({"[Color]", "Palette = " + kFolder + ".act", "Translucency = " + kFolder + ".tbl",
                          "Alpha = " + kFolder + ".alb", "Luma = " + kFolder + ".lum", "", "", "[NormalView]",
                          "FogDirection = 0", ""}));
}

// A modder marks files read-only to keep them: the run says it could not
// write them, leaves them as they are and goes on (as a user for whom the
// permissions hold; on Windows the attribute holds for everyone).
TEST(PlatformBinary, ReadOnlyOutputsAreKeptAndReported) {
    TempDir dir;
    const fs::path folder = dir / "P";
    fs::create_directory(folder);
    write_file(folder / "rock.bmp", solid_bmp24(2, 2, 90, 90, 90));
    write_file(folder / "sand.bmp", solid_bmp24(2, 2, 200, 180, 120));
    ASSERT_EQ(run_tool_detached({"P"}, dir.path()).exit_status, 0);

    const std::string kept = "the modder's own\n";
    for (const char* name : {"rock.map", "P.act", "trn.txt"}) {
        write_text(folder / name, kept);
        make_read_only(folder / name);
    }
    write_text(folder / "sand.map", "old");
#ifndef _WIN32
    for (const fs::path& path : {dir.path(), folder, folder / "sand.map"}) make_writable_by_all(path);
#endif
    const RunResult run = run_tool_detached({"P"}, dir.path(), RunAs::kUnprivileged);
    if (run.exit_status == 127 && run.output.empty())
        GTEST_SKIP() << "the user nobody may not start " << binary_path()
                     << " (the build folder must be readable by all)";
    EXPECT_EQ(run.exit_status, 1) << "a file not written is a failure";
    for (const std::string& line :
         {"saving P.act\ncould not write P.act" + kMarkedReadOnly + "\n",
          "loading rock.bmp...OK\ncould not write rock.map" + kMarkedReadOnly + "\n",
          std::string("loading sand.bmp...OK\nsaved sand.map\n"), "could not write trn.txt" + kMarkedReadOnly + "\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n---- output:\n" << run.output;
    for (const char* name : {"rock.map", "P.act", "trn.txt"}) {
        EXPECT_EQ(read_text(folder / name), kept) << name;
        EXPECT_EQ(fs::status(folder / name).permissions() & fs::perms::owner_write, fs::perms::none) << name;
        fs::permissions(folder / name, fs::perms::owner_write, fs::perm_options::add);
    }
    EXPECT_EQ(read_file(folder / "sand.map").size(), 8u + 2 * 2);
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(name_of(entry.path().filename()).rfind(".quorl-", 0), std::string::npos) << "temporary file left";
}

#ifdef _WIN32
bool under_wine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// In a console the key typed is the exit status: its character, or 224
// first for a key of the block between the letters and the number pad
// (an arrow), as _getch gives them.
TEST(WindowsConsole, KeyTypedIsTheExitStatus) {
    const std::pair<std::string, int> keys[] = {{"q", 113}, {"\r", 13}, {"<up>", 224}};
    for (const auto& [key, status] : keys) {
        SCOPED_TRACE(key);
        TempDir dir;
        const RunResult run = run_tool_in_console({"nowhere"}, dir.path(), key);
        EXPECT_EQ(run.exit_status, status);
        EXPECT_NE(run.output.find("[red]nowhere ignored; not a folder.\n"), std::string::npos) << run.output;
    }
}

// F1 to F10 give 0 first.
TEST(WindowsConsole, FunctionKeyGivesZero) {
    if (under_wine()) GTEST_SKIP() << "Wine's _getch passes over keys whose first code is 0";
    TempDir dir;
    const RunResult run = run_tool_in_console({"nowhere"}, dir.path(), "<f1>");
    EXPECT_EQ(run.exit_status, 0) << "-1: the key was not taken";
}

// With a console present but input from NUL or output to a file (a build
// script), nobody is there to press a key: no wait, and the status of a
// scripted run (1: the argument was refused).
TEST(WindowsConsole, RedirectedInputOrOutputIsNotWaitedFor) {
    TempDir dir;
    RunResult run = run_tool_in_console({"nowhere"}, dir.path(), "q", ConsoleStreams::kInputFromNul);
    EXPECT_EQ(run.exit_status, 1) << "-1: it waited for a key";
    EXPECT_NE(run.output.find("[default]Any key to exit..."), std::string::npos) << run.output;
    run = run_tool_in_console({"nowhere"}, dir.path(), "q", ConsoleStreams::kOutputToNul);
    EXPECT_EQ(run.exit_status, 1) << "-1: it waited for a key";
    EXPECT_EQ(run.output, "") << "nothing reaches the console";
}

// The console shows names beyond ASCII as they are, whatever its code page.
TEST(WindowsConsole, NamesShowAsTheyAre) {
    TempDir dir;
    fs::create_directory(dir.path() / platform::file_path("\xC5\x81\xC4\x85ka"));
    const RunResult run = run_tool_in_console({"\xC5\x81\xC4\x85ka"}, dir.path(), "q");
    EXPECT_EQ(run.exit_status, 113);
    EXPECT_NE(run.output.find("[yellow]Processing folder: \xC5\x81\xC4\x85ka\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[default]saving \xC5\x81\xC4\x85ka.act\n"), std::string::npos) << run.output;
}
#endif

}  // namespace
}  // namespace quorl::testing
