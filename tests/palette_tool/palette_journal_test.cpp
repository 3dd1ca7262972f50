// What quorl-palette keeps of the modder's files: the palette and tables
// that were in the folder before its first run exist at every moment, at
// their own names or as NAME.before-palette, whatever stops a run or an
// undo; running the same command again finishes it. The program is
// stopped at every file operation in turn (quorl-palette-faults, the same
// program with the counted fault point), and the files are checked after
// each stop and after the modder's recovery.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "formats/folder_files.hpp"
#include "palette_test_support.hpp"
#include "support/test_support.hpp"
#include "view_support.hpp"

namespace quorl::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kEnded = 86;  // the counted fault point's status for "end"
const char* const kFiles[] = {"Fen.act", "Fen.tbl", "Fen.alb", "Fen.lum"};

RunResult palette_tool(const std::vector<std::string>& args, const fs::path& cwd) {
    return run_program_detached(QUORL_PALETTE_BINARY, args, cwd);
}

void run_quorl_on(const fs::path& folder) {
    const RunResult run = run_tool_detached({name_of(folder.filename())}, folder.parent_path());
    ASSERT_EQ(run.exit_status, 0) << run.output;
}

// A small folder quorl-palette chooses for quickly: two textures and a fog
// bitmap (so that the luminance table is the fog's).
void fill_folder(const fs::path& folder, int seed = 1) {
    fs::create_directories(folder);
    write_file(folder / "grass0.bmp", patterned_bmp24(16, 16, seed));
    write_file(folder / "rock.bmp", patterned_bmp24(8, 8, seed + 7));
    Bytes fog;
    for (int i = 0; i < 4 * 4; ++i) fog.insert(fog.end(), {40, 90, 120});
    write_file(folder / "fog.bmp", make_bmp24(4, 4, fog));
}

using Files = std::map<std::string, std::optional<Bytes>>;

// The four files of the folder as they are now (nothing for a missing one).
Files four_files(const fs::path& folder) {
    Files out;
    for (const char* name : kFiles)
        out[name] = fs::is_regular_file(folder / name) ? std::optional<Bytes>(read_file(folder / name)) : std::nullopt;
    return out;
}

// Every entry of the folder with its bytes (folders and links as empty).
std::map<std::string, Bytes> snapshot(const fs::path& folder) {
    std::map<std::string, Bytes> out;
    for (const auto& entry : fs::directory_iterator(folder))
        out[name_of(entry.path().filename())] =
            fs::is_regular_file(fs::symlink_status(entry.path())) ? read_file(entry.path()) : Bytes{};
    return out;
}

// The promise at any moment: each file the folder held is there byte for
// byte under its own name or its backup name, and a palette that was there
// is never missing.
void expect_kept(const fs::path& folder, const Files& original, const std::string& when) {
    for (const auto& [name, bytes] : original) {
        if (!bytes) continue;
        const fs::path own = folder / name, backup = folder / (name + ".before-palette");
        const bool at_own = fs::is_regular_file(own) && read_file(own) == *bytes;
        const bool at_backup = fs::is_regular_file(backup) && read_file(backup) == *bytes;
        EXPECT_TRUE(at_own || at_backup) << name << " is in neither place " << when;
    }
    if (original.at("Fen.act")) {
        EXPECT_TRUE(fs::is_regular_file(folder / "Fen.act")) << "no Fen.act " << when;
    }
}

// After the recovery: what was there is back, and nothing of
// quorl-palette's is left.
void expect_back(const fs::path& folder, const Files& original, const std::string& when) {
    EXPECT_EQ(four_files(folder), original) << when;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = name_of(entry.path().filename());
        for (const char* left : {"before-palette", "palette-tmp", "set-aside"})
            EXPECT_EQ(name.find(left), std::string::npos) << name << " left " << when;
    }
}

enum class Command { kFirstRun, kLaterRun, kUndo };

struct Scenario {
    const char* what;
    Command command;
    bool quorl_first;  // the folder has a palette and tables before the first run
};

