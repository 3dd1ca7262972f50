#include <functional>
#include <string>
#include <vector>

#include "cli/driver.hpp"
#include "console/console.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
    quorl::platform::share_one_heap();
    const std::vector<std::string> arguments = quorl::platform::program_arguments(argc, argv);
    quorl::StdoutConsole console;
#if defined(_WIN32)
    constexpr bool kSlashQuestionIsHelp = true;
#else
    constexpr bool kSlashQuestionIsHelp = false;
#endif
    // Asked for help or the version: answer and go, no folder, no key wait.
    switch (quorl::info_request(arguments, kSlashQuestionIsHelp)) {
        case quorl::InfoRequest::kHelp: console.write(quorl::usage_text()); return 0;
        case quorl::InfoRequest::kVersion: console.write(quorl::version_text()); return 0;
        case quorl::InfoRequest::kNone: break;
    }
    // The closing key wait is for a person at a terminal; a script gets an
    // exit status that says how the run went.
    std::function<int()> read_key;
    if (quorl::platform::input_and_output_are_terminal()) read_key = [] { return quorl::platform::read_key(); };
    const int status = quorl::run_tool(arguments, console, read_key);
    quorl::platform::finish_console();
    return status;
}
