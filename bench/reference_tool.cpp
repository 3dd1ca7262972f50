// The tool with every hot operation in its straightforward version: the
// yardstick of the whole-process benchmark (bench/bench_process.sh).
#include <functional>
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
    std::function<int()> read_key;
    if (quorl::platform::input_and_output_are_terminal()) read_key = [] { return quorl::platform::read_key(); };
    const int status = quorl::run_tool(folders, console, read_key, quorl::reference::straightforward_operations());
    quorl::platform::finish_console();
    return status;
}
