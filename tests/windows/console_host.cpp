// A console for the Windows tests of the tool's console side. The test
// starts this program with a console of its own (hidden: CREATE_NO_WINDOW);
// it types one key into that console's input, runs the tool in the same
// console, and writes down the tool's exit status and what the console
// then shows, cell by cell with its text attribute.
//
//   console_host REQUEST REPORT
//
// REQUEST (UTF-8 lines): the key ("-" none, "c:N" a key with character
// code N, "v:N" a key without a character, virtual-key code N), where the
// tool's standard input comes from ("console" or "nul"), the folder to
// run in, the program, then one line per argument.
// REPORT: "status N" (-1 when the tool was still running after a minute
// and was ended), then for each screen row up to the cursor two lines:
// the row's text (UTF-8, trailing blanks dropped) and one attribute per
// cell of that text as two hex digits.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/wide_names.hpp"
#include "support/command_line.hpp"

namespace {

using quorl::testing::quoted;
using quorl::testing::wide;

constexpr SHORT kColumns = 300;
constexpr SHORT kRows = 2000;

std::string narrow(const std::wstring& text) {
    return quorl::platform::utf8_from_utf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

void type_key(HANDLE input, const std::string& key) {
    if (key == "-") return;
    INPUT_RECORD records[2] = {};
    KEY_EVENT_RECORD& down = records[0].Event.KeyEvent;
    records[0].EventType = KEY_EVENT;
    down.bKeyDown = TRUE;
    down.wRepeatCount = 1;
    const unsigned code = static_cast<unsigned>(std::stoul(key.substr(2)));
    if (key[0] == 'c') {
        down.uChar.UnicodeChar = static_cast<WCHAR>(code);
        const SHORT scan = VkKeyScanW(static_cast<WCHAR>(code));
        down.wVirtualKeyCode = code == 13 ? VK_RETURN : static_cast<WORD>(scan == -1 ? 0 : scan & 0xff);
    } else {
        down.wVirtualKeyCode = static_cast<WORD>(code);
        // The arrows and the keys above them are on the enhanced block.
        if (code >= VK_PRIOR && code <= VK_DELETE) down.dwControlKeyState = ENHANCED_KEY;
    }
    down.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(down.wVirtualKeyCode, MAPVK_VK_TO_VSC));
    records[1] = records[0];
    records[1].Event.KeyEvent.bKeyDown = FALSE;
    DWORD written = 0;
    WriteConsoleInputW(input, records, 2, &written);
}

}  // namespace

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 3) return 2;
    std::ifstream request_file(std::filesystem::path(argv[1]), std::ios::binary);
    std::vector<std::string> request;
    for (std::string line; std::getline(request_file, line);) request.push_back(line);
    if (request.size() < 4) return 2;

    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inheritable, OPEN_EXISTING, 0, nullptr);
    const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inheritable, OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE) return 3;
    // Wide and tall enough that no line of the tool wraps or scrolls away.
    SetConsoleScreenBufferSize(output, COORD{kColumns, kRows});
    type_key(input, request[0]);

    const HANDLE null_device = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                           OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = request[1] == "nul" ? null_device : input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    std::wstring command_line = quoted(wide(request[3]));
    for (size_t i = 4; i < request.size(); ++i) command_line += L" " + quoted(wide(request[i]));
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        wide(request[2]).c_str(), &startup, &process))
        return 4;
    DWORD status = 0;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &status);
    } else {
        TerminateProcess(process.hProcess, 1);
        status = static_cast<DWORD>(-1);
    }

    CONSOLE_SCREEN_BUFFER_INFO screen;
    GetConsoleScreenBufferInfo(output, &screen);
    const SHORT last_row = screen.dwCursorPosition.X > 0 ? screen.dwCursorPosition.Y : screen.dwCursorPosition.Y - 1;
    std::ostringstream report;
    report << "status " << static_cast<int>(status) << "\n";
    for (SHORT row = 0; row <= last_row; ++row) {
        std::wstring text(static_cast<size_t>(kColumns), L' ');
        std::vector<WORD> attributes(static_cast<size_t>(kColumns));
        DWORD got = 0;
        ReadConsoleOutputCharacterW(output, text.data(), kColumns, COORD{0, row}, &got);
        ReadConsoleOutputAttribute(output, attributes.data(), kColumns, COORD{0, row}, &got);
        size_t length = text.find_last_not_of(L' ');
        length = length == std::wstring::npos ? 0 : length + 1;
        report << narrow(text.substr(0, length)) << "\n";
        for (size_t i = 0; i < length; ++i) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", attributes[i] & 0xff);
            report << hex;
        }
        report << "\n";
    }
    std::ofstream(std::filesystem::path(argv[2]), std::ios::binary) << report.str();
    return 0;
}
