/*
 * Builds the message helpers from two virtual calls, set_colour and write, so the same messages
 * can go to the terminal or into memory. The capturing console holds a colour back until text
 * arrives in it, and its two text forms are put together from the recorded stretches on request.
 */
#include "console/console.hpp"

#include <cstdio>

#include "platform/platform.hpp"

namespace quorl {

void Console::line(std::string_view text) {
    write(text);
    write("\n");
}

void Console::write_in(unsigned colour, std::string_view text) {
    set_colour(colour);
    write(text);
    set_colour(kGreen);
}

void Console::line_in(unsigned colour, std::string_view text) {
    set_colour(colour);
    line(text);
    set_colour(kGreen);
}

void Console::failure_line(std::string_view text) {
    // Nothing in the class sets this back to false, so it covers the console's whole life.
    failure_reported_ = true;
    line_in(kRed, text);
}

void StdoutConsole::set_colour(unsigned foreground, unsigned background) {
    platform::set_console_colour(foreground, background);
}

void StdoutConsole::write(std::string_view text) { platform::write_output(text); }

void CaptureConsole::set_colour(unsigned foreground, unsigned /*background*/) {
    // Codes above 7 are recorded as black, the same fallback colour_name uses.
    colour_ = foreground <= 7 ? foreground : kBlack;
}

void CaptureConsole::write(std::string_view text) {
    // Without this an empty write after a colour change would leave a stretch with no text.
    if (text.empty()) return;
    // Red "a", a switch to green and back, then "b" gives one red stretch "ab", because the colour
    // is compared only when text comes.
    if (!segments_.empty() && segments_.back().colour == colour_) {
        segments_.back().text.append(text);
    } else {
        segments_.push_back({colour_, std::string(text)});
    }
}

std::string CaptureConsole::text() const {
    std::string all;
    for (const auto& segment : segments_) all += segment.text;
    return all;
}

// Code 7 is the console's ordinary text: the terminal's own foreground
// (which reads on light backgrounds too), the white attribute on Windows.
const char* colour_name(unsigned colour) {
    static const char* const names[8] = {"black", "red",     "green", "blue",
                                         "yellow", "magenta", "cyan",  "default"};
    return colour <= 7 ? names[colour] : "black";
}

std::string CaptureConsole::transcript() const {
    std::string out;
    for (const auto& segment : segments_) {
        out += colour_name(segment.colour);
        out += '\t';
        for (const char c : segment.text) {
            switch (c) {
                case '\n': out += "\\n"; break;
                case '\t': out += "\\t"; break;
                // Escaping the backslash keeps a printed backslash and n ("\\\\n" in the
                // transcript's source form) apart from a real line end.
                case '\\': out += "\\\\"; break;
                default: out += c;
            }
        }
        out += '\n';
    }
    return out;
}

}  // namespace quorl
