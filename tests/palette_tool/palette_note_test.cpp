// The note quorl-palette keeps beside the files it kept: what it writes
// it reads back the same, other fields' lines included; anything else
// (other text, cut short, a field twice) is not taken for a note.
#include <gtest/gtest.h>

#include <string>

#include "palette_tool/backup_note.hpp"

namespace quorl::palette_tool {
namespace {

// A note with each optional field filled. Two files existed and two did not; the missing ones have
// size 0 and no fingerprint. The names contain a space, and the last extra value contains a colon
// and a space itself, so a reader has to split that line at the first one.
BackupNote full_note() {
    BackupNote note;
    note.files = {{"My Land.act", true, 768, "00112233445566ff"},
                  {"My Land.tbl", false, 0, {}},
                  {"My Land.alb", true, 65536, "0123456789abcdef"},
                  {"My Land.lum", false, 0, {}}};
    note.palette_written = "fedcba9876543210";
    note.palette_writing = "aaaaaaaaaaaaaaaa";
    note.chosen = "2027-01-03 14:00";
    note.extra = {{"full light before", "3.21"}, {"in the game before", "2.5: 4"}};
    return note;
}

// Compares field by field. The lengths are checked first because the loop indexes both lists by
// the size of one.
bool same(const BackupNote& a, const BackupNote& b) {
    if (a.files.size() != b.files.size()) return false;
    for (size_t i = 0; i < a.files.size(); ++i)
        if (a.files[i].name != b.files[i].name || a.files[i].existed != b.files[i].existed ||
            a.files[i].size != b.files[i].size || a.files[i].fingerprint != b.files[i].fingerprint)
            return false;
    return a.palette_written == b.palette_written && a.palette_writing == b.palette_writing && a.chosen == b.chosen &&
           a.extra == b.extra && a.first_version == b.first_version;
}

TEST(PaletteNote, ReadsBackWhatItWrites) {
    // The same note without its optional parts, to show that leaving them out also survives the
    // round trip.
    BackupNote bare = full_note();
    bare.palette_writing.reset();
    bare.chosen.reset();
    bare.extra.clear();
    for (const BackupNote& note : {full_note(), bare}) {
        const std::string text = serialise_note(note);
        const auto back = parse_note(text);
        // Must stop the test here, as the lines below dereference the result.
        ASSERT_TRUE(back) << text;
        EXPECT_TRUE(same(*back, note)) << text;
        // Writing the note again must give the same bytes, so the order and form of the lines are
        // fixed too.
        EXPECT_EQ(serialise_note(*back), text);
        // The line quorl-view looks for.
        EXPECT_NE(text.find("\npalette written: fedcba9876543210\n"), std::string::npos) << text;
    }
}

TEST(PaletteNote, TakesNothingElseForANote) {
    const std::string text = serialise_note(full_note());
    // Changes the first match in a fresh copy, leaving text whole for the other cases. The words
    // in from must occur in the note: otherwise find gives npos and replace throws.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string out = text;
        return out.replace(out.find(from), from.size(), to);
    };
    struct Case {
        const char* what;
        std::string text;
    };
    // Apart from the first, each case is a good note with a single thing wrong, so a refusal can
    // be put down to that one thing. The shortened fingerprint, for example, has 15 digits instead
    // of 16.
    const Case cases[] = {
        {"other text", "my notes: grass\n"},
        {"cut short", text.substr(0, text.size() / 2)},
        {"without its last line end", text.substr(0, text.size() - 1)},
        {"a line after the end", text + "kept: x.act 1 0123456789abcdef\n"},
        {"a field twice", replaced("chosen: ", "palette written: 0123456789abcdef\nchosen: ")},
        {"a fingerprint cut short", replaced("fedcba9876543210", "fedcba987654321")},
        {"a size that is no number", replaced(" 768 ", " 7x8 ")},
        {"a line without a key", replaced("chosen: ", "chosen\n")},
    };
    for (const Case& c : cases) EXPECT_FALSE(parse_note(c.text)) << c.what << ":\n" << c.text;
}

// The first version wrote its words and the palette's fingerprint alone.
TEST(PaletteNote, ReadsTheFirstVersion) {
    // The opening words are matched as they stand: the same text with one line after it, or a word
    // before it, is refused below.
    const std::string words =
        "quorl-palette wrote this folder's palette. The palette and the tables that\n"
        "were here before it are kept beside it, their names followed by\n"
        ".before-palette (a missing one was not there). quorl-palette --undo puts\n"
        "them back and removes this note.\n";
    const auto note = parse_note(words + "palette written: 0123456789abcdef\n");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->first_version);
    EXPECT_EQ(note->palette_written, "0123456789abcdef");
    // This form lists no files, so whoever reads it must go by first_version and not take the
    // empty list to mean that nothing was kept.
    EXPECT_TRUE(note->files.empty());
    EXPECT_FALSE(parse_note(words + "palette written: 0123456789abcdef\nmore\n"));
    EXPECT_FALSE(parse_note("Edited. " + words + "palette written: 0123456789abcdef\n"));
}

}  // namespace
}  // namespace quorl::palette_tool
