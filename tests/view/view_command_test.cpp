// The quorl-view command: its exit status and messages, where it writes
// (never into the folder's own files), its page's references, progress.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <map>
#include <set>
#include <sstream>

#include "console/product.hpp"
#include "formats/formats.hpp"
#include "platform/platform.hpp"
#include "view_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

// Every file under dir (but not under skip): its bytes and time.
std::map<std::string, std::pair<Bytes, fs::file_time_type>> snapshot(const fs::path& dir, const fs::path& skip = {}) {
    std::map<std::string, std::pair<Bytes, fs::file_time_type>> files;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        if (!skip.empty() && it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string name = fs::relative(it->path(), dir).generic_string();
        files[name] = {it->is_regular_file() ? read_file(it->path()) : Bytes{}, fs::last_write_time(it->path())};
    }
    return files;
}

// The files of a folder by name: their bytes only.
std::map<std::string, Bytes> contents(const fs::path& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& [name, file] : snapshot(dir)) files[name] = file.first;
    return files;
}

// A folder the tool has run over, then spoilt so that it holds findings of
// several kinds.
fs::path spoilt_folder(const TempDir& root) {
    const fs::path vale = root / "Vale";
    fs::create_directory(vale);
    write_file(vale / "grass0.bmp", patterned_bmp24(16, 16, 1));
    write_file(vale / "rock.bmp", patterned_bmp24(8, 8, 2));
    run_quorl(vale);
    write_file(vale / "cut.bmp", Bytes(60, 1));
    fs::remove(vale / "grass3.map");
    Bytes act = read_file(vale / "Vale.act");
    act[100 * 3] ^= 0xFF;
    write_file(vale / "Vale.act", act);
    return vale;
}

// A folder named beyond ASCII, given by its absolute path (as a drop onto
// the program gives it): read, previewed, and the page written beside it.
TEST(ViewCommand, FolderNamedBeyondAscii) {
    TempDir root;
    const std::string name = "\xC5\x81\xC4\x85ka \xE8\x8D\x89";  // Polish and Chinese letters
    const fs::path folder = root.path() / platform::file_path(name);
    fs::create_directory(folder);
    write_file(folder / "rock.bmp", patterned_bmp24(8, 8, 2));
    run_quorl(folder);
    ASSERT_TRUE(fs::is_regular_file(folder / platform::file_path(name + ".act")));

    const ViewRun run = run_view({platform::path_name(folder)});
    EXPECT_EQ(run.status, 0) << run.text;
    // Quoted for the modder's shell, the name's bytes as they are.
#ifdef _WIN32
    EXPECT_NE(run.text.find("quorl-view \"" + name + "\"\n"), std::string::npos) << run.text;
#else
    EXPECT_NE(run.text.find("quorl-view '" + name + "'\n"), std::string::npos) << run.text;
#endif
    EXPECT_TRUE(fs::is_regular_file(folder / "preview" / "index.html")) << run.text;
}

