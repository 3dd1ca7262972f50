// quorl-view: pictures of what the tool made in a folder, and what is
// stale or wrong there, written beside it without touching its files.
#pragma once

#include <string>
#include <vector>

namespace quorl {
class Console;
}

namespace quorl::view {

inline constexpr int kNoFinding = 0;
inline constexpr int kFindings = 1;
inline constexpr int kBadInput = 2;

// The whole command over its arguments (the program name not included):
// FOLDER... [--out DIR] [--open], or --help. Returns the exit status, the
// worst of the folders'. The current directory is the same afterwards.
// Started from Explorer, it opens the pages as --open does.
int run_viewer(const std::vector<std::string>& args, Console& console, bool started_from_explorer = false);

}  // namespace quorl::view
