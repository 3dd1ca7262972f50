// The Windows forms of the test helpers that start processes and make
// scratch folders. A cross-built test runs under Wine with the build's
// Linux paths compiled in; Wine shows the Linux root as drive Z:.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "console/console.hpp"
#include "platform/wide_names.hpp"
#include "support/command_line.hpp"
#include "support/test_support.hpp"

namespace quorl::testing {
namespace fs = std::filesystem;

namespace {

// A path starting with "/" gets the drive in front, so "/work/tool" becomes "Z:/work/tool"; every
// other path, the empty one included, passes through as it is.
fs::path host_path(const std::string& path) {
    return (!path.empty() && path[0] == '/') ? fs::path("Z:" + path) : fs::path(path);
}

// The tool's text output as a Linux run prints it: every line end must be
// CR LF (a text-mode stream), which becomes LF.
std::string without_carriage_returns(const std::string& raw) {
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // The CR of a CR LF pair is skipped and its LF is added in the next round, so "a\r\nb"
        // gives "a\nb". A CR anywhere else, also as the last byte, stays in the text.
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        // The look back goes to raw, not text, because the CR has already been left out of text.
        // The failure is recorded without ending the loop, so the caller still gets the whole
        // output.
        if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r'))
            ADD_FAILURE() << "line end without CR at byte " << i << " of the output";
        text += raw[i];
    }
    return text;
}

}  // namespace

TempDir::TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "quorl-test-%08x", static_cast<unsigned>(random()));
        const fs::path candidate = fs::temp_directory_path() / name;
        // create_directory returns false for a folder that already exists, so a name is taken only
        // when this call made the folder. That keeps two test processes that draw the same number
        // out of each other's files.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no fresh temporary folder");
}

std::string binary_path() { return name_of(host_path(QUORL_BINARY)); }
fs::path golden_dir() { return host_path(QUORL_GOLDEN_DIR); }
fs::path fixture_dir() { return host_path(QUORL_FIXTURE_DIR); }

RunResult run_tool_detached(const std::vector<std::string>& args, const fs::path& cwd, RunAs who) {
    return run_program_detached(QUORL_BINARY, args, cwd, who);
}

RunResult run_program_detached(const std::string& program, const std::vector<std::string>& args,
                               const fs::path& cwd, RunAs) {
    std::wstring command_line = quoted(host_path(program).wstring());
    for (const auto& argument : args) command_line += L" " + quoted(wide(argument));

    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    const HANDLE null_device = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                           OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_device;
    startup.hStdOutput = write_end;
    startup.hStdError = null_device;
    PROCESS_INFORMATION process = {};
    // No console at all, as for a scheduled task: the closing key wait
    // returns at once.
    // Wine, under load, now and then refuses a start with an internal
    // error (1359) that a second try a moment later does not meet: a
    // start the test harness could not make says nothing of the program.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt > 0) Sleep(200);
        started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                                 DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT, nullptr,
                                 cwd.wstring().c_str(), &startup, &process);
    }
    CloseHandle(write_end);
    CloseHandle(null_device);
    if (!started) {
        CloseHandle(read_end);
        throw std::runtime_error("CreateProcessW failed: " + std::to_string(GetLastError()));
    }
    std::string raw;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) raw.append(buffer, got);
    CloseHandle(read_end);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    RunResult result;
    result.output = without_carriage_returns(raw);
    result.exit_status = static_cast<int>(exit_code);
    return result;
}

