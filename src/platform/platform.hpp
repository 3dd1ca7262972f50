// The few services the tool needs from the operating system. Everything
// else in the tool is plain portable C++; only platform_posix.cpp and
// platform_windows.cpp talk to the system for these jobs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorl::platform {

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

// Waits for one key press on the console itself (never standard input)
// and returns its character code 0..255. Keys without a character give
// 0 or 224, as on the Windows console. Returns 0 at once when there is
// no console to read from.
int read_key();

// Makes the path (absolute, or relative to the current directory) the
// current directory. Fails for anything but an existing, accessible folder.
bool change_directory(const std::string& path);

// The full path of the current directory, or nothing when it cannot be read.
std::optional<std::string> current_directory();

// The separator current_directory() uses between path components.
char path_separator();

// The names of all entries of the current directory ("." and ".."
// excluded), in no particular order; nothing when it cannot be listed.
std::optional<std::vector<std::string>> list_current_directory();

}  // namespace quorl::platform
