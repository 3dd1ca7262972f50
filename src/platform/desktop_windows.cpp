// The desktop on Windows: Explorer's console window, and pages opened as
// Explorer opens them (ShellExecute).
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "platform/platform.hpp"
#include "platform/wide_names.hpp"

namespace quorl::platform {

bool console_is_own() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

OpenResult open_on_desktop(const std::string& path) {
    const std::u16string units = utf16_from_utf8(path);
    const std::wstring name(units.begin(), units.end());
    // Some of what ShellExecute hands the file to is reached through COM.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", name.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (SUCCEEDED(com)) CoUninitialize();
    const auto code = reinterpret_cast<INT_PTR>(result);
    if (code > 32) return OpenResult::kOpened;
    if (code == SE_ERR_NOASSOC || code == SE_ERR_ASSOCINCOMPLETE) return OpenResult::kNoOpener;
    return OpenResult::kFailed;
}

}  // namespace quorl::platform
