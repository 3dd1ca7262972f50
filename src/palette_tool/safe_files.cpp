/*
 * Moves a folder's palette and its three tables between their own names, kept names and set-aside
 * names, so that a palette can be written and later taken back. Writing and undoing both start by
 * checking the disk against the note, which fills a State, and then choose their steps from that
 * snapshot. The note is saved before the first file is moved and again before and after the
 * palette is replaced, so that a stopped run leaves a state the next check accepts. Tables are
 * dealt with before the palette, because the palette on disk is what shows where they came from.
 */
#include "palette_tool/safe_files.hpp"

#include <array>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "formats/failure_words.hpp"
#include "formats/folder_files.hpp"
#include "formats/formats.hpp"
#include "palette_tool/palette_tool.hpp"
#include "palette_tool/table_proof.hpp"
#include "platform/platform.hpp"

namespace quorl::palette_tool {
namespace {

namespace fs = std::filesystem;

// Files written here are written whole under NAME + kTemporarySuffix,
// flushed, and renamed to NAME: a name the tool never reads, and one
// quorl-palette knows again to remove after a run that was stopped.
constexpr char kTemporarySuffix[] = ".palette-tmp";
// A table that cannot be shown to be made from the palette beside it is
// set aside under NAME + kSetAsideSuffix (a name the tool never reads),
// so that quorl makes a fresh one and nothing is lost.
constexpr char kSetAsideSuffix[] = ".set-aside";
// Larger files are none of the tool's.
constexpr std::uint64_t kMostBytes = std::uint64_t{1} << 28;

// Goes with failures that come once the steps have begun; the checks before them say "Nothing was
// changed." instead.
const char kAgain[] = "nothing of yours is lost: run the same command again to finish";

// Gives the bare name, fit for messages; callers put it through at() before they touch the disk.
std::string kept(const std::string& name) { return name + kKeptSuffix; }

enum class Kind { kMissing, kFile, kOther };

// Links are taken for what they are, never for what they point to.
Kind kind_of(const std::string& name) {
    // Passing the error code keeps symlink_status from throwing. A look that fails for another
    // reason than a missing file gives neither type tested below, so it ends as kOther and is
    // refused rather than taken for a free name.
    std::error_code error;
    const fs::file_status status = fs::symlink_status(platform::file_path(name), error);
    if (status.type() == fs::file_type::not_found) return Kind::kMissing;
    if (status.type() == fs::file_type::regular) return Kind::kFile;
    return Kind::kOther;
}

std::string fingerprint(const Bytes& bytes) { return palette_fingerprint(bytes.data(), bytes.size()); }

// A record of a file that was not there matches nothing, not even an empty file. The sizes are
// compared first, so a fingerprint is worked out only when they agree.
bool same(const KeptRecord& record, const Bytes& bytes) {
    return record.existed && record.size == bytes.size() && record.fingerprint == fingerprint(bytes);
}

// The file written whole under a temporary name, flushed (and, for a
// copy the modder's bytes depend on, read back equal), then renamed to
// name and the rename flushed.
bool write_durably(const std::string& name, const Bytes& bytes, bool read_back) {
    const std::string temp = name + kTemporarySuffix;
    // What a stopped run left under the temporary name goes first; if it cannot be removed, the
    // write gives up before name is touched.
    if (kind_of(temp) != Kind::kMissing && !platform::remove_file(temp)) return false;
    std::FILE* out = platform::open_file(temp, "wb");
    if (out == nullptr) return false;
    // An empty file (a kept FOLDER.act of 0 bytes) has no buffer to hand on.
    bool written = (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size()) &&
                   platform::flush_to_disk(out);
    // fclose stands on the left so that the file is closed even after a failed write, and a failed
    // close counts as a failed write. It must be closed before it is read back or renamed.
    written = std::fclose(out) == 0 && written;
    if (written && read_back) {
        // Read under the temporary name, so a copy that came out wrong never takes the place of
        // name.
        const auto back = read_regular_file(temp, kMostBytes);
        written = back && *back == bytes;
    }
    // Until this rename succeeds, name still holds its earlier contents or is still missing.
    if (!written || !platform::replace_file(temp, name)) {
        platform::remove_file(temp);
        return false;
    }
    platform::flush_folder_of(name);
    return true;
}

// The file itself takes the new name and no bytes are copied, so nothing is read back here; undo
// does that for what it restores.
bool rename_durably(const std::string& from, const std::string& to) {
    if (!platform::replace_file(from, to)) return false;
    platform::flush_folder_of(to);
    return true;
}

bool remove_durably(const std::string& name) {
    if (!platform::remove_file(name)) return false;
    platform::flush_folder_of(name);
    return true;
}

// The first free one; prefix: what the platform needs before a name.
std::string free_set_aside_name(const std::string& name, const std::string& prefix) {
    std::string candidate = name + kSetAsideSuffix;
    // With NAME.set-aside taken, n = 2 gives NAME.set-aside-2, then -3 and so on; a folder or link
    // counts as taken too. The prefix serves only for the look at the disk and is not part of the
    // name returned.
    for (int n = 2; kind_of(prefix + candidate) != Kind::kMissing && n < 1000; ++n)
        candidate = name + kSetAsideSuffix + "-" + std::to_string(n);
    return candidate;
}

}  // namespace

// What read_state found, with files in the order of names_: 0 is the palette, 1 to 3 the tables,
// and note.files runs the same way. The file entries are not brought up to date as files move, so
// later steps still judge by what was there at the start.
struct KeptFiles::State {
    struct File {
        Kind live = Kind::kMissing, kept = Kind::kMissing;
        Bytes live_bytes;
        // Once read_state accepts the folder, at most one of these two is set. Neither is set when
        // the note says there was no such file but one is there now.
        bool at_home = false;  // the file that was there is at its own name (or there was none and none is)
        bool at_kept = false;  // ... is kept as NAME.before-palette
    };
    bool has_note = false;
    BackupNote note;
    std::vector<File> files;

