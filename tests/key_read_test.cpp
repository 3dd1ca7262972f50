// The closing key wait on a POSIX terminal: which code a key or an escape
// sequence gives, keys typed too early, and the terminal left as it was
// found (mode, unread input, colours) however the wait ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

const std::string kPrompt = "Any key to exit...\n";
const std::string kReset = "\x1b[0m";

// One run of the tool in a pseudo-terminal of our own. Unlike
// run_tool_in_pty, the test keeps the terminal's slave side open after the
// tool has gone, to see the mode it was left in and any input nobody read.
class Terminal {
public:
    Terminal(const std::vector<std::string>& args, const fs::path& cwd, int ignored_signal = 0) {
        struct termios mode;
        std::memset(&mode, 0, sizeof mode);
        cfmakeraw(&mode);  // no output processing: "\n" stays "\n"
        mode.c_lflag |= ISIG | ICANON | ECHO;
        mode.c_iflag |= ICRNL;
        mode.c_cc[VINTR] = 3;
        mode.c_cc[VMIN] = 1;
        struct winsize size = {40, 120, 0, 0};
        if (openpty(&master_, &slave_, nullptr, &mode, &size) != 0) throw std::runtime_error("openpty failed");
        tcgetattr(slave_, &initial_mode_);

        std::vector<std::string> storage = {binary_path()};
        storage.insert(storage.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);

        child_ = fork();
        if (child_ < 0) throw std::runtime_error("fork failed");
        if (child_ == 0) {
            setsid();
            if (ioctl(slave_, TIOCSCTTY, 0) != 0) _exit(125);
            const int null_fd = open("/dev/null", O_RDONLY);
            dup2(null_fd, STDIN_FILENO);  // the key must come from the terminal, not stdin
            dup2(slave_, STDOUT_FILENO);
            dup2(slave_, STDERR_FILENO);
            close(master_);
            close(slave_);
            close(null_fd);
            for (const int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, s == ignored_signal ? SIG_IGN : SIG_DFL);
            unsetenv("NO_COLOR");
            if (chdir(cwd.c_str()) != 0) _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }

    ~Terminal() {
        if (!exited_) {
            kill(child_, SIGKILL);
            waitpid(child_, &wait_status_, 0);
        }
        if (slave_ >= 0) close(slave_);
        close(master_);
    }

    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool wait_for_output(const std::string& text) {
        return wait_until([&] { return output_.find(text) != std::string::npos; });
    }

    // The tool is in its key wait once it has switched canonical input off
    // (it drops earlier input just before doing so).
    bool wait_for_key_wait() {
        return wait_until([&] { return (mode().c_lflag & ICANON) == 0; });
    }

    // Complete lines waiting to be read while the terminal is canonical.
    bool wait_for_queued_line_bytes(int count) {
        return wait_until([&] {
            int queued = 0;
            return (mode().c_lflag & ICANON) != 0 && ioctl(slave_, FIONREAD, &queued) == 0 && queued >= count;
        });
    }

    void type(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    void send(int signal_number) { kill(child_, signal_number); }

    bool wait_for_exit() {
        return wait_until([&] {
            if (exited_) return true;  // wait_until may have reaped it already
            if (waitpid(child_, &wait_status_, WNOHANG) != child_) return false;
            exited_ = true;
            return true;
        });
    }

    int wait_status() const { return wait_status_; }

    struct termios mode() const {
        struct termios now;
        if (tcgetattr(slave_, &now) != 0) throw std::runtime_error("tcgetattr failed");
        return now;
    }

    const struct termios& initial_mode() const { return initial_mode_; }

    // Input that arrived and was never read. In canonical mode FIONREAD and
    // read() only show completed lines, and an escape sequence has no line
    // end, so the terminal is switched to non-canonical (without a flush)
    // first: the bytes of an unfinished line then become readable.
    std::string unread_input() {
        struct termios raw = mode();
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(slave_, TCSANOW, &raw);
        std::string bytes;
        char buffer[256];
        ssize_t got;
        while ((got = read(slave_, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
        return bytes;
    }

    // Everything the tool wrote; closes the slave side, after which the
    // master reads what is left and then fails.
    const std::string& all_output() {
        if (slave_ >= 0) {
            close(slave_);
            slave_ = -1;
        }
        for (;;) {
            struct pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) break;
            char buffer[4096];
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got <= 0) break;
            output_.append(buffer, static_cast<size_t>(got));
        }
        return output_;
    }

private:
    // Reads the tool's output while waiting for the condition; false when
    // the tool ended first or the safety net of a minute ran out.
    template <typename Condition>
    bool wait_until(Condition done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (!exited_ && waitpid(child_, &wait_status_, WNOHANG) == child_) {
                exited_ = true;
                return done();
            }
            struct pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                char buffer[4096];
                const ssize_t got = read(master_, buffer, sizeof buffer);
                if (got > 0) output_.append(buffer, static_cast<size_t>(got));
            }
        }
    }

    int master_ = -1;
    int slave_ = -1;
    pid_t child_ = -1;
    bool exited_ = false;
    int wait_status_ = 0;
    struct termios initial_mode_;
    std::string output_;
};

std::string visible(const std::string& bytes) {
    std::string out;
    for (const unsigned char c : bytes) out += (c >= 0x20 && c < 0x7f) ? std::string(1, static_cast<char>(c))
                                                                      : "\\x" + std::to_string(c);
    return out;
}

// After any end of the wait: the mode the tool found, no input left for
// the shell, and the terminal's own colours after the last text.
void expect_terminal_as_found(Terminal& terminal) {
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
    Terminal terminal({"nowhere"}, dir.path());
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
    Terminal terminal({"Empty"}, dir.path());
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
    Terminal terminal({"nowhere"}, dir.path(), c.ignored_at_start ? c.signal_number : 0);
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
