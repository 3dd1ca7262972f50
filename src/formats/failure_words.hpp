// The reason after "could not write NAME; " and "could not read NAME; ":
// what stood in the way, in plain words, and what the modder can do about
// it. The same words in the tool and its companions; program is the one
// to run again ("quorl", "quorl-palette", "quorl-view").
#pragma once

#include <string>
#include <string_view>

#include "platform/failures.hpp"

namespace quorl {

enum class FileAction : unsigned char { kWrite, kRead };

std::string failure_words(const platform::Failure& failure, FileAction action, std::string_view program);

// "could not write NAME; " and the reason, for a write that has just failed
// (write_file_replacing, or any call that left the system's error code).
std::string could_not_write(const std::string& name, std::string_view program);
// The same for a file of a folder: name as the folder calls it, file the
// name the system knows it by, which the reason looks at.
std::string could_not_write(const std::string& name, const std::string& file, std::string_view program);
// "could not read NAME; " and the reason, for a file that was not read.
std::string could_not_read(const std::string& name, std::string_view program);
std::string could_not_read(const std::string& name, const std::string& file, std::string_view program);

}  // namespace quorl
