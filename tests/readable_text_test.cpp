// Names made fit to show: well-formed UTF-8 stays byte for byte, every byte
// of anything else becomes one U+FFFD.
#include <gtest/gtest.h>

#include "console/readable_text.hpp"

namespace quorl {
namespace {

TEST(ReadableText, EachStrayByteBecomesOneReplacementSign) {
    const std::string r = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE8\x8D\x89 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE8\x8D\x89 \xF0\x9F\x98\x80"},  // 2, 3, 4 bytes
        {"caf\xE9", "caf" + r},                                    // Latin-1
        {"\xE9t\xE9", r + "t" + r},
        {"\xC3", r},                                               // cut off at the end
        {"\xE8\x8D", r + r},
        {"\xC0\xAF", r + r},                                       // overlong
        {"\xE0\x80\xAF", r + r + r},
        {"\xED\xA0\x80", r + r + r},                               // a lone surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},                       // past U+10FFFF
        {"\x80x", r + "x"},                                        // a stray continuation byte
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},                  // U+10FFFF itself
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(readable_text(in), out) << hex_bytes(in);
    EXPECT_EQ(hex_bytes("caf\xE9\x01"), "636166e901");
}

// The companions' console: names readable, colours passed on.
TEST(ReadableText, ConsoleShowsNamesReadably) {
    CaptureConsole captured;
    ReadableConsole console(captured);
    console.line_in(kRed, "could not read caf\xE9.act");
    EXPECT_EQ(captured.segments(),
              (std::vector<CaptureConsole::Segment>{{kRed, "could not read caf\xEF\xBF\xBD.act\n"}}));
}

}  // namespace
}  // namespace quorl
