// What the viewer finds, each on a folder built to show it: tables from an
// older palette, sources the tool refuses, stale and missing .map levels,
// .map files whose bytes are not what the tool makes now, names that
// collide; and the notes, which are not findings.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <tuple>

#include "formats/folder_files.hpp"
#include "formats/formats.hpp"
#include "rules/texture_road.hpp"
#include "view/findings.hpp"
#include "view/page.hpp"
#include "view_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

// A folder called Vale under a fresh temporary folder.
struct Vale {
    TempDir root;
    // Declared after root because it is built from it. The folder's name matters too: the tool
    // names the palette and tables after it, so the tests look for Vale.act, Vale.tbl, Vale.alb
    // and Vale.lum.
    fs::path path = root / "Vale";
    Vale() { fs::create_directory(path); }
    fs::path operator/(const std::string& name) const { return path / name; }
};

// Textures of every kind the tool converts: a mip bitmap, a plain one, a
// 32-bit TGA with a mip chain, and fog.
void write_mixed_textures(const Vale& vale) {
    // The 0 at the end of the name makes this a mip texture: at 16 x 16 it gives grass0.map to
    // grass3.map, while rock.bmp gives rock.map alone.
    write_file(vale / "grass0.bmp", patterned_bmp24(16, 16, 1));
    write_file(vale / "rock.bmp", patterned_bmp24(8, 8, 2));
    Bytes sky;
    // Four bytes for each of the 8 x 8 pixels. The last is alpha and runs from 0 to 189, so the
    // picture is neither fully clear nor fully opaque; both products stay within a byte.
    for (int i = 0; i < 64; ++i) sky.insert(sky.end(), {200, static_cast<std::uint8_t>(i * 4), 90, static_cast<std::uint8_t>(i * 3)});
    write_file(vale / "sky0.tga", make_tga(8, 8, 32, sky));
    write_file(vale / "fog.bmp", solid_bmp24(2, 2, 150, 160, 175));
}

// Lets trn.txt be compared with the text of a note whatever line endings the file was written
// with.
std::string without_cr(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != '\r') out += c;
    return out;
}

// The parameter says whether the folder is dithered.
class FreshRun : public ::testing::TestWithParam<bool> {};

TEST_P(FreshRun, FindsNothingAndNotesTheTrnLinesOfARunThatKeptTheTables) {
    const bool dithered = GetParam();
    Vale vale;
    write_mixed_textures(vale);
    // The presence of a file called dither is enough to turn dithering on, so it can be empty. It
    // must be there before the run.
    if (dithered) write_text(vale / "dither", "");
    run_quorl(vale.path);
    // Read now, because the second run below writes trn.txt again without these lines.
    const std::string first_trn = without_cr(read_text(vale / "trn.txt"));

    const Preview first = preview_of(vale.path);
    EXPECT_TRUE(first.model.findings.empty()) << listed(first.model.findings);
    ASSERT_EQ(first.model.tables.size(), 3u);
    for (const auto& table : first.model.tables) {
        // Dithering takes only Vale.tbl out of the comparison; the other two tables are still
        // checked against the palette in both forms of the test.
        const bool compared = !(dithered && table.picture.title == "Vale.tbl");
        EXPECT_EQ(table.status == "as the current palette gives it", compared) << table.picture.title;
    }
    EXPECT_EQ(first.notes_about("Vale.tbl", "not compared").size(), dithered ? 1u : 0u) << listed(first.model.notes);
    EXPECT_TRUE(first.notes_about("trn.txt").empty());

    // A second run keeps the tables and leaves them out of trn.txt: the
    // note gives back the lines of the first run.
    run_quorl(vale.path);
    const Preview second = preview_of(vale.path);
    EXPECT_TRUE(second.model.findings.empty()) << listed(second.model.findings);
    const auto trn = second.notes_about("trn.txt", "Vale.tbl, Vale.alb and Vale.lum");
    ASSERT_EQ(trn.size(), 1u) << listed(second.model.notes);
    // The note's detail must be the first run's whole text, so that a modder can copy the lines
    // back as they stand.
    EXPECT_EQ(trn[0].detail, first_trn);
}

