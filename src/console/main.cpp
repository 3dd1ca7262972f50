/*
 * Hands the program's arguments to run_tool as folders, and holds its status until finish_console
 * has run after the last output.
 */
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/driver.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> folders = quorl::platform::program_arguments(argc, argv);
    quorl::StdoutConsole console;
    const int status = quorl::run_tool(folders, console, [] { return quorl::platform::read_key(); });
    quorl::platform::finish_console();
    return status;
}
