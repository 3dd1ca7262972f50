#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorl {

class Console;
struct Kernels;

// The tool's whole run over its folder arguments (the program name not
// included). Returns the exit status: the code of the key that ends the
// run, or 0 after the fatal stop without arguments.
int run_tool(const std::vector<std::string>& folders, Console& console,
             const std::function<int()>& read_key);
// The same run with the given hot operations (the benchmark's yardstick
// runs the straightforward ones).
int run_tool(const std::vector<std::string>& folders, Console& console,
             const std::function<int()>& read_key, const Kernels& kernels);

// What the arguments ask for besides a run: an argument that is exactly
// "--help" or "-h" (or "/?" where that is the system's way) asks for the
// usage text, "--version" for the name and version. A folder really named
// so is reached as "./--help". Help wins over the version.
enum class InfoRequest { kNone, kHelp, kVersion };
InfoRequest info_request(const std::vector<std::string>& arguments, bool slash_question_is_help);

std::string usage_text();
std::string version_text();

// The text after the last separator of a full path ("" for a root).
std::string folder_name_of(const std::string& full_path, char separator);

}  // namespace quorl
