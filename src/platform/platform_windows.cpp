// Windows side of the platform layer: the console's text attributes and
// UTF-16 text, _getch, and the file system through the wide-character
// calls, so that every name the file system stores can be reached. Names
// inside the tool are UTF-8 (see wide_names.hpp); they are converted here
// and nowhere else.
#include "platform/platform.hpp"

#include <windows.h>
#include <conio.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/fault_point.hpp"
#include "platform/wide_names.hpp"

namespace quorl::platform {
namespace {

std::wstring wide(const std::string& name) {
    const std::u16string units = utf16_from_utf8(name);
    return std::wstring(units.begin(), units.end());
}

std::string narrow(const wchar_t* units, size_t count) {
    return utf8_from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(units), count));
}

bool is_console(HANDLE handle) {
    DWORD mode;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

void share_one_heap() {}  // the process heap serves every thread

// Windows has no call that gives a range its pages for writing without
// writing them: its pages come one fault at a time.
void prepare_for_writing(void*, std::size_t) {}

// Large pages on Windows need a privilege ordinary users lack.
void prefer_large_pages(void*, std::size_t) {}

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide_argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide_argv == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(narrow(wide_argv[i], std::wcslen(wide_argv[i])));
    LocalFree(wide_argv);
    return arguments;
}

void write_output(std::string_view text) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!is_console(out)) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return;
    }
    // The C library would pass the bytes through its own locale's code
    // page; the console takes UTF-16 whatever its code page is.
    std::fflush(stdout);
    const std::u16string units = utf16_from_utf8(text);
    size_t done = 0;
    while (done < units.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(units.size() - done, 8192));
        DWORD written = 0;
        if (!WriteConsoleW(out, units.data() + done, chunk, &written, nullptr) || written == 0) return;
        done += written;
    }
}

bool set_console_colour(unsigned foreground, unsigned background) {
    // Text printed before the change must show in the old colour.
    std::fflush(stdout);
    // The handle is fetched on every call, as the console may change.
    return SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE),
                                   console_text_attribute(foreground, background)) != 0;
}

void finish_console() { std::fflush(stdout); }

bool input_and_output_are_terminal() {
    return is_console(GetStdHandle(STD_INPUT_HANDLE)) && is_console(GetStdHandle(STD_OUTPUT_HANDLE));
}

int read_key() {
    std::fflush(stdout);
    // _getch reads the console itself, which a process without one lacks.
    if (!is_console(GetStdHandle(STD_INPUT_HANDLE))) return 0;
    const int key = _getch();
    return key == EOF ? 0 : (key & 0xff);
}

bool change_directory(const std::string& path) {
    return SetCurrentDirectoryW(wide(path).c_str()) != 0;
}

std::optional<std::string> current_directory() {
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return std::nullopt;
    std::wstring buffer(needed, L'\0');
    const DWORD written = GetCurrentDirectoryW(needed, buffer.data());
    if (written == 0 || written >= needed) return std::nullopt;
    return narrow(buffer.data(), written);
}

char path_separator() { return '\\'; }

std::optional<std::vector<std::string>> list_current_directory() { return list_directory("."); }

std::optional<std::vector<std::string>> list_directory(const std::string& path) {
    WIN32_FIND_DATAW found;
    std::wstring pattern = wide(path);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<std::string>{};
        return std::nullopt;
    }
    std::vector<std::string> names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(narrow(name.data(), name.size()));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::filesystem::path file_path(const std::string& name) { return std::filesystem::path(wide(name)); }

std::string path_name(const std::filesystem::path& path) {
    return narrow(path.native().data(), path.native().size());
}

std::FILE* open_file(const std::string& name, const char* mode) {
    if (std::strpbrk(mode, "wa+") != nullptr && fault_at(FileOperation::kWrite, name)) return nullptr;
    const std::string mode_text = mode;
    return _wfopen(wide(name).c_str(), std::wstring(mode_text.begin(), mode_text.end()).c_str());
}

bool may_replace(const std::string& name) {
    const std::wstring path = wide(name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) return false;
    // Opening for writing without changing anything asks the file's access
    // rights (and finds a file another program holds locked).
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// A replacing move, written through: it returns once the new name is on
// the disk.
bool replace_file(const std::string& from, const std::string& to) {
    if (fault_at(FileOperation::kRename, to)) return false;
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool remove_file(const std::string& name) {
    if (fault_at(FileOperation::kRemove, name)) return false;
    return DeleteFileW(wide(name).c_str()) != 0; }

bool flush_to_disk(std::FILE* file) {
    if (fault_at(FileOperation::kFlush, "")) return false;
    if (std::fflush(file) != 0) return false;
    const intptr_t handle = _get_osfhandle(_fileno(file));
    if (handle == -1) return false;
    return FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

// Windows offers no supported way to flush a folder: nothing is done, and
// the rename is left to the file system.
bool flush_folder_of(const std::string& name) { return !fault_at(FileOperation::kFlush, name); }

}  // namespace quorl::platform
