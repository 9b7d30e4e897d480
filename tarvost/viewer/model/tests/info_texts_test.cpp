// The memory box's text and the about box's version line.
#include <gtest/gtest.h>

#include "info_texts.h"

namespace {

// Checks that byte counts print as whole kilobytes padded to seven digits, and that the about line
// joins its three parts with single blanks.
TEST(InfoTexts, MemoryFiguresStandInKilobytesWithSevenDigits) {
  char text[256];
  // The odd 1023 bytes are dropped, not rounded up: 300 * 1024 = 307200.
  FormatMemoryStatistics(text, sizeof text, 512ull * 1024 * 1024, 300ull * 1024 * 1024 + 1023,
                         2048ull * 1024 * 1024, 1024);
  EXPECT_STREQ(text,
               "     Total RAM Memory: 0524288 KBytes\n"
               " Available RAM Memory: 0307200 KBytes\n"
               "    Total DISK Memory: 2097152 KBytes\n"
               "Available DISK Memory: 0000001 KBytes,");
}

TEST(InfoTexts, TheVersionLineJoinsNameWordAndVersionWithSingleBlanks) {
  char text[400];
  FormatAboutVersion(text, sizeof text, "Tarvost", "Version", "6.4");
  EXPECT_STREQ(text, "Tarvost Version 6.4");
  // Only the word is cut, to 127 characters: 8 + 127 + 4 = 139 in all.
  std::string longWord(200, 'w');
  FormatAboutVersion(text, sizeof text, "Tarvost", longWord.c_str(), "6.4");
  EXPECT_EQ(std::string(text), "Tarvost " + std::string(127, 'w') + " 6.4");
}

}  // namespace
