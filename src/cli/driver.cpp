#include "cli/driver.hpp"

#include <optional>

#include "console/console.hpp"
#include "console/product.hpp"
#include "pipeline/folder_run.hpp"
#include "pipeline/run_context.hpp"
#include "platform/platform.hpp"
#include "rules/folder.hpp"

namespace quorl {
namespace {

const char kHyphens[] = "-------------------------------------------------------------------------------\n";

void print_banner(Console& console) {
    console.set_colour(kGreen);
    console.write("===============================================================================\n");
    // write_in puts the console back to green, so the closing rule below needs no colour call.
    console.write_in(kWhite, std::string(15, ' ') + kProductTitle + "   \n");
    // 70 signs, a space, the six characters of v0.34a and " =" make 79 columns; a version of
    // another length moves the right edge.
    console.write(std::string(70, '=') + " " + kProductVersion + " =\n\n");
}

// The one fatal stop: no folder to work on.
int stop_with_message(Console& console, const std::string& message,
                      const std::function<int()>& read_key) {
    console.set_colour(kRed);
    console.write(message + "\n\nTap the keyboard on your way out...\n");
    // Calling an empty std::function throws, so an absent reader is tested for and skipped.
    if (read_key) read_key();
    console.set_colour(kWhite);
    // The key's code is dropped here: the status is 0 whichever key was pressed, and 2 when nobody
    // was waited for.
    return read_key ? 0 : kStatusNoFolder;
}

// Makes the argument the current directory: looked for from the folder
// processed before it, and when it is no folder there, a relative argument
// once more from the directory the run started in (so that "quorl Meadow
// Swamp" from the folder holding both takes both). The full path of the
// folder reached, or nothing when both fail and the current directory is
// where it was.
std::optional<std::string> enter_folder(const std::string& argument, const std::optional<std::string>& start) {
    // The name is asked back from the system, not taken from the argument, so that "." or ".."
    // also ends up as a full path.
    if (platform::change_directory(argument)) return platform::current_directory();
    // start has no value when the starting directory could not be read. An absolute argument stops
    // here too, because joined to start it would name a different folder.
    if (!start || !is_relative_argument(argument, platform::path_separator() == '\\')) return std::nullopt;
    std::string from_start = *start;
    // A root already ends in the separator: "/" and "Meadow" give "/Meadow", while "/home" first
    // becomes "/home/".
    if (from_start.empty() || from_start.back() != platform::path_separator()) from_start += platform::path_separator();
    if (platform::change_directory(from_start + argument)) return platform::current_directory();
    return std::nullopt;
}

}  // namespace

InfoRequest info_request(const std::vector<std::string>& arguments, bool slash_question_is_help) {
    InfoRequest request = InfoRequest::kNone;
    for (const auto& a : arguments) {
        // Help returns at once while a version request is only remembered, so "--version --help"
        // still gives the help.
        if (a == "--help" || a == "-h" || (slash_question_is_help && a == "/?")) return InfoRequest::kHelp;
        if (a == "--version") request = InfoRequest::kVersion;
    }
    return request;
}

std::string version_text() { return std::string(kProductTitle) + " " + kProductVersion + "\n"; }

// The exit statuses are typed out in the text, so a change to kStatusAllWent, kStatusFailed or
// kStatusNoFolder has to be repeated here.
std::string usage_text() {
    return version_text() +
           "\n"
           "Usage: quorl FOLDER [FOLDER...]\n"
           "\n"
           "For each terrain folder: builds the palette FOLDER.act, the lookup tables\n"
           "FOLDER.tbl (translucency), FOLDER.alb (alpha blend) and FOLDER.lum (luminance),\n"
           "converts every .bmp and .tga texture into a .map file (with mip levels for\n"
           "names ending in 0.bmp or 0.tga), and writes trn.txt, the lines the terrain's\n"
           "settings need. A relative folder is looked for in the folder processed\n"
           "before it, then in the directory the run started in.\n"
           "\n"
           "What a folder may hold:\n"
           "  *.bmp, *.tga   textures (24-bit or 8-bit .bmp; 24-bit or 32-bit .tga)\n"
           "  objects.act    the objects colours (entries 0..95 and 224..255)\n"
           "  *.act          a terrain palette (entries 96..223); without one the\n"
           "                 terrain colours are chosen from the textures\n"
           "  dither         an entry of this name turns dithering on\n"
           "  fog.bmp        its first pixel is the fog colour of the luminance table\n"
           "Existing tables are kept; delete one to have it made again.\n"
           "\n"
           "  --help, -h     this text\n"
           "  --version      the name and version\n"
           "\n"
           "At the end it waits for a key when input and output are both the terminal;\n"
           "the key's code is the exit status. Otherwise it does not wait, and exits\n"
           "with 0 when everything went through, 1 when anything failed, 2 without a\n"
           "folder.\n"
           "\n"
           "More in README.txt beside the program, or in README.md of the source.\n";
}

bool is_relative_argument(const std::string& argument, bool windows_paths) {
    // The empty test comes first because argument[0] is read next; an empty argument would
    // otherwise lead back to the starting directory itself.
    if (argument.empty() || argument[0] == '/') return false;
    if (!windows_paths) return true;
    // The colon alone decides, with no backslash needed: "C:Meadow" counts as having a drive,
    // "AB:x" does not.
    const bool drive = argument.size() >= 2 && argument[1] == ':' &&
                       ((argument[0] >= 'A' && argument[0] <= 'Z') || (argument[0] >= 'a' && argument[0] <= 'z'));
    return argument[0] != '\\' && !drive;
}

int run_tool(const std::vector<std::string>& folders, Console& console,
             const std::function<int()>& read_key) {
    return run_tool(folders, console, read_key, fast_operations());
}

int run_tool(const std::vector<std::string>& folders, Console& console,
             const std::function<int()>& read_key, const HotOperations& operations) {
    print_banner(console);
    // A modder who double-clicked the program learns what it wants.
    if (folders.empty())
        return stop_with_message(console,
                                 "\nError: No folder specified.\n"
                                 "Drag a terrain folder onto quorl, or give its name: quorl FOLDER\n",
                                 read_key);

    RunContext context(console, operations);
    const std::optional<std::string> start = platform::current_directory();
    for (const auto& folder : folders) {
        // The current directory is never restored: a relative argument is
        // looked for in the folder processed last before anywhere else.
        const std::optional<std::string> path = enter_folder(folder, start);
        if (!path) {
            console.failure_line(folder + " ignored; not a folder.");
            continue;
        }
        context.state.folder = FolderState{};
        context.settings.folder_name = folder_name_of(*path, platform::path_separator());
        console.write_in(kYellow, kHyphens + ("Processing folder: " + context.settings.folder_name + "\n") + kHyphens);
        // Listed once, as it is entered; the steps read and write through
        // this value, which holds what they add.
        Folder entered = Folder::current();
        process_folder(context, entered);
    }
    console.set_colour(kGreen);
    console.write(std::string("\n") + kHyphens);
    console.set_colour(kWhite);
    console.write("\n\nAll Done\nAny key to exit...\n");
    if (read_key) return read_key();
    return console.failure_reported() ? kStatusFailed : kStatusAllWent;
}

}  // namespace quorl
