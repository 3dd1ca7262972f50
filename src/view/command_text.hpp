// The words the companions print: folder names inside commands to paste,
// quoted for the shell the modder types them into, and console lines
// wrapped at word boundaries.
#pragma once

#include <string>
#include <vector>

namespace quorl::view {

enum class Shell {
    kPosix,    // sh and its kin: single quotes hold every byte as it is
    kWindows,  // both cmd and PowerShell: double quotes, with what neither treats specially
};

#ifdef _WIN32
inline constexpr Shell kModderShell = Shell::kWindows;
#else
inline constexpr Shell kModderShell = Shell::kPosix;
#endif

// A command to paste with a folder's name as its last word. When the
// shell cannot be handed the name safely in quotes (on Windows a name
// holding ", $, `, % or !), the command ends in FOLDER and by_hand says
// which folder to type there.
struct FolderCommand {
    std::string line;
    std::string by_hand;  // empty when line is complete
};

// The folder's name as one argument of the shell: left bare when it holds
// only letters, digits and . _ - + , : @ = /, else quoted. A name starting
// with - gets ./ (.\ on Windows) so that it is not taken for an option.
// Empty when the shell cannot be given it in quotes.
std::string shell_word(const std::string& folder, Shell shell = kModderShell);

// program (with its options) and then the folder.
FolderCommand folder_command(const std::string& program, const std::string& folder, Shell shell = kModderShell);

// The command as printed: its line, then where needed the line that says
// which folder to type in place of FOLDER.
std::vector<std::string> command_lines(const FolderCommand& command);

// How many columns a text takes on a terminal: a character one, a wide one
// (East Asian wide and full-width forms, emoji) two, a byte that does not
// start or continue a UTF-8 character one.
size_t display_width(const std::string& text);

inline constexpr size_t kConsoleColumns = 79;

// text broken at spaces into lines of at most width columns; the first
// line starts with first, the others with indent. A word longer than a
// line stands on a line of its own, unbroken.
std::vector<std::string> wrap_words(const std::string& text, const std::string& first, const std::string& indent,
                                    size_t width = kConsoleColumns);

}  // namespace quorl::view