// The folder as the stopped command finds it, and what it held before
// quorl-palette's first run.
Files prepare(const fs::path& folder, const Scenario& s) {
    fill_folder(folder);
    if (s.quorl_first) run_quorl_on(folder);
    const Files original = four_files(folder);
    if (s.command != Command::kFirstRun) {
        const RunResult first = palette_tool({"Fen"}, folder.parent_path());
        EXPECT_EQ(first.exit_status, 0) << first.output;
        run_quorl_on(folder);  // tables made from quorl-palette's palette
    }
    if (s.command == Command::kLaterRun)
        write_file(folder / "grass0.bmp", patterned_bmp24(16, 16, 5));  // another palette is chosen
    return original;
}

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.what; }

class StoppedAtEveryStep : public ::testing::TestWithParam<Scenario> {};

TEST_P(StoppedAtEveryStep, TheModdersFilesAreNeverLost) {
    const Scenario& s = GetParam();
    TempDir made;
    const Files original = prepare(made / "Fen", s);
    const std::vector<std::string> args =
        s.command == Command::kUndo ? std::vector<std::string>{"Fen", "--undo"} : std::vector<std::string>{"Fen"};
    const char* const failures[] = {"read-only", "full", "in-use"};
    int steps = 0;
    for (int at = 1; at < 200; ++at) {
        for (const std::string& kind : {std::string("end"), std::string(failures[at % 3])}) {
            const std::string fault = std::to_string(at) + " " + kind;
            SCOPED_TRACE(std::string(s.what) + ", operation " + fault);
            TempDir dir;
            copy_tree(made / "Fen", dir / "Fen");
            const fs::path folder = dir / "Fen";
            const RunResult stopped = palette_tool_with_fault(args, dir.path(), fault);
            if (kind == "end" && stopped.exit_status != kEnded) {
                EXPECT_EQ(stopped.exit_status, 0) << stopped.output;  // done before operation `at`
                steps = at - 1;
                break;
            }
            if (kind != "end") {
                // A folder that cannot be flushed still holds the files: the run goes on.
                EXPECT_TRUE(stopped.exit_status == 0 ||
                            (stopped.exit_status == 1 && stopped.output.find("could not ") != std::string::npos))
                    << stopped.output;
            }
            expect_kept(folder, original, "after the stop");

            // The modder runs the same command again, and goes back.
            const RunResult again = palette_tool(args, dir.path());
            if (s.command == Command::kUndo) {
                // A stop after the note went leaves nothing to undo.
                EXPECT_TRUE(again.exit_status == 0 || again.output.find("nothing to undo in Fen") != std::string::npos)
                    << again.output;
            } else {
                ASSERT_EQ(again.exit_status, 0) << again.output;
                expect_kept(folder, original, "after running again");
                // The tables of the earlier palette are gone with it.
                for (const char* table : {"Fen.tbl", "Fen.alb", "Fen.lum"})
                    EXPECT_FALSE(fs::exists(folder / table)) << table << " left from the earlier palette";
                const RunResult undone = palette_tool({"Fen", "--undo"}, dir.path());
                ASSERT_EQ(undone.exit_status, 0) << undone.output;
            }
            expect_back(folder, original, "after the recovery");
        }
        if (steps != 0 || ::testing::Test::HasFailure()) break;
    }
    // Each scenario takes several steps; 0: it never ended by itself.
    EXPECT_GE(steps, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Journal, StoppedAtEveryStep,
    ::testing::Values(Scenario{"a first run over quorl's palette and tables", Command::kFirstRun, true},
                      Scenario{"a first run in a folder without a palette", Command::kFirstRun, false},
                      Scenario{"a later run after quorl and a changed texture", Command::kLaterRun, true},
                      Scenario{"--undo", Command::kUndo, true},
                      Scenario{"--undo in a folder that had no palette", Command::kUndo, false}),
    [](const ::testing::TestParamInfo<Scenario>& info) {
        return std::string(info.param.command == Command::kFirstRun ? "FirstRun" :
                           info.param.command == Command::kLaterRun ? "LaterRun" : "Undo") +
               (info.param.quorl_first ? "" : "WithoutPalette");
    });

// A folder quorl ran over, then quorl-palette, then quorl again.
Files folder_after_a_run(const fs::path& folder) {
    fill_folder(folder);
    run_quorl_on(folder);
    const Files original = four_files(folder);
    const RunResult run = palette_tool({"Fen"}, folder.parent_path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    run_quorl_on(folder);
    return original;
}

// An undo that cannot put a table back (a folder in its way) stops before
// it changes anything; once the way is clear, undo puts everything back.
TEST(PaletteJournal, UndoBlockedThenAgain) {
    TempDir dir;
    const fs::path folder = dir / "Fen";
    const Files original = folder_after_a_run(folder);
    fs::remove(folder / "Fen.tbl");
    fs::create_directory(folder / "Fen.tbl");
    const auto before = snapshot(folder);
    RunResult run = palette_tool({"Fen", "--undo"}, dir.path());
    EXPECT_EQ(run.exit_status, 2) << run.output;
    EXPECT_NE(run.output.find("Fen.tbl is a folder or a link"), std::string::npos) << run.output;
    EXPECT_EQ(snapshot(folder), before);
    fs::remove(folder / "Fen.tbl");
    run = palette_tool({"Fen", "--undo"}, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    expect_back(folder, original, "after the second undo");
}

// A note that does not belong to the files beside it: quorl-palette
// refuses both to run and to undo, and changes nothing.
TEST(PaletteJournal, ForeignNoteIsRefused) {
    struct Case {
        const char* what;
        bool with_run;  // quorl-palette's own first run before the note is changed
        std::string (*note)(const std::string& own, const fs::path& elsewhere);
        const char* says;
    };
    const auto from_another_folder = [](const std::string&, const fs::path& elsewhere) {
        fill_folder(elsewhere / "Marsh", 3);
        run_quorl_on(elsewhere / "Marsh");
        EXPECT_EQ(palette_tool({"Marsh"}, elsewhere).exit_status, 0);
        return read_text(elsewhere / "Marsh" / "Marsh.before-palette.txt");
    };
    const Case cases[] = {
        {"any text", false, [](const std::string&, const fs::path&) { return std::string("my notes: grass\n"); },
         "not the note quorl-palette keeps"},
        {"a note from another folder", false, from_another_folder, "it names Marsh.act"},
        {"its own note cut short", true,
         [](const std::string& own, const fs::path&) { return own.substr(0, own.size() / 2); },
         "not the note quorl-palette keeps"},
        {"a kept file's size edited", true,
         [](const std::string& own, const fs::path&) {
             std::string edited = own;
             const size_t at = edited.find("kept: Fen.tbl 65536");
             return at == std::string::npos ? edited : edited.replace(at, 19, "kept: Fen.tbl 65535");
         },
         "Fen.tbl.before-palette is not the file the note"},
        {"the first version's note for another palette", false,
         [](const std::string&, const fs::path&) {
             return std::string("quorl-palette wrote this folder's palette. The palette and the tables that\n"
                                "were here before it are kept beside it, their names followed by\n"
                                ".before-palette (a missing one was not there). quorl-palette --undo puts\n"
                                "them back and removes this note.\n"
                                "palette written: 0123456789abcdef\n");
         },
         "Fen.act is not the palette it names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir, elsewhere;
        const fs::path folder = dir / "Fen";
        fill_folder(folder);
        run_quorl_on(folder);
        if (c.with_run) {
            ASSERT_EQ(palette_tool({"Fen"}, dir.path()).exit_status, 0);
        }
        const fs::path note = folder / "Fen.before-palette.txt";
        write_text(note, c.note(fs::exists(note) ? read_text(note) : "", elsewhere.path()));
        const auto before = snapshot(folder);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"Fen", "--undo"}, {"Fen"}}) {
            const RunResult run = palette_tool(args, dir.path());
            EXPECT_EQ(run.exit_status, 2) << run.output;
            EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
            EXPECT_EQ(snapshot(folder), before);
        }
    }
}

// The note deleted: a second run does not write over the first backup,
// and the modder's files stay in it.
TEST(PaletteJournal, DeletedNoteKeepsTheBackup) {
    TempDir dir;
    const fs::path folder = dir / "Fen";
    const Files original = folder_after_a_run(folder);
    fs::remove(folder / "Fen.before-palette.txt");
    const auto before = snapshot(folder);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"Fen"}, {"Fen", "--undo"}}) {
        const RunResult run = palette_tool(args, dir.path());
        EXPECT_EQ(run.exit_status, 2) << run.output;
        EXPECT_NE(run.output.find("Fen.act.before-palette is here, but no note says what it holds"), std::string::npos)
            << run.output;
        EXPECT_EQ(snapshot(folder), before);
    }
    for (const auto& [name, bytes] : original) EXPECT_EQ(read_file(folder / (name + ".before-palette")), *bytes) << name;
}