INSTANTIATE_TEST_SUITE_P(Dithering, FreshRun, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dithered" : "Plain"; });

TEST(ViewFindings, TablesMadeFromAnOlderPaletteOrFog) {
    for (const bool dithered : {false, true}) {
        SCOPED_TRACE(dithered ? "dithered" : "plain");
        Vale vale;
        write_mixed_textures(vale);
        if (dithered) write_text(vale / "dither", "");
        run_quorl(vale.path);
        // The terrain colours in reverse order: every table the tool
        // compares changes.
        Bytes act = read_file(vale / "Vale.act");
        // Swaps entry 96 with 223, 97 with 222 and so on until 159 with 160, three bytes each. The
        // same 128 colours remain and only their places change, so the tables and .map files made
        // before the swap no longer match.
        for (int e = 0; e < 64; ++e)
            for (int k = 0; k < 3; ++k)
                std::swap(act[static_cast<size_t>((96 + e) * 3 + k)], act[static_cast<size_t>((223 - e) * 3 + k)]);
        write_file(vale / "Vale.act", act);

        const Preview preview = preview_of(vale.path);
        // A dithered folder never has Vale.tbl compared, so the changed palette cannot be seen
        // there.
        EXPECT_EQ(preview.findings_about("Vale.tbl", "made from an older palette").size(), dithered ? 0u : 1u);
        EXPECT_EQ(preview.findings_about("Vale.alb", "made from an older palette").size(), 1u);
        EXPECT_EQ(preview.findings_about("Vale.lum", "made from an older palette").size(), 1u);
        // Without dithering the .map files are compared by content too: the
        // new palette gives other bytes.
        size_t maps = 0;
        // Findings with a common cause are gathered into one, so they are taken apart again here
        // to look at each file.
        for (const auto& f : each_file(preview.model.findings)) {
            if (f.text.starts_with("differs from what quorl makes from")) {
                ++maps;
                EXPECT_TRUE(f.file.ends_with(".map")) << f.file;
            } else {
                EXPECT_EQ(f.advice, "delete it, then run quorl on the folder to have it made again");
            }
        }
        // The two facts must agree: some .map files differ in the plain folder, and none is
        // reported in the dithered one.
        EXPECT_EQ(maps > 0, !dithered) << listed(preview.model.findings);
        // The tables give three findings, or two when Vale.tbl is left out, and the .map files
        // counted above make up the rest. Anything beyond that would be a false finding.
        EXPECT_EQ(view::files_named(preview.model.findings), (dithered ? 2u : 3u) + maps) << listed(preview.model.findings);
    }

    Vale vale;
    write_mixed_textures(vale);
    run_quorl(vale.path);
    // Only the fog colour changes here, and Vale.act stays as it was, so Vale.tbl and Vale.alb
    // must stay out of the findings.
    write_file(vale / "fog.bmp", solid_bmp24(2, 2, 20, 30, 240));
    // The time is set by hand because a file written right after the run could carry the same time
    // as its .map and would then not count as newer.
    fs::last_write_time(vale / "fog.bmp", fs::last_write_time(vale / "fog.map") + std::chrono::hours(1));
    // fog.bmp is a texture too, so its .map is now older than it.
    const Preview preview = preview_of(vale.path);
    EXPECT_EQ(preview.findings_about("Vale.lum", "another fog colour").size(), 1u);
    EXPECT_EQ(preview.findings_about("fog.map", "is older than fog.bmp").size(), 1u);
    EXPECT_EQ(preview.findings_about("fog.map", "differs from what quorl makes from fog.bmp").size(), 1u);
    // These are the three findings above, two of them about fog.map: being older and having other
    // bytes are reported separately.
    EXPECT_EQ(view::files_named(preview.model.findings), 3u) << listed(preview.model.findings);
}

// Takes the file by value, so one good picture can serve for many damaged ones. The position must
// lie inside the file, as it is not checked.
Bytes with_byte(Bytes file, size_t at, std::uint8_t value) {
    file[at] = value;
    return file;
}

TEST(ViewFindings, SourcesTheToolRefusesSayWhy) {
    Vale vale;
    // The tool is not run in this test, so the palette has to be put there by hand.
    write_palette(vale / "Vale.act", distinct_palette());
    const Bytes bmp = patterned_bmp24(8, 8, 3);
    Bytes tga24;
    for (int i = 0; i < 16 * 3; ++i) tga24.push_back(static_cast<std::uint8_t>(i));
    const Bytes tga = make_tga(4, 4, 24, tga24);
    Bytes huge = bmp;
    // Only the header is left. The size must therefore be refused before the missing pixels are
    // noticed, or the reason would be that the file is cut short.
    huge.resize(54);
    // Width and height are stored low byte first, so 0x40 and 0x9C make 0x9C40, which is 40000.
    for (const size_t at : {18u, 22u}) huge[at] = 0x40, huge[at + 1] = 0x9C;  // 40000 x 40000
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;  // as the tool words it after "Failed."
    };
    const char* const cut_short = "the file ends before its picture does (cut short)";
    // Each file is a good one with a single thing wrong, so the reason can come from that alone.
    // In the first, 100 bytes keep the whole header of 54 and only the first 46 bytes of pixels.
    const std::vector<Case> cases = {
        {"cut.bmp", Bytes(bmp.begin(), bmp.begin() + 100), cut_short},
        {"packed.bmp", with_byte(bmp, 30, 1), "24-bit RLE8-compressed bitmap; save it uncompressed"},
        {"deep.bmp", with_byte(bmp, 28, 16), "16-bit bitmap; save it with 24 bits per pixel"},
        {"huge.bmp", huge, "the picture is too large"},
        {"bent.bmp", with_byte(bmp, 10, 20), "its header contradicts itself"},
        {"hi16.tga", make_tga(4, 4, 16, Bytes(32, 9)), "16-bit TGA; save it with 24 or 32 bits per pixel"},
        {"mapped.tga", with_byte(tga, 2, 1), "colour-mapped TGA; save it with 24 or 32 bits per pixel"},
        // Too short for 24 bits: the 24-bit reader's reason, not the
        // 32-bit reader's objection to the depth.
        {"short.tga", Bytes(tga.begin(), tga.end() - 5), cut_short},
        // Another kind of file than its name says: named as what it is.
        {"photo.bmp", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
         "a PNG picture named .bmp; save it as a 24-bit BMP"},
        {"wall.tga", bmp, "a BMP picture named .tga; rename it to .bmp"},
    };
    for (const Case& c : cases) write_file(vale / c.name, c.file);
    // A folder with the name of a bitmap is a source that exists but cannot be opened and read as
    // a file.
    fs::create_directory(vale / "gone.bmp");
    write_file(vale / "cut.map", encode_map(1, 1, false, Bytes{0}));  // from an earlier version

    const Preview preview = preview_of(vale.path);
    for (const Case& c : cases) {
        // Exactly one finding may give the reason: none would hide the refusal, and two would
        // repeat it.
        const auto found = preview.findings_about(c.name, c.reason);
        EXPECT_EQ(found.size(), 1u) << c.name << "\n" << listed(preview.model.findings);
        // A refused source has no pixels to show, so it keeps its place on the page with no
        // picture.
        EXPECT_EQ(preview.find(c.name)->png, "") << c.name;
    }
    EXPECT_EQ(preview.findings_about("gone.bmp", "could not be read as a file").size(), 1u);
    // A .map beside a refused source gets a finding of its own, under the source's name, since it
    // cannot have come from the source as it is now.
    EXPECT_EQ(preview.findings_about("cut.bmp", "cut.map is left from an earlier version").size(), 1u);
}

