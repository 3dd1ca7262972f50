// The command-line driver: banner, refused arguments, relative folder
// arguments, the folder name, the closing key, colours on and off a
// terminal, trn.txt and the dither marker.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "console/console.hpp"
#include "cli/driver.hpp"
#include "pipeline/run_context.hpp"
#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

const std::string kBannerTop = std::string(79, '=') + "\n";
const std::string kBannerTitle = "               Quorl - Ironmeadow I Palette & Texture Utility   \n";
const std::string kBannerBottom = std::string(70, '=') + " v0.34a =\n\n";
const std::string kBanner = kBannerTop + kBannerTitle + kBannerBottom;
const std::string kRule = std::string(79, '-') + "\n";
const std::string kNoFolder =
    "\nError: No folder specified.\nDrag a terrain folder onto quorl, or give its name: quorl FOLDER\n\n\nTap the keyboard on your way out...\n";
const std::string kEnding = "\n\nAll Done\nAny key to exit...\n";
const std::string kPrompt = "Any key to exit...\n";
const std::string kReset = "\x1b[0m";

// A console that shows its text with a "[colour]" mark wherever the colour
// of the text changes, and "[key]" where the closing key was read.
class MarkedConsole final : public Console {
public:
    void set_colour(unsigned foreground, unsigned /*background*/) override { colour = foreground; }
    void write(std::string_view text) override {
        if (text.empty()) return;
        if (colour != shown_) log += std::string("[") + colour_name(colour) + "]";
        shown_ = colour;
        log.append(text);
    }

    unsigned colour = kBlack;
    std::string log;

private:
    unsigned shown_ = 99;
};

std::string marked_banner() {
    return "[green]" + kBannerTop + "[default]" + kBannerTitle + "[green]" + kBannerBottom;
}