// A kept file replaced by a folder or a link is not taken for the file.
TEST(PaletteJournal, BackupThatIsNoFileIsRefused) {
    for (const bool link : {false, true}) {
#ifdef _WIN32
        if (link) continue;  // links need rights a modder's account seldom has
#endif
        SCOPED_TRACE(link ? "a link" : "a folder");
        TempDir dir;
        const fs::path folder = dir / "Fen";
        folder_after_a_run(folder);
        const fs::path backup = folder / "Fen.act.before-palette";
        fs::rename(backup, folder / "elsewhere.bin");
        if (link) fs::create_symlink("elsewhere.bin", backup);
        else fs::create_directory(backup);
        const auto before = snapshot(folder);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"Fen"}, {"Fen", "--undo"}}) {
            const RunResult run = palette_tool(args, dir.path());
            EXPECT_EQ(run.exit_status, 2) << run.output;
            EXPECT_NE(run.output.find("Fen.act.before-palette is a folder or a link"), std::string::npos) << run.output;
            EXPECT_EQ(snapshot(folder), before);
        }
    }
}

// A palette edited by hand goes through quorl-palette, quorl and a later
// run, and --undo brings it back byte for byte.
TEST(PaletteJournal, HandEditedPaletteComesBack) {
    TempDir dir;
    const fs::path folder = dir / "Fen";
    fill_folder(folder);
    run_quorl_on(folder);
    Bytes edited = read_file(folder / "Fen.act");
    for (size_t i = 96 * 3; i < 110 * 3; ++i) edited[i] = static_cast<std::uint8_t>(edited[i] ^ 0x5a);
    write_file(folder / "Fen.act", edited);
    fs::remove(folder / "Fen.tbl");  // made again by quorl for the edited palette
    run_quorl_on(folder);
    const Files original = four_files(folder);
    ASSERT_EQ(palette_tool({"Fen"}, dir.path()).exit_status, 0);
    run_quorl_on(folder);
    write_file(folder / "grass0.bmp", patterned_bmp24(16, 16, 9));
    const RunResult later = palette_tool({"Fen"}, dir.path());
    ASSERT_EQ(later.exit_status, 0) << later.output;
    EXPECT_NE(later.output.find("removed Fen.lum (made from the earlier palette)"), std::string::npos) << later.output;
    ASSERT_EQ(palette_tool({"Fen", "--undo"}, dir.path()).exit_status, 0);
    expect_back(folder, original, "after --undo");
    EXPECT_EQ(*original.at("Fen.act"), edited);
}

