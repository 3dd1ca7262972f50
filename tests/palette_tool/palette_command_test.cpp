// quorl-palette run as a modder runs it: its figures against quorl-view's
// on the .map files quorl writes, what it keeps and puts back, what it
// refuses, and the palette it writes for a fixed folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/platform.hpp"
#include "support/test_support.hpp"
#include "view_support.hpp"

namespace quorl::testing {
namespace {

namespace fs = std::filesystem;

RunResult palette_tool(const std::vector<std::string>& args, const fs::path& cwd, RunAs who = RunAs::kSelf) {
    return run_program_detached(QUORL_PALETTE_BINARY, args, cwd, who);
}

// A smooth run of colours: rows of one hue, columns of lightness.
Bytes gradient_bmp(int width, int height, int hue) {
    Bytes rows;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int light = 40 + 200 * x / width;
            rows.push_back(static_cast<std::uint8_t>(light * (hue % 3) / 3 + y));
            rows.push_back(static_cast<std::uint8_t>(light * ((hue + 1) % 4) / 4 + 2 * y));
            rows.push_back(static_cast<std::uint8_t>(light - y));
        }
    return make_bmp24(width, height, rows);
}

// A folder of a few textures of many colours: mip names, plain names, an
// 8-bit bitmap and a 32-bit TGA (which keeps its own colours).
void fill_folder(const fs::path& folder) {
    fs::create_directories(folder);
    write_file(folder / "grass0.bmp", patterned_bmp24(32, 32, 1));
    write_file(folder / "rock.bmp", gradient_bmp(24, 16, 2));
    write_file(folder / "sand0.bmp", gradient_bmp(16, 16, 5));
    Bytes table, rows;
    for (int i = 0; i < 256; ++i) table.insert(table.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 90});
    for (int i = 0; i < 16 * 8; ++i) rows.push_back(static_cast<std::uint8_t>(i * 2));
    write_file(folder / "old.bmp", make_bmp8(16, 8, table, rows));
    write_file(folder / "sky.tga", make_tga(8, 8, 32, counting_bytes(8 * 8 * 4)));
}

void run_quorl_on(const fs::path& folder) {
    const RunResult run = run_tool_detached({name_of(folder.filename())}, folder.parent_path());
    ASSERT_EQ(run.exit_status, 0) << run.output;
}

// quorl-view's mean ΔE per source, from its report.json: at full light,
// or in the game (over the 32 light levels).
std::map<std::string, double> viewer_means(const fs::path& folder, bool in_game = false) {
    const RunResult run = run_program_detached(QUORL_VIEW_BINARY, {name_of(folder)}, folder.parent_path());
    EXPECT_LE(run.exit_status, 1) << run.output;
    const auto report = nlohmann::json::parse(read_text(folder / "preview" / "report.json"));
    std::map<std::string, double> out;
    for (const auto& t : report["textures"]) {
        const char* member = in_game ? "in_game" : "figures";
        if (t.contains(member) && !t[member].is_null())
            out[t["source"].get<std::string>()] = t[member]["mean_delta_e"].get<double>();
    }
    fs::remove_all(folder / "preview");
    return out;
}

// quorl-palette's lines "  SOURCE  before  after".
struct Printed {
    double before, after;
};
// The table under "mean ΔE at level 0" (full light) or "mean ΔE in the
// game".
std::map<std::string, Printed> printed_figures(const std::string& output, bool in_game = false) {
    std::map<std::string, Printed> out;
    std::istringstream lines(output);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (line.rfind(in_game ? "mean ΔE in the game" : "mean ΔE at level 0", 0) == 0) inside = true;
        else if (inside && line.rfind("  ", 0) == 0 && line.find("  (") != 0) {
            std::istringstream fields(line);
            std::string name;
            Printed p{};
            fields >> name >> p.before >> p.after;
            if (name != "all,") out[name] = p;
        } else if (inside) {
            inside = false;
        }
    }
    return out;
}

// Every file of a folder with its bytes.
std::map<std::string, Bytes> snapshot(const fs::path& folder) {
    std::map<std::string, Bytes> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) out[name_of(entry.path().filename())] = read_file(entry.path());
    return out;
}