#ifndef _WIN32  // colours are compared through a pseudo-terminal
// The golden transcript form of (colour, text) stretches.
std::string transcript(const std::vector<std::pair<std::string, std::string>>& stretches) {
    std::string out;
    for (const auto& [colour, text] : stretches) {
        out += colour + "\t";
        for (const char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
        out += "\n";
    }
    return out;
}
#endif

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// In-process runs that end at the closing key: one key read, in the
// colour of the last text, and the console left in its ordinary colour.
struct ClosingKeyCase {
    const char* name;
    std::vector<std::string> arguments;
    int key;
    int status;
    std::string log;  // MarkedConsole's log, "[key]" where the key was read
    unsigned colour_at_key;
    friend void PrintTo(const ClosingKeyCase& c, std::ostream* out) { *out << c.name; }
};

class DriverClosingKey : public ::testing::TestWithParam<ClosingKeyCase> {};

TEST_P(DriverClosingKey, IsReadOnceAndTheConsoleEndsWhite) {
    const ClosingKeyCase& c = GetParam();
    TempDir dir;
    write_text(dir / "notes.txt", "not a folder");
    ScopedCurrentDirectory cd(dir.path());
    MarkedConsole console;
    int keys_read = 0;
    unsigned colour_at_key = kBlack;
    const int status = run_tool(c.arguments, console, [&] {
        ++keys_read;
        colour_at_key = console.colour;
        console.log += "[key]";
        return c.key;
    });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(keys_read, 1);
    EXPECT_EQ(console.log, c.log);
    EXPECT_EQ(colour_at_key, c.colour_at_key);
    EXPECT_EQ(console.colour, kWhite);
    EXPECT_TRUE(fs::equivalent(fs::current_path(), dir.path())) << "a refused argument leaves the current directory";
}

// Nobody at a terminal: the same text, no key read, and a status that
// says how the run went.
TEST(Driver, WithoutAKeyReaderTheStatusSaysHowTheRunWent) {
    TempDir dir;
    fs::create_directory(dir / "Empty");
    ScopedCurrentDirectory cd(dir.path());
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {{{}, kStatusNoFolder}, {{"Empty"}, kStatusAllWent}, {{"Empty", "../nowhere"}, kStatusFailed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        CaptureConsole console;
        EXPECT_EQ(run_tool(c.arguments, console, nullptr), c.status);
        EXPECT_EQ(console.segments().back().colour, c.arguments.empty() ? kRed : kWhite);
        fs::current_path(dir.path());
    }
}

TEST(Driver, ArgumentsLookedForAgainFromTheStartAreRelativeOnes) {
    const struct {
        const char* argument;
        bool posix;
        bool windows;
    } cases[] = {
        {"Swamp", true, true},     {"../Swamp", true, true},     {".\\Swamp", true, true},
        {"/maps/Swamp", false, false}, {"\\Mods\\Swamp", true, false}, {"C:\\Mods", true, false},
        {"c:Swamp", true, false},  {"1:Swamp", true, true},      {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_relative_argument(c.argument, false), c.posix) << c.argument;
        EXPECT_EQ(is_relative_argument(c.argument, true), c.windows) << c.argument;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DriverClosingKey,
    ::testing::Values(
        // The key does not decide the status of this stop.
        ClosingKeyCase{"WithoutArguments", {}, 'q', 0, marked_banner() + "[red]" + kNoFolder + "[key]", kRed},
        // Refused arguments are named as typed, and the key is the status.
        ClosingKeyCase{"RefusedArguments",
                       {"./missing/", "notes.txt"},
                       200,
                       200,
                       marked_banner() +
                           "[red]./missing/ ignored; not a folder.\nnotes.txt ignored; not a folder.\n"
                           "[green]\n" + kRule + "[default]" + kEnding + "[key]",
                       kWhite}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Driver, FolderNameIsTheLastPathComponent) {
    const std::pair<const char*, char> roots[] = {{"/", '/'}, {"C:\\", '\\'}};
    for (const auto& [path, separator] : roots) EXPECT_EQ(folder_name_of(path, separator), "") << path;
    EXPECT_EQ(folder_name_of("/home/maps/Moor", '/'), "Moor");
    EXPECT_EQ(folder_name_of("C:\\Games\\Ironmeadow\\Moor", '\\'), "Moor");
    EXPECT_EQ(folder_name_of("C:\\Games\\Moor", '/'), "C:\\Games\\Moor");

    // A folder at the root gives outputs with nothing before the extension.
    CaptureConsole console;
    RunContext context(console);
    context.settings.folder_name = "";
    EXPECT_EQ(make_output_name(context, ".act"), ".act");
    EXPECT_EQ(make_output_name(context, ".tbl"), ".tbl");
    context.settings.folder_name = "Moor";
    EXPECT_EQ(make_output_name(context, ".lum"), "Moor.lum");
}

TEST(Driver, HelpAndVersionAreAskedOnlyByTheExactWords) {
    struct Case {
        std::vector<std::string> arguments;
        bool slash_question_is_help;
        InfoRequest expected;
    };
    const Case cases[] = {
        {{"--help"}, false, InfoRequest::kHelp},
        {{"Meadow", "-h"}, false, InfoRequest::kHelp},
        {{"--version", "--help"}, false, InfoRequest::kHelp},
        {{"--version"}, false, InfoRequest::kVersion},
        {{"/?"}, true, InfoRequest::kHelp},
        {{"/?"}, false, InfoRequest::kNone},
        {{"./--help", "--HELP", "-help", "--help=1", "-H", "--versions", ""}, true, InfoRequest::kNone},
        {{}, true, InfoRequest::kNone},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += "[" + a + "]";
        EXPECT_EQ(info_request(c.arguments, c.slash_question_is_help), c.expected) << shown;
    }
}

// Help and version answer, touch no folder and wait for no key, with or
// without a terminal; a folder named --help is reached as ./--help.
TEST(DriverBinary, HelpAndVersionAnswerAndEndWithoutAKey) {
    TempDir dir;
    fs::create_directory(dir / "--help");
    fs::create_directory(dir / "Meadow");
    const struct {
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{"Meadow", "--help"}, usage_text()},
        {{"-h"}, usage_text()},
        {{"--version", "Meadow"}, version_text()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const RunResult detached = run_tool_detached(c.args, dir.path());
        EXPECT_EQ(detached.exit_status, 0);
        EXPECT_EQ(detached.output, c.output);
#ifndef _WIN32
        // Typed only once the answer is out: a key wait would take it as
        // the exit status.
        const RunResult in_terminal = run_tool_in_pty(c.args, dir.path(), c.output, "x");
        EXPECT_EQ(in_terminal.exit_status, 0);
        EXPECT_EQ(in_terminal.output, c.output);
#endif
        EXPECT_TRUE(fs::is_empty(dir / "Meadow"));
    }
    EXPECT_NE(usage_text().find("README"), std::string::npos);

    const RunResult folder = run_tool_detached({"./--help"}, dir.path());
    EXPECT_EQ(folder.exit_status, 0);
    EXPECT_NE(folder.output.find("Processing folder: --help\n"), std::string::npos) << folder.output;
    EXPECT_TRUE(fs::exists(dir / "--help" / "--help.act"));
}

// The built tool stopping where a user would: without a folder after its
// error, after a refused argument at the end of the run. Without a
// terminal nothing waits and the status is 2 without a folder, 1 after a
// refusal; in a terminal the key typed at the prompt is the exit status
// (0 for the stop without a folder), and the terminal is left in its default foreground, then
// in its own colours.
struct StopCase {
    const char* name;
    std::vector<std::string> arguments;
    bool terminal;
    std::string prompt;  // the last line before the key wait
    std::string key;
    int status;
    std::vector<std::pair<std::string, std::string>> shown;  // colour and text
    std::string end;  // in a terminal: the output from the last colour escape on
    friend void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }
};

class DriverBinaryStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(DriverBinaryStop, ShowsItsTextAndEndsAsItShould) {
    const StopCase& c = GetParam();
    TempDir dir;
    if (!c.terminal) {
        const RunResult run = run_tool_detached(c.arguments, dir.path());
        EXPECT_EQ(run.exit_status, c.status);
        std::string text;
        for (const auto& stretch : c.shown) text += stretch.second;
        EXPECT_EQ(run.output, text);
        return;
    }
    QUORL_SKIP_WITHOUT_PTY();
#ifndef _WIN32
    const RunResult run = run_tool_in_pty(c.arguments, dir.path(), c.prompt, c.key);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(colour_transcript_from_escapes(run.output), transcript(c.shown));
    if (c.arguments.empty()) {
        EXPECT_EQ(run.output.find("All Done"), std::string::npos);
    }
    ASSERT_TRUE(ends_with(run.output, kReset)) << run.output;
    const size_t last_colour = run.output.rfind("\x1b[", run.output.size() - kReset.size() - 1);
    ASSERT_NE(last_colour, std::string::npos);
    EXPECT_EQ(run.output.substr(last_colour), c.end);
#endif
}

const std::vector<std::pair<std::string, std::string>> kNoFolderShown = {
    {"green", kBannerTop}, {"default", kBannerTitle}, {"green", kBannerBottom}, {"red", kNoFolder}};
const std::vector<std::pair<std::string, std::string>> kRefusedShown = {
    {"green", kBannerTop},
    {"default", kBannerTitle},
    {"green", kBannerBottom},
    {"red", "nowhere ignored; not a folder.\n"},
    {"green", "\n" + kRule},
    {"default", kEnding}};
const std::string kNoFolderPrompt = "Tap the keyboard on your way out...\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, DriverBinaryStop,
    ::testing::Values(
        StopCase{"WithoutArgumentsOrTerminal", {}, false, "", "", 2, kNoFolderShown, ""},
        StopCase{"RefusedWithoutTerminal", {"nowhere"}, false, "", "", 1, kRefusedShown, ""},
        // The red error stays until the key; the default foreground comes back after it.
        StopCase{"WithoutArgumentsInTerminal", {}, true, kNoFolderPrompt, "q", 0, kNoFolderShown, "\x1b[39m" + kReset},
        StopCase{"KeyUpperCaseA", {"nowhere"}, true, kPrompt, "A", 65, kRefusedShown, "\x1b[39m" + kEnding + kReset},
        StopCase{"KeyLowerCaseA", {"nowhere"}, true, kPrompt, "a", 97, kRefusedShown, "\x1b[39m" + kEnding + kReset},
        StopCase{"KeyReturn", {"nowhere"}, true, kPrompt, "\r", 13, kRefusedShown, "\x1b[39m" + kEnding + kReset},
        StopCase{"KeySpace", {"nowhere"}, true, kPrompt, " ", 32, kRefusedShown, "\x1b[39m" + kEnding + kReset}),
    [](const auto& info) { return std::string(info.param.name); });

// Colour escapes only on a terminal that wants them: none without a
// terminal or with NO_COLOR set, and on a terminal the terminal's own
// colours come back after the last text.
struct ColourCase {
    const char* name;
    bool terminal;
    std::vector<std::string> extra_env;
    int status;
    bool escapes;
    friend void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }
};

class DriverBinaryColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(DriverBinaryColours, EscapesOnlyOnATerminalThatWantsThem) {
    const ColourCase& c = GetParam();
    TempDir dir;
    fs::create_directory(dir / "Empty");
    RunResult run;
    if (c.terminal) {
        QUORL_SKIP_WITHOUT_PTY();
#ifndef _WIN32
        run = run_tool_in_pty({"Empty"}, dir.path(), kPrompt, "q", c.extra_env);
#endif
    } else {
        run = run_tool_detached({"Empty"}, dir.path());
    }
    EXPECT_EQ(run.exit_status, c.status);
    if (!c.escapes) {
        EXPECT_TRUE(ends_with(run.output, kEnding));
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
        return;
    }
    ASSERT_TRUE(ends_with(run.output, kReset)) << run.output;
    const size_t prompt = run.output.rfind(kPrompt);
    ASSERT_NE(prompt, std::string::npos);
    EXPECT_EQ(colour_transcript_from_escapes(run.output.substr(prompt + kPrompt.size())), "");
}

INSTANTIATE_TEST_SUITE_P(Runs, DriverBinaryColours,
                         ::testing::Values(ColourCase{"NoTerminal", false, {}, 0, false},
                                           ColourCase{"TerminalWithNoColor", true, {"NO_COLOR=1"}, 'q', false},
                                           ColourCase{"Terminal", true, {}, 'q', true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ChainCase {
    const char* name;
    std::vector<std::string> folders;  // made in the start directory
    std::vector<std::string> arguments;
    std::vector<std::string> refused;
    std::vector<std::string> written;  // "<folder>/<name>.act" expected
    std::vector<std::string> untouched;
};

// The current directory is never put back: a relative argument is looked
// for in the folder processed last, or where the run was when it was
// refused. Only when it is no folder there is it looked for once more from
// where the run started; refused, it leaves the current directory as it was.
TEST(DriverBinary, RelativeArgumentsFollowTheLastAcceptedFolderThenTheStart) {
    const ChainCase cases[] = {
        {"inner folder wins", {"a", "a/b", "b"}, {"a", "b"}, {}, {"a/a.act", "a/b/b.act"}, {"b/b.act"}},
        {"after a refused argument", {"a", "a/b", "b"}, {"x", "b"}, {"x"}, {"b/b.act"}, {"a/b/b.act", "a/a.act"}},
        {"side by side", {"Meadow", "Swamp", "Moor"}, {"Meadow", "Swamp", "Moor"}, {},
         {"Meadow/Meadow.act", "Swamp/Swamp.act", "Moor/Moor.act"}, {}},
        {"side by side, then inside", {"a", "b", "b/c", "c"}, {"a", "b", "c"}, {}, {"a/a.act", "b/b.act", "b/c/c.act"},
         {"c/c.act"}},
        {"refused from both, the chain goes on", {"a", "a/c"}, {"a", "x", "c"}, {"x"}, {"a/a.act", "a/c/c.act"}, {}},
        {"empty stays refused", {"a"}, {"a", ""}, {""}, {"a/a.act"}, {}},
        {"trailing separator", {"Leaf"}, {"Leaf/"}, {}, {"Leaf/Leaf.act"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& folder : c.folders) fs::create_directories(dir / folder);
        const RunResult run = run_tool_detached(c.arguments, dir.path());
        EXPECT_EQ(run.exit_status, c.refused.empty() ? 0 : 1);
        EXPECT_TRUE(ends_with(run.output, kEnding));
        for (const auto& argument : c.refused)
            EXPECT_NE(run.output.find("\n" + argument + " ignored; not a folder.\n"), std::string::npos)
                << argument;
        for (const auto& file : c.written) {
            EXPECT_TRUE(fs::is_regular_file(dir / file)) << file;
            const std::string folder = fs::path(file).stem().string();
            EXPECT_NE(run.output.find("Processing folder: " + folder + "\n"), std::string::npos) << folder;
        }
        for (const auto& file : c.untouched) EXPECT_FALSE(fs::exists(dir / file)) << file;
    }
}

// Without a terminal the status tells a script what happened: 1 when
// anything the user asked for failed, and only then; warnings do not count.
TEST(DriverBinary, StatusWithoutATerminalIsOneOnlyWhenSomethingFailed) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* message;
    } cases[] = {
        {"clean", {"Clean"}, 0, "Any key to exit..."},
        {"warnings only", {"Warned"}, 0, "mip chain stopped"},
        {"texture failed", {"BadTexture"}, 1, "Failed."},
        {"output could not be written", {"Unwritable"}, 1, "could not write trn.txt"},
        {"palette could not be read", {"Unreadable"}, 1, "could not read objects.act"},
        {"one bad folder among good ones", {"Clean", "../nowhere", "../Clean"}, 1, "../nowhere ignored"},
        {"no folder", {}, 2, "No folder specified."},
    };
    TempDir dir;
    for (const char* folder : {"Clean", "Warned", "BadTexture", "Unwritable", "Unreadable"})
        fs::create_directory(dir / folder);
    // An 8-bit bitmap, a second terminal palette and a mip chain that stops.
    write_file(dir / "Warned/eight.bmp", make_bmp8(2, 2, Bytes(768, 9), Bytes(4, 0)));
    write_file(dir / "Warned/grass0.bmp", solid_bmp24(6, 6, 40, 90, 20));
    write_file(dir / "Warned/a.act", Bytes(768, 1));
    write_file(dir / "Warned/b.act", Bytes(768, 2));
    write_text(dir / "BadTexture/broken.bmp", "BM not a bitmap");
    fs::create_directory(dir / "Unwritable/trn.txt");
    fs::create_directory(dir / "Unreadable/objects.act");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = run_tool_detached(c.arguments, dir.path());
        EXPECT_EQ(run.exit_status, c.status);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    EXPECT_NE(read_text(dir / "Warned/Warned.act").size(), 0u);
}

#ifndef _WIN32
// The key wait is for a person at the terminal: only when the tool's input
// and output are both the terminal. Otherwise the same lines, no wait, and
// the status of a script's run.
TEST(DriverBinary, KeyWaitOnlyWhenInputAndOutputAreTheTerminal) {
    const struct {
        const char* name;
        bool input_from_terminal;
        bool output_to_file;
        int status;
    } cases[] = {
        {"typed at the terminal", true, false, 'k'},
        {"input from /dev/null", false, false, 1},
        {"output to a file", true, true, 1},
        {"both redirected", false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string log = name_of(dir / "log.txt");
        TerminalRun terminal({"nowhere"}, dir.path(),
                             {.input_from_terminal = c.input_from_terminal,
                              .output_file = c.output_to_file ? log : std::string()});
        if (c.input_from_terminal && !c.output_to_file) {
            ASSERT_TRUE(terminal.wait_for_key_wait());
            terminal.type("k");
        }
        ASSERT_TRUE(terminal.wait_for_exit()) << "waiting for a key nobody can see";
        EXPECT_EQ(terminal.exit_status(), c.status);
        EXPECT_EQ(terminal.mode().c_lflag & ICANON, ICANON);
        const std::string shown = c.output_to_file ? read_text(dir / "log.txt") : terminal.all_output();
        EXPECT_NE(shown.find("nowhere ignored; not a folder.\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find(kEnding), std::string::npos) << shown;
        if (c.output_to_file) {
            EXPECT_EQ(shown.find('\x1b'), std::string::npos) << "no colour escapes in a file";
        }
    }
}
#endif

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

TEST(DriverBinary, TrnTxtNamesOnlyTheFilesMadeInThisRun) {
    TempDir dir;
    const fs::path folder = dir / "N";
    fs::create_directory(folder);
    const std::string palette_lines = crlf_lines({"[Color]", "Palette = N.act"});

    RunResult run = run_tool_detached({"N"}, dir.path());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(read_text(folder / "trn.txt"),
              crlf_lines({"[Color]", "Palette = N.act", "Translucency = N.tbl", "Alpha = N.alb",
                          "Luma = N.lum", "", "", "[NormalView]", "FogDirection = 0", ""}));

    run = run_tool_detached({"N"}, dir.path());
    EXPECT_EQ(read_text(folder / "trn.txt"), palette_lines);
    for (const char* line : {"N.tbl exists, skipping translucency table creation\n",
                             "N.alb exists, skipping alpha blend table creation\n",
                             "N.lum exists, skipping luminance table creation\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line;

    const auto alpha_table = read_file(folder / "N.alb");
    fs::remove(folder / "N.alb");
    run = run_tool_detached({"N"}, dir.path());
    EXPECT_EQ(read_text(folder / "trn.txt"), palette_lines + crlf_lines({"Alpha = N.alb"}));
    EXPECT_EQ(read_file(folder / "N.alb"), alpha_table) << "the same palette gives the same table";
    EXPECT_NE(run.output.find("N.alb not found, generating alpha blend table\n"), std::string::npos);
    EXPECT_NE(run.output.find("N.tbl exists, skipping translucency table creation\n"), std::string::npos);
    EXPECT_NE(run.output.find("N.lum exists, skipping luminance table creation\n"), std::string::npos);
}

TEST(DriverBinary, FolderWhereTrnTxtGoesIsReportedAndTheRunGoesOn) {
    QUORL_SKIP_WITHOUT_PTY();
    TempDir dir;
    fs::create_directories(dir / "N/trn.txt");
    fs::create_directory(dir / "M");
    const RunResult run = run_tool_in_pty({"N", "../M"}, dir.path(), kPrompt, "q");
    EXPECT_EQ(run.exit_status, 'q');
    EXPECT_TRUE(fs::is_directory(dir / "N/trn.txt"));
    EXPECT_TRUE(fs::is_regular_file(dir / "M/trn.txt"));

    const std::string screen = colour_transcript_from_escapes(run.output);
    const size_t textures = screen.find("Creating .map files for N palette");
    const std::string failure_line = "red\tcould not write trn.txt" + kFolderInTheWay + "\\n\n";
    const size_t failure = screen.find(failure_line);
    const size_t next = screen.find("Processing folder: M");
    EXPECT_NE(textures, std::string::npos);
    EXPECT_LT(textures, failure);
    EXPECT_LT(failure, next);
    EXPECT_NE(next, std::string::npos);
    // Only the one failure: the folder's other files were written.
    EXPECT_EQ(screen.find("could not write", failure + failure_line.size()), std::string::npos);
}

TEST(DriverBinary, DitherMarkerIsAFolderOrFileNamedDither) {
    struct MarkerCase {
        const char* name;
        bool folder;
        const char* message;
    };
    const MarkerCase cases[] = {
        {"dither", true, "dither enabled\n"},
        {"DITHER", false, "dither enabled\n"},
        {"dither.txt", false, "dither disabled\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir / "T");
        if (c.folder) fs::create_directory(dir / "T" / c.name);
        else write_text(dir / "T" / c.name, "");
        const RunResult run = run_tool_detached({"T"}, dir.path());
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_NE(run.output.find("Processing folder: T\n" + kRule + c.message), std::string::npos);
    }
}

}  // namespace
}  // namespace quorl::testing