// The note of the first version (no files recorded: a kept file was
// there, a missing one was not) is read, and written anew in the new form.
TEST(PaletteJournal, FirstVersionNoteIsRead) {
    for (const bool run_first : {false, true}) {
        SCOPED_TRACE(run_first ? "a run, then --undo" : "--undo");
        TempDir dir;
        const fs::path folder = dir / "Fen";
        fill_folder(folder);
        run_quorl_on(folder);
        const Files original = four_files(folder);
        // As the first version left a folder that had no Fen.alb.
        fs::remove(folder / "Fen.alb");
        for (const char* name : {"Fen.act", "Fen.tbl", "Fen.lum"})
            fs::rename(folder / name, folder / (std::string(name) + ".before-palette"));
        const Palette palette = distinct_palette();
        write_palette(folder / "Fen.act", palette);
        write_text(folder / "Fen.before-palette.txt",
                   std::string("quorl-palette wrote this folder's palette. The palette and the tables that\n"
                               "were here before it are kept beside it, their names followed by\n"
                               ".before-palette (a missing one was not there). quorl-palette --undo puts\n"
                               "them back and removes this note.\n") +
                       kPaletteNoteLine +
                       palette_fingerprint(reinterpret_cast<const std::uint8_t*>(palette.data()), sizeof palette) +
                       "\n");
        Files expected = original;
        expected["Fen.alb"].reset();
        if (run_first) {
            const RunResult run = palette_tool({"Fen"}, dir.path());
            ASSERT_EQ(run.exit_status, 0) << run.output;
            EXPECT_NE(read_text(folder / "Fen.before-palette.txt").find("note format: 2\nkept: Fen.act 768 "),
                      std::string::npos);
        }
        const RunResult undone = palette_tool({"Fen", "--undo"}, dir.path());
        ASSERT_EQ(undone.exit_status, 0) << undone.output;
        expect_back(folder, expected, "after --undo");
    }
}

