// The words the companions print: each command handed to a real shell
// must give the program the folder's name as one argument, whatever the
// name holds; console lines wrap at spaces within 79 columns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_support.hpp"
#include "companion/command_line.hpp"
#include "companion/command_text.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;
using companion::Shell;

// Names a modder's folder may carry, quotes and shell syntax among them.
const char* const kNames[] = {
    "Canyon",       "My Land",     "My Land $(touch x)", "it's",    "a\"b",      "back`touch x`tick",
    "semi;touch x", "-rf",         "- odd",              "100%",    "bang!",     "caf\xC3\xA9",
    "tab\there",    "&|<>()^*?[]", "trailing\\",         "'quoted'", "new\nline", "$HOME",
};

#ifndef _WIN32
// The stub stands for the program: it writes how many arguments it got
// and each one on a line of its own, NUL-terminated, to args.
TEST(ShellCommand, PosixShellGetsTheNameAsOneArgument) {
    TempDir root;
    const fs::path bin = root / "bin";
    fs::create_directory(bin);
    const fs::path stub = bin / "quorl-palette";
    // The script truncates its output with > and then appends each argument with a NUL after it.
    // An argument can hold a newline but never a NUL, so even the name with a line break in it
    // reads back without doubt.
    write_text(stub, "#!/bin/sh\nprintf '%s\\n' \"$#\" > \"$STUB_OUT\"\nfor a; do printf '%s\\0' \"$a\" >> \"$STUB_OUT\"; "
                     "done\n");
    fs::permissions(stub, fs::perms::owner_all);
    // The names are relative, and a touch x that escaped its quoting would make x in the current
    // folder, where the last check of the loop looks for it.
    ScopedCurrentDirectory here(root.path());
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        const companion::FolderCommand command = companion::folder_command("quorl-palette --undo", name, Shell::kPosix);
        ASSERT_TRUE(command.by_hand.empty());
        const fs::path script = root / "command.sh", out = root / "args";
        // The command goes into a script file so that the shell parses it once, just as if it had
        // been typed. PATH puts the stub's folder first, so the bare program name finds the stub.
        write_text(script, "PATH='" + bin.string() + "':$PATH\nSTUB_OUT='" + out.string() + "'\nexport STUB_OUT\n" +
                               command.line + "\n");
        // Removed before each run so that what is read below was written for this name and not for
        // the one before.
        fs::remove(out);
        ASSERT_EQ(std::system(("/bin/sh '" + script.string() + "'").c_str()), 0);
        // A name that starts with a dash would be read as an option, so it must arrive with ./
        // before it: -rf becomes ./-rf.
        const std::string name_given = name[0] == '-' ? std::string("./") + name : std::string(name);
        // For My Land this is 2, a newline, --undo, NUL, My Land, NUL. The NULs are built as
        // strings of one character because a literal would end at its first NUL.
        EXPECT_EQ(read_text(out), "2\n--undo" + std::string(1, '\0') + name_given + std::string(1, '\0'));
        EXPECT_FALSE(fs::exists(root / "x"));
    }
}
#endif