TEST(PaletteCommand, FiguresAreTheViewersBeforeAndAfter) {
    TempDir dir;
    const fs::path folder = dir / "Meadow";
    fill_folder(folder);
    write_file(folder / "fog.bmp", solid_bmp24(2, 2, 170, 180, 200));
    run_quorl_on(folder);  // the tool's own choice: the "before"
    const RunResult suggested = run_program_detached(QUORL_VIEW_BINARY, {"Meadow"}, dir.path());
    EXPECT_NE(suggested.output.find("\n      quorl-palette Meadow\n"), std::string::npos) << suggested.output;
    const std::map<std::string, double> before = viewer_means(folder);
    const std::map<std::string, double> before_in_game = viewer_means(folder, true);

    const RunResult run = palette_tool({"Meadow"}, dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_NE(run.output.find("next: quorl converts the textures to the new palette and makes its tables:\n"
                              "      quorl Meadow\nthen trn.txt names them: copy its lines into the terrain's "
                              "settings\n"),
              std::string::npos)
        << run.output;
    const auto printed = printed_figures(run.output);
    ASSERT_EQ(printed.size(), 5u) << run.output;  // not the 32-bit TGA
    EXPECT_EQ(printed.count("sky.tga"), 0u);

    run_quorl_on(folder);
    // The viewer knows the palette for quorl-palette's own: no suggestion.
    const RunResult viewed = run_program_detached(QUORL_VIEW_BINARY, {"Meadow"}, dir.path());
    EXPECT_EQ(viewed.output.find("try quorl-palette"), std::string::npos) << viewed.output;
    // The page's box: the figures quorl-palette printed for the whole
    // folder, before and at the choice, the viewer's figure now, and the
    // command that takes it back.
    {
        const size_t all = run.output.find("  all, by pixels");
        ASSERT_NE(all, std::string::npos) << run.output;
        std::istringstream fields(run.output.substr(all + 16, run.output.find('\n', all) - all - 16));
        std::string mean_before, mean_chosen;
        fields >> mean_before >> mean_chosen;
        const std::string page = read_text(folder / "preview" / "index.html");
        const auto report = nlohmann::json::parse(read_text(folder / "preview" / "report.json"));
        char now[16];
        std::snprintf(now, sizeof now, "%.2f", report["folder_figures"]["mean_delta_e"].get<double>());
        const size_t box = page.find("<section id=\"palette-choice\"");
        ASSERT_NE(box, std::string::npos);
        const std::string text = page.substr(box, page.find("</section>", box) - box);
        for (const std::string& words :
             {"<td class=\"number\">" + mean_before + "</td><td class=\"number\">" + mean_chosen +
                  "</td><td class=\"number\">" + now + "</td>",
              std::string(" UTC, for this folder's own textures"), std::string("quorl-palette --undo Meadow</code>"),
              std::string("before: Meadow.act as it was")})
            EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
        EXPECT_LT(box, page.find("<section id=\"findings\""));
    }
    const std::map<std::string, double> after = viewer_means(folder);
    const std::map<std::string, double> after_in_game = viewer_means(folder, true);
    for (const bool in_game : {false, true}) {
        SCOPED_TRACE(in_game ? "in the game" : "full light");
        const auto& viewed_before = in_game ? before_in_game : before;
        const auto& viewed_after = in_game ? after_in_game : after;
        const auto shown = printed_figures(run.output, in_game);
        ASSERT_EQ(shown.size(), 5u) << run.output;
        double before_sum = 0, after_sum = 0;
        for (const auto& [source, p] : shown) {
            ASSERT_EQ(viewed_before.count(source), 1u) << source;
            EXPECT_NEAR(p.before, viewed_before.at(source), 0.01) << source;
            EXPECT_NEAR(p.after, viewed_after.at(source), 0.01) << source;
            before_sum += p.before, after_sum += p.after;
        }
        EXPECT_LT(after_sum, before_sum) << run.output;
    }

    // A second run starts from its own output: "before" is that palette.
    const RunResult again = palette_tool({"Meadow", "--dry-run"}, dir.path());
    ASSERT_EQ(again.exit_status, 0) << again.output;
    for (const auto& [source, p] : printed_figures(again.output)) EXPECT_NEAR(p.before, after.at(source), 0.01) << source;
}

#ifndef _WIN32
// Every command the companions print with a folder's name in it (the
// header lines, quorl-view's suggestion, quorl-palette's next step),
// handed to the real shell with stub programs in its path: each program
// gets the name as its one last argument, and nothing in the name runs.
TEST(PaletteCommand, PrintedCommandsGiveTheShellTheFolderAsOneArgument) {
    TempDir dir;
    const fs::path bin = dir / "bin", out = dir / "args";
    fs::create_directory(bin);
    for (const char* program : {"quorl", "quorl-view", "quorl-palette"}) {
        write_text(bin / program, "#!/bin/sh\nfor a; do last=$a; done\nprintf '%s' \"$last\" > \"$STUB_OUT\"\n");
        fs::permissions(bin / program, fs::perms::owner_all);
    }
    for (const std::string name : {"It's $(touch x) `touch y`", "-dash \"quoted\""}) {
        SCOPED_TRACE(name);
        const fs::path folder = dir / name;
        fill_folder(folder);
        const std::string argument = "./" + name;  // as a modder would type a name starting with -
        ASSERT_EQ(run_tool_detached({argument}, dir.path()).exit_status, 0);
        std::string printed = run_program_detached(QUORL_VIEW_BINARY, {argument}, dir.path()).output;
        printed += palette_tool({argument}, dir.path()).output;
        std::istringstream lines(printed);
        std::string line;
        size_t commands = 0;
        while (std::getline(lines, line)) {
            const std::string command = line.substr(std::min(line.find_first_not_of(' '), line.size()));
            bool runs = false;
            for (const char* program : {"quorl ", "quorl-view ", "quorl-palette "}) runs = runs || command.starts_with(program);
            if (!runs || command.find('\'') == std::string::npos) continue;
            ++commands;
            fs::remove(out);
            write_text(dir / "command.sh", "PATH='" + bin.string() + "':$PATH\nSTUB_OUT='" + out.string() +
                                               "'\nexport STUB_OUT\n" + command + "\n");
            ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && /bin/sh command.sh").c_str()), 0) << command;
            EXPECT_EQ(read_text(out), name[0] == '-' ? "./" + name : name) << command;
        }
        // The header lines of both, the suggestion's two commands, the next step.
        EXPECT_EQ(commands, 5u) << printed;
        EXPECT_FALSE(fs::exists(dir / "x"));
        EXPECT_FALSE(fs::exists(dir / "y"));
    }
}
#endif

TEST(PaletteCommand, DryRunWritesNothing) {
    TempDir dir;
    const fs::path folder = dir / "Dry";
    fill_folder(folder);
    // Without a palette, after quorl, and after quorl-palette and quorl.
    for (int state = 0; state < 3; ++state) {
        if (state == 2) {
            ASSERT_EQ(palette_tool({"Dry"}, dir.path()).exit_status, 0);
        }
        if (state > 0) run_quorl_on(folder);
        const auto kept = snapshot(folder);
        const RunResult run = palette_tool({"Dry", "--dry-run"}, dir.path());
        EXPECT_EQ(run.exit_status, 0) << run.output;
        EXPECT_NE(run.output.find("dry run: nothing written"), std::string::npos) << run.output;
        EXPECT_EQ(snapshot(folder), kept);
    }
}

// The first run keeps the palette and tables; later runs keep that backup;
// --undo restores them byte for byte, also when there was no palette.
TEST(PaletteCommand, UndoRestoresWhatWasThere) {
    for (const bool had_palette : {true, false}) {
        SCOPED_TRACE(had_palette ? "a folder quorl had run over" : "a folder without a palette");
        TempDir dir;
        const fs::path folder = dir / "Fen";
        fill_folder(folder);
        if (had_palette) run_quorl_on(folder);
        const auto original = snapshot(folder);

        RunResult run = palette_tool({"Fen"}, dir.path());
        ASSERT_EQ(run.exit_status, 0) << run.output;
        EXPECT_TRUE(fs::exists(folder / "Fen.act"));
        for (const char* table : {"Fen.tbl", "Fen.alb", "Fen.lum"}) {
            EXPECT_FALSE(fs::exists(folder / table)) << table << ": made from the old palette, moved aside";
            EXPECT_EQ(fs::exists(folder / (std::string(table) + ".before-palette")), had_palette) << table;
        }
        const Bytes chosen = read_file(folder / "Fen.act");
        run_quorl_on(folder);  // new tables from the new palette
        run = palette_tool({"Fen"}, dir.path());
        ASSERT_EQ(run.exit_status, 0) << run.output;
        EXPECT_EQ(read_file(folder / "Fen.act"), chosen) << "the same textures give the same palette";
        if (had_palette) {
            EXPECT_EQ(read_file(folder / "Fen.act.before-palette"), original.at("Fen.act"));
        }

        run = palette_tool({"Fen", "--undo"}, dir.path());
        ASSERT_EQ(run.exit_status, 0) << run.output;
        // The tables came back with the palette: trn.txt's lines from
        // before hold, nothing new to copy.
        EXPECT_NE(run.output.find("next: quorl converts the textures back to the palette the folder had:\n"
                                  "      quorl Fen\nthe terrain's settings lines from before quorl-palette hold "
                                  "again\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("copy"), std::string::npos) << run.output;
        auto now = snapshot(folder);
        for (const char* name : {"Fen.act", "Fen.tbl", "Fen.alb", "Fen.lum"}) {
            EXPECT_EQ(now.count(name), original.count(name)) << name;
            if (original.count(name) && now.count(name)) {
                EXPECT_EQ(now.at(name), original.at(name)) << name;
            }
        }
        for (const auto& [name, bytes] : now) EXPECT_EQ(name.find("before-palette"), std::string::npos) << name;

        run = palette_tool({"Fen", "--undo"}, dir.path());
        EXPECT_EQ(run.exit_status, 2) << run.output;
        EXPECT_NE(run.output.find("nothing to undo in Fen"), std::string::npos) << run.output;
    }
}

// A folder whose name is not UTF-8 is chosen for like any other, its name
// shown with the stray bytes as U+FFFD; the next folder is done as well.
TEST(PaletteCommand, NamesThatAreNotUtf8) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows name is never invalid UTF-8 but for a lone surrogate, which the standard "
                    "library's paths of the test cannot hold";
#endif
    const std::string stray = "\xE9";
    TempDir dir;
    const std::string name = "Caf" + stray;
    const fs::path odd = dir.path() / platform::file_path(name);
    fill_folder(odd);
    fill_folder(dir / "Moor");
    const RunResult run = palette_tool({name, "Moor", "--dry-run"}, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_NE(run.output.find("quorl-palette 'Caf\xEF\xBF\xBD'"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(stray), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("quorl-palette Moor"), std::string::npos) << run.output;
}

TEST(PaletteCommand, ReadOnlyPaletteIsKept) {
    TempDir dir;
    const fs::path folder = dir / "Moor";
    fill_folder(folder);
    run_quorl_on(folder);
#ifndef _WIN32
    for (const auto& entry : fs::directory_iterator(folder))
        fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_write, fs::perm_options::add);
    for (const fs::path& path : {dir.path(), folder})
        fs::permissions(path, fs::perms::all, fs::perm_options::add);
#endif
    fs::permissions(folder / "Moor.act", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const auto kept = snapshot(folder);
    const RunResult run = palette_tool({"Moor"}, dir.path(), RunAs::kUnprivileged);
    if (run.exit_status == 127 && run.output.empty()) GTEST_SKIP() << "the user nobody may not start the program";
    EXPECT_EQ(run.exit_status, 1) << run.output;
    EXPECT_NE(run.output.find("could not write Moor.act; it is marked read-only: clear its read-only flag (or delete "
                              "it) and run quorl-palette again. Nothing was changed."),
              std::string::npos)
        << run.output;
    EXPECT_EQ(snapshot(folder), kept);
    fs::permissions(folder / "Moor.act", fs::perms::owner_write, fs::perm_options::add);
}

TEST(PaletteCommand, Refusals) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& folder);
        std::vector<std::string> extra;
        const char* says;
    };
    const Case cases[] = {
        {"only 32-bit TGA files",
         [](const fs::path& f) { write_file(f / "sky.tga", make_tga(8, 8, 32, counting_bytes(256))); }, {},
         "no texture in Bog uses the palette"},
        {"another .act taken first",
         [](const fs::path& f) {
             fill_folder(f);
             write_palette(f / "Autumn.act", distinct_palette());
         },
         {}, "quorl-palette: quorl would take Autumn.act as the terrain palette before\n  Bog.act: move Autumn.act"},
        {"nothing to undo", [](const fs::path& f) { fill_folder(f); }, {"--undo"}, "nothing to undo in Bog"},
        {"an unknown option", [](const fs::path& f) { fill_folder(f); }, {"--fast"}, "unknown option --fast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path folder = dir / "Bog";
        fs::create_directories(folder);
        c.make(folder);
        const auto kept = snapshot(folder);
        std::vector<std::string> args{"Bog"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult run = palette_tool(args, dir.path());
        EXPECT_EQ(run.exit_status, 2) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_EQ(snapshot(folder), kept);
    }
}

// The palette of a fixed folder, byte for byte: the same on every system,
// chosen for the game (here with fog) and for full light only (without:
// the palette the full-light search has always given this folder).
TEST(PaletteCommand, FixedFolderGivesTheKeptPalette) {
    struct Case {
        std::vector<std::string> args;
        bool fog;
        const char* expected;
    };
    for (const Case& c : {Case{{"Fixed"}, true, "Fixed.act"}, Case{{"Fixed", "--full-light"}, false, "Fixed-full-light.act"}}) {
        SCOPED_TRACE(c.expected);
        TempDir dir;
        const fs::path folder = dir / "Fixed";
        fill_folder(folder);
        if (c.fog) write_file(folder / "fog.bmp", solid_bmp24(2, 2, 120, 130, 150));
        const RunResult run = palette_tool(c.args, dir.path());
        ASSERT_EQ(run.exit_status, 0) << run.output;
        const fs::path expected = fs::path(QUORL_PALETTE_EXPECTED) / c.expected;
        if (std::getenv("QUORL_WRITE_EXPECTED_PALETTE")) write_file(expected, read_file(folder / "Fixed.act"));
        EXPECT_EQ(read_file(folder / "Fixed.act"), read_file(expected));
    }
}

}  // namespace
}  // namespace quorl::testing
