// How the tool's names meet the Windows file system. Inside the tool every
// name is a byte string, UTF-8 for anything a user typed or a folder holds;
// Windows stores names as 16-bit units that need not pair up (a lone
// surrogate is a legal name). The generalised UTF-8 used here encodes every
// unit sequence, paired or not, so that a name listed from a folder always
// opens the same entry again. Pure functions, built and tested everywhere.
#pragma once

#include <string>
#include <string_view>

namespace quorl::platform {

// 16-bit units to bytes: pairs as one 4-byte sequence, a lone surrogate as
// the 3-byte form of its value.
std::string utf8_from_utf16(std::u16string_view units);

// The inverse of utf8_from_utf16. Bytes that are not a sequence it makes
// (a stray continuation byte, an overlong or cut-off sequence) become
// U+FFFD each: no such name can be on disk anyway.
std::u16string utf16_from_utf8(std::string_view bytes);

// The console text attribute of a colour pair (colour codes 0..7 as in
// set_console_colour; anything else is black): foreground bits 0x01 blue,
// 0x02 green, 0x04 red, the background the same shifted left by four.
// The intensity bits are never set.
constexpr unsigned short console_text_attribute(unsigned foreground, unsigned background) {
    constexpr unsigned short bits[8] = {0x00, 0x04, 0x02, 0x01, 0x06, 0x05, 0x03, 0x07};
    const unsigned short fg = foreground <= 7 ? bits[foreground] : 0;
    const unsigned short bg = background <= 7 ? bits[background] : 0;
    return static_cast<unsigned short>(fg | (bg << 4));
}

}  // namespace quorl::platform