// A table of the wrong size is named with the size it has, however large;
// a folder where trn.txt goes is named as a folder.
TEST(ViewFindings, TableAndTrnTxtOfTheWrongKind) {
    Vale vale;
    write_file(vale / "rock.bmp", patterned_bmp24(8, 8, 2));
    run_quorl(vale.path);
    // Twice the right size, and below it one byte too many: the message must give the real size
    // and not the point where reading stopped.
    write_file(vale / "Vale.alb", Bytes(131072, 3));
    write_file(vale / "Vale.tbl", Bytes(65537, 3));
    fs::remove(vale / "trn.txt");
    fs::create_directory(vale / "trn.txt");
    const Preview preview = preview_of(vale.path);
    EXPECT_EQ(preview.findings_about("Vale.alb", "is 131072 bytes long, not a 65536-byte table").size(), 1u)
        << listed(preview.model.findings);
    EXPECT_EQ(preview.findings_about("Vale.tbl", "is 65537 bytes long, not a 65536-byte table").size(), 1u)
        << listed(preview.model.findings);
    const auto trn = preview.findings_about("trn.txt", "is a folder");
    ASSERT_EQ(trn.size(), 1u) << listed(preview.model.findings);
    EXPECT_NE(trn[0].advice.find("move or rename that folder"), std::string::npos);
    // A folder in the place of trn.txt must not be called missing as well, since advice to run the
    // tool would not remove it.
    EXPECT_TRUE(preview.notes_about("trn.txt", "is missing").empty());
}

TEST(ViewFindings, SourcesTooWideForTheirMapForm) {
    Vale vale;
    write_palette(vale / "Vale.act", distinct_palette());
    // One row high, so the width is extreme while the file stays small.
    write_file(vale / "wide.bmp", make_bmp24(65536, 1, Bytes(65536 * 3, 7)));
    // The alpha form has the lower limit: 32768 is refused here and 32767 passes below, so the
    // limit lies exactly between them.
    write_file(vale / "wide.tga", make_tga(32768, 1, 32, Bytes(32768 * 4, 7)));
    write_file(vale / "fits.tga", make_tga(32767, 1, 32, Bytes(32767 * 4, 7)));
    const Preview preview = preview_of(vale.path);
    EXPECT_EQ(preview.findings_about("wide.bmp", "65536 pixels wide").size(), 1u);
    EXPECT_EQ(preview.findings_about("wide.tga", "32768 pixels wide").size(), 1u);
    EXPECT_EQ(preview.findings_about("fits.tga", "wide").size(), 0u) << listed(preview.model.findings);
}

TEST(ViewFindings, TexturesWhoseMapNamesCollide) {
    Vale vale;
    // road10.bmp makes road11..13.map as its levels; road12.bmp makes
    // road12.map as its level 0. rock.bmp and rock.tga both make rock.map.
    write_file(vale / "road10.bmp", patterned_bmp24(8, 8, 4));
    // Its name does not end in 0, so it makes one file, road12.map. That is also level 2 of
    // road10.bmp, counted from the 10 in the name.
    write_file(vale / "road12.bmp", patterned_bmp24(8, 8, 5));
    write_file(vale / "rock.bmp", patterned_bmp24(8, 8, 6));
    write_file(vale / "rock.tga", make_tga(2, 2, 24, Bytes(12, 40)));
    run_quorl(vale.path);

    const Preview preview = preview_of(vale.path);
    // The finding stands under the .map, as that is what is lost, and names both sources with the
    // level each one writes.
    EXPECT_EQ(preview.findings_about("road12.map", "road10.bmp (level 2) and road12.bmp (level 0)").size(), 1u);
    EXPECT_EQ(preview.findings_about("rock.map", "rock.bmp (level 0) and rock.tga (level 0)").size(), 1u);
    // The overwritten level is not reported as stale besides.
    EXPECT_EQ(view::files_named(preview.model.findings), 2u) << listed(preview.model.findings);
}

