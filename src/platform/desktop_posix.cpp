// The desktop on POSIX systems: pages are opened through xdg-open, a
// program started with an argument vector (no shell sees the path).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/platform.hpp"

extern char** environ;

namespace quorl::platform {
namespace {

const char kOpener[] = "xdg-open";
// How long the opener is given to report a failure, in steps of 50 ms.
constexpr int kWaitSteps = 60;
// The status a shell gives when it cannot find or run the command.
constexpr int kNotRun = 127;

}  // namespace

bool console_is_own() { return false; }

OpenResult open_on_desktop(const std::string& path) {
    std::string program = kOpener, argument = path;
    char* const argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = -1;
    const int error = posix_spawnp(&child, kOpener, nullptr, nullptr, argv, environ);
    if (error == ENOENT) return OpenResult::kNoOpener;
    if (error != 0) return OpenResult::kFailed;
    for (int step = 0; step < kWaitSteps; ++step) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return OpenResult::kOpened;
            if (WIFEXITED(status) && WEXITSTATUS(status) == kNotRun) return OpenResult::kNoOpener;
            return OpenResult::kFailed;
        }
        if (done < 0 && errno != EINTR) return OpenResult::kOpened;
        usleep(50000);
    }
    // Still running: the browser it started holds the page now.
    return OpenResult::kOpened;
}

}  // namespace quorl::platform
