#include <gtest/gtest.h>

#include "console/console.hpp"

namespace quorl {
namespace {

TEST(ConsoleAttribute, MatchesTheWindowsConsoleBits) {
    EXPECT_EQ(console_attribute(kRed, kBlack), 0x04u);
    EXPECT_EQ(console_attribute(kYellow, kBlack), 0x06u);
    EXPECT_EQ(console_attribute(kWhite, kBlue), 0x17u);
    EXPECT_EQ(console_attribute(9, 0), 0x00u);  // out of range: black
}

}  // namespace
}  // namespace quorl