TEST(ViewCommand, ExitStatusAndMessages) {
    TempDir root;
    const fs::path clean = root / "Clean", spoilt = spoilt_folder(root);
    fs::create_directory(clean);
    write_file(clean / "rock.bmp", patterned_bmp24(8, 8, 2));
    run_quorl(clean);
    const fs::path bare = root / "Bare", short_act = root / "Short", blocked = root / "Blocked";
    for (const auto& dir : {bare, short_act, blocked}) fs::create_directory(dir);
    write_file(short_act / "Short.act", Bytes(700, 0));
    write_palette(blocked / "Blocked.act", distinct_palette());
    fs::create_directories(root / "out" / "palette.png");  // where a picture must go
    write_text(root / "file", "");

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string words;
    };
    const std::vector<Case> cases = {
        {{}, 2, "no folder given"},
        {{"--help"}, 0, "Usage: quorl-view FOLDER... [--out DIR] [--open]"},
        {{"--version"}, 0, std::string("quorl-view, the viewer of ") + kProductTitle + " " + kProductVersion + "\n"},
        {{"--version", clean.string(), "--help"}, 0, "Usage: quorl-view FOLDER... [--out DIR] [--open]"},
        {{"--bogus", clean.string()}, 2, "unknown option --bogus"},
        {{clean.string(), spoilt.string()}, 1, "4 findings:"},  // the worst of the folders
        {{clean.string(), (root / "missing").string()}, 2, "1 of 2 pages written"},
        {{clean.string(), "--out"}, 2, "--out needs a folder"},
        {{(root / "missing").string()}, 2, "missing is not a folder"},
        {{(root / "file").string()}, 2, "file is not a folder"},
        {{bare.string()}, 2, "no Bare.act in"},
        {{short_act.string()}, 2, "Short.act is not a palette of 768 bytes"},
        {{clean.string(), "--out", clean.string()}, 2, "cannot go into the folder itself"},
        {{blocked.string(), "--out=" + (root / "out").string()}, 2, "could not write " + (root / "out" / "palette.png").string() +
             "; a folder of that name is in the way: move or rename that folder and run quorl-view again"},
        {{clean.string()}, 0, "no findings"},
        {{spoilt.string()}, 1, "4 findings:"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += " " + a;
        const ViewRun run = run_view(c.args);
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.text;
        EXPECT_NE(run.text.find(c.words), std::string::npos) << shown << "\n" << run.text;
    }
}

// The program itself, started without a console or terminal.
RunResult run_program(const std::vector<std::string>& args, const fs::path& cwd) {
    return run_program_detached(QUORL_VIEW_BINARY, args, cwd);
}

TEST(ViewCommand, TheProgramExitsWithTheStatus) {
    TempDir root;
    const fs::path spoilt = spoilt_folder(root), clean = root / "Clean";
    fs::create_directory(clean);
    write_file(clean / "rock.bmp", patterned_bmp24(8, 8, 2));
    run_quorl(clean);
    const RunResult fine = run_program({clean.string()}, root.path());
    EXPECT_EQ(fine.exit_status, 0) << fine.output;
    const RunResult found = run_program({spoilt.string()}, root.path());
    EXPECT_EQ(found.exit_status, 1) << found.output;
    const RunResult bad = run_program({(root / "missing").string()}, root.path());
    EXPECT_EQ(bad.exit_status, 2) << bad.output;
    EXPECT_NE(bad.output.find("missing is not a folder"), std::string::npos) << bad.output;
}

TEST(ViewCommand, FindingsArePrintedWithTheirFileAndWhatToDo) {
    TempDir root;
    const fs::path vale = spoilt_folder(root);
    const ViewRun run = run_view({vale.string()});
    ASSERT_EQ(run.status, 1) << run.text;
    // Files of one cause and one remedy are one finding, its command on a
    // line of its own; the page lists the files.
    for (const char* line : {"  these 3 tables were made from an older palette (the .lum perhaps from another\n"
                             "    fog colour) (3 files; the page lists them); delete them, then run quorl on\n"
                             "    the folder to have them made again:\n      quorl Vale\n",
                             "  the palette changed since these 2 .map files were made (2 files; the page\n"
                             "    lists them); run quorl on the folder to make them again:\n      quorl Vale\n",
                             "  grass0.bmp: is a mip texture without grass3.map; run quorl on the folder\n",
                             "  cut.bmp: cannot be converted: "}) {
        EXPECT_NE(run.text.find(line), std::string::npos) << line << "\n" << run.text;
    }
}

// The tables quorl-palette moves aside (or a modder deletes) are one
// finding with one command, not one each.
TEST(ViewCommand, MissingTablesAreOneFinding) {
    TempDir root;
    const fs::path moor = root / "Moor";
    fs::create_directory(moor);
    write_file(moor / "rock.bmp", patterned_bmp24(8, 8, 2));
    run_quorl(moor);
    for (const char* table : {"Moor.tbl", "Moor.alb", "Moor.lum"}) fs::remove(moor / table);
    const ViewRun run = run_view({moor.string()});
    ASSERT_EQ(run.status, 1) << run.text;
    EXPECT_NE(run.text.find("1 finding:\n  these 3 tables are missing (3 files; the page lists them); run quorl on the\n"
                            "    folder to make them:\n      quorl Moor\n"),
              std::string::npos)
        << run.text;
}

