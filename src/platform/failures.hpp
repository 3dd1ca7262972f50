// Why a file could not be written or read, as far as the system tells it:
// the kind of trouble, which the messages put in plain words
// (formats/failure_words.hpp). The answer comes from the error code the
// failed call left and from a look at the name afterwards (a folder of
// that name, a file marked read-only, one another program holds open),
// which changes nothing.
#pragma once

#include <string>

namespace quorl::platform {

enum class FailureKind : unsigned char {
    kUnknown,       // the system gave a code these kinds do not cover
    kReadOnly,      // the file is marked read-only
    kInUse,         // another program has it open and does not share it
    kNotAllowed,    // this user's rights do not allow it
    kFolderInWay,   // a folder stands under the name
    kDiskFull,      // no room left on the drive
    kNameTooLong,   // the name or the whole path is too long for the system
    kReadOnlyDrive, // the whole drive cannot be written
    kMissing,       // nothing of that name (or a part of its path is missing)
    kNotAFile,      // something else than a file or folder (a pipe, a device)
};

struct Failure {
    FailureKind kind = FailureKind::kUnknown;
    long code = 0;  // the system's own code (errno; Windows GetLastError)
};

// The error code the calling thread's last failed system call left
// (errno; on Windows GetLastError()). Read it at once after the failure.
long last_error_code();
// Puts a code back, after a clean-up that may have changed it.
void restore_error_code(long code);

// Why writing name failed, given the code the failure left.
Failure why_not_written(const std::string& name, long code);
// Why name could not be read: the name is looked at and opened for
// reading once more.
Failure why_not_read(const std::string& name);

}  // namespace quorl::platform
