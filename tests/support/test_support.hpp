// Helpers the tests share: scratch folders, small image files made in
// code (support/image_files.hpp), and running the built tool without a
// terminal or in a pseudo-terminal of our own.
#pragma once

#ifndef _WIN32
#include <sys/types.h>
#include <termios.h>
#endif

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "formats/formats.hpp"
#include "palette/palette_generation.hpp"
#include "support/image_files.hpp"

namespace quorl {
// Failure messages show a console stretch as its colour and text, and a
// colour as (red,green,blue).
void PrintTo(const CaptureConsole::Segment& segment, std::ostream* out);
void PrintTo(const Rgb& colour, std::ostream* out);

// A decoder's answer in the short form many tests compare: the bits of a
// decoded bitmap (24 or 8) or 0; 1 for a decoded TGA or 0.
inline int bmp_result(const Decoded& decoded) { return decoded ? decoded.bits : 0; }
inline int tga_result(const Decoded& decoded) { return decoded ? 1 : 0; }
}  // namespace quorl

namespace quorl::testing {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Makes dir the current directory for the lifetime of the object.
class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const std::filesystem::path& dir);
    ~ScopedCurrentDirectory();

private:
    std::filesystem::path previous_;
};

// A path's text as the tool writes names: UTF-8 on every platform (the
// inverse of platform::file_path, which makes a path of such a name).
std::string name_of(const std::filesystem::path& path);

void write_file(const std::filesystem::path& path, const Bytes& data);
void write_text(const std::filesystem::path& path, const std::string& text);
Bytes read_file(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);

// What is wrong with a file that a run over the folder called folder
// wrote, judged by the whole form of its kind (the palette, a table,
// trn.txt, a .map); "" when it is whole, and a complaint for a name the
// tool does not write.
std::string damage_of_output(const std::string& folder, const std::string& name, const Bytes& bytes);

// One 32 MiB histogram for the whole test program, cleared for each use
// (a new one per case spends most of its time having its pages mapped).
ColourHistogram& fresh_histogram();

struct RunResult {
    std::string output;  // everything written to standard output
    int exit_status = -1;  // exit code, or 128 + signal
};

// Runs the built tool in cwd with no controlling terminal (its own session)
// and standard input from /dev/null. On Windows: with no console, input
// from NUL, and the output's CR LF line ends taken as LF (a bare LF is a
// test failure).
// Who runs the tool: this process's user, or, when that is root on POSIX,
// the user nobody, for whom file permissions hold (the exit status is 125
// when the switch fails, 127 when nobody may not start the tool).
// Windows runs it as this user either way: the read-only attribute binds
// every user.
enum class RunAs { kSelf, kUnprivileged };
RunResult run_tool_detached(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                            RunAs who = RunAs::kSelf);
// The same for another of the project's programs (quorl-view), given by
// the path the build wrote it to.
RunResult run_program_detached(const std::string& program, const std::vector<std::string>& args,
                               const std::filesystem::path& cwd, RunAs who = RunAs::kSelf);

// Tests that need a POSIX pseudo-terminal are skipped in the Windows run
// (use in the test body, where GoogleTest is included).
#ifdef _WIN32
#define QUORL_SKIP_WITHOUT_PTY() GTEST_SKIP() << "needs a POSIX pseudo-terminal"
#else
#define QUORL_SKIP_WITHOUT_PTY() static_cast<void>(0)
#endif

// Runs the built tool in a pseudo-terminal that becomes its controlling
// terminal, standard input and standard output; once the output contains wait_for and the tool is in its key
// wait, key is typed. The output is returned as the terminal received it
// (escapes included, output post-processing off so line ends stay "\n").
// A TerminalRun underneath.
RunResult run_tool_in_pty(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                          const std::string& wait_for, const std::string& key,
                          const std::vector<std::string>& extra_env = {});

#ifndef _WIN32
struct TerminalOptions {
    std::vector<std::string> extra_env = {};  // "NAME=value" set for the tool
    int ignored_signal = 0;                   // a signal the tool starts with ignored (0: none)
    // Standard input and output are the terminal, as for a command typed
    // at it; input can come from /dev/null instead ("< /dev/null"), and
    // output go to a file (as "> log.txt" sends it).
    bool input_from_terminal = true;
    std::string output_file = {};
};

