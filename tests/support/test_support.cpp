/*
 * Supplies tests with scratch folders, file access, child processes and text normalisers, so that
 * what a run printed or wrote can be compared with recorded transcripts and trees. On POSIX a
 * detached run collects output from a pipe until end of file and then reaps the child. A terminal
 * run goes through TerminalRun, whose waits share one polling loop, one output buffer and one
 * deadline. That loop both drains the terminal and notices the child's exit, so wait_for_exit or
 * stop has to come before the exit status is read. The transcript functions work on plain strings
 * and are built on every platform.
 */
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "formats/directory.hpp"
#include "formats/settings_fragment.hpp"
#include "rules/zeroed_histogram.hpp"

namespace quorl {

// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads must stay in namespace
// quorl beside their types.
void PrintTo(const CaptureConsole::Segment& segment, std::ostream* out) {
    *out << colour_name(segment.colour) << " \"" << segment.text << "\"";
}

// The conversion to int keeps a byte-sized channel from being printed as a character.
void PrintTo(const Rgb& c, std::ostream* out) {
    *out << "(" << int{c.red} << "," << int{c.green} << "," << int{c.blue} << ")";
}

}  // namespace quorl

namespace quorl::testing {
namespace fs = std::filesystem;

#ifndef _WIN32  // the Windows form is in process_windows.cpp
TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so the pattern must be a writable buffer; afterwards it
    // holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "quorl-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}
#endif

// The error_code form keeps a failed removal from throwing, which in a destructor would end the
// test program.
TempDir::~TempDir() {
    std::error_code error;
    fs::remove_all(path_, error);
}

// previous_ is read before the change. The current directory belongs to the whole process, so
// nested objects must end in reverse order to get back to the first one.
ScopedCurrentDirectory::ScopedCurrentDirectory(const fs::path& dir) : previous_(fs::current_path()) {
    fs::current_path(dir);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
    std::error_code error;
    fs::current_path(previous_, error);
}

// u8string gives char8_t elements, which std::string does not take directly; copying them one by
// one leaves the UTF-8 bytes unchanged.
std::string name_of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A failed open leaves the stream in a failed state that write does not clear, so the check after
// the write reports it too. Binary mode keeps line feeds from being turned into CR LF on Windows.
void write_file(const fs::path& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_text(const fs::path& path, const std::string& text) {
    write_file(path, Bytes(text.begin(), text.end()));
}

// Stream-buffer iterators take the raw bytes without skipping white space; an empty file gives an
// empty vector.
Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const fs::path& path) {
    const Bytes bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// Names are matched from the most specific to the least: the folder's own palette and tables, then
// trn.txt, then any .map. The first problem found is the one reported.
std::string damage_of_output(const std::string& folder, const std::string& name, const Bytes& bytes) {
    if (name == folder + ".act") return bytes.size() == sizeof(Palette) ? "" : "palette of " + std::to_string(bytes.size()) + " bytes";
    for (const TableKind kind : kTableKinds)
        if (name == folder + table_extension(kind))
            return bytes.size() == kTableCells ? "" : "table of " + std::to_string(bytes.size()) + " bytes";
    if (name == "trn.txt") {
        const std::string text(bytes.begin(), bytes.end());
        // rfind with position 0 can match only at the start, so this is a prefix test; text after
        // the palette is allowed.
        if (text.rfind(fragment_file_text(palette_lines(folder + ".act")), 0) != 0) return "trn.txt does not start with the palette";
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return "bare line feed in trn.txt";
        return text.ends_with("\r\n") ? "" : "trn.txt cut short";
    }
    // The extension is compared in lower case, so A.MAP is decoded as well.
    if (lower_ascii(name).ends_with(".map")) {
        const MapRead read = decode_map(bytes);
        return read.ok ? "" : read.problem;
    }
    return "not a name the tool writes";
}

// Each call returns the same object and wipes it, so a test must be done with earlier counts
// before it calls again.
ColourHistogram& fresh_histogram() {
    static const ZeroedHistogram shared;
    clear_histogram(*shared);
    return *shared;
}

#ifndef _WIN32  // the Windows forms are in process_windows.cpp
std::string binary_path() { return QUORL_BINARY; }
fs::path golden_dir() { return QUORL_GOLDEN_DIR; }
fs::path fixture_dir() { return QUORL_FIXTURE_DIR; }

namespace {

// The pointers lead into storage, which must outlive the result and stay unchanged. All strings
// are stored before a pointer is taken, because growth of the vector would move them. execv needs
// the closing null pointer.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args,
                           std::vector<std::string>& storage) {
    storage.clear();
    storage.push_back(program);
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    return argv;
}

// Follows the shell's convention: exit code 3 stays 3, and death by SIGKILL (9) becomes 137.
int status_of(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

}  // namespace

RunResult run_tool_detached(const std::vector<std::string>& args, const fs::path& cwd, RunAs who) {
    return run_program_detached(binary_path(), args, cwd, who);
}

// The child's standard output goes into a pipe that the parent reads to its end before waiting.
// Standard error is not redirected, so it is missing from the result.
RunResult run_program_detached(const std::string& program, const std::vector<std::string>& args,
                               const fs::path& cwd, RunAs who) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> storage;
    std::vector<char*> argv = argv_of(program, args, storage);
    // Only root can switch users, so for an ordinary user kUnprivileged changes nothing. The
    // lookup is done before the fork, leaving the child little to do before execv; 65534 stands in
    // when there is no user called nobody.
    const bool drop = who == RunAs::kUnprivileged && geteuid() == 0;
    const struct passwd* nobody = drop ? getpwnam("nobody") : nullptr;
    const uid_t nobody_uid = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t nobody_gid = nobody != nullptr ? nobody->pw_gid : 65534;
    const pid_t child = fork();
    if (child == 0) {
        // The user id goes last, since giving up root first would make the two group calls fail.
        if (drop && (setgroups(0, nullptr) != 0 || setgid(nobody_gid) != 0 || setuid(nobody_uid) != 0)) _exit(125);
        setsid();  // no controlling terminal: the closing key wait returns at once
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, STDIN_FILENO);
        dup2(pipe_fds[1], STDOUT_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        // Entered after the switch of user, so the folder must be reachable for that user; 126
        // tells this failure from 127, a failed execv.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held its own write end open, read would never report end of file.
    close(pipe_fds[1]);
    RunResult result;
    char buffer[65536];
    // Draining comes before waitpid: a child with more output than the pipe holds would block in
    // write and never exit. A read interrupted by a signal is simply repeated.
    for (;;) {
        const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
        if (got > 0) {
            result.output.append(buffer, static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(pipe_fds[0]);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    result.exit_status = status_of(wait_status);
    return result;
}

// If either wait fails no key is typed. A tool that still has not ended by the deadline is killed,
// which shows as exit status 137.
RunResult run_tool_in_pty(const std::vector<std::string>& args, const fs::path& cwd,
                          const std::string& wait_for, const std::string& key,
                          const std::vector<std::string>& extra_env) {
    TerminalRun terminal(args, cwd, {.extra_env = extra_env});
    // Typed once the tool is in its key wait: a key typed earlier is
    // dropped, as a user's would be.
    if (terminal.wait_for_output(wait_for) && terminal.wait_for_key_wait()) terminal.type(key);
    if (!terminal.wait_for_exit()) terminal.stop();
    RunResult result;
    result.output = terminal.all_output();
    result.exit_status = terminal.exit_status();
    return result;
}

// Opens the terminal and starts the tool on it; the deadline counts from here and covers all later
// waits together.
TerminalRun::TerminalRun(const std::vector<std::string>& args, const fs::path& cwd, const TerminalOptions& options)
    : deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(120)) {
    struct termios mode;
    std::memset(&mode, 0, sizeof mode);
    cfmakeraw(&mode);  // no output processing: "\n" stays "\n"
    // Raw mode switched these off too. They are put back so that the tool starts with line
    // editing, echo and Ctrl-C (character 3) working, and a typed CR arrives as a newline.
    mode.c_lflag |= ISIG | ICANON | ECHO;
    mode.c_iflag |= ICRNL;
    mode.c_cc[VINTR] = 3;
    mode.c_cc[VMIN] = 1;
    struct winsize size = {40, 120, 0, 0};
    if (openpty(&master_, &slave_, nullptr, &mode, &size) != 0) throw std::runtime_error("openpty failed");
    // Read back from the terminal rather than copied from mode, so later comparisons use what the
    // system really set.
    tcgetattr(slave_, &initial_mode_);

    std::vector<std::string> storage;
    std::vector<char*> argv = argv_of(binary_path(), args, storage);
    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
        // Only a session leader without a controlling terminal can take one, so setsid must
        // precede TIOCSCTTY.
        setsid();
        if (ioctl(slave_, TIOCSCTTY, 0) != 0) _exit(125);
        // Duplicates let input, output and slave_ be closed separately below. The output file is
        // opened before chdir, so a relative name is resolved against the test's own directory,
        // not cwd.
        const int input = options.input_from_terminal ? dup(slave_) : open("/dev/null", O_RDONLY);
        const int output = options.output_file.empty()
                               ? dup(slave_)
                               : open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (input < 0 || output < 0) _exit(124);
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        // Standard error stays on the terminal even when standard output goes to a file, so its
        // text still lands in the collected output.
        dup2(slave_, STDERR_FILENO);
        close(master_);
        close(slave_);
        close(input);
        close(output);
        // An ignored signal stays ignored across execv, so the tool would otherwise inherit
        // whatever the test program was started with. The default of 0 matches none of the three.
        for (const int s : {SIGINT, SIGTERM, SIGHUP})
            signal(s, s == options.ignored_signal ? SIG_IGN : SIG_DFL);
        unsetenv("NO_COLOR");
        // putenv keeps the pointer it is given, hence the copy, which lasts until execv replaces
        // the process. Coming after unsetenv, extra_env can set NO_COLOR again.
        for (const auto& assignment : options.extra_env) putenv(strdup(assignment.c_str()));
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
}

// all_output may already have closed the slave side and set it to -1.
TerminalRun::~TerminalRun() {
    stop();
    if (slave_ >= 0) close(slave_);
    close(master_);
}

// The condition is tested before exited_, so a wait for something already seen succeeds even after
// the tool has ended.
template <typename Condition>
bool TerminalRun::wait_until(Condition done) {
    for (;;) {
        if (done()) return true;
        if (exited_) return false;
        if (std::chrono::steady_clock::now() > deadline_) return false;
        if (waitpid(child_, &wait_status_, WNOHANG) == child_) {
            // Set before the last test of the condition, because that is exactly what
            // wait_for_exit looks for.
            exited_ = true;
            return done();
        }
        // The poll also paces the loop: a change of terminal mode or an exit gives no input event,
        // so both are looked at again at least about every 10 ms while the terminal is quiet.
        struct pollfd p = {master_, POLLIN, 0};
        if (poll(&p, 1, 10) > 0) {
            char buffer[65536];
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got > 0) output_.append(buffer, static_cast<size_t>(got));
        }
    }
}

// Searches all output since the start, so text that appeared before the call counts at once.
bool TerminalRun::wait_for_output(const std::string& text) {
    return wait_until([&] { return output_.find(text) != std::string::npos; });
}

// The test's slave descriptor refers to the same terminal as the tool's, so mode() sees the tool's
// change. This needs slave_ open and so must come before all_output.
bool TerminalRun::wait_for_key_wait() {
    return wait_until([&] { return (mode().c_lflag & ICANON) == 0; });
}

bool TerminalRun::wait_for_queued_line_bytes(int count) {
    return wait_until([&] {
        int queued = 0;
        return (mode().c_lflag & ICANON) != 0 && ioctl(slave_, FIONREAD, &queued) == 0 && queued >= count;
    });
}

bool TerminalRun::wait_for_exit() {
    return wait_until([&] { return exited_; });
}

// A failed ASSERT_EQ returns from this function only; the calling test goes on unless it checks
// for the failure.
void TerminalRun::type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Reaches the tool's process alone, whereas a typed Ctrl-C goes to the terminal's whole foreground
// group.
void TerminalRun::send(int signal_number) { kill(child_, signal_number); }

// Once the child has been reaped its process id may be given to another process, so exited_ guards
// the kill.
void TerminalRun::stop() {
    if (exited_) return;
    kill(child_, SIGKILL);
    waitpid(child_, &wait_status_, 0);
    exited_ = true;
}

// wait_status_ starts at 0, which reads as a clean exit, so the value means something only after
// the end was seen.
int TerminalRun::exit_status() const { return status_of(wait_status_); }

struct termios TerminalRun::mode() const {
    struct termios now;
    if (tcgetattr(slave_, &now) != 0) throw std::runtime_error("tcgetattr failed");
    return now;
}

// Leaves the terminal in the changed mode, so compare mode() with initial_mode() before calling
// this. VMIN and VTIME of 0 make read return at once when nothing is left, which ends the loop.
std::string TerminalRun::unread_input() {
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

// Closing the test's slave descriptor lets the master report the end once no process holds the
// terminal. If one still does, five quiet seconds end the loop. mode() and unread_input() cannot
// be used afterwards.
const std::string& TerminalRun::all_output() {
    if (slave_ >= 0) {
        close(slave_);
        slave_ = -1;
    }
    for (;;) {
        struct pollfd p = {master_, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        char buffer[65536];
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) break;
        output_.append(buffer, static_cast<size_t>(got));
    }
    return output_;
}

#endif  // _WIN32

// ESC[31m, A, ESC[0m, B and a newline become two lines: red, tab, A; then default, tab, B\n with
// the newline written as backslash and n.
std::string colour_transcript_from_escapes(const std::string& output) {
    static const char* const names[8] = {"black", "red", "green", "yellow",
                                         "blue", "magenta", "cyan", "white"};
    // An explicit white (37) is told apart from the default foreground
    // (39, or a reset), which is what the tool's ordinary text must use.
    std::string colour = "default";
    std::vector<std::pair<std::string, std::string>> stretches;
    for (size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
            // In ESC[1;31m the part between the bracket and the m is "1;31": 1 matches no case,
            // and 31 picks names[1], red.
            const size_t end = output.find('m', i);
            const std::string params = output.substr(i + 2, end - i - 2);
            std::stringstream list(params);
            std::string part;
            while (std::getline(list, part, ';')) {
                const int code = part.empty() ? 0 : std::stoi(part);
                if (code >= 30 && code <= 37) colour = names[code - 30];
                if (code == 39 || code == 0) colour = "default";
            }
            i = end;
            continue;
        }
        if (output[i] == '\r') continue;
        // A stretch starts only when a character is printed in a new colour, so repeated or unused
        // colour codes do not split the text.
        if (stretches.empty() || stretches.back().first != colour) stretches.push_back({colour, ""});
        stretches.back().second += output[i];
    }
    std::string out;
    for (const auto& [name, text] : stretches) {
        out += name + "\t";
        for (const char c : text) {
            // With these three escaped, each stretch stays on one line and its first tab is the
            // separator.
            if (c == '\n') out += "\\n";
            else if (c == '\t') out += "\\t";
            else if (c == '\\') out += "\\\\";
            else out += c;
        }
        out += "\n";
    }
    return out;
}

// Copies the text piece by piece and leaves out each reason: "could not write a.map; disk full"
// becomes "could not write a.map", and "Failed. No room" becomes "Failed.".
std::string without_failure_reasons(const std::string& text, bool escaped) {
    // Each marker, and where on its line the free text starts: at once
    // after "Failed.", at the "; " after the name of a file not written or
    // read.
    struct Marker {
        std::string text;
        bool after_semicolon;
    };
    static const Marker kMarkers[] = {{"Failed.", false}, {"could not write ", true}, {"could not read ", true}};
    std::string out;
    size_t at = 0;
    while (true) {
        size_t found = std::string::npos;
        const Marker* marker = nullptr;
        for (const Marker& m : kMarkers) {
            const size_t f = text.find(m.text, at);
            // npos is the largest value, so a marker that is absent never wins and the earliest
            // one present does.
            if (f < found) found = f, marker = &m;
        }
        if (marker == nullptr) break;
        size_t end = text.find('\n', found);
        if (escaped) end = std::min(end, text.find("\\n", found));
        if (end == std::string::npos) end = text.size();
        size_t cut = found + marker->text.size();
        if (marker->after_semicolon) {
            const size_t semicolon = text.find("; ", cut);
            // A semicolon on a later line, or none at all, means this line gives no reason and is
            // kept whole.
            cut = semicolon < end ? semicolon : end;
        }
        out.append(text, at, cut - at);
        // Resumes at the line end itself, so the newline is copied with the next piece.
        at = end;
    }
    out.append(text, at, std::string::npos);
    return out;
}

// Lays the stretches out as rows of cells, then writes each row with a colour mark wherever the
// colour changes. Red "ab" followed by default "c" gives [red]ab[default]c.
std::string screen_rows_from_colour_transcript(const std::string& transcript) {
    // The screen's cells: one colour and one character each, row by row.
    std::vector<std::vector<std::pair<std::string, std::string>>> rows(1);
    size_t at = 0;
    while (at < transcript.size()) {
        const size_t tab = transcript.find('\t', at);
        const size_t end = transcript.find('\n', at);
        // A last line without a newline or a tab ends the reading.
        if (tab == std::string::npos || end == std::string::npos || tab > end) break;
        const std::string colour = transcript.substr(at, tab - at);
        for (size_t i = tab + 1; i < end; ++i) {
            char c = transcript[i];
            if (c == '\\' && i + 1 < end) {
                c = transcript[++i];
                if (c == 'n') {
                    rows.emplace_back();
                    continue;
                }
                if (c == 't') c = '\t';
            }
            // A character's UTF-8 continuation bytes stay with its cell.
            if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !rows.back().empty())
                rows.back().back().second += c;
            else
                rows.back().push_back({colour, std::string(1, c)});
        }
        at = end + 1;
    }
    std::string out;
    size_t written_rows = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        auto& cells = rows[r];
        while (!cells.empty() && cells.back().second == " ") cells.pop_back();
        std::string line;
        // Starts empty for every row, so each row that is not blank names its first colour even if
        // the row above ended in it.
        std::string colour;
        for (const auto& [cell_colour, text] : cells) {
            if (cell_colour != colour) line += "[" + cell_colour + "]";
            colour = cell_colour;
            line += text;
        }
        out += line + "\n";
        // Holds a length in bytes, not a number of rows: the size of out after the last row with
        // text. Empty rows between others therefore survive the resize, and those after the last
        // text go.
        if (!line.empty()) written_rows = out.size();
    }
    out.resize(written_rows);
    return out;
}

void copy_tree(const fs::path& from, const fs::path& to) {
    fs::copy(from, to, fs::copy_options::recursive);
    // The top folder is not among the iterator's entries, so it is handled first. Below it, each
    // folder gets its permissions before the iterator steps into it.
    fs::permissions(to, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(to))
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write |
                                          (entry.is_directory() ? fs::perms::owner_exec : fs::perms::none),
                        fs::perm_options::add);
}

// Names missing from actual come first, then unexpected ones, then differences in entries both
// trees have.
std::vector<std::string> compare_trees(const fs::path& actual, const fs::path& expected) {
    std::vector<std::string> differences;
    auto relative_set = [](const fs::path& root) {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            names.push_back(fs::relative(entry.path(), root).string());
        // binary_search below relies on this order.
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto a = relative_set(actual);
    const auto e = relative_set(expected);
    for (const auto& name : e)
        if (!std::binary_search(a.begin(), a.end(), name)) differences.push_back("missing: " + name);
    for (const auto& name : a)
        if (!std::binary_search(e.begin(), e.end(), name)) differences.push_back("unexpected: " + name);
    for (const auto& name : e) {
        if (!std::binary_search(a.begin(), a.end(), name)) continue;
        const fs::path x = actual / name, y = expected / name;
        // Two folders are compared by name alone here; their contents appear as entries of their
        // own.
        if (fs::is_directory(x) != fs::is_directory(y)) {
            differences.push_back("kind differs: " + name);
        } else if (!fs::is_directory(x) && read_file(x) != read_file(y)) {
            differences.push_back("bytes differ: " + name);
        }
    }
    return differences;
}

}  // namespace quorl::testing