// A .map quorl cannot replace is not met with "run quorl", which would fail
// the same way; a source of another format than its name says is named as
// what it is. Run as a user for whom the read-only mark holds.
TEST(ViewCommand, FindingsNameWhatStandsInTheWay) {
    TempDir root;
    const fs::path vale = root / "Vale";
    fs::create_directory(vale);
    write_file(vale / "grass.bmp", patterned_bmp24(8, 8, 1));
    write_file(vale / "rock.bmp", patterned_bmp24(8, 8, 2));
    run_quorl(vale);
    Bytes act = read_file(vale / "Vale.act");
    for (size_t i = 0; i < act.size(); ++i) act[i] = static_cast<std::uint8_t>(act[i] ^ 0x10);
    write_file(vale / "Vale.act", act);
    Bytes png(100, 7);
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::copy(std::begin(signature), std::end(signature), png.begin());
    write_file(vale / "photo.bmp", png);
#ifndef _WIN32
    for (const fs::path& path : {root.path(), vale}) fs::permissions(path, fs::perms::all, fs::perm_options::replace);
    for (const auto& entry : fs::directory_iterator(vale))
        fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_write, fs::perm_options::add);
#endif
    fs::permissions(vale / "rock.map", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const RunResult run = run_program_detached(QUORL_VIEW_BINARY, {vale.string()}, root.path(), RunAs::kUnprivileged);
    fs::permissions(vale / "rock.map", fs::perms::owner_write, fs::perm_options::add);
    if (run.exit_status == 127 && run.output.empty()) GTEST_SKIP() << "the user nobody may not start quorl-view";
    EXPECT_EQ(run.exit_status, 1) << run.output;
    // The lines as one, where the console wraps them.
    std::string unwrapped;
    for (size_t at = 0; at < run.output.size(); ++at) {
        const bool continued = run.output.compare(at, 5, "\n    ") == 0 && run.output.compare(at, 7, "\n      ") != 0;
        unwrapped += continued ? ' ' : run.output[at];
        if (continued) at += 4;
    }
    for (const char* line :
         {"  rock.map: differs from what quorl makes from rock.bmp with this palette; quorl cannot replace it: it is "
          "marked read-only: clear its read-only flag (or delete it) and run quorl again\n",
          "  grass.map: differs from what quorl makes from grass.bmp with this palette; run quorl on the folder to make "
          "it again\n",
          "  photo.bmp: cannot be converted: a PNG picture named .bmp; save it as a 24-bit BMP"})
        EXPECT_NE(unwrapped.find(line), std::string::npos) << line << "\n" << run.output;
}

// Names that are not UTF-8 (a Latin-1 "é"): shown with each stray byte as U+FFFD, the
// page and a valid report.json written, their exact bytes in hex in the
// report, and the next folder viewed as well. quorl reads and writes the
// same folder by the names as stored.
TEST(ViewCommand, NamesThatAreNotUtf8) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows name is never invalid UTF-8 but for a lone surrogate, which the standard "
                    "library's paths of the test cannot hold";