// One run of the built tool in a pseudo-terminal of our own, for tests
// that go step by step: wait for some output or for the key wait, type,
// send signals. The test keeps the terminal's slave side open after the
// tool has gone, to see the mode it was left in and any input nobody
// read. The terminal is the tool's controlling terminal and, unless the
// options say otherwise, its standard input and output; NO_COLOR is unset. Every wait gives up two minutes after the start (a
// safety net: the tool is then killed when the object goes).
class TerminalRun {
public:
    TerminalRun(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                const TerminalOptions& options = {});
    ~TerminalRun();
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    // Each wait reads the tool's output meanwhile; false when the tool
    // ended first or the safety net ran out.
    bool wait_for_output(const std::string& text);
    // The tool is in its key wait once it has switched canonical input off
    // (it drops earlier input just before doing so).
    bool wait_for_key_wait();
    // Complete lines waiting to be read while the terminal is canonical.
    bool wait_for_queued_line_bytes(int count);
    bool wait_for_exit();

    // Writes the bytes to the terminal at once, as typed keys.
    void type(const std::string& bytes);
    void send(int signal_number);
    // Kills the tool if it is still running and waits for it.
    void stop();

    // waitpid's status, once wait_for_exit or stop has seen the tool end.
    int wait_status() const { return wait_status_; }
    // The exit code, or 128 + the signal that ended the tool.
    int exit_status() const;

    struct termios mode() const;
    const struct termios& initial_mode() const { return initial_mode_; }

    // Input that arrived and was never read. In canonical mode FIONREAD and
    // read() only show completed lines, and an escape sequence has no line
    // end, so the terminal is switched to non-canonical (without a flush)
    // first: the bytes of an unfinished line then become readable.
    std::string unread_input();

    // Everything the tool wrote; closes the slave side, after which the
    // master reads what is left and then fails.
    const std::string& all_output();

private:
    template <typename Condition>
    bool wait_until(Condition done);

    int master_ = -1;
    int slave_ = -1;
    pid_t child_ = -1;
    bool exited_ = false;
    int wait_status_ = 0;
    struct termios initial_mode_;
    std::string output_;
    std::chrono::steady_clock::time_point deadline_;
};
#endif

// A coloured transcript ("colour<TAB>text" stretches, as recorded) as a
// screen shows it: one line per row, each stretch of one colour in the row
// as "[colour]text", blanks at the end of a row and empty rows at the end
// dropped. The Windows console tests compare screens in this form.
std::string screen_rows_from_colour_transcript(const std::string& transcript);

#ifdef _WIN32
// Runs the built tool in a console of its own (hidden), with key typed
// into the console before it starts: "" none, one character, or "<up>" /
// "<f1>" for keys without a character. Standard input and output are the
// console, or one of them NUL. The output is the console's screen
// afterwards in the form of screen_rows_from_colour_transcript; the exit
// status is -1 when the tool was still waiting a minute later.
enum class ConsoleStreams { kBoth, kInputFromNul, kOutputToNul };
RunResult run_tool_in_console(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                              const std::string& key, ConsoleStreams streams = ConsoleStreams::kBoth);
#endif

// Turns output with SGR colour escapes into the golden transcript form:
// one line per stretch of one foreground colour, "colour<TAB>text".
std::string colour_transcript_from_escapes(const std::string& output);

// The text with the reasons left out, which are free text in the recorded
// runs: what follows "Failed." on its line, and what follows "; " on a line
// "could not write NAME" or "could not read NAME". Lines end at a newline,
// or in a colour transcript (escaped) at its written "\n".
std::string without_failure_reasons(const std::string& text, bool escaped = false);

// What the tool says after "could not write NAME" or "could not read NAME"
// when a folder stands under the name, or the file is marked read-only.
inline const std::string kFolderInTheWay =
    "; a folder of that name is in the way: move or rename that folder and run quorl again";
inline const std::string kMarkedReadOnly =
    "; it is marked read-only: clear its read-only flag (or delete it) and run quorl again";

std::string binary_path();
std::filesystem::path golden_dir();
std::filesystem::path fixture_dir();

// Copies a folder tree and makes every copy writable.
void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to);

// The differences between two trees (names, kinds and file bytes), one
// line each; empty when they are the same.
std::vector<std::string> compare_trees(const std::filesystem::path& actual,
                                       const std::filesystem::path& expected);

}  // namespace quorl::testing
