// POSIX side of the platform layer: ANSI colour escapes on a terminal,
// the key read from the controlling terminal, getcwd/chdir and readdir,
// and the files: names are handed to the system as they are.
#include "platform/platform.hpp"

#include "platform/fault_point.hpp"
#include "platform/zeroed_memory.hpp"

#include <dirent.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>

namespace quorl::platform {
namespace {

// Colour escapes are written only to a terminal, and never when the user
// asked for no colour (https://no-color.org).
bool colours_wanted() {
    static const bool wanted = [] {
        const char* no_color = std::getenv("NO_COLOR");
        return isatty(STDOUT_FILENO) == 1 && (no_color == nullptr || no_color[0] == '\0');
    }();
    return wanted;
}

// Set once an escape has been written, so that the terminal's own colours
// are given back at the end (and when a signal ends the key wait).
volatile sig_atomic_t g_escape_written = 0;

const char kReset[] = "\x1b[0m";

// SGR codes for the tool's colour codes 0..7: black, red, green, blue,
// yellow, magenta, cyan, white (normal intensity, as on the console).
const int kForeground[8] = {30, 31, 32, 34, 33, 35, 36, 37};
// The console's white (7) is its ordinary text: written as the terminal's
// default foreground, it reads on a light background as well as a dark one.
constexpr int kDefaultForeground = 39;

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void share_one_heap() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void prepare_for_writing(void* start, std::size_t bytes) {
#if defined(__linux__)
    // The value from the kernel's headers, for C libraries older than it.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
    if (bytes == 0) return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes + page - 1) & ~(page - 1);
    // A kernel without it answers EINVAL; the pages then come by faults.
    (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
#endif
}

void prefer_large_pages(void* start, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = kLargePageBytes;
    const auto first = (reinterpret_cast<std::uintptr_t>(start) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(kLargePage - 1);
    // Only advice: where the system keeps no large pages, small ones serve.
    if (first < end) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

void write_output(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

bool set_console_colour(unsigned foreground, unsigned background) {
    std::fflush(stdout);
    if (!colours_wanted()) return false;
    const int fg = foreground == 7 ? kDefaultForeground : kForeground[foreground <= 7 ? foreground : 0];
    char escape[24];
    int length;
    if (background == 0) {
        // Background 0 (black) is left to the terminal's own background.
        length = std::snprintf(escape, sizeof escape, "\x1b[%dm", fg);
    } else {
        const int bg = kForeground[background <= 7 ? background : 0] + 10;
        length = std::snprintf(escape, sizeof escape, "\x1b[%d;%dm", fg, bg);
    }
    std::fwrite(escape, 1, static_cast<size_t>(length), stdout);
    std::fflush(stdout);
    g_escape_written = 1;
    return true;
}

void finish_console() {
    if (g_escape_written) std::fputs(kReset, stdout);
    std::fflush(stdout);
}

namespace {

// State of a key wait in progress, for the signal handler that puts the
// terminal back when Ctrl-C (or a hang-up or termination) ends the wait.
int g_tty_fd = -1;
struct termios g_saved_mode;
// Ctrl-C, Ctrl-\, a hang-up or a termination during the wait.
const int kWaitSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int kWaitSignalCount = 4;
struct sigaction g_previous_actions[kWaitSignalCount];

void restore_terminal_and_reraise(int signal_number) {
    if (g_tty_fd >= 0) {
        tcflush(g_tty_fd, TCIFLUSH);
        tcsetattr(g_tty_fd, TCSANOW, &g_saved_mode);
    }
    if (g_escape_written) {
        ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
        (void)ignored;
    }
    // Die of the same signal, so the exit status still tells what happened.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// A signal the tool was started with ignored (nohup, a background job of a
// script) stays ignored: it must not end the wait now.
bool ignored(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

void install_wait_handlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = restore_terminal_and_reraise;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kWaitSignalCount; ++i) {
        sigaction(kWaitSignals[i], nullptr, &g_previous_actions[i]);
        if (!ignored(g_previous_actions[i])) sigaction(kWaitSignals[i], &action, nullptr);
    }
}

void remove_wait_handlers() {
    for (int i = 0; i < kWaitSignalCount; ++i) sigaction(kWaitSignals[i], &g_previous_actions[i], nullptr);
}

// Reads one byte, waiting at most timeout_ms (negative: for ever).
// Returns the byte, or -1 when none came.
int read_byte(int fd, int timeout_ms) {
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        const int ready = poll(&p, 1, timeout_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return -1;
        unsigned char byte;
        const ssize_t got = read(fd, &byte, 1);
        if (got == 1) return byte;
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return -1;
    }
}

// How long the rest of an escape sequence may take to arrive after ESC.
constexpr int kSequencePauseMs = 50;

// The first code the Windows console's key read gives for a key that
// sends the escape sequence ESC + rest: 0 for F1 to F10, 224 for the
// arrows, Home, End, Insert, Delete, Page Up/Down, F11, F12 and anything
// else that is not recognised.
constexpr int kFunctionKeyCode = 0;
constexpr int kExtendedKeyCode = 224;

int code_of_sequence(const std::string& rest) {
    if (rest.size() >= 2 && rest[0] == 'O') {
        const char final = rest[1];
        return (final >= 'P' && final <= 'S') ? kFunctionKeyCode : kExtendedKeyCode;  // SS3 P..S: F1..F4
    }
    if (rest.size() >= 2 && rest[0] == '[') {
        if (rest[1] == '[') return kFunctionKeyCode;  // Linux console F1..F5: ESC [ [ A..E
        int first_number = -1;
        size_t i = 1;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
            first_number = (first_number < 0 ? 0 : first_number * 10) + (rest[i] - '0');
            if (first_number > 1000) break;
            ++i;
        }
        const char final = rest.back();
        if (final == '~') {
            // ESC [ n ~ with n 11..15 and 17..21: F1..F10 (16 is unused).
            if ((first_number >= 11 && first_number <= 15) ||
                (first_number >= 17 && first_number <= 21))
                return kFunctionKeyCode;
            return kExtendedKeyCode;
        }
        if (final >= 'P' && final <= 'S') return kFunctionKeyCode;  // ESC [ 1 ; m P..S: F1..F4 with modifiers
        return kExtendedKeyCode;
    }
    return kExtendedKeyCode;
}

// Takes the rest of an escape sequence: bytes that follow within the pause,
// up to the final byte of a CSI/SS3 sequence.
std::string read_sequence_rest(int fd) {
    std::string rest;
    for (;;) {
        const int byte = read_byte(fd, kSequencePauseMs);
        if (byte < 0) break;
        rest.push_back(static_cast<char>(byte));
        if (rest.size() > 32) break;
        if (rest.size() == 1 && rest[0] != '[' && rest[0] != 'O') break;  // ESC + key: Alt chord
        if (rest[0] == 'O' && rest.size() == 2) break;
        if (rest[0] == '[' && rest.size() >= 2) {
            if (rest.size() == 2 && rest[1] == '[') continue;  // ESC [ [ x
            if (rest.size() == 3 && rest[1] == '[') break;
            if (byte >= 0x40 && byte <= 0x7e) break;  // CSI final byte
        }
    }
    return rest;
}

}  // namespace

bool input_and_output_are_terminal() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

int read_key() {
    std::fflush(stdout);
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;  // no controlling terminal: nobody to wait for
    struct termios saved;
    if (tcgetattr(fd, &saved) != 0) {
        close(fd);
        return 0;
    }
    g_saved_mode = saved;
    g_tty_fd = fd;
    install_wait_handlers();

    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // No CR/NL translation on input, so Enter reads as 13 as on the console.
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSAFLUSH drops keys typed before the prompt appeared.
    tcsetattr(fd, TCSAFLUSH, &raw);

    int key = read_byte(fd, -1);
    if (key < 0) {
        key = 0;
    } else if (key == 27) {
        const std::string rest = read_sequence_rest(fd);
        if (!rest.empty()) key = code_of_sequence(rest);
    }

    // Leave nothing of the key for the shell to show.
    tcflush(fd, TCIFLUSH);
    tcsetattr(fd, TCSANOW, &saved);
    remove_wait_handlers();
    g_tty_fd = -1;
    close(fd);
    return key;
}

bool change_directory(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

std::optional<std::string> current_directory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20)) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

char path_separator() { return '/'; }

std::optional<std::vector<std::string>> list_current_directory() { return list_directory("."); }

std::optional<std::vector<std::string>> list_directory(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (const struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

std::filesystem::path file_path(const std::string& name) { return name; }

std::string path_name(const std::filesystem::path& path) { return path.string(); }

std::FILE* open_file(const std::string& name, const char* mode) {
    if (std::strpbrk(mode, "wa+") != nullptr && fault_at(FileOperation::kWrite, name)) return nullptr;
    return std::fopen(name.c_str(), mode);
}

bool may_replace(const std::string& name) {
    if (access(name.c_str(), W_OK) == 0) return true;
    return errno == ENOENT;
}

bool replace_file(const std::string& from, const std::string& to) {
    if (fault_at(FileOperation::kRename, to)) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool remove_file(const std::string& name) {
    if (fault_at(FileOperation::kRemove, name)) return false;
    return std::remove(name.c_str()) == 0; }

bool flush_to_disk(std::FILE* file) {
    if (fault_at(FileOperation::kFlush, "")) return false;
    if (std::fflush(file) != 0) return false;
    int result;
    do {
        result = fsync(fileno(file));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool flush_folder_of(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    if (fault_at(FileOperation::kFlush, folder)) return false;
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    int result;
    do {
        result = fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    close(descriptor);
    return result == 0;
}

}  // namespace quorl::platform
