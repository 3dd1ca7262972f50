/*
 * Makes stored bytes fit to show, as well-formed UTF-8 or as hex digits. One helper measures the
 * sequence at a position, and readable_text copies that many bytes or, on 0, puts U+FFFD in place
 * of one byte.
 */
#include "console/readable_text.hpp"

namespace quorl {
namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed sequence at text[at], or 0.
size_t sequence_at(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // C0 and C1 could only start overlong forms, so leads begin at C2. E0 and F0 raise the lower
    // bound for the same reason, ED lowers the upper one to shut out surrogates, and F4 stops at
    // U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    // Must precede the reads below, which would otherwise run past the end.
    if (at + length > text.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (!continuation(byte(i))) return 0;
    return length;
}

}  // namespace

std::string readable_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = sequence_at(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is given up, so a good character after a broken sequence survives: E2
            // 82 41 gives two signs, then "A".
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::string hex_bytes(std::string_view text) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        // Where char is signed, E9 would be negative and index before kDigits.
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

}  // namespace quorl
