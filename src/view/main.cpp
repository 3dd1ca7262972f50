#include <exception>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "companion/command_line.hpp"
#include "platform/platform.hpp"
#include "view/viewer.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args = quorl::platform::program_arguments(argc, argv);
    quorl::StdoutConsole console;
    // Folders dropped on the program in Explorer: its window is its own.
    // The pages open by themselves; the window stays open only when
    // something went wrong, so that the message can be read.
    const bool from_explorer = quorl::companion::started_from_explorer();
    int status = quorl::view::kBadInput;
    // What no folder's own handling caught (memory running out) ends the
    // program with a message, never with an abort.
    try {
        status = quorl::view::run_viewer(args, console, from_explorer);
    } catch (const std::exception& error) {
        console.line_in(quorl::kRed, std::string("quorl-view: ") + error.what());
    }
    if (from_explorer && status == quorl::view::kBadInput) quorl::companion::wait_before_closing(console);
    quorl::platform::finish_console();
    return status;
}