TEST(ViewFindings, MapsStaleDamagedOrNotMadeYet) {
    Vale vale;
    // Three textures for three kinds of damage: all of them are converted first, so that what is
    // found later comes from the changes below.
    write_file(vale / "grass0.bmp", patterned_bmp24(16, 16, 1));
    write_file(vale / "rock.bmp", patterned_bmp24(8, 8, 2));
    write_file(vale / "wall.bmp", patterned_bmp24(8, 8, 3));
    run_quorl(vale.path);

    // Edited after the run: rock.bmp (same size), grass0.bmp (larger).
    fs::last_write_time(vale / "rock.bmp", fs::last_write_time(vale / "rock.map") + std::chrono::hours(1));
    // The levels on disk are 16, 8, 4 and 2 pixels wide, while this source would give 32, 16, 8
    // and 4. No level fits, so the size alone shows all four to be stale.
    write_file(vale / "grass0.bmp", patterned_bmp24(32, 32, 1));
    Bytes wall = read_file(vale / "wall.map");
    // Cuts the end off the pixels and leaves the header whole, so the file starts like a good one
    // and only its length betrays it.
    wall.resize(wall.size() - 3);
    write_file(vale / "wall.map", wall);
    write_file(vale / "new.bmp", patterned_bmp24(8, 8, 7));
    // A mip texture with no .map at all gets one finding for all its levels and not one for each.
    write_file(vale / "new0.bmp", patterned_bmp24(8, 8, 8));

    const Preview preview = preview_of(vale.path);
    // The picture itself did not change, so its bytes still agree and the time is the only thing
    // reported.
    EXPECT_EQ(preview.findings_about("rock.map", "is older than rock.bmp").size(), 1u);
    for (int level = 0; level <= 3; ++level) {
        const std::string name = "grass" + std::to_string(level) + ".map";
        EXPECT_EQ(preview.findings_about(name, "made from an earlier version of it").size(), 1u) << name;
    }
    EXPECT_EQ(preview.findings_about("wall.map", "is damaged").size(), 1u);
    EXPECT_EQ(preview.findings_about("new.bmp", "has no .map (new.map)").size(), 1u);
    EXPECT_EQ(preview.findings_about("new0.bmp", "has no .map (new0.map, nor its levels)").size(), 1u);
    // One for rock.map, four for the grass levels, one for wall.map and one for each new texture.
    EXPECT_EQ(view::files_named(preview.model.findings), 8u) << listed(preview.model.findings);
}

TEST(ViewFindings, MipTexturesWithLevelsMissing) {
    Vale vale;
    write_file(vale / "moss0.bmp", patterned_bmp24(16, 16, 1));
    // Level 2 is 3 x 3, an odd size that cannot be halved, so another run would not bring level 3.
    write_file(vale / "odd0.bmp", patterned_bmp24(12, 12, 2));  // 6 x 6, 3 x 3, then no more
    run_quorl(vale.path);
    // The levels around it remain, so the finding must name the one that is gone and not the whole
    // texture.
    fs::remove(vale / "moss2.map");

    const Preview preview = preview_of(vale.path);
    EXPECT_EQ(preview.findings_about("moss0.bmp", "without moss2.map").size(), 1u);
    EXPECT_TRUE(fs::exists(vale / "odd2.map"));
    // The wording differs from that for moss0.bmp because the remedy does: here running the tool
    // again cannot help, and the source has to change.
    EXPECT_EQ(preview.findings_about("odd0.bmp", "level 3 is never made").size(), 1u);
    EXPECT_EQ(view::files_named(preview.model.findings), 2u) << listed(preview.model.findings);
}

TEST(ViewFindings, NotesAreShownButNotCounted) {
    Vale vale;
    // A colour table of 256 entries with three bytes each. All 16 pixels use entry 5, the only one
    // that is not black.
    Bytes table(768, 0);
    table[3 * 5 + 1] = 200;
    write_file(vale / "pic.bmp", make_bmp8(4, 4, table, Bytes(16, 5)));
    run_quorl(vale.path);
    write_file(vale / "gone.map", encode_map(2, 1, false, Bytes{1, 2}));  // its source deleted

    const ViewRun run = run_view({vale.path.string()});
    // Notes leave the status at 0; a finding would make it 1.
    EXPECT_EQ(run.status, 0) << run.text;
    const Preview preview = preview_of(vale.path);
    EXPECT_EQ(preview.notes_about("pic.bmp", "8-bit bitmap").size(), 1u) << listed(preview.model.notes);
    EXPECT_EQ(preview.notes_about("gone.map", "made by no texture").size(), 1u) << listed(preview.model.notes);
    // A .map without a source can still be decoded, so the page shows its picture.
    EXPECT_NE(preview.find("gone.map")->png, "");
    // They ask nothing of the modder: on the page, folded, and not on the
    // console.
    EXPECT_EQ(run.text.find("pic.bmp"), std::string::npos) << run.text;
    EXPECT_EQ(run.text.find("gone.map"), std::string::npos) << run.text;
    const std::string page = read_text(vale / "preview" / "index.html");
    const size_t folded = page.find("<details class=\"details\">");
    ASSERT_NE(folded, std::string::npos);
    // If the words were absent, find would give the largest value and this check would pass, but
    // the next one would then fail. The two together place the note inside the folded part.
    EXPECT_GT(page.find("is an 8-bit bitmap", folded), folded);
    EXPECT_LT(page.find("is an 8-bit bitmap", folded), page.find("</details>", folded));
}

// Picks out the findings that come from comparing bytes, one for each file, so that tests can
// count them apart from those about time, size or colliding names.
std::vector<view::Message> content_findings(const Preview& preview) {
    std::vector<view::Message> out;
    for (const auto& f : each_file(preview.model.findings))
        if (f.text.starts_with("differs from what quorl makes")) out.push_back(f);
    return out;
}

