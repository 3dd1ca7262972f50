#include <exception>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "palette_tool/palette_tool.hpp"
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
    if (quorl::platform::console_is_own() && quorl::platform::input_and_output_are_terminal()) {
        console.line_in(quorl::kWhite, "press a key to close this window");
        quorl::platform::read_key();
    }
    quorl::platform::finish_console();
    return status;
}
