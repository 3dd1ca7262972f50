#include "palette_tool/safe_files.hpp"

#include <filesystem>
#include <optional>

#include "formats/formats.hpp"
#include "palette_tool/palette_tool.hpp"
#include "platform/platform.hpp"

namespace quorl::palette_tool {
namespace {

namespace fs = std::filesystem;

std::string kept(const std::string& name) { return name + kKeptSuffix; }

const char kNote[] =
    "quorl-palette wrote this folder's palette. The palette and the tables that\n"
    "were here before it are kept beside it, their names followed by\n"
    ".before-palette (a missing one was not there). quorl-palette --undo puts\n"
    "them back and removes this note.\n";

// The note with the fingerprint of the palette written, by which the
// viewer knows the folder's palette for this program's own, and the
// "key: value" lines of the choice after it.
Bytes note_for(const Bytes& palette, const std::string& choice) {
    std::string text = kNote;
    text += kPaletteNoteLine + palette_fingerprint(palette.data(), palette.size()) + "\n" + choice;
    return Bytes(text.begin(), text.end());
}

bool write_whole(const std::string& name, const Bytes& bytes) {
    return write_file_replacing(name, bytes, Durability::kOnDisk);
}

}  // namespace

KeptFiles::KeptFiles(std::string folder)
    : act_(folder + ".act"),
      tables_{folder + ".tbl", folder + ".alb", folder + ".lum"},
      note_(backup_note_name(folder)) {}

bool KeptFiles::exists(const std::string& name) const {
    std::error_code error;
    return fs::exists(platform::file_path(name), error);
}

std::vector<std::string> KeptFiles::own_files() const {
    std::vector<std::string> ours{act_};
    ours.insert(ours.end(), tables_.begin(), tables_.end());
    return ours;
}

std::optional<std::string> KeptFiles::first_locked(const std::vector<std::string>& names) const {
    for (const std::string& name : names)
        if (exists(name) && !platform::may_replace(name)) return name;
    return std::nullopt;
}

WriteResult KeptFiles::write_palette(const Bytes& palette, const std::string& choice) {
    WriteResult result;
    const std::vector<std::string> ours = own_files();
    if (const auto locked = first_locked(ours)) {
        result.failure = "could not write " + *locked + " (it may not be written): nothing was changed";
        return result;
    }
    if (exists(note_)) {
        // A later run: the kept state stays; what goes is our own output
        // and the tables made from it.
        const auto current = read_regular_file(act_, 769);
        if (current && *current == palette) {
            result.lines.push_back(act_ + " already holds this palette: nothing to write");
            return result;
        }
        if (!write_whole(act_, palette)) {
            result.failure = "could not write " + act_ + ": nothing was changed";
            return result;
        }
        result.lines.push_back("saved " + act_);
        if (!write_whole(note_, note_for(palette, choice))) {
            result.failure = "could not write " + note_;
            return result;
        }
        for (const std::string& table : tables_) {
            if (!exists(table)) continue;
            if (!platform::remove_file(table)) {
                result.failure = "could not remove " + table + ", made from the earlier palette: delete it by hand";
                return result;
            }
            result.lines.push_back("removed " + table + " (made from the earlier palette)");
        }
        return result;
    }

    // The first run: move what is there aside, then write.
    std::vector<std::string> moved;
    const auto put_back = [&] {
        for (const std::string& name : moved) platform::replace_file(kept(name), name);
    };
    for (const std::string& name : ours) {
        if (!exists(name)) continue;
        if (!platform::replace_file(name, kept(name))) {
            put_back();
            result.failure = "could not write " + kept(name) + ": nothing was changed";
            return result;
        }
        moved.push_back(name);
    }
    if (!write_whole(note_, note_for(palette, choice))) {
        put_back();
        result.failure = "could not write " + note_ + ": nothing was changed";
        return result;
    }
    if (!write_whole(act_, palette)) {
        platform::remove_file(note_);
        put_back();
        result.failure = "could not write " + act_ + ": nothing was changed";
        return result;
    }
    if (!platform::flush_folder_of(act_)) {
        // The files are whole; only their names may not yet be on the disk.
    }
    for (const std::string& name : moved) result.lines.push_back("kept " + name + " as " + kept(name));
    if (!exists(kept(act_))) result.lines.push_back("(there was no " + act_ + " before: --undo removes the new one)");
    result.lines.push_back("saved " + act_);
    return result;
}

UndoResult KeptFiles::undo() {
    UndoResult result;
    if (!exists(note_)) {
        result.nothing_to_undo = true;
        return result;
    }
    const std::vector<std::string> ours = own_files();
    if (const auto locked = first_locked(ours)) {
        result.failure = "could not write " + *locked + " (it may not be written): nothing was changed";
        return result;
    }
    for (const std::string& name : ours) {
        if (exists(kept(name))) {
            if (!platform::replace_file(kept(name), name)) {
                result.failure = "could not move " + kept(name) + " back to " + name;
                return result;
            }
            result.lines.push_back("restored " + name);
        } else if (exists(name)) {
            if (!platform::remove_file(name)) {
                result.failure = "could not remove " + name;
                return result;
            }
            result.lines.push_back("removed " + name + " (there was none before)");
        }
    }
    if (!platform::remove_file(note_)) {
        result.failure = "could not remove " + note_;
        return result;
    }
    platform::flush_folder_of(act_);
    return result;
}

}  // namespace quorl::palette_tool