TEST(ViewFindings, MapsComparedByContentWithWhatTheToolMakesNow) {
    // First a run whose files must all agree, then three changes that leave no trace in the
    // modification times or sizes, so only a comparison of bytes can find them.
    Vale vale;
    write_mixed_textures(vale);
    // Names written twice in one run: road10.bmp's level 2 and road12.bmp,
    // x0.bmp's levels and x0.tga's (converted later, so its bytes stay).
    write_file(vale / "road10.bmp", patterned_bmp24(8, 8, 4));
    // Converted after road10.bmp, so road12.map holds this picture and has to be compared with it.
    // Comparing it with level 2 of road10.bmp would report a fresh file.
    write_file(vale / "road12.bmp", patterned_bmp24(8, 8, 5));
    write_file(vale / "x0.bmp", patterned_bmp24(8, 8, 6));
    write_file(vale / "x0.tga", make_tga(8, 8, 24, Bytes(8 * 8 * 3, 70)));
#ifndef _WIN32
    // Two files where the game runs, two here: each its own writer.
    write_file(vale / "Moss.bmp", patterned_bmp24(4, 4, 7));
    write_file(vale / "moss.bmp", patterned_bmp24(4, 4, 8));
#endif
    run_quorl(vale.path);
    const Preview fresh = preview_of(vale.path);
    // Colliding names are still reported, but none of the files may seem changed straight after
    // the run.
    EXPECT_EQ(content_findings(fresh).size(), 0u) << listed(fresh.model.findings);

    // By hand: a pixel of rock.map, modification time kept.
    const auto rock_time = fs::last_write_time(vale / "rock.map");
    Bytes rock = read_file(vale / "rock.map");
    // Skips the 8 bytes of header and changes the sixth pixel. Flipping a bit always gives another
    // value, whatever the pixel held.
    rock[8 + 5] ^= 1;
    write_file(vale / "rock.map", rock);
    // Writing the file renewed its time, so the old one is put back.
    fs::last_write_time(vale / "rock.map", rock_time);
    // A source edited and given its old time again: every level differs.
    const auto grass_time = fs::last_write_time(vale / "grass0.bmp");
    write_file(vale / "grass0.bmp", patterned_bmp24(16, 16, 9));
    // Without this the .map files would be older than their source and would be reported for that
    // too.
    fs::last_write_time(vale / "grass0.bmp", grass_time);
    // x0.map as the first writer makes it: the last writer's bytes count.
    {
        // The palette comes from the folder itself, so these bytes are what the tool would make of
        // x0.bmp with it, and only the choice of source is wrong.
        const Bytes act = read_file(vale / "Vale.act");
        Palette palette;
        // Copies the raw bytes into the palette, so the .act file must hold at least as many as
        // the type does.
        std::memcpy(palette.data(), act.data(), sizeof(Palette));
        WeightedMatcher matcher(palette);
        SourceImage image;
        ASSERT_TRUE(read_bmp((vale.path / "x0.bmp").string(), image));
        // The first file of the set is level 0, the one called x0.map.
        write_file(vale / "x0.map", undithered_map_files(image, 3, true, matcher).front());
    }

    const Preview preview = preview_of(vale.path);
    EXPECT_EQ(preview.findings_about("rock.map", "differs from what quorl makes from rock.bmp with this palette").size(), 1u);
    for (const char* level : {"grass0.map", "grass1.map", "grass2.map", "grass3.map"})
        EXPECT_EQ(preview.findings_about(level, "differs from what quorl makes from grass0.bmp").size(), 1u) << level;
    // The .map is right for x0.bmp and still reported, because x0.tga is converted later and its
    // bytes are the ones that should be there.
    EXPECT_EQ(preview.findings_about("x0.map", "differs from what quorl makes from x0.tga").size(), 1u);
    // One for rock.map, four for the grass levels and one for x0.map.
    EXPECT_EQ(content_findings(preview).size(), 6u) << listed(preview.model.findings);
    // The modification times say nothing of it.
    EXPECT_EQ(preview.findings_about("rock.map", "older").size(), 0u);
    EXPECT_EQ(preview.findings_about("grass0.map", "older").size(), 0u);
    const ViewRun run = run_view({vale.path.string()});
    // Unlike a note, a finding changes the exit status.
    EXPECT_EQ(run.status, 1);
    // The console folds the six files into one finding with one command, wrapped within 79
    // columns. The command has a line to itself so that it can be copied whole.
    EXPECT_NE(run.text.find("\n  the palette changed since these 6 .map files were made (6 files; the page\n"
                            "    lists them); run quorl on the folder to make them again:\n      quorl Vale\n"),
              std::string::npos)
        << run.text;
}

TEST(ViewFindings, DitheredMapsAreNotComparedByContentAndThePageSaysWhy) {
    Vale vale;
    write_mixed_textures(vale);
    write_text(vale / "dither", "");
    run_quorl(vale.path);
    // Kept and put back below, so that the changed pixel is the only sign that the file was
    // touched.
    const auto time = fs::last_write_time(vale / "rock.map");
    Bytes rock = read_file(vale / "rock.map");
    rock[8 + 5] ^= 1;
    write_file(vale / "rock.map", rock);
    fs::last_write_time(vale / "rock.map", time);

    const Preview preview = preview_of(vale.path);
    // The changed pixel goes unreported: in a dithered folder there is nothing certain to compare
    // it with.
    EXPECT_TRUE(preview.model.findings.empty()) << listed(preview.model.findings);
    const std::string page = view::render_page(preview.model);
    const std::string words = "each .map depends on everything matched before it in the run, so the .map files are "
                              "not compared with what quorl would make of their sources now";
    EXPECT_NE(page.find(words), std::string::npos);
    // The first and the last place found are the same only when the words occur once, so the
    // reason is not repeated beside each .map.
    EXPECT_EQ(page.find(words), page.rfind(words));  // said once
    // The same folder without its dither file. Its .map files are compared again, so the page no
    // longer has a reason to give.
    const Preview plain = [&] {
        fs::remove(vale / "dither");
        return preview_of(vale.path);
    }();
    EXPECT_EQ(view::render_page(plain.model).find(words), std::string::npos);
}