#endif
    const std::string stray = "\xE9", shown = "\xEF\xBF\xBD";
    const auto hex = [](const std::string& bytes) {
        std::string out;
        for (const char c : bytes) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
            out += two;
        }
        return out;
    };
    TempDir root;
    const std::string name = "Caf" + stray, texture = "r" + stray + "ck.bmp";
    const fs::path odd = root.path() / platform::file_path(name), clean = root / "Clean";
    for (const fs::path& folder : {odd, clean}) {
        fs::create_directory(folder);
        write_file(folder / "grass.bmp", patterned_bmp24(8, 8, 1));
        run_quorl(folder);
    }
    write_file(odd / platform::file_path(texture), patterned_bmp24(8, 8, 2));

    const RunResult run = run_program_detached(QUORL_VIEW_BINARY, {platform::path_name(odd), clean.string()}, root.path());
    EXPECT_EQ(run.exit_status, 1) << "the new texture has no .map yet\n" << run.output;
    EXPECT_NE(run.output.find("quorl-view 'Caf" + shown + "'\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("  r" + shown + "ck.bmp: has no .map"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(stray), std::string::npos) << "a stray byte on the console";
    EXPECT_NE(run.output.find("quorl-view Clean\n"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_regular_file(clean / "preview" / "index.html"));

    const std::string page = read_text(odd / "preview" / "index.html");
    EXPECT_NE(page.find("r" + shown + "ck.bmp"), std::string::npos);
    EXPECT_EQ(page.find(stray), std::string::npos);
    const auto report = nlohmann::json::parse(read_text(odd / "preview" / "report.json"));
    EXPECT_EQ(report["folder"], "Caf" + shown);
    EXPECT_EQ(report["folder_bytes"], hex(name));
    bool listed = false;
    for (const auto& t : report["textures"]) {
        if (t["source"] != "r" + shown + "ck.bmp") {
            EXPECT_FALSE(t.contains("source_bytes")) << t.dump();
            continue;
        }
        listed = true;
        EXPECT_EQ(t["source_bytes"], hex(texture));
    }
    EXPECT_TRUE(listed) << report.dump(1);
}

TEST(ViewCommand, WritesOnlyIntoItsOutputFolder) {
    TempDir root;
    const fs::path vale = spoilt_folder(root);
    const auto before = snapshot(vale);

    const fs::path elsewhere = root / "elsewhere" / "deeper";
    EXPECT_EQ(run_view({vale.string(), "--out", elsewhere.string()}).status, 1);
    EXPECT_EQ(snapshot(vale), before);
    EXPECT_TRUE(fs::is_regular_file(elsewhere / "index.html"));

    // The default goes into the folder's "preview", and there only.
    EXPECT_EQ(run_view({vale.string()}).status, 1);
    EXPECT_EQ(snapshot(vale, vale / "preview"), before);
    EXPECT_EQ(contents(vale / "preview"), contents(elsewhere));

    // What the tool itself makes of the folder afterwards is unchanged by
    // the preview folder in it.
    const fs::path copy = root / "copy" / "Vale";
    fs::create_directories(copy.parent_path());
    copy_tree(vale, copy);
    fs::remove_all(copy / "preview");
    run_quorl(vale);
    run_quorl(copy);
    fs::remove_all(vale / "preview");
    EXPECT_EQ(compare_trees(vale, copy), std::vector<std::string>{});
}

TEST(ViewCommand, ThePageRefersToEveryPictureItWrote) {
    TempDir root;
    const fs::path vale = spoilt_folder(root);
    ASSERT_EQ(run_view({vale.string()}).status, 1);
    const std::string page = read_text(vale / "preview" / "index.html");
    // Every <img> names a picture in src, and a picture shrunk for the
    // page its full form in data-full; an empty or unclosed name counts as
    // one no picture has.
    std::set<std::string> referred;
    size_t shrunk = 0;
    for (size_t at = page.find("<img "); at != std::string::npos; at = page.find("<img ", at + 1)) {
        const std::string tag = page.substr(at, page.find('>', at) - at);
        for (const std::string attribute : {" src=\"", " data-full=\""}) {
            const size_t from = tag.find(attribute);
            if (from == std::string::npos) continue;
            const size_t start = from + attribute.size(), end = tag.find('"', start);
            referred.insert(end == std::string::npos ? tag.substr(start) + " (unclosed)" : tag.substr(start, end - start));
            shrunk += attribute == " data-full=\"";
        }
        EXPECT_NE(tag.find(" src=\""), std::string::npos) << tag;
    }
    EXPECT_EQ(shrunk, 0u) << "the spoilt folder's pictures are all small";
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(vale / "preview"))
        if (entry.path().extension() == ".png") written.insert(entry.path().filename().string());
    EXPECT_EQ(referred, written);
    // Self-contained: one inline script, nothing fetched.
    EXPECT_EQ(page.find("<script src"), std::string::npos);
    EXPECT_EQ(page.find("<link rel=\"stylesheet"), std::string::npos);
    EXPECT_EQ(page.find("http"), std::string::npos);
}

// report.json beside the page holds what the page shows, for scripts.
TEST(ViewCommand, ReportBesideThePageHoldsTheFiguresAndFindings) {
    TempDir root;
    const fs::path vale = spoilt_folder(root);
    ASSERT_EQ(run_view({vale.string()}).status, 1);
    const nlohmann::json report = nlohmann::json::parse(read_text(vale / "preview" / "report.json"));
    const Preview preview = preview_of(vale);
    EXPECT_EQ(report["folder"], "Vale");
    ASSERT_EQ(report["findings"].size(), preview.model.findings.size());
    size_t groups = 0;
    for (size_t i = 0; i < preview.model.findings.size(); ++i) {
        const view::Message& m = preview.model.findings[i];
        const nlohmann::json& entry = report["findings"][i];
        EXPECT_EQ(entry["text"], m.text);
        if (m.members.empty()) {
            EXPECT_EQ(entry["file"], m.file);
            continue;
        }
        // A group: one entry with its kind, its remedy and its files.
        ++groups;
        EXPECT_EQ(entry["kind"], m.kind);
        EXPECT_EQ(entry["advice"], m.advice);
        ASSERT_EQ(entry["files"].size(), m.members.size());
        for (size_t f = 0; f < m.members.size(); ++f) EXPECT_EQ(entry["files"][f]["file"], m.members[f].file);
    }
    EXPECT_EQ(groups, 2u);
    ASSERT_EQ(report["textures"].size(), preview.model.quality.textures.size());
    for (size_t i = 0; i < preview.model.quality.textures.size(); ++i) {
        const auto& t = preview.model.quality.textures[i];
        EXPECT_EQ(report["textures"][i]["source"], t.source);
        EXPECT_EQ(report["textures"][i]["figures"].is_null(), !t.figures.has_value());
    }
    // The page's summary names the worst texture, as the report does.
    const std::string page = read_text(vale / "preview" / "index.html");
    const std::string worst = report["worst"]["source"];
    EXPECT_NE(page.find("Worst texture: <a class=\"file\" href=\"#"), std::string::npos);
    EXPECT_NE(page.find(">" + worst + "</a>, mean \u0394E"), std::string::npos);
}

// Several folders, as several dropped on the program at once: a page each,
// the worst status; under --out a folder each, so names must differ; a
// folder that cannot be viewed does not stop the others.
TEST(ViewCommand, SeveralFoldersGetAPageEach) {
    TempDir root;
    const fs::path spoilt = spoilt_folder(root), clean = root / "Clean";
    fs::create_directory(clean);
    write_file(clean / "rock.bmp", patterned_bmp24(8, 8, 2));
    run_quorl(clean);

    ViewRun run = run_view({clean.string(), spoilt.string()});
    EXPECT_EQ(run.status, 1) << run.text;
    for (const fs::path& folder : {clean, spoilt}) {
        EXPECT_TRUE(fs::is_regular_file(folder / "preview" / "index.html")) << folder;
        EXPECT_NE(run.text.find("preview: " + (folder / "preview" / "index.html").string()), std::string::npos);
    }

    const fs::path out = root / "pages";
    run = run_view({(root / "missing").string(), clean.string(), "--out", out.string(), spoilt.string()});
    EXPECT_EQ(run.status, 2) << run.text;
    EXPECT_NE(run.text.find("missing is not a folder"), std::string::npos) << run.text;
    EXPECT_NE(run.text.find("2 of 3 pages written"), std::string::npos) << run.text;
    for (const char* name : {"Clean", "Vale"}) {
        EXPECT_TRUE(fs::is_regular_file(out / name / "index.html")) << name;
        EXPECT_TRUE(fs::is_regular_file(out / name / "report.json")) << name;
    }
    EXPECT_EQ(nlohmann::json::parse(read_text(out / "Vale" / "report.json"))["folder"], "Vale");
    EXPECT_EQ(contents(out / "Vale"), contents(spoilt / "preview"));

    // Two folders of one name (letter case ignored) would share a page
    // folder: refused before anything is written. Without --out each page
    // goes beside its own folder.
    const fs::path other = root / "other" / "vale";
    fs::create_directories(other.parent_path());
    copy_tree(clean, other);
    fs::remove_all(other / "preview");
    fs::rename(other / "Clean.act", other / "vale.act");
    const fs::path refused = root / "refused";
    run = run_view({spoilt.string(), other.string(), "--out", refused.string()});
    EXPECT_EQ(run.status, 2) << run.text;
    EXPECT_NE(run.text.find("are both named vale"), std::string::npos) << run.text;
    EXPECT_FALSE(fs::exists(refused));
    EXPECT_EQ(run_view({spoilt.string(), other.string()}).status, 1);
    EXPECT_TRUE(fs::is_regular_file(other / "preview" / "index.html"));
}

#ifndef _WIN32
// --open hands each page to xdg-open as one argument, never through a
// shell: a stand-in placed first on PATH records what it was given.
TEST(ViewCommand, OpenHandsEachPageToTheDesktop) {
    TempDir root;
    const fs::path odd = root / "it's $(touch spoilt); a \"b\"", clean = root / "Clean";
    for (const fs::path& folder : {odd, clean}) {
        fs::create_directory(folder);
        write_file(folder / "rock.bmp", patterned_bmp24(8, 8, 2));
        run_quorl(folder);
    }
    const fs::path bin = root / "bin", record = root / "opened.txt";
    fs::create_directory(bin);
    write_text(bin / "xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + record.string() + "'\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);

    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    struct RestorePath {
        std::string path;
        ~RestorePath() { setenv("PATH", path.c_str(), 1); }
    } restore{path};
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    RunResult run = run_program_detached(QUORL_VIEW_BINARY, {odd.string(), clean.string(), "--open"}, root.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    const std::string odd_page = (odd / "preview" / "index.html").string();
    const std::string clean_page = (clean / "preview" / "index.html").string();
    EXPECT_EQ(read_text(record), "1|" + odd_page + "\n1|" + clean_page + "\n");
    EXPECT_NE(run.output.find("opened " + odd_page + "\n"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(root / "spoilt"));

    // Without --open nothing is opened.
    fs::remove(record);
    run = run_program_detached(QUORL_VIEW_BINARY, {clean.string()}, root.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_FALSE(fs::exists(record));

    // No opener at all: said, with the page's path; the status stays.
    const fs::path empty = root / "empty";
    fs::create_directory(empty);
    setenv("PATH", empty.string().c_str(), 1);
    run = run_program_detached(QUORL_VIEW_BINARY, {clean.string(), "--open"}, root.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_NE(run.output.find("xdg-open is not installed); open " + clean_page + " in a browser"), std::string::npos)
        << run.output;
}
#endif

TEST(ViewCommand, ProgressForAFolderOfManyTextures) {
    TempDir root;
    const fs::path many = root / "Many";
    fs::create_directory(many);
    write_palette(many / "Many.act", distinct_palette());
    for (int i = 0; i < 25; ++i) write_file(many / (std::to_string(i) + "x.bmp"), patterned_bmp24(2, 2, i));
    const ViewRun run = run_view({many.string()});
    std::vector<std::string> progress;
    std::istringstream lines(run.text);
    for (std::string line; std::getline(lines, line);)
        if (line.ends_with(" of 25")) progress.push_back(line);
    ASSERT_EQ(progress.size(), 10u) << run.text;  // at every tenth
    EXPECT_EQ(progress.back(), "  25 of 25");
}

}  // namespace
}  // namespace quorl::testing
