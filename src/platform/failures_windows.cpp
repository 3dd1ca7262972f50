#include <windows.h>

#include "platform/failures.hpp"
#include "platform/wide_names.hpp"

namespace quorl::platform {
namespace {

std::wstring wide(const std::string& name) {
    const std::u16string units = utf16_from_utf8(name);
    return std::wstring(units.begin(), units.end());
}

FailureKind kind_of_code(long code) {
    switch (static_cast<DWORD>(code)) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
        case ERROR_DRIVE_LOCKED: return FailureKind::kInUse;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD: return FailureKind::kNotAllowed;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return FailureKind::kDiskFull;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW: return FailureKind::kNameTooLong;
        case ERROR_WRITE_PROTECT: return FailureKind::kReadOnlyDrive;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME: return FailureKind::kMissing;
    }
    return FailureKind::kUnknown;
}

// Opens the file with the access asked, sharing everything, and says what
// stood in the way: nothing (kUnknown), another program, or the rights.
Failure try_open(const std::wstring& path, DWORD access) {
    const HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return {};
    }
    const long code = static_cast<long>(GetLastError());
    return {kind_of_code(code), code};
}

}  // namespace

long last_error_code() { return static_cast<long>(GetLastError()); }

void restore_error_code(long code) { SetLastError(static_cast<DWORD>(code)); }

Failure why_not_written(const std::string& name, long code) {
    const std::wstring path = wide(name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {FailureKind::kFolderInWay, code};
        if (attributes & FILE_ATTRIBUTE_READONLY) return {FailureKind::kReadOnly, code};
        // Replacing needs the file open for writing and for deleting: a
        // program that holds it without sharing either is found here.
        const Failure opened = try_open(path, GENERIC_WRITE | DELETE);
        if (opened.kind != FailureKind::kUnknown) return opened;
    }
    const FailureKind kind = kind_of_code(code);
    // A name longer than a folder entry may be (255 units), or a whole path
    // past the old limit of 260, can come back as "not found".
    if (kind == FailureKind::kMissing) {
        const size_t slash = path.find_last_of(L"/\\");
        const size_t last = path.size() - (slash == std::wstring::npos ? 0 : slash + 1);
        const DWORD full = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
        if (last > 255 || full > MAX_PATH) return {FailureKind::kNameTooLong, code};
    }
    return {kind, code};
}

Failure why_not_read(const std::string& name) {
    const std::wstring path = wide(name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const long code = static_cast<long>(GetLastError());
        return {kind_of_code(code), code};
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {FailureKind::kFolderInWay, ERROR_ACCESS_DENIED};
    const Failure opened = try_open(path, GENERIC_READ);
    if (opened.kind != FailureKind::kUnknown || opened.code != 0) return opened;
    return {FailureKind::kUnknown, ERROR_READ_FAULT};
}

}  // namespace quorl::platform