// The findings of tables and levels from states made up for them.
TEST(ViewFindings, EachStateGivesItsFinding) {

    using view::TableState;
    struct TableCase {
        TableState state;
        std::string status, finding, note;
    };
    // Builds a state without any files. The arguments stand in the order in which they matter: a
    // missing table has no size, and one of the wrong size is not compared.
    const auto table = [](bool present, bool readable, std::uint64_t size, bool compared, std::uint64_t cells,
                          TableKind kind = TableKind::kAlpha) {
        TableState t;
        t.kind = kind;
        t.name = "V.alb";
        t.present = present, t.readable = readable, t.size = size, t.compared = compared, t.differing_cells = cells;
        return t;
    };
    // Each row differs from its neighbours in one fact. The last two have the same seven cells,
    // but luminance also depends on the fog, so its finding names both causes.
    const TableCase tables[] = {
        {table(false, false, 0, false, 0), "missing", "is missing", ""},
        {table(true, false, 0, false, 0), "not a file that can be read", "is not a file that can be read", ""},
        {table(true, true, 100, false, 0), "100 bytes; a table has 65536", "is 100 bytes long, not a 65536-byte table", ""},
        {table(true, true, 65536, false, 0), "not compared: the folder is dithered", "", "is not compared"},
        {table(true, true, 65536, true, 0), "as the current palette gives it", "", ""},
        {table(true, true, 65536, true, 7), "7 of 65536 cells differ from what the current palette gives",
         "made from an older palette", ""},
        {table(true, true, 65536, true, 7, TableKind::kLuminance),
         "7 of 65536 cells differ from what the current palette gives", "made from an older palette or another fog colour", ""},
    };
    for (const TableCase& c : tables) {
        view::Findings found;
        // The status is returned for the table's own place on the page, while findings and remarks
        // are added to the object passed in. It is new for each case so that nothing carries over.
        EXPECT_EQ(view::table_findings(c.state, found), c.status);
        ASSERT_EQ(found.findings.size(), c.finding.empty() ? 0u : 1u) << c.status;
        // The remark on a table that is not compared goes to the details, not to the notes.
        EXPECT_TRUE(found.notes.empty()) << c.status;
        ASSERT_EQ(found.details.size(), c.note.empty() ? 0u : 1u) << c.status;
        if (!c.finding.empty()) {
            // The finding must match to the last character, while for the detail below only the
            // opening words are fixed.
            EXPECT_EQ(found.findings[0].text, c.finding);
        }
        if (!c.note.empty()) {
            EXPECT_TRUE(found.details[0].text.starts_with(c.note));
        }
    }

    // Two textures writing one file: only the last writer's bytes count,
    // and its state findings give way to the collision.
    using LevelState = view::LevelState;
    // A texture with a single level called x0.map, so that any two made here collide.
    const auto texture = [](const std::string& source, LevelState::Content content) {
        view::TextureState t;
        t.source = source;
        t.kind = SourceKind::kBitmap;
        t.read = Decoded{24, Refusal::kNone};
        // The source is 4 x 4 and its .map 2 x 2, which alone would mean an earlier version.
        t.width = t.height = 4;
        view::LevelState level;
        level.name = level.stored = "x0.map";
        level.read = true;
        level.map.ok = true;
        level.map.image.width = level.map.image.height = 2;  // another size: said only without a collision
        level.content = content;
        t.levels.push_back(level);
        return t;
    };
    // In the first row the earlier writer's bytes differ and nobody minds, since a.bmp's output
    // was overwritten. In the second the last writer's differ, and that is said before the
    // collision.
    for (const auto& [first, last, expected] :
         std::vector<std::tuple<LevelState::Content, LevelState::Content, std::vector<std::string>>>{
             {LevelState::Content::kDiffers, LevelState::Content::kSame, {"is made by both"}},
             {LevelState::Content::kSame, LevelState::Content::kDiffers,
              {"differs from what quorl makes from b.tga with this palette", "is made by both"}},
         }) {
        view::Findings found;
        // The order of the list is the order of writing, so b.tga is the last writer.
        view::texture_findings({texture("a.bmp", first), texture("b.tga", last)}, found);
        ASSERT_EQ(found.findings.size(), expected.size()) << listed(found.findings);
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(found.findings[i].text.starts_with(expected[i])) << i;
    }
    // Alone, a level of another size says so, and its bytes are not
    // reported besides.
    view::Findings alone;
    view::texture_findings({texture("a.bmp", LevelState::Content::kDiffers)}, alone);
    // One finding only: a .map of another size is bound to have other bytes, so reporting those
    // too would say the same thing twice.
    ASSERT_EQ(alone.findings.size(), 1u) << listed(alone.findings);
    EXPECT_NE(alone.findings[0].text.find("made from an earlier version"), std::string::npos);
}

}  // namespace
}  // namespace quorl::testing

