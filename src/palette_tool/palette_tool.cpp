/*
 * Runs quorl-palette from its arguments to its exit status. run_palette_tool parses the arguments,
 * gives each folder a FolderRun of its own and returns the worst status any folder had. A
 * FolderRun either undoes an earlier run or follows one order: checks that can refuse, reading and
 * counting the textures, choosing and ordering the terrain colours, measuring before and after,
 * and writing through KeptFiles. The call that writes the palette comes after the figures are
 * printed, and a dry run returns just before it.
 */
#include "palette_tool/palette_tool.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>

#include "console/console.hpp"
#include "console/product.hpp"
#include "console/readable_text.hpp"
#include "formats/failure_words.hpp"
#include "formats/folder_files.hpp"
#include "formats/game_layout.hpp"
#include "palette_tool/game_refine.hpp"
#include "palette_tool/level0_figures.hpp"
#include "palette_tool/light_levels.hpp"
#include "palette_tool/optimiser.hpp"
#include "palette_tool/safe_files.hpp"
#include "palette_tool/terrain_order.hpp"
#include "platform/platform.hpp"
#include "rules/colour_rules.hpp"
#include "rules/folder.hpp"
#include "rules/palette_rules.hpp"
#include "rules/texture_road.hpp"
#include "companion/command_line.hpp"
#include "companion/command_text.hpp"
#include "colour/summary.hpp"

