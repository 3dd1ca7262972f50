// The recorded folder runs in tests/golden: the files left behind, the
// plain transcript without a terminal, and the coloured screen and exit
// status in a terminal where a key is typed at the end. The reasons are
// free text there: what follows "Failed." on a line, and what follows "; "
// after the name on a line "could not write NAME" or "could not read NAME". Every case folder
// found there is run; adding one needs no change here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

struct GoldenCase {
    std::vector<std::string> arguments;
    std::string key;
    int terminal_status = 0;
    int detached_status = 0;
};

// A missing field or one of the wrong type throws, which fails the case
// with the library's message naming the field.
GoldenCase read_case(const fs::path& dir) {
    const nlohmann::json json = nlohmann::json::parse(read_text(dir / "case.json"));
    GoldenCase result;
    result.arguments = json.at("arguments").get<std::vector<std::string>>();
    result.key = json.at("key_typed").get<std::string>();
    result.terminal_status = json.at("exit_status_terminal").get<int>();
    result.detached_status = json.at("exit_status_no_terminal").get<int>();
    return result;
}

// Every folder beside the README is a case, in name order.
std::vector<std::string> case_names() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(golden_dir(), error))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class GoldenRun : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenRun, FilesAndTranscriptWithoutTerminal) {
    const fs::path dir = golden_dir() / GetParam();
    const GoldenCase golden = read_case(dir);
    TempDir work;
    copy_tree(dir / "input", work / "run");
    const RunResult run = run_tool_detached(golden.arguments, work / "run");
    EXPECT_EQ(run.exit_status, golden.detached_status);
    EXPECT_EQ(without_failure_reasons(run.output), without_failure_reasons(read_text(dir / "transcript.txt")));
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
    EXPECT_EQ(without_failure_reasons(run.output),
              without_failure_reasons(screen_rows_from_colour_transcript(read_text(dir / "transcript.colour"))));
#else
    const RunResult run = run_tool_in_pty(golden.arguments, work / "run", "Any key to exit...", golden.key);
    EXPECT_EQ(run.exit_status, golden.terminal_status);
    // The terminal gets its own colours back after the last line.
    EXPECT_NE(run.output.rfind("\x1b[0m"), std::string::npos);
    EXPECT_EQ(without_failure_reasons(colour_transcript_from_escapes(run.output), true),
              without_failure_reasons(read_text(dir / "transcript.colour"), true));
#endif
}

// An empty list (the copy missing or moved) makes GoogleTest report the
// suite as never instantiated, which fails the run.
INSTANTIATE_TEST_SUITE_P(Golden, GoldenRun, ::testing::ValuesIn(case_names()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace quorl::testing
