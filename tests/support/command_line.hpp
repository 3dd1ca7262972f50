// Windows command lines for the programs the Windows tests start: the
// arguments turned into the one string CreateProcessW takes. Header-only,
// for the test support library and the console host alike.
#pragma once

#include <string>

#include "platform/wide_names.hpp"

namespace quorl::testing {

// UTF-8 to the wide characters of the Windows calls (UTF-16 there).
inline std::wstring wide(const std::string& text) {
    const std::u16string units = platform::utf16_from_utf8(text);
    return std::wstring(units.begin(), units.end());
}

// One argument as the C runtime's command-line parser reads it back:
// quoted when it has blanks or quotes, a quote escaped by a backslash,
// and backslashes doubled only where a quote follows them.
inline std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

}  // namespace quorl::testing