namespace quorl::palette_tool {
namespace {

namespace fs = std::filesystem;

// The figures in this text are typed by hand: 128 is 223 - 96 + 1, and the exit statuses are those
// the functions below return. A change to the entries, the options or the statuses has to be made
// here too.
const char kUsage[] =
    "Usage: quorl-palette FOLDER... [--dry-run] [--undo] [--full-light]\n"
    "\n"
    "Chooses the 128 terrain colours (entries 96-223) that suit the folder's own\n"
    "textures best, as quorl matches them (every mip level, undithered) and as the\n"
    "game shows them at every light level of the luminance table (fading to the\n"
    "fog of fog.bmp, or to black), and writes them as FOLDER.act. The palette and\n"
    "tables that were there before are kept aside the first time; run quorl on\n"
    "the folder afterwards.\n"
    "Prints each texture's mean colour difference (CIEDE2000) at level 0 before\n"
    "and after, at full light and in the game (the mean over the 32 light\n"
    "levels), as quorl-view measures them.\n"
    "\n"
    "Exit status: 0 done, 1 done but something failed, 2 bad input.\n"
    "\n"
    "  --full-light   choose for full light only, as the textures' .map files say\n"
    "  --dry-run      print the figures, write nothing\n"
    "  --undo         put back the palette and tables kept by the first run\n"
    "  --help, -h     this text\n"
    "  --version      the name and version\n";

// The switches of this tool, added to what every command line shares. FolderRun holds a reference
// to this object, so it has to outlive the run of each folder.
struct Arguments : companion::CommonArguments {
    bool dry_run = false;
    bool undo = false;
    bool full_light = false;
};

// Fills parsed and returns nothing when the arguments are good, or the words to show when they are
// not. The lambda answers false for a word it does not know, which leaves the judgement to
// read_arguments.
std::optional<std::string> parse(const std::vector<std::string>& args, Arguments& parsed) {
    const auto own = [&](const std::vector<std::string>& all, size_t& i, std::optional<std::string>&) {
        const std::string& a = all[i];
        if (a == "--dry-run") parsed.dry_run = true;
        else if (a == "--undo") parsed.undo = true;
        else if (a == "--full-light") parsed.full_light = true;
        else return false;
        return true;
    };
    if (auto wrong = companion::read_arguments(args, companion::UnknownFrom::kTwoDashes, own, parsed)) return wrong;
    // Undo chooses no colours, so the switches that shape a choice are turned down beside it.
    // --dry-run with --full-light passes both tests.
    if (parsed.dry_run && parsed.undo) return "--dry-run and --undo do not go together";
    if (parsed.full_light && parsed.undo) return "--full-light and --undo do not go together";
    return std::nullopt;
}

// Rounds to the given number of decimals: fixed(2.346, 2) gives "2.35". snprintf cuts what does
// not fit in the buffer and never writes past it.
std::string fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The time now in UTC as "YYYY-MM-DD HH:MM".
std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    // The two systems' functions take the same arguments in opposite order. Both fill a struct
    // handed in, so no static buffer is shared with another thread.
    gmtime_s(&parts, &now);
#else
    gmtime_r(&now, &parts);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

// Fills up on the right, for names; right() below fills up on the left, for figures. A text
// already as long as width comes back whole, so a long one pushes its line out and is not cut.
std::string padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}
std::string right(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// One folder, named folder, whose files are read and written in place.
class FolderRun {
public:
    FolderRun(Console& console, std::string folder, const Folder& place, const Arguments& arguments)
        : console_(console), folder_(std::move(folder)), place_(place), arguments_(arguments), files_(folder_, place) {}

    int run() {
        if (arguments_.undo) return undo();
        return choose();
    }

private:
    int undo() {
        // The result is read in order of how far the undo got: a refusal or nothing to undo ends
        // with status 2, while a failure ends with status 1 after the lines of what was done have
        // been shown.
        const UndoResult result = files_.undo();
        if (!result.refusal.empty()) return refuse(result.refusal);
        if (result.nothing_to_undo) {
            console_.line_in(kRed, "quorl-palette: nothing to undo in " + folder_ + ": " + backup_note_name(folder_) +
                                       " is not there");
            return kBadInput;
        }
        for (const std::string& line : result.lines) console_.line(line);
        if (!result.failure.empty()) return failed(result.failure);
        // The tables were put back with the palette: trn.txt holds the
        // lines it had before, which the settings still have.
        next("next: quorl converts the textures back to the palette the folder had:",
             "the terrain's settings lines from before quorl-palette hold again");
        return kDone;
    }

    // Returns kBadInput when the folder is refused, kSomethingFailed when part of the work failed,
    // and otherwise kDone. A lesser failure is kept in status and the run goes on, so the last
    // return can still be 1 after a palette was written.
    int choose() {
        const std::string act = folder_ + ".act";
        const Folder& folder = place_;
        // The tool must take the new file as it is.
        const auto taken = terrain_palette_taken(folder, act);
        // Three answers are told apart: act itself lets the run go on, another name means that
        // file would win over act, and no name at all means act would be passed over.
        if (taken != act) {
            if (taken)
                return refuse("quorl would take " + *taken + " as the terrain palette before " + act +
                              ": move " + *taken + " out of the folder first");
            return refuse("quorl passes over " + act + " (a name holding \"object\"), so it cannot take a palette there");
        }
        // What was kept must be as the note says before anything is chosen.
        if (const auto why = files_.refusal()) return refuse(*why);
        // A Palette is 256 entries of 3 bytes, hence 768. Another size draws a warning and does
        // not stop the run; a missing file gives no size and no warning.
        if (const auto size = palette_size(folder.file_name(act)); size && *size != sizeof(Palette))
            console_.line_in(kYellow, act + " is " + std::to_string(*size) + " bytes long, not 768: " +
                                          (*size < sizeof(Palette)
                                               ? "quorl takes the colours it holds and the missing ones as black"
                                               : "quorl takes its first 768 bytes and passes over the rest"));

        console_.line("reading the textures...");
        ColourCounts counts;
        // The callback counts the levels while they are read. The list returned supplies the
        // level-0 images, which the measuring further down still needs.
        std::vector<FolderTexture> textures = read_folder_textures(folder, [&](const SourceImage& level) { counts.add(level); });
        int status = kDone;
        size_t used = 0;
        std::vector<const SourceImage*> counted;
        for (const FolderTexture& t : textures) {
            if (!t.refusal.empty()) {
                console_.line_in(kRed, "  " + t.source + ": " + t.refusal + " (left out)");
                status = kSomethingFailed;
            }
            // Two separate marks: counted textures go into the tool's own choice of palette, while
            // palette textures are the ones measured and printed. The pointers lead into textures,
            // which must not grow or move while counted is in use.
            if (t.counted) counted.push_back(&t.level0);
            if (t.palette) ++used;
        }
        if (used == 0)
            return refuse("no texture in " + folder_ + " uses the palette (32-bit TGA files keep their own colours)");

        Events unshown;  // the tool's lines, not quorl-palette's
        const Palette objects = objects_colours(folder, unshown);
        const Palette own = tool_choice(objects, counted);
        // before serves the comparison alone. The search starts from own even when the folder has
        // a palette file, so running the tool again does not build on its earlier result.
        Palette before = own;
        bool had_act = false;
        if (files_.exists(act)) {
            Palette file{};
            if (read_palette_file(folder, act, file)) {
                before = spliced(file, objects, unshown);
                had_act = true;
            } else {
                // An unreadable file leaves before at the tool's own choice and had_act false, so
                // the figures are labelled to match. The run goes on, with status 1 at the end.
                console_.line_in(kRed, could_not_read(act, "quorl-palette"));
                status = kSomethingFailed;
            }
        }
        if (folder_dithered(folder))
            console_.line_in(kYellow, "the folder holds the dither marker: these figures are for undithered matching");

        // The order of these calls matters. distinct() needs the counts, number_colours() then
        // overwrites them with each colour's place in that list, numbers() reads those places, and
        // release() frees the table of 2^24 four-byte cells, 64 MiB. After that the table can no
        // longer be read.
        const std::vector<CountedColour> colours = counts.distinct();
        FigureInput figure_input;
        counts.number_colours();
        figure_input.numbers.resize(textures.size());
        for (size_t i = 0; i < textures.size(); ++i)
            if (textures[i].palette) figure_input.numbers[i] = counts.numbers(textures[i].level0);
        counts.release();
        figure_input.lab.reserve(colours.size());
        // Kept in the order of colours, so that a number from numbers() is also the index here. If
        // the third distinct colour has number 2, its Lab value is lab[2].
        for (const CountedColour& c : colours)
            figure_input.lab.push_back(colour::srgb_to_lab(c.colour.red, c.colour.green, c.colour.blue));
        const std::optional<Rgb> fog = folder_fog(folder);
        // pixels() still works after release(), because the pixel total is kept apart from the
        // table.
        console_.line("choosing 128 terrain colours for " + std::to_string(counts.pixels()) + " pixels (" +
                      std::to_string(colours.size()) + " colours, every level" +
                      (arguments_.full_light ? ", at full light" : fog ? ", at every light level, fog from fog.bmp"
                                                                       : ", at every light level, no fog") +
                      ")...");
        // The figures of the palette before are worked out on a second
        // thread while the colours are chosen.
        auto old_figures = std::async(std::launch::async, [&] {
            // This thread holds references to textures, figure_input, before and fog, so none of
            // them may change until get() below. The false keeps measure on this one thread while
            // the search runs on the other. If the search throws, the future's destructor waits
            // for this work before the locals it uses go away.
            return std::pair(measure(textures, figure_input, before, false), measure_in_game(textures, before, fog));
        });
        const auto start = std::chrono::steady_clock::now();
        const auto progress = [&](const std::string& line) { console_.line(line); };
        // For full light the counted colours are used as they are, with 12 rounds. Otherwise the
        // list includes the faded copies, and the search stops after kRoundsBeforeRefining because
        // refine_for_game carries on from its result, this time with the unweighted colours.
        Palette chosen =
            choose_terrain(arguments_.full_light ? colours : game_weighted_colours(colours, fog, kFullLightWeight), own,
                           progress, nullptr, arguments_.full_light ? 12 : kRoundsBeforeRefining);
        if (!arguments_.full_light) chosen = refine_for_game(colours, chosen, fog, progress);
        // Laid out in order last, so that the chart reads; the figures
        // below are those of the palette as written.
        const Palette after = ordered_terrain(chosen);
        // Taken before get(), so that waiting for the other thread's figures does not count as
        // time spent choosing. Refining and ordering are included.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        console_.line("  chosen in " + fixed(seconds, 1) + " s");
        // get() also rethrows what the other thread threw, which run_palette_tool then reports for
        // this folder.
        const auto [before_figures, before_game] = old_figures.get();
        // Tested on the ordered palette, since it is the one that would be written and the test
        // looks at entries by their position.
        if (read_as_shifted(after))
            return refuse("the chosen palette would be read as shifted (entries 129-254 alike): the objects colours "
                          "leave no room for it");

        // The second thread has ended by now, so this measuring may use two.
        const Figures after_figures = measure(textures, figure_input, after, true);
        print_figures(textures, before_figures, after_figures, had_act);
        print_game_figures(textures, before_game, measure_in_game(textures, after, fog));

        if (arguments_.dry_run) {
            console_.line("dry run: nothing written");
            // Not simply kDone: a texture left out or an unreadable palette file counts in a dry
            // run as well.
            return status;
        }
        Bytes bytes(sizeof(Palette));
        std::memcpy(bytes.data(), after.data(), sizeof(Palette));
        // What the note records beside the palette. Both means are the level-0 ones at full light,
        // even when the colours were chosen for every light level.
        const NoteLines choice = {{kPaletteChosenKey, utc_now() + " UTC"},
                                  {kPaletteMeanBeforeKey, fixed(before_figures.mean, 2)},
                                  {kPaletteMeanChosenKey, fixed(after_figures.mean, 2)},
                                  {kPaletteBeforeKey, had_act ? act + " as it was" : "quorl's own choice"}};
        const WriteResult written = files_.write_palette(bytes, choice);
        // A refusal ends with status 2. Otherwise the lines are shown before the failure is looked
        // at, so the reader learns how far the writing got, and the advice on the next step is
        // given only when nothing failed.
        if (!written.refusal.empty()) return refuse(written.refusal);
        for (const std::string& line : written.lines) console_.line(line);
        if (!written.failure.empty()) return failed(written.failure);
        next("next: quorl converts the textures to the new palette and makes its tables:",
             "then trn.txt names them: copy its lines into the terrain's settings");
        return status;
    }

    void print_figures(const std::vector<FolderTexture>& textures, const Figures& old_figures,
                       const Figures& new_figures, bool had_act) {
        // The name column is at least 24 wide and grows to the longest name plus 4: a name of 30
        // makes it 34. The heading is padded to width + 2 because the rows start with two spaces.
        size_t width = 24;
        for (const FolderTexture& t : textures) width = std::max(width, t.source.size() + 4);
        console_.line_in(kWhite, padded("mean ΔE at level 0", width + 2) + right("before", 8) + right("after", 8));
        for (size_t i = 0; i < textures.size(); ++i) {
            const FolderTexture& t = textures[i];
            if (!t.palette) continue;
            // Figures are stored by the texture's place in the whole list, with empty places for
            // those that do not use the palette, so the same i fits all three lists. A dash stands
            // for a figure that could not be had.
            const auto& b = old_figures.textures[i];
            const auto& a = new_figures.textures[i];
            console_.line("  " + padded(t.source, width) + right(b ? fixed(b->mean, 2) : "-", 8) +
                          right(a ? fixed(a->mean, 2) : "-", 8));
        }
        console_.line_in(kWhite, "  " + padded("all, by pixels", width) + right(fixed(old_figures.mean, 2), 8) +
                                     right(fixed(new_figures.mean, 2), 8));
        console_.line(std::string("  (before: ") + (had_act ? folder_ + ".act as it is" : "quorl's own choice") + ")");
    }

    // What to do next: the words, quorl's command on a line of its own,
    // and what follows from it.
    void next(const std::string& before, const std::string& after) {
        for (const std::string& line : companion::wrap_words(before, "", "  ")) console_.line(line);
        for (const std::string& line : companion::command_lines(companion::folder_command("quorl", folder_)))
            console_.line("      " + line);
        for (const std::string& line : companion::wrap_words(after, "", "  ")) console_.line(line);
    }

    void print_game_figures(const std::vector<FolderTexture>& textures, const GameFigures& old_figures,
                            const GameFigures& new_figures) {
        size_t width = 24;
        for (const FolderTexture& t : textures) width = std::max(width, t.source.size() + 4);
        const auto mean = [](const std::optional<colour::InGameFigures>& f) { return f ? fixed(f->mean, 2) : "-"; };
        // The largest figure to one decimal, then the row it was found at, such as "4.2 at 31".
        // The rows before and after can differ, so each figure names its own.
        const auto worst = [](const std::optional<colour::InGameFigures>& f) {
            return f ? fixed(f->worst(), 1) + " at " + std::to_string(f->worst_row) : std::string("-");
        };
        console_.line_in(kWhite, padded("mean ΔE in the game", width + 2) + right("before", 8) + right("after", 8) +
                                     "   worst light level, before / after");
        for (size_t i = 0; i < textures.size(); ++i) {
            if (!textures[i].palette) continue;
            const auto& b = old_figures.textures[i];
            const auto& a = new_figures.textures[i];
            console_.line("  " + padded(textures[i].source, width) + right(mean(b), 8) + right(mean(a), 8) + "   " +
                          worst(b) + " / " + worst(a));
        }
        console_.line_in(kWhite, "  " + padded("all, by pixels", width) + right(mean(old_figures.folder), 8) +
                                     right(mean(new_figures.folder), 8) + "   " + worst(old_figures.folder) + " / " +
                                     worst(new_figures.folder));
        console_.line("  (in the game: the mean over the 32 light levels of the luminance table quorl builds from "
                      "each palette)");
    }

    // The size of a plain file of that name.
    static std::optional<std::uintmax_t> palette_size(const std::string& name) {
        std::error_code error;
        const fs::path path = platform::file_path(name);
        // symlink_status looks at the name itself, so a link gives nothing even when it leads to a
        // plain file. A missing file gives nothing too, and its error is not reported.
        if (!fs::is_regular_file(fs::symlink_status(path, error))) return std::nullopt;
        const std::uintmax_t size = fs::file_size(path, error);
        if (error) return std::nullopt;
        return size;
    }

    // A failure's first line in red, the lines after it as they are.
    int failed(const std::string& failure) {
        const size_t end = failure.find('\n');
        // Without a line break end is npos, and substr then takes the whole text. With one, the
        // break itself is dropped, as each call to the console ends its own line.
        console_.line_in(kRed, failure.substr(0, end));
        if (end != std::string::npos) console_.line(failure.substr(end + 1));
        return kSomethingFailed;
    }

    // Each line of why wrapped within the console's width.
    int refuse(const std::string& why) {
        const std::string text = "quorl-palette: " + why;
        std::string out;
        // Splits at line breaks and wraps each piece by itself. With 20 characters and a break at
        // 8, the pieces are 0 to 7 and 9 to 19; at then becomes 21 and the loop ends. The min
        // turns a failed find into the end of the text, and a newline goes before each wrapped
        // line but the first.
        for (size_t at = 0; at <= text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            for (const std::string& line : companion::wrap_words(text.substr(at, end - at), "", "  "))
                out += (at == 0 && out.empty() ? "" : "\n") + line;
            at = end + 1;
        }
        console_.line_in(kRed, out);
        return kBadInput;
    }

    Console& console_;
    // Must stay declared above files_: members are initialised in this order, and files_ is built
    // from folder_ after the constructor's parameter has been moved from.
    std::string folder_;
    const Folder& place_;
    const Arguments& arguments_;
    KeptFiles files_;
};

}  // namespace

// The undo message names the missing note through this, so the name is put together in one place.
std::string backup_note_name(const std::string& folder) { return folder + kPaletteNoteSuffix; }

// Takes the folders in the order given and goes on after a bad one. An exception inside a run is
// caught here and counts as bad input for that folder.
int run_palette_tool(const std::vector<std::string>& args, Console& shown) {
    // Every name shown readably, whatever bytes it holds.
    ReadableConsole console(shown);
    Arguments arguments;
    const companion::ProgramWords words{
        "quorl-palette", std::string("quorl-palette, the palette chooser of ") + kProductTitle + " " + kProductVersion,
        kUsage, kDone, kBadInput};
    // A status here means there is nothing left to do, as after the help text or wrong arguments,
    // and it is returned before any folder is touched.
    if (const auto status = companion::answer_before_folders(words, parse(args, arguments), arguments, console))
        return *status;
    int status = kDone;
    for (const std::string& folder_argument : arguments.folders) {
        int folder_status;
        // The folder's name as the system gives it (its letter case on
        // Windows), its files through the argument's path.
        const std::optional<std::string> here = platform::directory_full_path(folder_argument);
        // Tried only when the path resolved, so the two messages below stay distinct: what is not
        // a folder, and a folder that cannot be read.
        const std::optional<Folder> place = here ? Folder::at(folder_argument) : std::nullopt;
        if (!here) {
            console.line_in(kRed, "quorl-palette: " + folder_argument + " is not a folder");
            folder_status = kBadInput;
        } else if (!place) {
            console.line_in(kRed, "quorl-palette: " + folder_argument + " cannot be read");
            folder_status = kBadInput;
        } else {
            // The name comes from the full path, so an argument such as "." still gives the
            // folder's real name, from which the palette's file name is made.
            const std::string folder = folder_name_of(*here, platform::path_separator());
            for (const std::string& line :
                 companion::command_lines(companion::folder_command(arguments.undo ? "quorl-palette --undo" : "quorl-palette", folder)))
                console.line_in(kWhite, line);
            console.set_colour(kGreen);
            // Nothing that goes wrong in one folder keeps the next from its run.
            try {
                folder_status = FolderRun(console, folder, *place, arguments).run();
            } catch (const std::exception& error) {
                console.line_in(kRed, "quorl-palette: " + folder_argument + " could not be done: " + error.what());
                folder_status = kBadInput;
            }
        }
        // The statuses rise with gravity, so the greatest is the worst: folders ending in 0, 2 and
        // 1 give 2, whatever their order.
        status = std::max(status, folder_status);
    }
    return status;
}

}  // namespace quorl::palette_tool
