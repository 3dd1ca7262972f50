/*
 * Builds the message for a file that could not be written or read. The could_not_ functions ask
 * the platform layer for the cause and hand it to failure_words, which picks the sentence and,
 * where the user can act, adds the advice to run the program again. A write must be reported
 * straight after it fails, because its cause is taken from the system's last error code.
 */
#include "formats/failure_words.hpp"

namespace quorl {

std::string failure_words(const platform::Failure& failure, FileAction action, std::string_view program) {
    using platform::FailureKind;
    // Only kNotAllowed and kMissing are worded differently for a write and a read.
    const bool write = action == FileAction::kWrite;
    const std::string again = " and run " + std::string(program) + " again";
    switch (failure.kind) {
        case FailureKind::kReadOnly: return "it is marked read-only: clear its read-only flag (or delete it)" + again;
        case FailureKind::kInUse: return "another program has it open (the game?): close it" + again;
        case FailureKind::kNotAllowed:
            return write ? "this user is not allowed to change it or its folder: give yourself the right to "
                           "write there (or copy the folder somewhere you may)" + again
                         : "this user is not allowed to read it: give yourself the right to read it" + again;
        case FailureKind::kFolderInWay:
            return "a folder of that name is in the way: move or rename that folder" + again;
        case FailureKind::kDiskFull: return "the disk is full: make room on it" + again;
        case FailureKind::kNameTooLong:
            return "the name or its path is too long for the system: move the folder nearer the top of the drive "
                   "or give it a shorter name" + again;
        case FailureKind::kReadOnlyDrive:
            return "the drive cannot be written to: copy the folder to one that can" + again;
        case FailureKind::kMissing:
            // The std::string is needed for the joining: the choice alone is a plain pointer,
            // which cannot be added to a literal.
            return std::string(write ? "the folder it goes in" : "it") + " is not there any more (moved or deleted while " +
                   std::string(program) + " ran?)";
        case FailureKind::kNotAFile:
            return "it is not an ordinary file (a pipe or a device?): move it out of the folder" + again;
        case FailureKind::kUnknown: break;
    }
    // With no known cause the code is all there is to tell: 1234 gives "the system refused (error
    // 1234)".
    return "the system refused (error " + std::to_string(failure.code) + ")";
}

std::string could_not_write(const std::string& name, std::string_view program) {
    return could_not_write(name, name, program);
}

std::string could_not_write(const std::string& name, const std::string& file, std::string_view program) {
    // Taken before anything else, since a later system call, even one made while looking for the
    // reason, may replace the code.
    const long code = platform::last_error_code();
    return "could not write " + name + "; " +
           failure_words(platform::why_not_written(file, code), FileAction::kWrite, program);
}

std::string could_not_read(const std::string& name, std::string_view program) {
    return could_not_read(name, name, program);
}

std::string could_not_read(const std::string& name, const std::string& file, std::string_view program) {
    // Unlike the write form, this passes no error code, just file; name serves the wording alone.
    return "could not read " + name + "; " +
           failure_words(platform::why_not_read(file), FileAction::kRead, program);
}

}  // namespace quorl
