/*
 * Finds the kind of trouble behind a failed write or read by looking at the name again with stat,
 * and only then falling back on an errno value. For a write that value is the one the caller
 * saved, because the look itself can overwrite errno. For a read the look and a trial open supply
 * their own.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/failures.hpp"

namespace quorl::platform {
namespace {

FailureKind kind_of_code(long code) {
    switch (code) {
        case EACCES:
        case EPERM: return FailureKind::kNotAllowed;
        case EISDIR: return FailureKind::kFolderInWay;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return FailureKind::kDiskFull;
        case ENAMETOOLONG: return FailureKind::kNameTooLong;
        case EROFS: return FailureKind::kReadOnlyDrive;
        case ETXTBSY:
        case EBUSY: return FailureKind::kInUse;
        case ENOENT:
        case ENOTDIR: return FailureKind::kMissing;
    }
    return FailureKind::kUnknown;
}

}  // namespace

long last_error_code() { return errno; }

void restore_error_code(long code) { errno = static_cast<int>(code); }

Failure why_not_written(const std::string& name, long code) {
    struct stat status {};
    if (stat(name.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return {FailureKind::kFolderInWay, code};
        if (!S_ISREG(status.st_mode)) return {FailureKind::kNotAFile, code};
        if (access(name.c_str(), W_OK) != 0) {
            const long denied = errno;
            // Tested before the mode bits, so that a file without write bits on a read-only drive
            // is put down to the drive.
            if (denied == EROFS) return {FailureKind::kReadOnlyDrive, denied};
            // No one may write it: the mark a user sets by hand.
            if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return {FailureKind::kReadOnly, denied};
            return {FailureKind::kNotAllowed, denied};
        }
    }
    // Reached when stat failed or the file is writable: the caller's code decides, so ENOSPC gives
    // kDiskFull.
    const FailureKind kind = kind_of_code(code);
    // A name longer than a folder entry may be can come back as "not found".
    const size_t slash = name.find_last_of('/');
    // Length of the last path component: "maps/abc.map" has 12 bytes and its slash at 4, so 12 - 5
    // = 7.
    const size_t last = name.size() - (slash == std::string::npos ? 0 : slash + 1);
    if (kind == FailureKind::kMissing && last > NAME_MAX) return {FailureKind::kNameTooLong, code};
    return {kind, code};
}

Failure why_not_read(const std::string& name) {
    struct stat status {};
    if (stat(name.c_str(), &status) != 0) {
        const long code = errno;
        return {kind_of_code(code), code};
    }
    if (S_ISDIR(status.st_mode)) return {FailureKind::kFolderInWay, EISDIR};
    // A pipe would keep an open waiting for a writer.
    if (!S_ISREG(status.st_mode)) return {FailureKind::kNotAFile, 0};
    // O_NONBLOCK keeps the open from waiting should a pipe have taken the name since the stat.
    const int file = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        const long code = errno;
        return {kind_of_code(code), code};
    }
    close(file);
    // The file opens now, so the cause stays unknown, with EIO as a nonzero code.
    return {FailureKind::kUnknown, EIO};
}

}  // namespace quorl::platform