namespace {

// The tool's colour name of a console text attribute (a black background
// is the only one the tool uses), or the attribute in hex.
std::string colour_of_attribute(unsigned attribute) {
    // Works backwards by trying the eight foreground colours on black until one gives this
    // attribute. An attribute that none of them gives, for instance 0x1f, would come out as
    // "attribute 1f" and so show in a comparison.
    for (unsigned colour = 0; colour <= 7; ++colour)
        if (platform::console_text_attribute(colour, kBlack) == attribute) return colour_name(colour);
    char hex[16];
    std::snprintf(hex, sizeof hex, "attribute %02x", attribute);
    return hex;
}

// The console host's report as a coloured transcript, one stretch a cell.
std::string transcript_of_screen(std::istream& report) {
    std::string transcript;
    std::string text, attributes;
    while (std::getline(report, text) && std::getline(report, attributes)) {
        // The attribute line holds two hex digits for each UTF-16 unit, so the text is converted
        // before it is indexed: unit 3 has its digits at positions 6 and 7. Counting UTF-8 bytes
        // would shift the colours after the first non-ASCII character.
        const std::u16string cells = platform::utf16_from_utf8(text);
        std::string colour = "default";
        for (size_t i = 0; i < cells.size(); ++i) {
            colour = colour_of_attribute(static_cast<unsigned>(std::stoul(attributes.substr(2 * i, 2), nullptr, 16)));
            std::string cell = platform::utf8_from_utf16(std::u16string_view(&cells[i], 1));
            if (cell == "\\") cell = "\\\\";
            if (cell == "\t") cell = "\\t";
            transcript += colour + "\t" + cell + "\n";
        }
        // The row's end takes the colour of its last cell; a row without cells uses "default".
        transcript += colour + "\t\\n\n";
    }
    return transcript;
}

}  // namespace

RunResult run_tool_in_console(const std::vector<std::string>& args, const fs::path& cwd, const std::string& key,
                              ConsoleStreams streams) {
    // Holds the request and report files. It lives until the function returns, so the report is
    // read before the folder is removed.
    TempDir exchange;
    // The key travels as "-" for none, "v:" and a virtual key code, or "c:" and a character code:
    // "a" is sent as "c:97". Other names throw before a process is started.
    std::string key_line = "-";
    if (key == "<up>") key_line = "v:" + std::to_string(VK_UP);
    else if (key == "<f1>") key_line = "v:" + std::to_string(VK_F1);
    else if (key.size() == 1) key_line = "c:" + std::to_string(static_cast<unsigned char>(key[0]));
    else if (!key.empty()) throw std::logic_error("no such key: " + key);
    // Indexed by the enumerator's value, so the words must stay in the order of ConsoleStreams.
    const char* const stream_words[] = {"console", "nul", "nul-out"};
    std::string request = key_line + "\n" + stream_words[static_cast<int>(streams)] + "\n" + name_of(cwd) + "\n" +
                          binary_path() + "\n";
    for (const auto& argument : args) request += argument + "\n";
    write_text(exchange / "request", request);

    std::wstring command_line = quoted(host_path(QUORL_CONSOLE_HOST).wstring()) + L" " +
                                quoted((exchange / "request").wstring()) + L" " +
                                quoted((exchange / "report").wstring());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // A console of its own, without a window.
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start the console host: " + std::to_string(GetLastError()));
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD host_status = 0;
    GetExitCodeProcess(process.hProcess, &host_status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    // This is the host's own status. The tool's exit status is inside the report, so a failing
    // tool does not end up here.
    if (host_status != 0) throw std::runtime_error("console host failed: " + std::to_string(host_status));

    std::istringstream report(read_text(exchange / "report"));
    std::string word;
    RunResult result;
    // The first report line is a word, read only to get past it, and the tool's exit status.
    // Extraction stops before the line end, which ignore(1) then skips; left there, it would be
    // read as an empty text row and pair each later text line with the wrong attributes.
    report >> word >> result.exit_status;
    report.ignore(1);
    result.output = screen_rows_from_colour_transcript(transcript_of_screen(report));
    return result;
}

RunResult run_tool_in_pty(const std::vector<std::string>&, const fs::path&, const std::string&,
                          const std::string&, const std::vector<std::string>&) {
    // Reached only by a test that calls this without QUORL_SKIP_WITHOUT_PTY first.
    throw std::logic_error("no pseudo-terminal on Windows: the test should have been skipped");
}

}  // namespace quorl::testing
