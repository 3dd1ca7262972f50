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
// and standard input from /dev/null.
RunResult run_tool_detached(const std::vector<std::string>& args, const std::filesystem::path& cwd);

// Runs the built tool in a pseudo-terminal that becomes its controlling
// terminal; once the output contains wait_for, key is typed. The output is
// returned as the terminal received it (escapes included, output
// post-processing off so line ends stay "\n").
RunResult run_tool_in_pty(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                          const std::string& wait_for, const std::string& key,
                          const std::vector<std::string>& extra_env = {});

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