    // Whether FOLDER.act is a palette quorl-palette wrote.
    bool palette_is_own() const {
        // Both fingerprints count because a run can stop between announcing a palette and
        // confirming it, with either the earlier or the new one in place. A missing file has the
        // fingerprint of no bytes, so the kind is tested as well.
        const std::string print = fingerprint(files[0].live_bytes);
        return files[0].live == Kind::kFile &&
               (note.palette_written == print || note.palette_writing == print);
    }
};

// The order of names_ matters: the palette comes first, and the tables follow in the order
// tables_made_from returns them, so table i is compared with made[i - 1].
KeptFiles::KeptFiles(std::string folder, Folder place)
    : place_(std::move(place)),
      folder_(folder),
      names_{folder + ".act", folder + ".tbl", folder + ".alb", folder + ".lum"},
      note_(backup_note_name(folder)) {}

// True for a folder or a link of that name as well as for a plain file.
bool KeptFiles::exists(const std::string& name) const { return kind_of(at(name)) != Kind::kMissing; }

// Returns the first reason to stop, or nothing once each file's place is known. It only reads, so
// callers can report a refusal as having changed nothing.
std::optional<std::string> KeptFiles::read_state(State& state) const {
    const Kind note_kind = kind_of(at(note_));
    if (note_kind == Kind::kOther)
        return note_ + " is a folder or a link, where quorl-palette keeps its note: move it out of the folder";
    state.files.assign(names_.size(), {});
    // Needed only to test the kept files against the note; the live bytes stay in State because
    // later steps compare them again.
    std::vector<Bytes> kept_bytes(names_.size());
    for (size_t i = 0; i < names_.size(); ++i) {
        State::File& file = state.files[i];
        file.live = kind_of(at(names_[i]));
        file.kept = kind_of(at(kept(names_[i])));
        for (const auto& [kind, name] : {std::pair{file.live, names_[i]}, std::pair{file.kept, kept(names_[i])}}) {
            if (kind == Kind::kOther)
                return name + " is a folder or a link, not a file: quorl-palette moves plain files only; move it out "
                              "of the folder";
        }
        const auto read = [this](const std::string& name, Bytes& into) {
            const auto bytes = read_regular_file(at(name), kMostBytes);
            if (bytes) into = *bytes;
            return bytes.has_value();
        };
        if (file.live == Kind::kFile && !read(names_[i], file.live_bytes)) return could_not_read(names_[i], at(names_[i]), "quorl-palette");
        if (file.kept == Kind::kFile && !read(kept(names_[i]), kept_bytes[i])) return could_not_read(kept(names_[i]), at(kept(names_[i])), "quorl-palette");
    }

    if (note_kind == Kind::kMissing) {
        for (size_t i = 0; i < names_.size(); ++i)
            if (state.files[i].kept == Kind::kFile)
                return kept(names_[i]) + " is here, but no note says what it holds: it may be your earlier file, so "
                                         "quorl-palette will not write over it; move the .before-palette files out of "
                                         "the folder (or rename them back by hand), then run again";
        // With no note and no kept files, whatever is here was here before any run, so each file
        // counts as at home, the missing ones too.
        for (State::File& file : state.files) file.at_home = true;
        return std::nullopt;
    }

    state.has_note = true;
    const auto text = read_regular_file(at(note_), 1 << 16);
    if (!text) return could_not_read(note_, at(note_), "quorl-palette");
    const auto note = parse_note(std::string(text->begin(), text->end()));
    const std::string not_ours = note_ + " is not the note quorl-palette keeps for these files";
    const std::string leave = ": nothing was changed; if you know the files it names are not here, move it out of the "
                              "folder";
    if (!note) return not_ours + " (written by something else, edited or cut short)" + leave;
    state.note = *note;
    if (note->first_version) {
        // The first version's note records no files: a kept file there
        // is one that was there, a missing one was not.
        for (size_t i = 0; i < names_.size(); ++i) {
            KeptRecord record{names_[i], state.files[i].kept == Kind::kFile, 0, {}};
            if (record.existed) record.size = kept_bytes[i].size(), record.fingerprint = fingerprint(kept_bytes[i]);
            state.note.files.push_back(record);
        }
        // Records built from the kept files are bound to match them in the loop below, so the
        // palette's fingerprint is what ties such a note to this folder. A missing FOLDER.act is
        // therefore refused too.
        if (!state.palette_is_own()) return not_ours + " (" + names_[0] + " is not the palette it names)" + leave;
    }
    // Must come before the loop, which indexes the note's records by the positions of names_, as
    // do write_palette and undo.
    if (state.note.files.size() != names_.size()) return not_ours + " (it names other files)" + leave;
    for (size_t i = 0; i < names_.size(); ++i) {
        const KeptRecord& record = state.note.files[i];
        State::File& file = state.files[i];
        if (record.name != names_[i]) return not_ours + " (it names " + record.name + ")" + leave;
        if (!record.existed) {
            if (file.kept != Kind::kMissing)
                return not_ours + " (it says there was no " + names_[i] + ", yet " + kept(names_[i]) + " is here)" +
                       leave;
            // A file that is here now came after the first run. It is no reason to refuse:
            // write_palette and undo decide what becomes of it.
            file.at_home = file.live == Kind::kMissing;
            continue;
        }
        // A kept file settles the matter whatever lies under the live name, even an equal copy, as
        // when a run stopped after copying the palette and before replacing it.
        if (file.kept == Kind::kFile) {
            if (!same(record, kept_bytes[i]))
                return kept(names_[i]) + " is not the file the note " + note_ + " records: nothing was changed; put "
                                         "the file that was kept back under that name, or move both out of the folder";
            file.at_kept = true;
        } else if (file.live == Kind::kFile && same(record, file.live_bytes)) {
            // Not moved yet by a run that stopped early, or already moved back by an undo that
            // did.
            file.at_home = true;
        } else {
            return kept(names_[i]) + " is missing, and " + names_[i] + " is not the file it held: nothing was "
                                     "changed; put the kept file back under " + kept(names_[i]) + ", then run again";
        }
    }
    // Only the palette is held to this, and a missing one passes. An unknown table can be set
    // aside later, but an unknown palette would be overwritten.
    const State::File& act = state.files[0];
    if (act.live == Kind::kFile && !(state.note.files[0].existed && same(state.note.files[0], act.live_bytes)) &&
        !state.palette_is_own())
        return names_[0] + " is neither the palette quorl-palette wrote nor the one it kept (changed since?): "
                           "nothing was changed; to keep it, move it out of the folder, then run again";
    return std::nullopt;
}

std::optional<std::string> KeptFiles::refusal() const {
    State state;
    return read_state(state);
}

namespace {

// The choice's "key: value" lines into the note: "chosen" in its own
// field, the others in place of lines of the same key, or after them.
void record_choice(BackupNote& note, const NoteLines& choice) {
    for (const auto& [key, value] : choice) {
        if (key == "chosen") {
            note.chosen = value;
            continue;
        }
        // Keys the choice does not mention keep their earlier lines, and of a key given twice the
        // later value stands.
        auto at = std::find_if(note.extra.begin(), note.extra.end(), [&](const auto& line) { return line.first == key; });
        if (at == note.extra.end()) {
            note.extra.emplace_back(key, value);
        } else {
            at->second = value;
        }
    }
}

}  // namespace

WriteResult KeptFiles::write_palette(const Bytes& palette, const NoteLines& choice) {
    WriteResult result;
    State state;
    if (const auto why = read_state(state)) {
        result.refusal = *why;
        return result;
    }
    // Every live file is asked about before the first change, so this failure can still say that
    // nothing was changed.
    for (size_t i = 0; i < names_.size(); ++i)
        if (state.files[i].live == Kind::kFile && !platform::may_replace(at(names_[i]))) {
            result.failure = could_not_write(names_[i], at(names_[i]), "quorl-palette") + ". Nothing was changed.";
            return result;
        }
    const auto fail = [&](const std::string& name) {
        result.failure = could_not_write(name, at(name), "quorl-palette") + "\n" + kAgain;
        return result;
    };
    // These three are the names write_durably is used with; tables are only renamed or removed, so
    // they leave no temporary files. A failed removal is ignored here because write_durably tries
    // again.
    for (const std::string& name : {names_[0], kept(names_[0]), note_})
        if (kind_of(at(name + kTemporarySuffix)) == Kind::kFile) platform::remove_file(at(name + kTemporarySuffix));

    BackupNote& note = state.note;
    const auto save_note = [&] {
        const std::string text = serialise_note(note);
        return write_durably(at(note_), Bytes(text.begin(), text.end()), false);
    };
    const bool first_run = !state.has_note;
    if (first_run || note.first_version) {
        // What is there now is what the folder held before: recorded
        // before anything is moved.
        if (first_run) {
            note.files.clear();
            for (size_t i = 0; i < names_.size(); ++i) {
                const State::File& file = state.files[i];
                KeptRecord record{names_[i], file.live == Kind::kFile, 0, {}};
                if (record.existed) record.size = file.live_bytes.size(), record.fingerprint = fingerprint(file.live_bytes);
                note.files.push_back(record);
            }
        }
        // For a note of the first version, this saves the records read_state built from the kept
        // files, so later runs no longer have to derive them.
        note.first_version = false;
        if (!save_note()) return fail(note_);
    }

    // The palette that was there is copied, so that FOLDER.act is never
    // missing; the new one replaces it in one rename.
    const std::string act = names_[0];
    // True only until the copy exists: later runs find the palette at its kept name, so the first
    // palette is never overwritten by one of the tool's own.
    if (note.files[0].existed && state.files[0].at_home) {
        if (!write_durably(at(kept(act)), state.files[0].live_bytes, true)) return fail(kept(act));
        result.lines.push_back("kept " + act + " as " + kept(act));
    }
    const bool unchanged = state.files[0].live == Kind::kFile && state.files[0].live_bytes == palette;
    // Worked out at most once, and only when a table turns up that is not the folder's first one.
    // An inner value may be empty even when the outer one is set.
    std::optional<std::array<std::optional<Bytes>, 3>> made;
    // All tables are settled before FOLDER.act is replaced. After a stop in between, the next run
    // can still compare those left with the palette they were made from.
    for (size_t i = 1; i < names_.size(); ++i) {
        const std::string& table = names_[i];
        const State::File& file = state.files[i];
        if (file.live != Kind::kFile) continue;
        if (note.files[i].existed && file.at_home) {
            if (!rename_durably(at(table), at(kept(table)))) return fail(kept(table));
            result.lines.push_back("kept " + table + " as " + kept(table));
            continue;
        }
        if (!made && state.files[0].live == Kind::kFile) made = tables_made_from(place_, state.files[0].live_bytes);
        // An empty inner value equals no bytes, so a table that could not be worked out is set
        // aside and never removed.
        if (made && (*made)[i - 1] == file.live_bytes) {
            if (unchanged) continue;  // made from this very palette
            if (!remove_durably(at(table))) return fail(table);
            result.lines.push_back("removed " + table + " (made from the earlier palette)");
            continue;
        }
        const std::string aside = free_set_aside_name(table, at(""));
        if (!rename_durably(at(table), at(aside))) return fail(aside);
        result.lines.push_back("set " + table + " aside as " + aside + ": it cannot be told to be made from " + act +
                               ", so quorl makes a new one");
    }

    const std::string print = fingerprint(palette);
    if (unchanged) {
        result.lines.push_back(act + " already holds this palette: nothing to write");
    } else {
        // Announced in the note before the rename. Without this, a stop just after it would leave
        // a FOLDER.act the note does not know, and read_state would refuse the folder.
        note.palette_writing = print;
        record_choice(note, choice);
        if (!save_note()) return fail(note_);
        if (!write_durably(at(act), palette, false)) return fail(act);
    }
    // Also reached when the palette is unchanged, which completes a run that stopped after the
    // rename but before this save.
    if (note.palette_written != print || note.palette_writing) {
        note.palette_written = print;
        note.palette_writing.reset();
        if (!save_note()) return fail(note_);
    }
    if (first_run && !note.files[0].existed)
        result.lines.push_back("(there was no " + act + " before: --undo removes the new one)");
    if (!unchanged) result.lines.push_back("saved " + act);
    return result;
}

UndoResult KeptFiles::undo() {
    UndoResult result;
    State state;
    const auto why = read_state(state);
    // A kept file without a note gives a reason as well, so that case is reported as a refusal and
    // not as nothing to undo.
    if (!state.has_note && !why) {
        result.nothing_to_undo = true;
        return result;
    }
    if (why) {
        result.refusal = *why;
        return result;
    }
    for (size_t i = 0; i < names_.size(); ++i)
        for (const std::string& name : {names_[i], kept(names_[i])})
            if (kind_of(at(name)) == Kind::kFile && !platform::may_replace(at(name))) {
                result.failure = could_not_write(name, at(name), "quorl-palette") + ". Nothing was changed.";
                return result;
            }
    const auto fail = [&](const std::string& line) {
        result.failure = line + "\n" + kAgain;
        return result;
    };
    for (const std::string& name : {names_[0], kept(names_[0]), note_})
        if (kind_of(at(name + kTemporarySuffix)) == Kind::kFile) platform::remove_file(at(name + kTemporarySuffix));
    // The records must be on disk before a file moves back. A first-version note is read by taking
    // a missing kept file as one that never was, so an undo that stopped halfway would forget the
    // files it had already restored.
    if (state.note.first_version) {
        state.note.first_version = false;
        const std::string text = serialise_note(state.note);
        if (!write_durably(at(note_), Bytes(text.begin(), text.end()), false)) return fail(could_not_write(note_, at(note_), "quorl-palette"));
    }

    // The tables first, while FOLDER.act still holds the palette they may
    // have been made from; the palette last.
    std::optional<std::array<std::optional<Bytes>, 3>> made;
    for (size_t i : {size_t{1}, size_t{2}, size_t{3}, size_t{0}}) {
        const std::string& name = names_[i];
        const KeptRecord& record = state.note.files[i];
        const State::File& file = state.files[i];
        // Either there was no such file and none is here, or the first one is already back.
        if (file.at_home) continue;
        // A live file equal to the recorded one is not in the way: the rename below simply puts
        // the kept copy over it.
        bool in_the_way = file.live == Kind::kFile && !(record.existed && same(record, file.live_bytes));
        // The palette needs no such proof, since read_state accepted it only as the tool's own or
        // the recorded one.
        if (in_the_way && i > 0) {
            if (!made && state.files[0].live == Kind::kFile) made = tables_made_from(place_, state.files[0].live_bytes);
            if (!made || (*made)[i - 1] != file.live_bytes) {
                const std::string aside = free_set_aside_name(name, at(""));
                if (!rename_durably(at(name), at(aside))) return fail(could_not_write(aside, at(aside), "quorl-palette"));
                result.lines.push_back("set " + name + " aside as " + aside + ": it cannot be told to be made from " +
                                       names_[0] + ", so it is kept");
                in_the_way = false;
            }
        }
        if (!record.existed) {
            if (in_the_way) {
                if (!remove_durably(at(name))) return fail("could not remove " + name);
                result.lines.push_back("removed " + name + " (there was none before)");
            }
            continue;
        }
        // A recorded file that is not at home is at its kept name, or read_state would have
        // refused. The rename replaces what is in the way, so FOLDER.act is not missing in
        // between.
        if (!rename_durably(at(kept(name)), at(name))) return fail("could not move " + kept(name) + " back to " + name);
        const auto back = read_regular_file(at(name), kMostBytes);
        if (!back || !same(record, *back)) return fail("could not read " + name + " back as it was kept");
        result.lines.push_back("restored " + name);
    }
    // Last, because a repeated undo needs the records. Once it is gone, with no kept files left,
    // the folder reads as one never written to.
    if (!remove_durably(at(note_))) return fail("could not remove " + note_);
    return result;
}

}  // namespace quorl::palette_tool
