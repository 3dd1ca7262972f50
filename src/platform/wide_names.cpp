/*
 * Converts names between 16-bit units and generalised UTF-8. Each direction decodes one code point
 * at a time and hands it to a helper that appends it in the other encoding. Neither reports
 * failure: bytes that do not decode become U+FFFD, so different byte strings can give the same
 * units.
 */
#include "platform/wide_names.hpp"

namespace quorl::platform {
namespace {

bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void put_code_point(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Needs c at most 0x10FFFF, which the decoder checks first; a larger value would push the first
// unit out of the high surrogate range. U+1F600 less 0x10000 is 0xF600, which splits into 0xD83D
// and 0xDE00.
void put_unit_or_pair(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

}  // namespace

std::string utf8_from_utf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // stays a lone unit.
        if (is_high_surrogate(c) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        put_code_point(out, c);
    }
    return out;
}

std::u16string utf16_from_utf8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // Stays 0 for a byte that cannot start a sequence, such as 0x80 or 0xC0, which makes whole
        // false below.
        int length = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
        }
        bool whole = length > 0 && i + static_cast<size_t>(length) <= bytes.size();
        for (int k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) whole = false;
            c = (c << 6) | (next & 0x3F);
        }
        // The shortest form only, and nothing past U+10FFFF. Surrogate
        // values are allowed: they are how a lone unit is written.
        const char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!whole || c < smallest[length] || c > 0x10FFFF) {
            out += u'\uFFFD';
            // Skipping a single byte keeps what follows a broken sequence: C3 41 gives U+FFFD,
            // then A.
            ++i;
            continue;
        }
        put_unit_or_pair(out, c);
        i += static_cast<size_t>(length);
    }
    return out;
}

}  // namespace quorl::platform
