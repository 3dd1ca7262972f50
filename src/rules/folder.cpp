/*
 * Gives one view of a folder, whether it lies on disk or in a map of byte vectors. The names are
 * listed once, when the folder is made, and kept in listing order, which the binary searches in
 * has and write depend on. Reads and writes use the map when memory_ is set, otherwise the disk
 * under prefix_. A successful write also enters its name, but changes made elsewhere go unnoticed.
 */
#include "rules/folder.hpp"

#include <algorithm>

#include "formats/failure_words.hpp"
#include "formats/file_io.hpp"
#include "formats/source_names.hpp"
#include "platform/platform.hpp"

namespace quorl {

// prefix_ stays empty, so files are opened relative to the process's working directory at that
// moment, not through path_. A folder that cannot be listed comes out empty, where at returns
// nullopt.
Folder Folder::current() {
    Folder folder;
    folder.path_ = platform::current_directory().value_or(".");
    if (auto listing = platform::list_current_directory()) folder.names_ = std::move(*listing);
    std::sort(folder.names_.begin(), folder.names_.end(), listing_order);
    return folder;
}

std::optional<Folder> Folder::at(const std::string& path) {
    auto listing = platform::list_directory(path);
    if (!listing) return std::nullopt;
    Folder folder;
    folder.path_ = path;
    folder.prefix_ = path;
    const char separator = platform::path_separator();
    // "maps" gains the separator, "maps/" stays as it is, and an empty path keeps an empty prefix.
    if (!path.empty() && path.back() != separator && path.back() != '/') folder.prefix_ += separator;
    folder.names_ = std::move(*listing);
    std::sort(folder.names_.begin(), folder.names_.end(), listing_order);
    return folder;
}

Folder Folder::in_memory(std::string path, std::map<std::string, std::vector<std::uint8_t>> files) {
    Folder folder;
    folder.path_ = std::move(path);
    // The names must be copied before files is moved into memory_ below.
    for (const auto& entry : files) folder.names_.push_back(entry.first);
    std::sort(folder.names_.begin(), folder.names_.end(), listing_order);
    folder.memory_ = std::move(files);
    return folder;
}

std::vector<std::string> Folder::entries(std::string_view pattern) const {
    std::vector<std::string> found;
    for (const std::string& name : names_)
        if (name_matches(name, pattern)) found.push_back(name);
    return found;
}

bool Folder::has(std::string_view name) const {
    // Listing order puts the names equal when lowered side by side.
    const auto it = std::lower_bound(names_.begin(), names_.end(), name, [](const std::string& stored, std::string_view n) {
        return compare_lowered(stored, n) < 0;
    });
    return it != names_.end() && compare_lowered(*it, name) == 0;
}

bool Folder::read(const std::string& name, std::uint64_t max_bytes, std::vector<std::uint8_t>& data) const {
    if (!memory_) return read_regular_file(file_name(name), max_bytes, data);
    // The key must match exactly here, whereas has compares lowered names.
    const auto found = memory_->find(name);
    if (found == memory_->end()) return false;
    const std::vector<std::uint8_t>& bytes = found->second;
    // With 10 stored bytes and a max_bytes of 4, the first 4 are copied and the read still
    // succeeds.
    data.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(bytes.size(), max_bytes)));
    return true;
}

std::string Folder::could_not_read(const std::string& name, std::string_view program) const {
    // An in-memory read fails only for a missing name, so the system is not asked why.
    const platform::Failure why =
        memory_ ? platform::Failure{platform::FailureKind::kMissing, 0} : platform::why_not_read(file_name(name));
    return "could not read " + name + "; " + failure_words(why, FileAction::kRead, program);
}

std::string Folder::file_name(const std::string& name) const { return prefix_ + name; }

bool Folder::write(const std::string& name, std::span<const std::uint8_t> data, Durability durability) {
    if (memory_) {
        (*memory_)[name].assign(data.begin(), data.end());
    } else if (!write_file_replacing(file_name(name), data, durability)) {
        // Returning here leaves names_ as it was when the disk write fails.
        return false;
    }
    // Listing order is a total order: the name goes where sorting would
    // put it, once.
    const auto place = std::lower_bound(names_.begin(), names_.end(), name, listing_order);
    if (place == names_.end() || *place != name) names_.insert(place, name);
    return true;
}

// With '/' as separator, "a/maps" gives "maps", "maps" is returned whole, and "maps/" gives an
// empty string.
std::string folder_name_of(const std::string& full_path, char separator) {
    const size_t last = full_path.rfind(separator);
    return last == std::string::npos ? full_path : full_path.substr(last + 1);
}

}  // namespace quorl
