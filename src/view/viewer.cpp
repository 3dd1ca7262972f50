#include "view/viewer.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "console/console.hpp"
#include "console/product.hpp"
#include "console/readable_text.hpp"
#include "formats/failure_words.hpp"
#include "formats/file_io.hpp"
#include "formats/folder_files.hpp"
#include "formats/source_names.hpp"
#include "platform/platform.hpp"
#include "companion/command_line.hpp"
#include "rules/folder.hpp"
#include "companion/command_text.hpp"
#include "view/page.hpp"
#include "view/preview.hpp"
#include "view/report.hpp"

namespace quorl::view {
namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "Usage: quorl-view FOLDER... [--out DIR] [--open]\n"
    "\n"
    "Draws what quorl made in each FOLDER as PNG files and one page, DIR/index.html:\n"
    "the palette, every .map beside its source and its mip levels, the three\n"
    "tables and trn.txt. Lists what is stale or wrong, and what to do about it.\n"
    "DIR is FOLDER/preview unless given; with several folders, each page goes\n"
    "into DIR/FOLDERNAME. Nothing else is written.\n"
    "\n"
    "Exit status: 0 nothing found, 1 findings, 2 bad input (the worst of the\n"
    "folders).\n"
    "\n"
    "  --open         open the pages in the default browser\n"
    "  --help, -h     this text\n"
    "  --version      the name and version\n";

struct Arguments : companion::CommonArguments {
    std::optional<std::string> out;
    bool open = false;
};

// Fills arguments, or returns what is wrong with them.
std::optional<std::string> parse(const std::vector<std::string>& args, Arguments& parsed) {
    const auto own = [&](const std::vector<std::string>& all, size_t& i, std::optional<std::string>& wrong) {
        const std::string& a = all[i];
        if (a == "--open") {
            parsed.open = true;
        } else if (a == "--out") {
            if (i + 1 == all.size()) wrong = "--out needs a folder";
            else parsed.out = all[++i];
        } else if (a.rfind("--out=", 0) == 0) {
            parsed.out = a.substr(6);
        } else {
            return false;
        }
        return true;
    };
    if (auto wrong = companion::read_arguments(args, companion::UnknownFrom::kOneDash, own, parsed)) return wrong;
    if (parsed.out && parsed.out->empty()) return "--out needs a folder";
    return std::nullopt;
}

// Returns the status as well as printing, so that a caller can report and return, or merge the
// status, in one expression.
int bad_input(Console& console, const std::string& message) {
    console.line_in(kRed, "quorl-view: " + message);
    return kBadInput;
}

// Each message as "  file: text; advice", wrapped at 79 columns; a group
// says how many files it stands for; each command to paste on a line of
// its own, then the detail lines, indented below.
void print_messages(Console& console, const std::vector<Message>& messages, unsigned colour,
                    const std::string& folder) {
    for (const Message& m : messages) {
        std::string text = m.text;
        if (!m.members.empty()) text += " (" + std::to_string(m.members.size()) + " files; the page lists them)";
        if (!m.advice.empty()) text += "; " + m.advice;
        if (!m.commands.empty()) text += ":";
        const std::string start = "  " + (m.file.empty() ? "" : m.file + ": ");
        const std::vector<std::string> lines = companion::wrap_words(text, start, "    ");
        console.write_in(kWhite, start);
        std::string rest = lines.front().substr(start.size()) + "\n";
        for (size_t i = 1; i < lines.size(); ++i) rest += lines[i] + "\n";
        for (const std::string& program : m.commands)
            for (const std::string& line : companion::command_lines(companion::folder_command(program, folder))) rest += "      " + line + "\n";
        for (size_t at = 0; at < m.detail.size();) {
            const size_t end = std::min(m.detail.find('\n', at), m.detail.size());
            rest += "      " + m.detail.substr(at, end - at) + "\n";
            at = end + 1;
        }
        console.write_in(colour, rest);
    }
}

// The name of a folder as the tool takes it (the last part of its full
// path), or nothing when it cannot be entered.
std::optional<std::string> folder_name(const std::string& folder) {
    const auto here = platform::directory_full_path(folder);
    if (!here) return std::nullopt;
    return folder_name_of(*here, platform::path_separator());
}

// The status starts as bad input, so an early return needs no status of its own. A page can be
// present together with that status: index.html was written but another file was not.
struct FolderResult {
    int status = kBadInput;
    std::optional<std::string> page;  // the page written, as printed
};

// One folder's page into out (a path taken from where the command started).
FolderResult view_folder(const std::string& argument, const std::optional<fs::path>& out_given, Console& console) {
    FolderResult result;
    const auto refuse = [&](const std::string& message) {
        bad_input(console, message);
        return result;
    };
    // Both paths are taken from where the command started.
    std::error_code error;
    // Names are UTF-8; the platform layer makes paths of them (on Windows
    // the ANSI code page could not hold every name).
    const fs::path folder_path = fs::absolute(platform::file_path(argument), error);
    if (error) return refuse(argument + " is not a folder");
    const fs::path out = out_given ? *out_given : folder_path / "preview";

    const auto here = platform::directory_full_path(argument);
    if (!here) return refuse(argument + " is not a folder");
    const std::string folder = folder_name_of(*here, platform::path_separator());

    const std::string act = folder + kPaletteExtension;
    const std::optional<Folder> files = Folder::at(argument);
    const auto act_names = files ? files->entries(act) : std::vector<std::string>{};
    if (act_names.empty()) return refuse("no " + act + " in " + argument + ": run quorl on the folder first");
    const auto act_bytes = read_regular_file(files->file_name(act_names.front()), sizeof(Palette) + 1);
    if (!act_bytes || act_bytes->size() != sizeof(Palette))
        return refuse(act_names.front() + " is not a palette of 768 bytes");
    Palette palette;
    std::memcpy(palette.data(), act_bytes->data(), sizeof(Palette));

    if (fs::exists(out, error) && fs::equivalent(out, platform::file_path(*here), error))
        return refuse("the preview cannot go into the folder itself; give --out another folder");
    fs::create_directories(out, error);
    if (error || !fs::is_directory(out, error)) return refuse("could not make the folder " + platform::path_name(out));

    for (const std::string& line : companion::command_lines(companion::folder_command("quorl-view", folder))) console.line_in(kWhite, line);
    // The picture of an earlier preview is removed before the new one is
    // renamed into place: a rename over an existing file makes the file
    // system write the new file out first (ext4 does), which for hundreds
    // of small pictures costs most of the run.
    // Why each file that was not written failed, said when it failed.
    std::map<std::string, std::string> unwritten_lines;
    const SaveFile save = [&](const std::string& name, std::span<const std::uint8_t> bytes) {
        const fs::path path = out / platform::file_path(name);
        std::error_code ignored;
        if (fs::is_regular_file(path, ignored)) fs::remove(path, ignored);
        if (write_file_replacing(platform::path_name(path), bytes)) return true;
        unwritten_lines[name] = could_not_write(platform::path_name(path), "quorl-view");
        return false;
    };
    const FolderPreview preview = build_preview(*files, folder, palette, console, save);
    const std::string page = render_page(preview);
    const std::string index = platform::path_name(out / "index.html");
    const std::string report = report_json(preview);
    const bool report_written =
        save("report.json", std::span(reinterpret_cast<const std::uint8_t*>(report.data()), report.size()));
    const bool written = save("index.html", std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
    const auto unwritten_line = [&](const std::string& name) {
        const auto found = unwritten_lines.find(name);
        if (found != unwritten_lines.end()) return found->second;
        return "could not write " + platform::path_name(out / platform::file_path(name));
    };
    for (const auto& name : preview.unwritten) console.line_in(kRed, unwritten_line(name));
    if (!report_written) console.line_in(kRed, unwritten_line("report.json"));
    if (!written) console.line_in(kRed, unwritten_line("index.html"));
    if (written) result.page = index;
    if (!written || !report_written || !preview.unwritten.empty()) return result;

    console.line("preview: " + index);
    if (!preview.notes.empty()) {
        console.line_in(kYellow, std::to_string(preview.notes.size()) +
                                     (preview.notes.size() == 1 ? " note:" : " notes:"));
        print_messages(console, preview.notes, kYellow, folder);
    }
    if (preview.findings.empty()) {
        console.line("no findings");
        result.status = kNoFinding;
        return result;
    }
    console.line_in(kRed, std::to_string(preview.findings.size()) +
                              (preview.findings.size() == 1 ? " finding:" : " findings:"));
    print_messages(console, preview.findings, kRed, folder);
    result.status = kFindings;
    return result;
}

// Hands each page to the desktop; says so where that fails.
void open_pages(const std::vector<std::string>& pages, Console& console) {
    // A page that cannot be opened only prints a hint with its path; the exit status stays as it
    // was.
    for (const std::string& page : pages) {
        switch (platform::open_on_desktop(page)) {
            case platform::OpenResult::kOpened: console.line("opened " + page); break;
            case platform::OpenResult::kNoOpener:
                console.line_in(kYellow, "no program to open the page with (xdg-open is not installed); open " +
                                             page + " in a browser");
                break;
            case platform::OpenResult::kFailed:
                console.line_in(kYellow, "the page could not be opened; open " + page + " in a browser");
                break;
        }
    }
}

}  // namespace

int run_viewer(const std::vector<std::string>& args, Console& shown, bool started_from_explorer) {
    // Every name shown readably, whatever bytes it holds.
    ReadableConsole console(shown);
    Arguments arguments;
    const companion::ProgramWords words{"quorl-view",
                                        std::string("quorl-view, the viewer of ") + kProductTitle + " " + kProductVersion,
                                        kUsage, kNoFinding, kBadInput};
    if (const auto status = companion::answer_before_folders(words, parse(args, arguments), arguments, console))
        return *status;

    const bool several = arguments.folders.size() > 1;
    std::optional<fs::path> out_root;
    if (arguments.out) {
        std::error_code error;
        out_root = fs::absolute(platform::file_path(*arguments.out), error);
        if (error) return bad_input(console, "could not make the folder " + *arguments.out);
    }
    // With several folders, each page goes into a folder of its own name
    // under --out: two folders of one name (letter case ignored, as
    // Windows ignores it) would write one page over the other.
    std::vector<std::optional<std::string>> names(arguments.folders.size());
    if (several && out_root) {
        std::map<std::string, size_t> seen;
        for (size_t i = 0; i < arguments.folders.size(); ++i) {
            names[i] = folder_name(arguments.folders[i]);
            if (!names[i]) continue;
            const auto [at, fresh] = seen.emplace(lower_ascii(*names[i]), i);
            if (!fresh)
                return bad_input(console, arguments.folders[at->second] + " and " + arguments.folders[i] +
                                              " are both named " + *names[i] +
                                              ": their pages would go into one folder under --out; view them one "
                                              "at a time");
        }
    }

    int status = kNoFinding;
    std::vector<std::string> pages;
    for (size_t i = 0; i < arguments.folders.size(); ++i) {
        if (i > 0) console.line("");
        std::optional<fs::path> out = out_root;
        if (several && out_root) {
            if (!names[i]) {
                status = std::max(status, bad_input(console, arguments.folders[i] + " is not a folder"));
                continue;
            }
            out = *out_root / platform::file_path(*names[i]);
        }
        // Nothing that goes wrong in one folder keeps the next from its page.
        FolderResult result;
        try {
            result = view_folder(arguments.folders[i], out, console);
        } catch (const std::exception& error) {
            result.status = bad_input(console, arguments.folders[i] + " could not be viewed: " + error.what());
        }
        status = std::max(status, result.status);
        if (result.page) pages.push_back(*result.page);
    }
    if (several && status == kBadInput)
        console.line_in(kRed, "quorl-view: " + std::to_string(pages.size()) + " of " +
                                  std::to_string(arguments.folders.size()) + " pages written");
    if (arguments.open || started_from_explorer) open_pages(pages, console);
    return status;
}

}  // namespace quorl::view
