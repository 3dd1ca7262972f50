// The few services the tool needs from the operating system. Everything
// else in the tool is plain portable C++; only platform_posix.cpp and
// platform_windows.cpp talk to the system for these jobs.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::platform {

// Names, paths and arguments are UTF-8 byte strings on every platform (on
// Windows in the generalised form of wide_names.hpp); the functions below
// turn them into what the system takes.

// The program's arguments (the program name not included), as UTF-8. On
// Windows they are taken from the wide command line, as argv holds them
// in the ANSI code page only.
std::vector<std::string> program_arguments(int argc, char** argv);

// Called once at the start: one heap for every thread of the process.
// The tool's helper threads allocate what the main thread frees and the
// other way round; with a heap of their own (the GNU C library's default)
// what one thread freed is kept for that thread alone, and the process
// holds more memory than it uses. A no-op where the allocator shares.
void share_one_heap();

// Tells the system that the bytes [start, start + bytes) of memory the
// process owns are about to be written: Linux (5.14 on) gives them their
// pages now in one call (madvise MADV_POPULATE_WRITE) instead of one page
// fault each as they are first written; the pages around the range's ends
// are taken as well. Elsewhere, and on older kernels, nothing is done: the
// pages come one fault at a time. Contents are left as they are.
void prepare_for_writing(void* start, std::size_t bytes);

// Asks the system to back the memory [start, start + bytes) by large
// pages (kLargePageBytes, zeroed_memory.hpp) as it is first touched: for
// tables that are filled densely and read at random, where small pages
// would cost a fault and an address translation miss each. Only the whole large pages inside the range are
// asked for. Linux (transparent huge pages); elsewhere nothing is done.
void prefer_large_pages(void* start, std::size_t bytes);

// Writes text (UTF-8) to standard output. A Windows console is given the
// text as UTF-16, so that it shows every name whatever its code page;
// anywhere else the bytes go out as they are (through the C library, so
// a Windows file or pipe gets CR LF line ends as always).
void write_output(std::string_view text);

// Flushes standard output, then shows the text printed after it in the
// given foreground/background colour codes (1 red, 2 green, 3 blue,
// 4 yellow, 5 magenta, 6 cyan, 7 white, anything else black). Returns
// false when standard output is not a console (the text then simply has
// no colour).
bool set_console_colour(unsigned foreground, unsigned background);

// Called once after the tool's last output: leaves the terminal in its
// own colours where that is needed (a no-op on the Windows console,
// which the tool leaves white on black).
void finish_console();

// Whether a person is at a terminal to answer the closing key wait: both
// standard input and standard output are a terminal (on Windows both a
// console). A run with either redirected (a script, "> log.txt",
// "< /dev/null"), or with no terminal at all, is not waited at.
bool input_and_output_are_terminal();

// Waits for one key press on the console and returns its character code
// 0..255. Keys without a character give 0 or 224, as on the Windows
// console. POSIX reads the controlling terminal (never standard input);
// Windows the console. Returns 0 at once when there is none to read from.
int read_key();

// Makes the path (absolute, or relative to the current directory) the
// current directory. Fails for anything but an existing, accessible folder.
bool change_directory(const std::string& path);

// The full path of the current directory, or nothing when it cannot be read.
std::optional<std::string> current_directory();

// Goes back, when it goes, to the directory that was current when it was
// made: for a program that enters several folders in turn.
class DirectoryGuard {
public:
    DirectoryGuard() : previous_(current_directory()) {}
    ~DirectoryGuard() {
        if (previous_) change_directory(*previous_);
    }
    DirectoryGuard(const DirectoryGuard&) = delete;
    DirectoryGuard& operator=(const DirectoryGuard&) = delete;

private:
    std::optional<std::string> previous_;
};

// The full path of the folder at path as current_directory() gives it
// inside the folder (its letter case too), the current directory as it
// was afterwards; nothing when the folder cannot be entered.
inline std::optional<std::string> directory_full_path(const std::string& path) {
    DirectoryGuard back;
    if (!change_directory(path)) return std::nullopt;
    return current_directory();
}

// The separator current_directory() uses between path components.
char path_separator();

// The names of all entries of the current directory ("." and ".."
// excluded), in no particular order; nothing when it cannot be listed.
std::optional<std::vector<std::string>> list_current_directory();
// The same of the folder at path, the current directory unchanged.
std::optional<std::vector<std::string>> list_directory(const std::string& path);

// The path the standard library needs for a name (for std::filesystem
// and the file streams).
std::filesystem::path file_path(const std::string& name);

// The name a path from the standard library stands for (the inverse of
// file_path): what the tool prints and hands back to these functions.
std::string path_name(const std::filesystem::path& path);

// std::fopen of a name.
std::FILE* open_file(const std::string& name, const char* mode);

// Whether this process may replace the file under name: true when nothing
// of that name exists, or when the file may be written (POSIX: access()
// with W_OK, so root may; Windows: neither the read-only attribute nor
// the file's access rights forbid writing). A file a user marked
// read-only is left as it is.
bool may_replace(const std::string& name);

// Renames from to to, replacing an existing file of that name at once.
bool replace_file(const std::string& from, const std::string& to);

// Sends what was written to an open file on to the disk: the C library's
// buffer to the system, then the system's cache to the disk (POSIX fsync,
// Windows FlushFileBuffers). Returns when the disk has the bytes, or false
// when the system reports that it could not put them there.
bool flush_to_disk(std::FILE* file);

// Sends the folder that holds name (the current directory for a name
// without a folder part) on to the disk, so that a file just renamed into
// it is found under its new name after a power cut. POSIX: fsync of the
// folder; false when it cannot be opened or flushed (some file systems
// refuse). Windows offers no supported way to flush a folder: nothing is
// done there and the answer is true.
bool flush_folder_of(const std::string& name);

// Deletes a file; false when it could not be deleted.
bool remove_file(const std::string& name);

// ------------------------------------------------------------ the desktop
// Only the companions take these, quorl-view and quorl-palette
// (desktop_posix.cpp, desktop_windows.cpp).

// Whether the program's console window is its own: Explorer started it (a
// folder dropped on it, a double click), and the window closes when the
// program ends. Windows only (the console's process list holds this
// process alone); false elsewhere.
bool console_is_own();

enum class OpenResult {
    kOpened,    // handed to the program that shows it
    kNoOpener,  // there is nothing to open it with (no xdg-open)
    kFailed,    // the opener refused or failed
};
// Opens a file (a page) in what the desktop opens it with, the default
// browser for a page. Windows: ShellExecute. Elsewhere: xdg-open, started
// with the path as its one argument (never through a shell), and given a
// few seconds to report a failure; one still running then has handed the
// file on.
OpenResult open_on_desktop(const std::string& path);

}  // namespace quorl::platform
