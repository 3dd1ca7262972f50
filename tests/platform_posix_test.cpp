// The POSIX key read, seen through the tool's closing key wait on a
// terminal: which code a key or an escape sequence gives, keys typed too
// early, signals during the wait, and the terminal left as it was found
// (mode, unread input, colours) however the wait ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <filesystem>

#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

const std::string kPrompt = "Any key to exit...\n";
const std::string kReset = "\x1b[0m";

std::string visible(const std::string& bytes) {
    std::string out;
    for (const unsigned char c : bytes) out += (c >= 0x20 && c < 0x7f) ? std::string(1, static_cast<char>(c))
                                                                      : "\\x" + std::to_string(c);
    return out;
}

// After any end of the wait: the mode the tool found, no input left for
// the shell, and the terminal's own colours after the last text.
void expect_terminal_as_found(TerminalRun& terminal) {
    const struct termios now = terminal.mode();
    const struct termios& before = terminal.initial_mode();
    EXPECT_TRUE((now.c_lflag & ICANON) && (now.c_lflag & ECHO)) << "canonical input with echo";
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    EXPECT_EQ(now.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(visible(terminal.unread_input()), "") << "input left unread";
    const std::string& output = terminal.all_output();
    const size_t prompt = output.rfind(kPrompt);
    ASSERT_NE(prompt, std::string::npos) << output;
    EXPECT_EQ(visible(output.substr(prompt + kPrompt.size())), visible(kReset));
}

struct KeyCase {
    const char* name;
    std::string typed;
    int code;
    friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }
};

class KeyCode : public ::testing::TestWithParam<KeyCase> {};

// A refused argument brings the tool straight to its closing key wait,
// whose key becomes the exit status.
TEST_P(KeyCode, IsTheExitStatusAndTheWholeSequenceIsTaken) {
    TempDir dir;
    TerminalRun terminal({"nowhere"}, dir.path());
    ASSERT_TRUE(terminal.wait_for_output(kPrompt));
    ASSERT_TRUE(terminal.wait_for_key_wait());
    terminal.type(GetParam().typed);  // one write: the sequence arrives at once
    ASSERT_TRUE(terminal.wait_for_exit());
    ASSERT_TRUE(WIFEXITED(terminal.wait_status()));
    EXPECT_EQ(WEXITSTATUS(terminal.wait_status()), GetParam().code);
    expect_terminal_as_found(terminal);
}

// What the Windows console's key read gives first for the same key: 0 for
// F1 to F10, 224 for the other keys that have no character.
INSTANTIATE_TEST_SUITE_P(Keys, KeyCode,
                         ::testing::Values(KeyCase{"Letter", "k", 'k'},
                                           KeyCase{"TwoKeysAtOnce", "ab", 'a'},
                                           KeyCase{"EscapeAlone", "\x1b", 27},
                                           KeyCase{"Up", "\x1b[A", 224},
                                           KeyCase{"Left", "\x1b[D", 224},
                                           KeyCase{"UpApplicationMode", "\x1bOA", 224},
                                           KeyCase{"RightApplicationMode", "\x1bOC", 224},
                                           KeyCase{"CtrlRight", "\x1b[1;5C", 224},
                                           KeyCase{"F1", "\x1bOP", 0},
                                           KeyCase{"F4", "\x1bOS", 0},
                                           KeyCase{"F1Numbered", "\x1b[11~", 0},
                                           KeyCase{"F5", "\x1b[15~", 0},
                                           KeyCase{"F6", "\x1b[17~", 0},
                                           KeyCase{"F10", "\x1b[21~", 0},
                                           KeyCase{"F1LinuxConsole", "\x1b[[A", 0},
                                           KeyCase{"F5LinuxConsole", "\x1b[[E", 0},
                                           KeyCase{"F11", "\x1b[23~", 224},
                                           KeyCase{"F12", "\x1b[24~", 224},
                                           KeyCase{"Unassigned16", "\x1b[16~", 224},
                                           KeyCase{"Home", "\x1b[H", 224},
                                           KeyCase{"End", "\x1b[F", 224},
                                           KeyCase{"HomeNumbered", "\x1b[1~", 224},
                                           KeyCase{"Insert", "\x1b[2~", 224},
                                           KeyCase{"Delete", "\x1b[3~", 224},
                                           KeyCase{"PageUp", "\x1b[5~", 224},
                                           KeyCase{"PageDown", "\x1b[6~", 224}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyWait, KeysTypedBeforeThePromptAreDropped) {
    TempDir dir;
    fs::create_directory(dir / "Empty");
    TerminalRun terminal({"Empty"}, dir.path());
    // Typed while the tool is still at work: a whole line, so that the
    // terminal shows it queued before the tool reaches its key wait.
    ASSERT_TRUE(terminal.wait_for_output("Processing folder: Empty\n"));
    terminal.type("x\r");
    ASSERT_TRUE(terminal.wait_for_queued_line_bytes(2)) << "the early key must be queued before the wait";
    ASSERT_TRUE(terminal.wait_for_output(kPrompt));
    ASSERT_TRUE(terminal.wait_for_key_wait());
    terminal.type("k");
    ASSERT_TRUE(terminal.wait_for_exit());
    ASSERT_TRUE(WIFEXITED(terminal.wait_status()));
    EXPECT_EQ(WEXITSTATUS(terminal.wait_status()), 'k');
    expect_terminal_as_found(terminal);
}

struct SignalCase {
    const char* name;
    int signal_number;
    bool by_interrupt_key;  // Ctrl-C typed rather than the signal sent
    bool ignored_at_start;
    friend void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }
};

class SignalInWait : public ::testing::TestWithParam<SignalCase> {};

// A signal that ends the wait ends the tool by that same signal, with the
// terminal put back; one the tool was started with ignored stays ignored.
TEST_P(SignalInWait, EndsTheToolAsTheSignalWouldWithTheTerminalPutBack) {
    const SignalCase& c = GetParam();
    TempDir dir;
    TerminalRun terminal({"nowhere"}, dir.path(), {.ignored_signal = c.ignored_at_start ? c.signal_number : 0});
    ASSERT_TRUE(terminal.wait_for_output(kPrompt));
    ASSERT_TRUE(terminal.wait_for_key_wait());
    if (c.by_interrupt_key) {
        terminal.type("\x03");
    } else {
        terminal.send(c.signal_number);
    }
    if (c.ignored_at_start) {
        terminal.type("k");
        ASSERT_TRUE(terminal.wait_for_exit());
        ASSERT_TRUE(WIFEXITED(terminal.wait_status())) << "status " << terminal.wait_status();
        EXPECT_EQ(WEXITSTATUS(terminal.wait_status()), 'k');
    } else {
        ASSERT_TRUE(terminal.wait_for_exit());
        ASSERT_TRUE(WIFSIGNALED(terminal.wait_status())) << "status " << terminal.wait_status();
        EXPECT_EQ(WTERMSIG(terminal.wait_status()), c.signal_number);
    }
    expect_terminal_as_found(terminal);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalInWait,
                         ::testing::Values(SignalCase{"CtrlC", SIGINT, true, false},
                                           SignalCase{"Terminate", SIGTERM, false, false},
                                           SignalCase{"HangUp", SIGHUP, false, false},
                                           SignalCase{"CtrlCIgnored", SIGINT, true, true},
                                           SignalCase{"TerminateIgnored", SIGTERM, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorl::testing
