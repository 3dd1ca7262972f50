#include <exception>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "platform/platform.hpp"
#include "view/viewer.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args = quorl::platform::program_arguments(argc, argv);
    quorl::StdoutConsole console;
    // Folders dropped on the program in Explorer: its window is its own.
    // The pages open by themselves; the window stays open only when
    // something went wrong, so that the message can be read.
    const bool from_explorer =
        quorl::platform::console_is_own() && quorl::platform::input_and_output_are_terminal();
    int status = quorl::view::kBadInput;
    // What no folder's own handling caught (memory running out) ends the
    // program with a message, never with an abort.
    try {
        status = quorl::view::run_viewer(args, console, from_explorer);
    } catch (const std::exception& error) {
        console.line_in(quorl::kRed, std::string("quorl-view: ") + error.what());
    }
    if (from_explorer && status == quorl::view::kBadInput) {
        console.line_in(quorl::kWhite, "press a key to close this window");
        quorl::platform::read_key();
    }
    quorl::platform::finish_console();
    return status;
}
