#include <gtest/gtest.h>

#include "console/console.hpp"
#include "support/test_support.hpp"

namespace quorl {
namespace {

using Segments = std::vector<CaptureConsole::Segment>;

// Messages in another colour go back to green by themselves, whatever
// colour was in force before them.
TEST(Console, MessagesInAnotherColourGoBackToGreen) {
    CaptureConsole console;
    console.set_colour(kWhite, kBlack);
    console.write_in(kRed, "bad ");
    console.write("a");
    console.line_in(kYellow, "note");
    console.write("b");
    EXPECT_EQ(console.segments(),
              (Segments{{kRed, "bad "}, {kGreen, "a"}, {kYellow, "note\n"}, {kGreen, "b"}}));
}

}  // namespace
}  // namespace quorl
