// trn.txt's lines: what a folder whose three tables were all made gets,
// and the CR LF line ends the game reads.
#include <gtest/gtest.h>

#include <string>

#include "formats/settings_fragment.hpp"

namespace quorl {
namespace {

TEST(SettingsFragment, FullFragmentWithAndWithoutFog) {
    EXPECT_EQ(full_fragment("Meadow", true),
              "[Color]\nPalette = Meadow.act\nTranslucency = Meadow.tbl\nAlpha = Meadow.alb\nLuma = Meadow.lum\n"
              "\n\n[NormalView]\nFogDirection = 1\n");
    EXPECT_EQ(full_fragment("Swamp", false),
              "[Color]\nPalette = Swamp.act\nTranslucency = Swamp.tbl\nAlpha = Swamp.alb\nLuma = Swamp.lum\n"
              "\n\n[NormalView]\nFogDirection = 0\n\n");
}

TEST(SettingsFragment, FileTextEndsEveryLineWithCrLf) {
    EXPECT_EQ(fragment_file_text(""), "");
    EXPECT_EQ(fragment_file_text("a\n\nb\n"), "a\r\n\r\nb\r\n");
    EXPECT_EQ(fragment_file_text("no end"), "no end");
}

}  // namespace
}  // namespace quorl