// In a dithered folder the translucency table carries the errors of the
// folders before it: a later run cannot tell it was made from the earlier
// palette, so it sets it aside for quorl to make anew and keeps it.
TEST(PaletteJournal, UnprovenTableIsSetAside) {
    TempDir dir;
    const fs::path folder = dir / "Fen";
    fill_folder(folder);
    write_text(folder / "dither", "");
    run_quorl_on(folder);
    ASSERT_EQ(palette_tool({"Fen"}, dir.path()).exit_status, 0);
    run_quorl_on(folder);
    const Bytes made = read_file(folder / "Fen.tbl");
    write_file(folder / "grass0.bmp", patterned_bmp24(16, 16, 5));
    const RunResult later = palette_tool({"Fen"}, dir.path());
    ASSERT_EQ(later.exit_status, 0) << later.output;
    EXPECT_NE(later.output.find("set Fen.tbl aside as Fen.tbl.set-aside"), std::string::npos) << later.output;
    EXPECT_EQ(read_file(folder / "Fen.tbl.set-aside"), made);
    for (const char* table : {"Fen.tbl", "Fen.alb", "Fen.lum"}) EXPECT_FALSE(fs::exists(folder / table)) << table;
}

// A Fen.act that is not 768 bytes long is named with its size and how
// quorl takes it, before anything is written.
TEST(PaletteJournal, PaletteOfAnotherSizeIsNamed) {
    struct Case {
        size_t size;
        const char* says;
    };
    const Case cases[] = {
        {0, "Fen.act is 0 bytes long, not 768: quorl takes the colours it holds and the missing ones as black"},
        {767, "Fen.act is 767 bytes long, not 768: quorl takes the colours it holds and the missing ones as black"},
        {1536, "Fen.act is 1536 bytes long, not 768: quorl takes its first 768 bytes and passes over the rest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TempDir dir;
        const fs::path folder = dir / "Fen";
        fill_folder(folder);
        write_file(folder / "Fen.act", counting_bytes(c.size, 7));
        const auto before = snapshot(folder);
        const RunResult dry = palette_tool({"Fen", "--dry-run"}, dir.path());
        EXPECT_EQ(dry.exit_status, 0) << dry.output;
        EXPECT_NE(dry.output.find(c.says), std::string::npos) << dry.output;
        EXPECT_EQ(snapshot(folder), before);
        const RunResult run = palette_tool({"Fen"}, dir.path());
        EXPECT_EQ(run.exit_status, 0) << run.output;
        EXPECT_LT(run.output.find(c.says), run.output.find("kept Fen.act as")) << run.output;
        EXPECT_EQ(read_file(folder / "Fen.act.before-palette"), counting_bytes(c.size, 7));
    }
}

}  // namespace
}  // namespace quorl::testing