// A name gets a word only when one spelling serves both shells. Spaces and & are settled by double
// quotes, but a quote mark, $, backtick, %, ! or a trailing backslash gives an empty word.
TEST(ShellCommand, WindowsQuotesOnlyWhatCmdAndPowerShellBothLeaveAlone) {
    struct Case {
        const char* name;
        const char* word;  // empty: typed by hand
    };
    const Case cases[] = {
        {"Canyon", "Canyon"},
        {"My Land", "\"My Land\""},
        {"it's", "\"it's\""},
        {"&|<>()^", "\"&|<>()^\""},
        {"-rf", ".\\-rf"},
        {"- odd", "\".\\- odd\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"a\"b", ""},
        {"My Land $(x)", ""},
        {"back`tick", ""},
        {"100%", ""},
        {"bang!", ""},
        {"trailing\\", ""},
        {"smart \u201Cquotes\u201D", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(companion::shell_word(c.name, Shell::kWindows), c.word);
        const companion::FolderCommand command = companion::folder_command("quorl", c.name, Shell::kWindows);
        if (*c.word != '\0') {
            EXPECT_EQ(command.line, std::string("quorl ") + c.word);
            EXPECT_EQ(companion::command_lines(command).size(), 1u);
        } else {
            // FOLDER holds the place of a name that cannot be quoted, and a second line gives the
            // name itself for typing.
            EXPECT_EQ(command.line, "quorl FOLDER");
            const auto lines = companion::command_lines(command);
            ASSERT_EQ(lines.size(), 2u);
            // The name must end that line exactly as it is, since anything after it could be taken
            // for part of the name.
            EXPECT_EQ(lines[1].substr(lines[1].size() - std::string(c.name).size()), c.name);
        }
    }
}

TEST(ConsoleWords, WidthCountsWideCharactersTwice) {
    // The expected widths are columns, not bytes: the second text has five bytes and four columns.
    // Some literals are split before a letter because a hex escape would otherwise take in the E
    // or the a as another digit.
    const std::pair<const char*, size_t> cases[] = {
        {"abc", 3},
        {"caf\xC3\xA9", 4},
        {"\xE6\xB8\x93\xE8\xB0\xB7", 4},  // two CJK characters
        {"\xCE\x94" "E", 2},
        {"\xFF\xFE" "a", 3},               // bytes that start no character
        {"\xF0\x9F\x8C\x8B", 2},           // an emoji
    };
    for (const auto& [text, width] : cases) EXPECT_EQ(companion::display_width(text), width) << text;
}

TEST(ConsoleWords, LinesBreakAtSpacesWithinTheWidth) {
    std::string text;
    // Every third word is two wide characters, four columns in six bytes, so a wrapper that
    // counted bytes would break too early and fail the check on the next word.
    for (int i = 0; i < 40; ++i) text += (i % 3 == 0 ? "\xE5\xB1\xB1\xE8\xB0\xB7 " : "word ");
    text += "https://a-very-long-word-that-fits-no-line-at-all-and-must-stay-whole-when-it-is-printed-out";
    // The first prefix takes 12 of the 40 columns, so five words of four columns end at column 36
    // and a sixth would reach 41. Later lines start at column 4 and take seven words, ending at
    // 38.
    const auto lines = companion::wrap_words(text, "  rock.map: ", "    ", 40);
    ASSERT_GT(lines.size(), 3u);
    std::string rejoined;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string start = i == 0 ? "  rock.map: " : "    ";
        ASSERT_EQ(lines[i].substr(0, start.size()), start);
        const std::string body = lines[i].substr(start.size());
        // A line may pass the width only when it holds a single word, as with the long address at
        // the end.
        EXPECT_TRUE(companion::display_width(lines[i]) <= 40 || body.find(' ') == std::string::npos) << lines[i];
        EXPECT_NE(body.front(), ' ');
        EXPECT_NE(body.back(), ' ');
        // The next word would not have fitted on this line.
        if (i + 1 < lines.size()) {
            // Skips the four columns of indent and takes the first word. When the line has no
            // further space the count becomes huge, and substr stops at the end of the line.
            const std::string next = lines[i + 1].substr(4, lines[i + 1].find(' ', 4) - 4);
            EXPECT_GT(companion::display_width(lines[i]) + 1 + companion::display_width(next), 40u) << lines[i];
        }
        // Joining the lines with one space each must give the text back, so no word is lost,
        // repeated or cut.
        rejoined += (i == 0 ? "" : " ") + body;
    }
    EXPECT_EQ(rejoined, text.substr(0, text.size()));
}

// Both companions read their arguments the same way; only what starts an
// unknown option differs, and each program's own options come before
// folders.
TEST(CompanionArguments, ReadInOrderWithTheFirstWrongOneSaid) {
    using companion::UnknownFrom;
    struct Case {
        std::vector<std::string> args;
        UnknownFrom unknown;
        std::optional<std::string> wrong;
        std::vector<std::string> folders;
        bool help, version, own;
    };
    // A lone dash is a folder under either rule shown here for it, -x is a folder where only two
    // dashes start an option, and asking for help or the version lifts the need for a folder.
    const std::vector<Case> cases = {
        {{"Moor"}, UnknownFrom::kOneDash, std::nullopt, {"Moor"}, false, false, false},
        {{"-h"}, UnknownFrom::kOneDash, std::nullopt, {}, true, false, false},
        {{"--version", "Moor"}, UnknownFrom::kTwoDashes, std::nullopt, {"Moor"}, false, true, false},
        {{}, UnknownFrom::kOneDash, "no folder given", {}, false, false, false},
        {{"--own"}, UnknownFrom::kOneDash, "no folder given", {}, false, false, true},
        {{"Moor", "-x"}, UnknownFrom::kOneDash, "unknown option -x", {"Moor"}, false, false, false},
        {{"-x", "Moor"}, UnknownFrom::kTwoDashes, std::nullopt, {"-x", "Moor"}, false, false, false},
        {{"--help", "--nope"}, UnknownFrom::kTwoDashes, "unknown option --nope", {}, true, false, false},
        {{"-", "--own", "Moor"}, UnknownFrom::kOneDash, std::nullopt, {"-", "Moor"}, false, false, true},
        {{"--bad", "Moor"}, UnknownFrom::kOneDash, "--bad is malformed", {}, false, false, false},
    };
    for (const Case& c : cases) {
        companion::CommonArguments common;
        bool own_seen = false;
        // Returning true says the argument was taken, false leaves it to the common reading. A
        // reason put in wrong ends the reading there, which is why Moor after --bad is not among
        // the folders.
        const auto own = [&](const std::vector<std::string>& all, size_t& i, std::optional<std::string>& wrong) {
            if (all[i] == "--own") return own_seen = true;
            if (all[i] == "--bad") return wrong = "--bad is malformed", true;
            return false;
        };
        const std::string what = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(companion::read_arguments(c.args, c.unknown, own, common), c.wrong) << what;
        EXPECT_EQ(common.folders, c.folders) << what;
        EXPECT_EQ(common.help, c.help) << what;
        EXPECT_EQ(common.version, c.version) << what;
        EXPECT_EQ(own_seen, c.own) << what;
    }
}

}  // namespace
}  // namespace quorl::testing
