// The six recorded folder runs: the files left behind, the plain
// transcript without a terminal, and the coloured screen and exit status
// in a terminal where a key is typed at the end.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

struct GoldenCase {
    std::vector<std::string> arguments;
    std::string key;
    int terminal_status = 0;
};

// case.json is small and regular; a few patterns read what the test needs.
GoldenCase read_case(const fs::path& dir) {
    const std::string json = read_text(dir / "case.json");
    GoldenCase result;
    std::smatch m;
    if (std::regex_search(json, m, std::regex(R"re("arguments"\s*:\s*\[([^\]]*)\])re"))) {
        const std::string list = m[1];
        std::regex item(R"re("([^"]*)")re");
        for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it)
            result.arguments.push_back((*it)[1]);
    }
    if (std::regex_search(json, m, std::regex(R"re("key_typed"\s*:\s*"((?:[^"\\]|\\.)*)")re"))) {
        std::string key = m[1];
        if (key == "\\r") key = "\r";
        result.key = key;
    }
    if (std::regex_search(json, m, std::regex(R"re("exit_status_terminal"\s*:\s*(\d+))re")))
        result.terminal_status = std::stoi(m[1]);
    return result;
}

class GoldenRun : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenRun, FilesAndTranscriptWithoutTerminal) {
    const fs::path dir = golden_dir() / GetParam();
    const GoldenCase golden = read_case(dir);
    TempDir work;
    copy_tree(dir / "input", work / "run");
    const RunResult run = run_tool_detached(golden.arguments, work / "run");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, read_text(dir / "transcript.txt"));
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "no colour escape without a terminal";
    const auto differences = compare_trees(work / "run", dir / "expected");
    for (const auto& line : differences) ADD_FAILURE() << line;
    // Nothing but the final files: no temporary file is left behind.
    for (const auto& entry : fs::recursive_directory_iterator(work / "run"))
        EXPECT_EQ(entry.path().filename().string().find(".quorl-"), std::string::npos) << entry.path();
}

TEST_P(GoldenRun, ColoursAndKeyInTerminal) {
    const fs::path dir = golden_dir() / GetParam();
    const GoldenCase golden = read_case(dir);
    TempDir work;
    copy_tree(dir / "input", work / "run");
#ifdef _WIN32
    // The console shows the same colours row by row, and the key typed
    // there is the exit status.
    const RunResult run = run_tool_in_console(golden.arguments, work / "run", golden.key);
    EXPECT_EQ(run.exit_status, golden.terminal_status);
    EXPECT_EQ(run.output, screen_rows_from_colour_transcript(read_text(dir / "transcript.colour")));
#else
    const RunResult run = run_tool_in_pty(golden.arguments, work / "run", "Any key to exit...", golden.key);
    EXPECT_EQ(run.exit_status, golden.terminal_status);
    // The terminal gets its own colours back after the last line.
    EXPECT_NE(run.output.rfind("\x1b[0m"), std::string::npos);
    EXPECT_EQ(colour_transcript_from_escapes(run.output), read_text(dir / "transcript.colour"));
#endif
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenRun,
                         ::testing::Values("01-empty-folder", "02-palette-from-textures", "03-dither",
                                           "04-terrain-palette", "05-two-folders", "06-bad-input"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace quorl::testing
