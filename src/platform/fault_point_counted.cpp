// The fault point of test programs: the environment variable QUORL_FAULT,
// "N KIND", makes the Nth file operation of the process (counted from 1)
// go wrong. KIND is one of
//   end        the process ends at once (status 86), as if killed
//   read-only  the operation fails as on a read-only file
//   full       the operation fails as on a full disk
//   in-use     the operation fails as on a file another program holds
// Without the variable nothing fails. Only test programs link this file.
#include "platform/fault_point.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorl::platform {
namespace {

constexpr int kEndedStatus = 86;

struct Fault {
    long at = 0;  // 0: none
    char kind[16] = {};
};

Fault asked_for() {
    Fault fault;
    const char* text = std::getenv("QUORL_FAULT");
    if (text == nullptr || std::sscanf(text, "%ld %15s", &fault.at, fault.kind) != 2) fault.at = 0;
    return fault;
}

}  // namespace

bool fault_at(FileOperation, const std::string&) {
    static const Fault fault = asked_for();
    static long count = 0;
    if (fault.at == 0 || ++count != fault.at) return false;
    if (std::strcmp(fault.kind, "end") == 0) std::_Exit(kEndedStatus);
    int error = EACCES;
#ifdef _WIN32
    DWORD windows_error = ERROR_ACCESS_DENIED;
#endif
    if (std::strcmp(fault.kind, "full") == 0) {
        error = ENOSPC;
#ifdef _WIN32
        windows_error = ERROR_DISK_FULL;
#endif
    } else if (std::strcmp(fault.kind, "in-use") == 0) {
        error = EBUSY;
#ifdef _WIN32
        windows_error = ERROR_SHARING_VIOLATION;
#endif
    }
    errno = error;
#ifdef _WIN32
    SetLastError(windows_error);
#endif
    return true;
}

}  // namespace quorl::platform
