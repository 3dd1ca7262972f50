// Helpers the tests share: scratch folders, small image files made in
// code, and running the built tool without a terminal or in a
// pseudo-terminal of our own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "formats/formats.hpp"

namespace quorl {
// Failure messages show a console stretch as its colour and text.
void PrintTo(const CaptureConsole::Segment& segment, std::ostream* out);

// A decoder's answer in the short form many tests compare: the bits of a
// decoded bitmap (24 or 8) or 0; 1 for a decoded TGA or 0.
inline int bmp_result(const Decoded& decoded) { return decoded ? decoded.bits : 0; }
inline int tga_result(const Decoded& decoded) { return decoded ? 1 : 0; }
}  // namespace quorl

namespace quorl::testing {

using Bytes = std::vector<std::uint8_t>;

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

// Files in the old tools' fixed layouts. Rows are given in file order
// (the first row stored first), pixels as blue, green, red (, alpha).
Bytes make_bmp24(int width, int height, const Bytes& file_rows);
// table: 256 entries of blue, green, red (768 bytes; missing bytes are 0).
Bytes make_bmp8(int width, int height, const Bytes& table, const Bytes& file_rows);
Bytes make_tga(int width, int height, int depth, const Bytes& file_rows);

// A solid-colour 24-bit bitmap (bottom-up, no row padding).
Bytes solid_bmp24(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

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

// Tests that need a POSIX pseudo-terminal are skipped in the Windows run
// (use in the test body, where GoogleTest is included).
#ifdef _WIN32
#define QUORL_SKIP_WITHOUT_PTY() GTEST_SKIP() << "needs a POSIX pseudo-terminal"
#else
#define QUORL_SKIP_WITHOUT_PTY() static_cast<void>(0)
#endif

// Runs the built tool in a pseudo-terminal that becomes its controlling
// terminal; once the output contains wait_for, key is typed. The output is
// returned as the terminal received it (escapes included, output
// post-processing off so line ends stay "\n").
RunResult run_tool_in_pty(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                          const std::string& wait_for, const std::string& key,
                          const std::vector<std::string>& extra_env = {});

// A coloured transcript ("colour<TAB>text" stretches, as recorded) as a
// screen shows it: one line per row, each stretch of one colour in the row
// as "[colour]text", blanks at the end of a row and empty rows at the end
// dropped. The Windows console tests compare screens in this form.
std::string screen_rows_from_colour_transcript(const std::string& transcript);

#ifdef _WIN32
// Runs the built tool in a console of its own (hidden), with key typed
// into the console before it starts: "" none, one character, or "<up>" /
// "<f1>" for keys without a character. Standard input is the console, or
// NUL when input_from_console is false. The output is the console's screen
// afterwards in the form of screen_rows_from_colour_transcript; the exit
// status is -1 when the tool was still waiting a minute later.
RunResult run_tool_in_console(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                              const std::string& key, bool input_from_console = true);
#endif

// Turns output with SGR colour escapes into the golden transcript form:
// one line per stretch of one foreground colour, "colour<TAB>text".
std::string colour_transcript_from_escapes(const std::string& output);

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
