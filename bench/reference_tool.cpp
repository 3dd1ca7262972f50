// The tool with every hot operation in its straightforward version: the
// yardstick of the whole-process benchmark (bench/bench_process.sh).
#include <string>
#include <vector>

#include "console/console.hpp"
#include "cli/driver.hpp"
#include "platform/platform.hpp"
#include "reference/reference.hpp"

int main(int argc, char** argv) {
    quorl::platform::share_one_heap();  // as the tool does
    std::vector<std::string> folders(argv + 1, argv + argc);
    quorl::StdoutConsole console;
    const int status = quorl::run_tool(folders, console, [] { return quorl::platform::read_key(); },
                                       quorl::reference::kernels());
    quorl::platform::finish_console();
    return status;
}
