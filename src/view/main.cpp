#include <string>
#include <vector>

#include "console/console.hpp"
#include "platform/platform.hpp"
#include "view/viewer.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args = quorl::platform::program_arguments(argc, argv);
    quorl::StdoutConsole console;
    const int status = quorl::view::run_viewer(args, console);
    quorl::platform::finish_console();
    return status;
}
