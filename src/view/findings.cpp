/*
 * Turns the states read from a folder (its tables, its textures with their levels, trn.txt and the
 * quality figures) into messages for the modder. Each check takes states filled in beforehand and
 * appends to one shared Findings, whose three lists keep the order of the calls. For textures, a
 * pass over the sources and their stored levels comes first and the names written twice come last,
 * both relying on maps of who writes which file. Grouping is a separate step on a finished list:
 * it recognises messages by their kind and exact advice, so the wording used in the checks is also
 * data for it.
 */
#include "view/findings.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "formats/folder_files.hpp"
#include "formats/game_layout.hpp"
#include "platform/platform.hpp"
#include "textures/textures.hpp"

namespace quorl::view {

std::string size_text(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

namespace {

// Gives "a", "a and b" or "a, b and c"; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

// What a modder can do about a source the tool refuses, where the reason's
// own words do not already say it.
std::string advice_for(Refusal refusal) {
    switch (refusal) {
        case Refusal::kUnreadable: return "make it a file that can be read, or remove it";
        case Refusal::kTruncated: return "save it again from the image editor";
        case Refusal::kTooLarge: return "make it smaller";
        default: return "";
    }
}

}  // namespace

void Findings::finding(std::string file, std::string text, std::string advice, std::string anchor, std::string kind) {
    // The values go into Message by position, and its first six fields are all strings, so
    // reordering those fields would still compile and put texts in the wrong places. The empty
    // fourth one is detail.
    findings.push_back({std::move(file), std::move(text), std::move(advice), "", std::move(anchor), std::move(kind), {}, {}});
}

void Findings::note(std::string file, std::string text, std::string anchor, std::string detail) {
    // A note starts without advice; a caller that has some sets it on notes.back() straight after
    // this call.
    notes.push_back({std::move(file), std::move(text), "", std::move(detail), std::move(anchor), "", {}, {}});
}

void Findings::inform(std::string file, std::string text, std::string anchor) {
    details.push_back({std::move(file), std::move(text), "", "", std::move(anchor), "", {}, {}});
}

namespace {

// What a group of one kind says, and what to do about all its files.
struct Cause {
    const char* kind;
    const char* before_count;  // the text is before_count N after_count
    const char* after_count;
    const char* advice;
    const char* each;  // the advice of each file it groups (another says the file needs something else)
};

// The last column must equal, character for character, the advice that the checks below pass with
// the same kind. If the wording changes on one side only, those messages are no longer grouped,
// and nothing reports it.
constexpr Cause kCauses[] = {
    {"content", "the palette changed since these ", " .map files were made",
     "run quorl on the folder to make them again", kRunTheTool},
    {"older", "these ", " .map files are older than their sources", "run quorl on the folder to make them again",
     kRunTheTool},
    {"no-map", "these ", " textures have no .map yet", "run quorl on the folder to make them",
     "run quorl on the folder"},
    {"levels", "these ", " mip textures lack some of their levels", "run quorl on the folder to make them",
     "run quorl on the folder"},
    {"missing-table", "these ", " tables are missing", "run quorl on the folder to make them",
     "run quorl on the folder to make it"},
    {"stale-table", "these ", " tables were made from an older palette (the .lum perhaps from another fog colour)",
     "delete them, then run quorl on the folder to have them made again",
     "delete it, then run quorl on the folder to have it made again"},
};

}  // namespace

void group_by_cause(std::vector<Message>& messages) {
    // Both kind and advice have to match. An "older" file that quorl cannot replace carries the
    // reason as its advice, so it finds no cause here and keeps a message of its own.
    const auto cause_of = [](const Message& m) -> const Cause* {
        for (const Cause& c : kCauses)
            if (!m.kind.empty() && m.kind == c.kind && m.advice == c.each) return &c;
        return nullptr;
    };
    const auto key_of = [](const Message& m) { return m.kind + '\n' + m.advice; };
    std::map<std::string, size_t> alike;
    // Counted in a pass of its own, because the second pass must know at the first message of a
    // group whether others follow, and how many to name in the text.
    for (const Message& m : messages)
        if (cause_of(m)) ++alike[key_of(m)];
    std::vector<Message> out;
    std::map<std::string, size_t> group_at;  // where each group stands in out
    for (Message& m : messages) {
        const Cause* cause = cause_of(m);
        // Taken before m is moved from below, since the move may empty the strings the key is made
        // of.
        const std::string key = key_of(m);
        if (cause == nullptr || alike[key] < 2) {
            out.push_back(std::move(m));
            continue;
        }
        // emplace keeps the position already stored when the key is known, so only the first
        // message of a cause opens a group. An index is kept rather than a pointer because out may
        // reallocate as it grows. For example, older A, damaged X, older B become a group of A and
        // B at 0 and X at 1.
        const auto [at, fresh] = group_at.emplace(key, out.size());
        if (fresh) {
            Message group;
            group.text = cause->before_count + std::to_string(alike[key]) + cause->after_count;
            group.advice = cause->advice;
            group.kind = m.kind;
            group.commands = {"quorl"};
            group.anchor = m.anchor;
            out.push_back(std::move(group));
        }
        // The move comes last: the group has copied kind and anchor from m by now.
        out[at->second].members.push_back(std::move(m));
    }
    messages = std::move(out);
}

size_t files_named(const std::vector<Message>& messages) {
    size_t n = 0;
    // Three files in one group and two single messages give 5. Members are not searched for groups
    // of their own.
    for (const Message& m : messages) n += m.members.empty() ? 1 : m.members.size();
    return n;
}

// The checks run from the coarsest to the finest and stop at the first that applies, so a table
// gets at most one message. The length is judged before the comparison, so a table of the wrong
// size is a finding even in a dithered folder.
std::string table_findings(const TableState& table, Findings& out) {
    constexpr std::uint64_t kTableBytes = kTableCells;
    const std::string cells = std::to_string(kTableCells);
    if (!table.present) {
        out.finding(table.name, "is missing", "run quorl on the folder to make it", table.anchor, "missing-table");
        return "missing";
    }
    if (!table.readable) {
        out.finding(table.name, "is not a file that can be read", "remove it, so that the table can be made",
                    table.anchor);
        return "not a file that can be read";
    }
    if (table.size != kTableBytes) {
        out.finding(table.name, "is " + std::to_string(table.size) + " bytes long, not a " + cells + "-byte table",
                    "delete it to have it made again", table.anchor);
        return std::to_string(table.size) + " bytes; a table has " + cells;
    }
    // Goes to the details, not the findings: that no comparison was made says nothing against the
    // table.
    if (!table.compared) {
        out.inform(table.name,
                 "is not compared with the palette: with dithering its cells depend on everything matched before "
                 "it in the run",
                 table.anchor);
        return "not compared: the folder is dithered";
    }
    if (table.differing_cells == 0) return "as the current palette gives it";
    out.finding(table.name,
                table.kind == TableKind::kLuminance ? "made from an older palette or another fog colour"
                                                    : "made from an older palette",
                "delete it, then run quorl on the folder to have it made again", table.anchor, "stale-table");
    return std::to_string(table.differing_cells) + " of " + cells + " cells differ from what the current palette gives";
}

bool converted(const TextureState& t) { return static_cast<bool>(t.read) && !t.too_wide; }

// Only the size is filled in, without pixels, and halved step by step until can_halve refuses or
// the last mip level is reached. The result therefore lies between 0 and kMipLevels - 1.
int halvings_of(std::int32_t width, std::int32_t height) {
    SourceImage size;
    size.width = width;
    size.height = height;
    int k = 0;
    while (k < kMipLevels - 1 && can_halve(size)) {
        size.width /= 2, size.height /= 2, ++k;
    }
    return k;
}

// Level 0 is made of every converted source, the others only as far as the size can be halved:
// with halvings at 1, levels 0 and 1 are made, 2 and 3 are not. auto_mip is not looked at, so
// levels must list only those that belong to the texture.
bool made_by_tool(const TextureState& t, const LevelState& level) {
    return converted(t) && (level.level == 0 || level.level <= t.halvings);
}

// levels must not be empty, and its first entry is taken as the texture's main .map. A source that
// is refused or too wide gets that one finding and nothing about its levels, since the tool makes
// none from it.
void source_findings(const TextureState& t, Findings& out) {
    const LevelState& first = t.levels.front();
    if (!t.read) {
        std::string text = std::string("cannot be converted: ") + refusal_reason(t.read);
        if (!first.stored.empty()) text += " (" + first.stored + " is left from an earlier version)";
        out.finding(t.source, text, advice_for(t.read.refusal), t.anchor);
        return;
    }
    if (t.too_wide) {
        out.finding(t.source,
                    "cannot be converted: " + std::to_string(t.width) + " pixels wide, more than a .map holds (" +
                        std::to_string(t.bytes_per_pixel == 4 ? kMaxMap16Width : kMaxMap8Width) + ")",
                    "make it narrower", t.anchor);
        return;
    }
    if (t.read.bits == 8)
        out.inform(t.source,
                 "is an 8-bit bitmap: the game's old tools store it upside down relative to a 24-bit one; "
                 "the preview shows both as converted",
                 t.anchor);
    // Levels the size does not allow are left out, as running quorl would not make them. The main
    // .map is in this list too when it is absent, which is why the text below asks for more than
    // one entry before it adds "nor its levels".
    std::vector<std::string> missing;
    for (const LevelState& level : t.levels)
        if (level.stored.empty() && made_by_tool(t, level)) missing.push_back(level.name);
    if (first.stored.empty()) {
        out.finding(t.source, "has no .map (" + first.name + (missing.size() > 1 ? ", nor its levels)" : ")"),
                    "run quorl on the folder", t.anchor, "no-map");
    } else if (!missing.empty()) {
        out.finding(t.source, "is a mip texture without " + joined(missing), "run quorl on the folder", t.anchor,
                    "levels");
    }
    // Independent of the missing levels above, so a texture can get both findings. The condition
    // also keeps halvings within kHalves: a value of 1 picks "halves only once: levels 2 and 3
    // are", which "never made" completes. If kMipLevels grew, the entries not written out would be
    // null pointers, so the texts must grow with it.
    if (t.auto_mip && t.halvings < kMipLevels - 1) {
        static const char* const kHalves[kMipLevels - 1] = {"cannot be halved: levels 1 to 3 are",
                                               "halves only once: levels 2 and 3 are",
                                               "halves only twice: level 3 is"};
        out.finding(t.source,
                    "is a mip texture of " + size_text(t.width, t.height) + ", which " + kHalves[t.halvings] +
                        " never made",
                    "make its width and height multiples of 8", t.anchor);
    }
}

// Each level halves the size by a shift: a 64 x 32 source gives 16 x 8 at level 2. Four bytes per
// pixel in the source call for a 16-bit .map, three for an 8-bit one.
bool fits_source(const TextureState& t, const LevelState& level) {
    const MapImage& map = level.map.image;
    return level.read && level.map.ok && map.width == (t.width >> level.level) &&
           map.height == (t.height >> level.level) && map.sixteen_bit == (t.bytes_per_pixel == 4);
}

// What to do about a .map that quorl should make again: run it, unless it
// could not replace the file.
std::string remake(const LevelState& level) {
    // The plain wording is what lets the message join a group; with a reason in it, the message
    // stays single and the modder sees what holds that file.
    return level.unreplaceable.empty() ? kRunTheTool : "quorl cannot replace it: " + level.unreplaceable;
}

// Gives at most one finding, the most basic first: the header's fields mean something only once
// the file was read and map.ok is set. The level must be a stored one, as its stored name heads
// the message.
void level_findings(const TextureState& t, const LevelState& level, Findings& out) {
    const std::string& file = level.stored;
    if (!level.read) {
        out.finding(file, "is not a file that can be read", "remove it; " + std::string(kRunTheTool), t.anchor);
        return;
    }
    if (!level.map.ok) {
        out.finding(file, "is damaged: " + level.map.problem, remake(level), t.anchor);
        return;
    }
    const MapImage& map = level.map.image;
    const std::int32_t width = t.width >> level.level, height = t.height >> level.level;
    const bool sixteen = t.bytes_per_pixel == 4;
    // Comes before the age: a .map of the wrong size or form is reported as such, whether or not
    // it is also older.
    if (map.width != width || map.height != height || map.sixteen_bit != sixteen) {
        out.finding(file,
                    "is " + size_text(map.width, map.height) + (map.sixteen_bit ? " ARGB4444" : " 8-bit") +
                        " where " + t.source + " gives " + size_text(width, height) +
                        (sixteen ? " ARGB4444" : " 8-bit") + ": made from an earlier version of it",
                    remake(level), t.anchor);
        return;
    }
    if (level.older) out.finding(file, "is older than " + t.source, remake(level), t.anchor, "older");
}

// Silent for kNotCompared as well as for kSame, so no message here does not prove that the bytes
// match.
void content_finding(const TextureState& t, const LevelState& level, Findings& out) {
    if (level.content != LevelState::Content::kDiffers) return;
    out.finding(level.stored, "differs from what quorl makes from " + t.source + " with this palette", remake(level),
                t.anchor, "content");
}

// Covers the levels the tool would write, stored or not, so a clash shows before the first run.
// Entries are added in the order of the textures and then of their levels.
Writers writers_by_name(const std::vector<TextureState>& textures) {
    Writers out;
    for (size_t i = 0; i < textures.size(); ++i)
        for (const LevelState& level : textures[i].levels)
            if (made_by_tool(textures[i], level)) out[lower_ascii(level.name)].emplace_back(i, level.level);
    return out;
}

// The key is the stored name exactly as it stands, not in lower case. back() of an entry is the
// last writer, which texture_findings relies on.
Writers writers_by_file(const std::vector<TextureState>& textures) {
    Writers out;
    for (size_t i = 0; i < textures.size(); ++i)
        for (const LevelState& level : textures[i].levels)
            if (!level.stored.empty() && made_by_tool(textures[i], level))
                out[level.stored].emplace_back(i, level.level);
    return out;
}

void collision_findings(const std::vector<TextureState>& textures, const Writers& by_name, Findings& out) {
    for (const auto& [name, writers] : by_name) {
        if (writers.size() < 2) continue;
        std::vector<std::string> who;
        for (const auto& [index, level] : writers)
            who.push_back(textures[index].source + " (level " + std::to_string(level) + ")");
        const TextureState& first = textures[writers.front().first];
        // Uses the level's number as an index, so levels[n] must hold level n.
        const LevelState& level = first.levels[static_cast<size_t>(writers.front().second)];
        out.finding(level.stored.empty() ? level.name : level.stored,
                    "is made by both " + joined(who) + ": the one converted later overwrites the other",
                    "rename one of the sources", first.anchor);
    }
}

void texture_findings(const std::vector<TextureState>& textures, Findings& out) {
    // Both maps are built with the same made_by_tool test as the loop below, the second also with
    // the test for a stored file. That is why the at() calls there find their keys; a change to
    // one test has to be made in the other.
    const Writers by_name = writers_by_name(textures);
    const Writers by_file = writers_by_file(textures);
    for (size_t i = 0; i < textures.size(); ++i) {
        const TextureState& t = textures[i];
        source_findings(t, out);
        if (!converted(t)) continue;
        for (const LevelState& level : t.levels) {
            if (level.stored.empty() || !made_by_tool(t, level)) continue;
            // A name written twice is judged by its collision and by the
            // bytes of its last writer; any other by its state, and by its
            // bytes when that says nothing already.
            const bool last_writer = by_file.at(level.stored).back() == std::pair<size_t, int>{i, level.level};
            // With several writers the size, form and age of the file may rightly follow another
            // source, so level_findings would mislead here. Only the last writer's bytes are
            // compared, which also keeps the file from being reported once per writer.
            if (by_name.at(lower_ascii(level.name)).size() > 1) {
                if (last_writer) content_finding(t, level, out);
                continue;
            }
            level_findings(t, level, out);
            // A file that is unreadable, damaged or of the wrong size or form already has its
            // finding, so its bytes are not mentioned as well.
            if (last_writer && fits_source(t, level)) content_finding(t, level, out);
        }
    }
    collision_findings(textures, by_name, out);
}

// Tells three cases apart: an entry without text is a finding, no entry at all is a note carrying
// the full lines, and a text that was read is searched for the line of each table present.
void trn_findings(const std::optional<std::string>& stored, bool stored_is_folder, const std::optional<std::string>& text,
                  const std::string& folder, bool fog, const std::vector<std::string>& present_tables,
                  Findings& out) {
    const std::string fragment = full_fragment(folder, fog);
    if (!text && stored) {
        if (stored_is_folder)
            out.finding(*stored, "is a folder, where quorl writes the lines for the terrain's settings",
                        "move or rename that folder, then run quorl on the folder", "trn");
        else
            out.finding(*stored, "cannot be read", "remove it, then run quorl on the folder", "trn");
        return;
    }
    if (!text) {
        out.note(kFragmentFile, "is missing; the terrain's settings need these lines", "trn", fragment);
        // note() has just appended its message, so back() is that one; nothing may be added in
        // between.
        out.notes.back().advice = "copy them into the terrain's settings, or run quorl on the folder to write it";
        return;
    }
    std::vector<std::string> unnamed;
    for (const TableKind kind : kTableKinds) {
        const std::string table = folder + table_extension(kind);
        bool present = false;
        // File names are compared without regard to case, while the search in the text below wants
        // the line exactly as table_line gives it. A table the folder does not hold is not asked
        // for.
        for (const auto& p : present_tables) present = present || lower_ascii(p) == lower_ascii(table);
        if (present && text->find(table_line(kind, table)) == std::string::npos) unnamed.push_back(table);
    }
    if (!unnamed.empty())
        out.note(stored.value_or(kFragmentFile),
                 "does not name " + joined(unnamed) + (unnamed.size() == 1 ? ", which" : ", which all") +
                     " existed when quorl last ran; the terrain's settings need these lines",
                 "trn", fragment);
    // The condition matters: without a note from just above, back() would change someone else's
    // note, or be undefined on an empty list.
    if (!unnamed.empty()) out.notes.back().advice = "copy them into the terrain's settings";
}

namespace {

std::string two_decimals(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

// Gathers reasons first, then words one note around them; nothing is added when the palette is
// already the tool's.
void palette_tool_note(const std::string& folder, const QualityReport& quality, bool palette_from_tool,
                       const std::string& taken, Findings& out) {
    if (palette_from_tool) return;
    // Stays null when no indexed texture has fresh figures. On a tie the earlier texture is kept.
    const TextureQuality* worst = nullptr;
    for (const TextureQuality& t : quality.textures)
        if (t.figures && t.stale.empty() && t.indexed && (worst == nullptr || t.figures->mean > worst->figures->mean))
            worst = &t;
    std::vector<std::string> reasons;
    // With no maps counted, the list of unused entries is not taken as a reason.
    const size_t unused = quality.maps_counted > 0 ? quality.unused_terrain.size() : 0;
    if (unused > 0)
        reasons.push_back(std::to_string(unused) + (unused == 1 ? " terrain entry is" : " terrain entries are") +
                          " used by no texture");
    if (worst != nullptr && worst->figures->mean > kPaletteToolFrom)
        reasons.push_back("the texture that lost most, " + worst->source + ", has a mean \u0394E of " +
                          two_decimals(worst->figures->mean));
    const TextureQuality* worst_in_game = nullptr;
    for (const TextureQuality& t : quality.textures)
        if (t.in_game && t.stale.empty() && t.indexed &&
            (worst_in_game == nullptr || t.in_game->mean > worst_in_game->in_game->mean))
            worst_in_game = &t;
    // The texture worst in the game may be another than the one above. It is called "it" only when
    // it is the same and the sentence before has named it, as with means of 3.50 and 5.20; in
    // other cases its name is written out.
    if (worst_in_game != nullptr && quality.table_stale.empty() &&
        worst_in_game->in_game->mean > kPaletteToolInGameFrom)
        reasons.push_back("in the game, over the 32 light levels, " +
                          std::string(worst_in_game == worst && worst->figures->mean > kPaletteToolFrom ? "it" : "the texture that lost most, " +
                                                                          worst_in_game->source + ",") +
                          " has a mean \u0394E of " + two_decimals(worst_in_game->in_game->mean));
    // Unused entries alone are not enough: at least one texture must have figures that can be
    // judged.
    if (reasons.empty() || worst == nullptr) return;
    Message note;
    note.anchor = "palette";
    const std::string act = folder + kPaletteExtension;
    // Names differing only in case count as the same file. When another file decides the colours,
    // the note offers no commands, because that file has to be moved out first.
    if (lower_ascii(taken) != lower_ascii(act)) {
        note.file = taken;
        note.text = "decides the terrain colours, as quorl takes it before " + act + "; " + joined(reasons) + ".";
        note.advice = "quorl-palette can choose better colours once " + taken + " is moved out of the folder";
    } else {
        note.file = act;
        note.text = joined(reasons) +
                    ". quorl-palette can choose terrain colours that suit these textures better, as the game shows "
                    "them at every light level";
        note.advice = "try it, then run quorl; quorl-palette --undo takes it back";
        // In this order: quorl has to run after the palette was changed.
        note.commands = {"quorl-palette", "quorl"};
    }
    // Built by hand and appended directly, since note() accepts neither advice nor commands.
    out.notes.push_back(std::move(note));
}

}  // namespace quorl::view
