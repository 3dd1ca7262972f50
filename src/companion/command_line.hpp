// What the companions' command lines have in common: --help and
// --version, options a program does not know, and the start from
// Explorer (folders dropped on the program), whose console window is the
// program's own and closes with it unless it waits.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"

namespace quorl::companion {

struct CommonArguments {
    std::vector<std::string> folders;
    bool help = false;     // --help or -h
    bool version = false;  // --version
};

// Takes the program's own option at args[i] (and any value after it,
// moving i on past it) and says so; sets wrong when the option is
// malformed.
using OwnOption =
    std::function<bool(const std::vector<std::string>& args, size_t& i, std::optional<std::string>& wrong)>;

// What starts an option the program does not know: any word from "-" on,
// or only from "--" on (a single dash then starts a folder's name).
enum class UnknownFrom { kOneDash, kTwoDashes };

// Reads the arguments in order: --help, -h, --version, the program's own
// options, unknown options (the message is "unknown option X") and
// folders. A run with neither help, version nor a folder is "no folder
// given". The message of the first wrong argument, or nothing.
std::optional<std::string> read_arguments(const std::vector<std::string>& args, UnknownFrom unknown,
                                          const OwnOption& own, CommonArguments& common);

// How a companion names itself: "quorl-view", its --version line and its
// usage text, and the statuses it ends with.
struct ProgramWords {
    std::string name;
    std::string version_line;
    const char* usage = "";
    int done = 0;
    int bad_input = 2;
};

// Before any folder: a wrong argument is said in red with the usage after
// it; --help prints the usage, --version the version line. The status to
// end with, or nothing when the folders are to be done.
std::optional<int> answer_before_folders(const ProgramWords& program, const std::optional<std::string>& wrong,
                                         const CommonArguments& common, Console& console);

// Whether Explorer started the program: its console window is its own, and
// both ends of it are the terminal.
bool started_from_explorer();
// Keeps the window open until a key is pressed, saying so.
void wait_before_closing(Console& console);

}  // namespace quorl::companion
