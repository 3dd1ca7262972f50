// Windows side of the platform layer: the console's text attribute, _getch,
// the current-directory calls and FindFirstFileA/FindNextFileA.
#include "platform/platform.hpp"

#include <windows.h>
#include <conio.h>

#include <cstdio>

namespace quorl::platform {
namespace {

// Console text attribute bits of the colour codes 0..7: none, red, green,
// blue, red+green (yellow), red+blue, green+blue, all three (light grey).
const WORD kAttribute[8] = {0x00, 0x04, 0x02, 0x01, 0x06, 0x05, 0x03, 0x07};

}  // namespace

bool set_console_colour(unsigned foreground, unsigned background) {
    // Text printed before the change must show in the old colour.
    std::fflush(stdout);
    const WORD attribute = static_cast<WORD>(kAttribute[foreground <= 7 ? foreground : 0] |
                                             (kAttribute[background <= 7 ? background : 0] << 4));
    // The handle is fetched on every call, as the console may change.
    return SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), attribute) != 0;
}

void finish_console() { std::fflush(stdout); }

int read_key() {
    std::fflush(stdout);
    return _getch() & 0xff;
}

bool change_directory(const std::string& path) {
    return SetCurrentDirectoryA(path.c_str()) != 0;
}

std::optional<std::string> current_directory() {
    const DWORD needed = GetCurrentDirectoryA(0, nullptr);
    if (needed == 0) return std::nullopt;
    std::string buffer(needed, '\0');
    const DWORD written = GetCurrentDirectoryA(needed, buffer.data());
    if (written == 0 || written >= needed) return std::nullopt;
    buffer.resize(written);
    return buffer;
}

char path_separator() { return '\\'; }

std::optional<std::vector<std::string>> list_current_directory() {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("*", &found);
    if (search == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<std::string>{};
        return std::nullopt;
    }
    std::vector<std::string> names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

}  // namespace quorl::platform
