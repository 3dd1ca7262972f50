#include "view/viewer.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "console/console.hpp"
#include "console/product.hpp"
#include "formats/directory.hpp"
#include "formats/file_io.hpp"
#include "formats/folder_files.hpp"
#include "platform/platform.hpp"
#include "view/page.hpp"
#include "view/preview.hpp"
#include "view/report.hpp"

namespace quorl::view {
namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "Usage: quorl-view FOLDER [--out DIR]\n"
    "\n"
    "Draws what quorl made in FOLDER as PNG files and one page, DIR/index.html:\n"
    "the palette, every .map beside its source and its mip levels, the three\n"
    "tables and trn.txt. Lists what is stale or wrong, and what to do about it.\n"
    "DIR is FOLDER/preview unless given; nothing else is written.\n"
    "\n"
    "Exit status: 0 nothing found, 1 findings, 2 bad input.\n"
    "\n"
    "  --help, -h     this text\n"
    "  --version      the name and version\n";

struct Arguments {
    std::string folder;
    std::optional<std::string> out;
    bool help = false;
    bool version = false;
};

// Fills arguments, or returns what is wrong with them.
std::optional<std::string> parse(const std::vector<std::string>& args, Arguments& parsed) {
    bool have_folder = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            parsed.help = true;
        } else if (a == "--version") {
            parsed.version = true;
        } else if (a == "--out") {
            if (i + 1 == args.size()) return "--out needs a folder";
            parsed.out = args[++i];
        } else if (a.rfind("--out=", 0) == 0) {
            parsed.out = a.substr(6);
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option " + a;
        } else if (have_folder) {
            return "one folder at a time (" + parsed.folder + " and " + a + ")";
        } else {
            parsed.folder = a;
            have_folder = true;
        }
    }
    if (!parsed.help && !parsed.version && !have_folder) return "no folder given";
    if (parsed.out && parsed.out->empty()) return "--out needs a folder";
    return std::nullopt;
}

// Goes back to the directory it was made in.
class DirectoryGuard {
public:
    DirectoryGuard() : previous_(platform::current_directory()) {}
    ~DirectoryGuard() {
        if (previous_) platform::change_directory(*previous_);
    }
    DirectoryGuard(const DirectoryGuard&) = delete;
    DirectoryGuard& operator=(const DirectoryGuard&) = delete;

private:
    std::optional<std::string> previous_;
};

int bad_input(Console& console, const std::string& message) {
    console.line_in(kRed, "quorl-view: " + message);
    return kBadInput;
}

// Each message as "  file: text; advice", its detail lines indented below.
void print_messages(Console& console, const std::vector<Message>& messages, unsigned colour) {
    for (const Message& m : messages) {
        std::string text = m.text + (m.advice.empty() ? "" : "; " + m.advice) + "\n";
        for (size_t at = 0; at < m.detail.size();) {
            const size_t end = std::min(m.detail.find('\n', at), m.detail.size());
            text += "      " + m.detail.substr(at, end - at) + "\n";
            at = end + 1;
        }
        console.write_in(kWhite, "  " + m.file + ": ");
        console.write_in(colour, text);
    }
}

}  // namespace

int run_viewer(const std::vector<std::string>& args, Console& console) {
    Arguments arguments;
    if (const auto wrong = parse(args, arguments)) {
        console.line_in(kRed, "quorl-view: " + *wrong);
        console.write(kUsage);
        return kBadInput;
    }
    if (arguments.help) {
        console.set_colour(kGreen);
        console.write(kUsage);
        return kNoFinding;
    }
    if (arguments.version) {
        console.set_colour(kGreen);
        console.write(std::string("quorl-view, the viewer of ") + kProductTitle + " " + kProductVersion + "\n");
        return kNoFinding;
    }

    // Both paths are taken from where the command started, before it
    // enters the folder.
    std::error_code error;
    // Names are UTF-8; the platform layer makes paths of them (on Windows
    // the ANSI code page could not hold every name).
    const fs::path folder_path = fs::absolute(platform::file_path(arguments.folder), error);
    const fs::path out =
        arguments.out ? fs::absolute(platform::file_path(*arguments.out), error) : folder_path / "preview";
    if (error) return bad_input(console, arguments.folder + " is not a folder");

    DirectoryGuard back;
    if (!platform::change_directory(arguments.folder)) return bad_input(console, arguments.folder + " is not a folder");
    const auto here = platform::current_directory();
    if (!here) return bad_input(console, arguments.folder + " cannot be read");
    const std::string folder = here->substr(here->rfind(platform::path_separator()) + 1);

    const std::string act = folder + kPaletteExtension;
    const auto act_names = find_entries(act);
    if (act_names.empty())
        return bad_input(console, "no " + act + " in " + arguments.folder + ": run quorl on the folder first");
    const auto act_bytes = read_regular_file(act_names.front(), sizeof(Palette) + 1);
    if (!act_bytes || act_bytes->size() != sizeof(Palette))
        return bad_input(console, act_names.front() + " is not a palette of 768 bytes");
    Palette palette;
    std::memcpy(palette.data(), act_bytes->data(), sizeof(Palette));

    if (fs::exists(out, error) && fs::equivalent(out, platform::file_path(*here), error))
        return bad_input(console, "the preview cannot go into the folder itself; give --out another folder");
    fs::create_directories(out, error);
    if (error || !fs::is_directory(out, error)) return bad_input(console, "could not make the folder " + platform::path_name(out));

    console.line_in(kWhite, "quorl-view " + folder);
    // The picture of an earlier preview is removed before the new one is
    // renamed into place: a rename over an existing file makes the file
    // system write the new file out first (ext4 does), which for hundreds
    // of small pictures costs most of the run.
    const SaveFile save = [&](const std::string& name, std::span<const std::uint8_t> bytes) {
        const fs::path path = out / platform::file_path(name);
        std::error_code ignored;
        if (fs::is_regular_file(path, ignored)) fs::remove(path, ignored);
        return write_file_replacing(platform::path_name(path), bytes);
    };
    const FolderPreview preview = build_preview(folder, palette, console, save);
    const std::string page = render_page(preview);
    const std::string index = platform::path_name(out / "index.html");
    const std::string report = report_json(preview);
    const bool report_written =
        save("report.json", std::span(reinterpret_cast<const std::uint8_t*>(report.data()), report.size()));
    const bool written = save("index.html", std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
    for (const auto& name : preview.unwritten) console.line_in(kRed, "could not write " + platform::path_name(out / platform::file_path(name)));
    if (!report_written) console.line_in(kRed, "could not write " + platform::path_name(out / "report.json"));
    if (!written) console.line_in(kRed, "could not write " + index);
    if (!written || !report_written || !preview.unwritten.empty()) return kBadInput;

    console.line("preview: " + index);
    if (!preview.notes.empty()) {
        console.line_in(kYellow, std::to_string(preview.notes.size()) +
                                     (preview.notes.size() == 1 ? " note:" : " notes:"));
        print_messages(console, preview.notes, kYellow);
    }
    if (preview.findings.empty()) {
        console.line("no findings");
        return kNoFinding;
    }
    console.line_in(kRed, std::to_string(preview.findings.size()) +
                              (preview.findings.size() == 1 ? " finding:" : " findings:"));
    print_messages(console, preview.findings, kRed);
    return kFindings;
}

}  // namespace quorl::view
