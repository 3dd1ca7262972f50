/*
 * Turns the command-line words into folders and flags, then into a message and an end status. What
 * read_arguments returns goes into answer_before_folders, which answers whatever is not a run over
 * folders; the last two functions deal with a console window that closes with the program.
 */
#include "companion/command_line.hpp"

#include "platform/platform.hpp"

namespace quorl::companion {

std::optional<std::string> read_arguments(const std::vector<std::string>& args, UnknownFrom unknown,
                                          const OwnOption& own, CommonArguments& common) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<std::string> wrong;
        if (a == "--help" || a == "-h") {
            common.help = true;
        } else if (a == "--version") {
            common.version = true;
        } else if (own(args, i, wrong)) {
            // The message counts only when own took the option; own may also have moved i past a
            // value.
            if (wrong) return wrong;
        } else if (a.size() > 1 && a[0] == '-' && (unknown == UnknownFrom::kOneDash || a[1] == '-')) {
            // A lone "-" does not end here but becomes a folder, and with kTwoDashes so does "-x".
            return "unknown option " + a;
        } else {
            common.folders.push_back(a);
        }
    }
    if (!common.help && !common.version && common.folders.empty()) return "no folder given";
    return std::nullopt;
}

// A wrong argument is answered before help, so --help with a bad option still ends with bad_input.
std::optional<int> answer_before_folders(const ProgramWords& program, const std::optional<std::string>& wrong,
                                         const CommonArguments& common, Console& console) {
    if (wrong) {
        console.line_in(kRed, program.name + ": " + *wrong);
        console.write(program.usage);
        return program.bad_input;
    }
    if (common.help) {
        console.set_colour(kGreen);
        console.write(program.usage);
        return program.done;
    }
    if (common.version) {
        console.set_colour(kGreen);
        console.write(program.version_line + "\n");
        return program.done;
    }
    return std::nullopt;
}

bool started_from_explorer() {
    return platform::console_is_own() && platform::input_and_output_are_terminal();
}

void wait_before_closing(Console& console) {
    console.line_in(kWhite, "press a key to close this window");
    platform::read_key();
}

}  // namespace quorl::companion
