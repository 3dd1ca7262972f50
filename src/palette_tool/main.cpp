#include <exception>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "palette_tool/palette_tool.hpp"
#include "companion/command_line.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
    quorl::platform::share_one_heap();
    const std::vector<std::string> args = quorl::platform::program_arguments(argc, argv);
    quorl::StdoutConsole console;
    int status = quorl::palette_tool::kBadInput;
    // What no folder's own handling caught (memory running out) ends the
    // program with a message, never with an abort.
    try {
        status = quorl::palette_tool::run_palette_tool(args, console);
    } catch (const std::exception& error) {
        console.line_in(quorl::kRed, std::string("quorl-palette: ") + error.what());
    }
    // Started from Explorer (folders dropped on the program): the console is
    // its own, and closes with it unless it waits.
    if (quorl::companion::started_from_explorer()) quorl::companion::wait_before_closing(console);
    quorl::platform::finish_console();
    return status;
}
