// The console every message goes through: a colour, then text. The tool's
// output is one stream of (colour, text) stretches; tests capture it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorl {

// Console colour codes. The same codes serve for the text and the
// background; the tool only ever uses red, green, yellow and white text on
// a black background.
enum ConsoleColour : unsigned {
    kBlack = 0,
    kRed = 1,
    kGreen = 2,
    kBlue = 3,
    kYellow = 4,
    kMagenta = 5,
    kCyan = 6,
    kWhite = 7,
};

class Console {
public:
    virtual ~Console() = default;
    virtual void set_colour(unsigned foreground, unsigned background = kBlack) = 0;
    virtual void write(std::string_view text) = 0;

    // A message printed as a line: the text with one line end added.
    void line(std::string_view text);
    // Green is the colour of ordinary progress: a message in any other
    // colour is written in it, and the console goes back to green after.
    void write_in(unsigned colour, std::string_view text);
    // The same for a whole line.
    void line_in(unsigned colour, std::string_view text);
    // Something the user asked for did not happen (a folder refused, a
    // texture not converted, a file not read or written): the line in red,
    // and the run counts as one that failed. Warnings go through line_in.
    void failure_line(std::string_view text);
    bool failure_reported() const { return failure_reported_; }

private:
    bool failure_reported_ = false;
};

// The real console: standard output, coloured through the platform layer.
class StdoutConsole final : public Console {
public:
    void set_colour(unsigned foreground, unsigned background) override;
    void write(std::string_view text) override;
};

// A console that records what was printed as stretches of one colour.
// Adjacent stretches of the same colour are joined, and a colour change
// with no text after it leaves no stretch: what a reader of the screen sees.
class CaptureConsole final : public Console {
public:
    struct Segment {
        unsigned colour;
        std::string text;
        bool operator==(const Segment&) const = default;
    };

    void set_colour(unsigned foreground, unsigned background) override;
    void write(std::string_view text) override;

    const std::vector<Segment>& segments() const { return segments_; }
    std::string text() const;
    // One line per stretch, "colour<TAB>text", with \n, \t and \\ escaped.
    std::string transcript() const;

private:
    unsigned colour_ = kWhite;
    std::vector<Segment> segments_;
};

const char* colour_name(unsigned colour);

}  // namespace quorl