namespace quorl::testing {
namespace {

// The suggestion of quorl-palette: when terrain entries are unused or the
// palette texture that lost most lost more than 3, never from stale
// figures or a texture with alpha, never over quorl-palette's own palette.
TEST(PaletteToolNote, FollowsTheFolderFigures) {
    // A texture that is not indexed is given alpha, so its loss cannot be blamed on the palette. A
    // stale text that is not empty marks figures that come from an old .map.
    const auto texture = [](std::string source, double mean, bool indexed = true, std::string stale = "") {
        view::TextureQuality t;
        t.source = std::move(source);
        t.figures = colour::Quality{16, mean, mean, 0};
        t.indexed = indexed;
        t.alpha = !indexed;
        t.stale = std::move(stale);
        return t;
    };
    // Adds a second mean, measured in the game, to the plain one, so the two can point to
    // different textures.
    const auto in_game = [&](std::string source, double mean, double game, std::string stale = "") {
        view::TextureQuality t = texture(std::move(source), mean, true, std::move(stale));
        t.in_game = colour::InGameFigures{};
        t.in_game->mean = game;
        return t;
    };
    struct Case {
        const char* what;
        std::string folder;
        std::vector<view::TextureQuality> textures;
        std::vector<int> unused;
        size_t maps;
        bool from_tool;
        std::string words;  // empty: no note
        std::string taken = "";  // the .act the tool takes; empty: FOLDER.act
    };
    // The limits lie just below the rows that pass: a plain mean of 3 gives no note and 3.5 does,
    // and in the game 5 gives none and 5.5 does. Where the worst texture differs, as with b.bmp at
    // 5.5 in the game against 4 for a.bmp, each measure picks its own.
    const std::vector<Case> cases = {
        {"unused entries", "Vale", {texture("a.bmp", 1)}, {100, 101}, 1, false, "2 terrain entries are used by no texture"},
        {"one unused", "Vale", {texture("a.bmp", 1)}, {100}, 1, false, "1 terrain entry is used by no texture."},
        {"a texture that lost much", "Vale", {texture("a.bmp", 1), texture("b.bmp", 3.5)}, {}, 1, false,
         "the texture that lost most, b.bmp, has a mean \u0394E of 3.50. quorl-palette can choose"},
        {"both", "Vale", {texture("b.bmp", 4)}, {96}, 1, false, "used by no texture and the texture that lost most"},
        {"little lost, all used", "Vale", {texture("a.bmp", 3)}, {}, 1, false, ""},
        {"the palette is quorl-palette's", "Vale", {texture("b.bmp", 9)}, {96}, 1, true, ""},
        {"only stale figures lost much", "Vale", {texture("b.bmp", 9, true, "older"), texture("a.bmp", 1)}, {}, 1,
         false, ""},
        {"only a texture with alpha lost much", "Vale", {texture("b.tga", 9, false), texture("a.bmp", 1)}, {}, 1,
         false, ""},
        {"no palette texture", "Vale", {texture("b.tga", 9, false)}, {96}, 0, false, ""},
        {"a name with a space", "My Vale", {texture("b.bmp", 5)}, {}, 1, false, "quorl-palette can choose"},
        {"another .act is taken first", "Vale", {texture("b.bmp", 5)}, {}, 1, false,
         "decides the terrain colours, as quorl takes it before Vale.act", "alpine.act"},
        {"another .act, nothing to gain", "Vale", {texture("a.bmp", 1)}, {}, 1, false, "", "alpine.act"},
        {"the folder's .act in other letter case", "Vale", {texture("b.bmp", 5)}, {}, 1, false,
         "quorl-palette can choose", "VALE.ACT"},
        {"lost much only in the game", "Vale", {in_game("a.bmp", 2, 4), in_game("b.bmp", 1, 5.5)}, {}, 1, false,
         "in the game, over the 32 light levels, the texture that lost most, b.bmp, has a mean \u0394E of 5.50"},
        {"the same texture both ways", "Vale", {in_game("b.bmp", 3.5, 6)}, {}, 1, false,
         "has a mean \u0394E of 3.50 and in the game, over the 32 light levels, it has a mean \u0394E of 6.00"},
        {"little lost in the game", "Vale", {in_game("a.bmp", 2, 5)}, {}, 1, false, ""},
        {"only a stale texture lost much in the game", "Vale", {in_game("a.bmp", 2, 9, "older")}, {}, 1, false, ""},
    };
    for (const Case& c : cases) {
        view::QualityReport quality;
        quality.textures = c.textures;
        quality.unused_terrain = c.unused;
        quality.maps_counted = c.maps;
        view::Findings found;
        // Most cases leave the name out, which means the folder's own palette is the one in use.
        const std::string taken = c.taken.empty() ? c.folder + ".act" : c.taken;
        view::palette_tool_note(c.folder, quality, c.from_tool, taken, found);
        // The suggestion is at most a note, so it can never change the exit status.
        EXPECT_TRUE(found.findings.empty()) << c.what;
        if (c.words.empty()) {
            EXPECT_TRUE(found.notes.empty()) << c.what << "\n" << listed(found.notes);
            continue;
        }
        ASSERT_EQ(found.notes.size(), 1u) << c.what;
        const view::Message& note = found.notes[0];
        EXPECT_NE(note.text.find(c.words), std::string::npos) << c.what << "\n" << note.text;
        // VALE.ACT is the same palette as Vale.act, as letter case does not count here; alpine.act
        // is another file.
        const bool suggested = c.taken.empty() || c.taken == "VALE.ACT";
        EXPECT_EQ(note.file, suggested ? c.folder + ".act" : c.taken) << c.what;
        // quorl-palette is offered only where it takes the folder.
        const std::vector<std::string> none, both{"quorl-palette", "quorl"};
        // The order counts: quorl-palette chooses the palette first, then quorl makes the .map
        // files and tables again with it.
        EXPECT_EQ(note.commands, suggested ? both : none) << c.what;
        // With the suggestion comes the way to take it back. Without it the modder is told what
        // must be moved before the tool can be used.
        EXPECT_NE(note.advice.find(suggested ? "--undo" : "once alpine.act is moved out"), std::string::npos)
            << c.what;
    }
}

// Through the program: printed as a note, the status unchanged; gone once
// quorl-palette's note names the folder's palette by its fingerprint; back
// when the palette is another one (put back by hand, say).
TEST(PaletteToolNote, IsANoteOfTheRunAndKnowsQuorlPalettesOwnPalette) {
    TempDir root;
    const fs::path vale = root / "Vale";
    fs::create_directory(vale);
    // One colour everywhere, so of the 128 terrain entries, 96 to 223, one is used and 127 are
    // not. That alone brings the note.
    write_file(vale / "rock.bmp", solid_bmp24(4, 4, 90, 120, 60));
    run_quorl(vale);
    const std::string suggestion = "Vale.act: 127 terrain entries are used by no texture";

    ViewRun run = run_view({vale.string()});
    EXPECT_EQ(run.status, 0) << run.text;
    EXPECT_NE(run.text.find(suggestion), std::string::npos) << run.text;
    // Each command stands on a line of its own, indented by six spaces, which the check further
    // down relies on.
    EXPECT_NE(run.text.find("quorl-palette --undo takes it back:\n      quorl-palette Vale\n      quorl Vale\n"),
              std::string::npos)
        << run.text;
    EXPECT_NE(read_text(vale / "preview" / "index.html").find("<code class=\"command\">quorl-palette Vale</code>"),
              std::string::npos);

    // Where quorl takes another .act first, quorl-palette would refuse
    // the folder: the note names that file instead.
    write_file(vale / "alpine.act", read_file(vale / "Vale.act"));
    run = run_view({vale.string()});
    EXPECT_NE(run.text.find("alpine.act: decides the terrain colours"), std::string::npos) << run.text;
    // The six spaces make this match a command line only, so the note may still mention
    // quorl-palette in its advice.
    EXPECT_EQ(run.text.find("      quorl-palette"), std::string::npos) << run.text;
    // Taken away again so that Vale.act decides in the runs that follow.
    fs::remove(vale / "alpine.act");

    const Bytes palette = read_file(vale / "Vale.act");
    // Writes the note that quorl-palette leaves, with the fingerprint of the bytes given. The
    // palette in the folder is not touched, so a test chooses whether the two agree.
    const auto note_naming = [&](const Bytes& bytes) {
        write_text(vale / "Vale.before-palette.txt", "quorl-palette wrote this folder's palette.\npalette written: " +
                                                         palette_fingerprint(bytes.data(), bytes.size()) + "\n");
    };
    note_naming(palette);
    run = run_view({vale.string()});
    EXPECT_EQ(run.status, 0) << run.text;
    // The name must not occur anywhere in the output, neither in a command nor in advice.
    EXPECT_EQ(run.text.find("quorl-palette"), std::string::npos) << run.text;

    Bytes other = palette;
    // Changes one bit of entry 100, so the note names a palette that is not the one in the folder.
    // The note's mere presence must not silence the suggestion.
    other[300] ^= 1;
    note_naming(other);
    EXPECT_NE(run_view({vale.string()}).text.find(suggestion), std::string::npos);
}

}  // namespace
}  // namespace quorl::testing

