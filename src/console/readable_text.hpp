// Text that may hold names as the file system stores them, made fit to
// show: every byte that is not part of a well-formed UTF-8 sequence (a
// Latin-1 letter, a cut-off sequence, a lone surrogate's encoding)
// becomes U+FFFD, the replacement sign; everything else stays as it is.
#pragma once

#include <string>
#include <string_view>

#include "console/console.hpp"

namespace quorl {

std::string readable_text(std::string_view text);

// The bytes of text in lower-case hex, two digits each: "caf\xE9" gives
// "636166e9".
std::string hex_bytes(std::string_view text);

// A console that shows names readably: what is written goes on to the
// console given with readable_text applied. For the companions; the tool
// prints names as stored.
class ReadableConsole final : public Console {
public:
    explicit ReadableConsole(Console& to) : to_(to) {}
    void set_colour(unsigned foreground, unsigned background = kBlack) override {
        to_.set_colour(foreground, background);
    }
    void write(std::string_view text) override { to_.write(readable_text(text)); }

private:
    Console& to_;
};

}  // namespace quorl
