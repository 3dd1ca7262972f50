/*
 * Takes a list of folders through one run that ends at a key press. Each folder is entered as the
 * current directory, named in the shared RunContext and handed to process_folder; one that cannot
 * be entered is reported in red and passed over. Colours are set by hand around each message, so
 * every stretch in another colour inside the loop has to end by going back to green.
 */
#include "console/driver.hpp"

#include "console/console.hpp"
#include "pipeline/pipeline.hpp"
#include "platform/platform.hpp"

namespace quorl {
namespace {

const char kHyphens[] = "-------------------------------------------------------------------------------\n";

void print_banner(Console& console) {
    console.set_colour(kGreen);
    console.write("===============================================================================\n");
    console.set_colour(kWhite);
    console.write("               Quorl - Ironmeadow I Palette & Texture Utility   \n");
    console.set_colour(kGreen);
    console.write("====================================================================== v0.34a =\n\n");
}

// The one fatal stop: no folder to work on.
int stop_with_message(Console& console, const std::string& message,
                      const std::function<int()>& read_key) {
    console.set_colour(kRed);
    console.write(message + "\n\nTap the keyboard on your way out...\n");
    read_key();
    console.set_colour(kWhite);
    // The key only ends the wait; its code does not reach the exit status.
    return 0;
}

}  // namespace

std::string folder_name_of(const std::string& full_path, char separator) {
    const size_t last = full_path.rfind(separator);
    return last == std::string::npos ? full_path : full_path.substr(last + 1);
}

int run_tool(const std::vector<std::string>& folders, Console& console,
             const std::function<int()>& read_key) {
    return run_tool(folders, console, read_key, fast_kernels());
}

// read_key must hold a function, as both ways out call it without a test.
int run_tool(const std::vector<std::string>& folders, Console& console,
             const std::function<int()>& read_key, const Kernels& kernels) {
    print_banner(console);
    if (folders.empty()) return stop_with_message(console, "\nError: No folder specified.\n", read_key);

    RunContext context(console);
    // Only the address is kept, so kernels has to stay alive until the last folder is done.
    context.kernels = &kernels;
    for (const auto& folder : folders) {
        // The current directory is never restored: a relative argument is
        // taken from the folder processed last.
        std::optional<std::string> path;
        // path stays empty when the change fails, and also when the directory reached cannot be
        // read back.
        if (platform::change_directory(folder)) path = platform::current_directory();
        if (!path) {
            console.set_colour(kRed);
            console.write(folder + " ignored; not a folder.\n");
            console.set_colour(kGreen);
            continue;
        }
        // The same context serves the next folder too, so the name is overwritten before each
        // process_folder call.
        context.folder_name = folder_name_of(*path, platform::path_separator());
        console.set_colour(kYellow);
        console.write(kHyphens);
        console.write("Processing folder: " + context.folder_name + "\n");
        console.write(kHyphens);
        console.set_colour(kGreen);
        process_folder(context);
    }
    console.set_colour(kGreen);
    // Starting from a std::string lets + join the two character arrays.
    console.write(std::string("\n") + kHyphens);
    console.set_colour(kWhite);
    console.write("\n\nAll Done\nAny key to exit...\n");
    // The key's code is the result even when folders were refused on the way.
    return read_key();
}

}  // namespace quorl