namespace quorl::testing {
namespace {

// Files of one cause and one remedy make one finding in the place of the
// first; a file of that cause that needs something else, one alone, or
// findings of no cause stay as they are.
TEST(FindingsByCause, OneKindAndOneRemedyMakeOneFinding) {
    // The text is made from the file's name, so it differs in each message and cannot be what they
    // are grouped by.
    const auto m = [](std::string file, std::string kind, std::string advice) {
        view::Message message;
        message.file = std::move(file);
        message.text = "about " + message.file;
        message.advice = std::move(advice);
        message.kind = std::move(kind);
        return message;
    };
    // Three remedies: the tool's standard one, which the content group needs for its command, one
    // of other wording, and one that goes with no cause.
    const std::string again = view::kRunTheTool, run = "run quorl on the folder", rename = "rename one of the sources";
    std::vector<view::Message> found = {
        m("a.map", "content", again), m("held.map", "content", "quorl cannot replace it: it is read-only"),
        m("b.map", "content", again), m("c.map", "older", again),
        m("d.bmp", "no-map", run),    m("e.map", "", rename),
        m("f.bmp", "no-map", run),    m("g.map", "", rename),
        m("h.map", "content", again),
    };
    view::group_by_cause(found);
    struct Expected {
        std::string file_or_kind;
        std::vector<std::string> members;
    };
    // The three content files join in the place of a.map, though others stand between them.
    // held.map has the same cause but needs another remedy, c.map is alone in its kind, and e.map
    // and g.map share their advice but name no cause.
    const std::vector<Expected> expected = {
        {"content", {"a.map", "b.map", "h.map"}}, {"held.map", {}}, {"c.map", {}}, {"no-map", {"d.bmp", "f.bmp"}},
        {"e.map", {}}, {"g.map", {}},
    };
    ASSERT_EQ(found.size(), expected.size()) << listed(found);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<std::string> members;
        for (const auto& member : found[i].members) members.push_back(member.file);
        EXPECT_EQ(members, expected[i].members);
        // A group is known by its kind and a single finding by its file, so one field of the table
        // serves for both.
        EXPECT_EQ(members.empty() ? found[i].file : found[i].kind, expected[i].file_or_kind);
    }
    EXPECT_EQ(found[0].text, "the palette changed since these 3 .map files were made");
    // The group carries the command once for all its files.
    EXPECT_EQ(found[0].commands, std::vector<std::string>{"quorl"});
    // Nine messages went in and six findings came out, but the count of files stays nine: 3 + 1 +
    // 1 + 2 + 1 + 1.
    EXPECT_EQ(view::files_named(found), 9u);
}

}  // namespace
}  // namespace quorl::testing
