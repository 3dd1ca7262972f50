#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rules/folder.hpp"  // folder_name_of

namespace quorl {

class Console;
struct HotOperations;

// Exit statuses of a run nobody waits at: everything went through;
// something failed (a folder refused, a texture not converted, a file not
// read or written); no folder was given.
constexpr int kStatusAllWent = 0;
constexpr int kStatusFailed = 1;
constexpr int kStatusNoFolder = 2;

// The tool's whole run over its folder arguments (the program name not
// included). read_key is given when a person is at the terminal: the run
// ends waiting for a key, and the key's code is the exit status (0 after
// the fatal stop without arguments). Without it nothing waits and the
// status is one of the above.
int run_tool(const std::vector<std::string>& folders, Console& console,
             const std::function<int()>& read_key);
// The same run with the given hot operations (the benchmark's yardstick
// runs the straightforward ones).
int run_tool(const std::vector<std::string>& folders, Console& console,
             const std::function<int()>& read_key, const HotOperations& operations);

// What the arguments ask for besides a run: an argument that is exactly
// "--help" or "-h" (or "/?" where that is the system's way) asks for the
// usage text, "--version" for the name and version. A folder really named
// so is reached as "./--help". Help wins over the version.
enum class InfoRequest { kNone, kHelp, kVersion };
InfoRequest info_request(const std::vector<std::string>& arguments, bool slash_question_is_help);

std::string usage_text();
std::string version_text();

// Whether an argument that is no folder from the folder processed before
// it is looked for once more from where the run started: any non-empty
// argument not starting with "/" (on Windows also neither "\\" nor a
// drive letter and colon).
bool is_relative_argument(const std::string& argument, bool windows_paths);

}  // namespace quorl
