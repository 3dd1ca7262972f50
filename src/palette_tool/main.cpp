#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "console/console.hpp"
#include "palette_tool/palette_tool.hpp"
#include "platform/platform.hpp"

namespace {

// Started from Explorer (folders dropped on the program): the console is
// its own, and closes with it unless it waits.
bool own_console_window() {
#if defined(_WIN32)
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
#else
    return false;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    quorl::platform::share_one_heap();
    const std::vector<std::string> args = quorl::platform::program_arguments(argc, argv);
    quorl::StdoutConsole console;
    const int status = quorl::palette_tool::run_palette_tool(args, console);
    if (own_console_window() && quorl::platform::input_and_output_are_terminal()) {
        console.line_in(quorl::kWhite, "press a key to close this window");
        quorl::platform::read_key();
    }
    quorl::platform::finish_console();
    return status;
}
