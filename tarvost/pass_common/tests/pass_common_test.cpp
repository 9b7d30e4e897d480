// What both listing passes decide alike: which bytes a segment prefix cannot
// apply to, and the progress percentage.
#include <gtest/gtest.h>

#include <vector>

#include "pass_common.h"

namespace {

TEST(PrefixFollower, BytesThatCannotTakeASegmentOverride) {
  std::vector<int> expected;
  for (int b = 0; b < 256; ++b) {
    bool data = (b >= 0x04 && b <= 0x07) || (b >= 0x0C && b <= 0x0E) || (b >= 0x14 && b <= 0x17) ||
                (b >= 0x1C && b <= 0x1F) || (b >= 0x24 && b <= 0x27) || (b >= 0x2C && b <= 0x2F) ||
                (b >= 0x34 && b <= 0x37) || (b >= 0x3C && b <= 0x3F) || (b >= 0x40 && b <= 0x61) || b == 0x64 ||
                b == 0x65 || b == 0x68 || b == 0x6A || b == 0x6C || b == 0x6D || (b >= 0x70 && b <= 0x7F) ||
                (b >= 0x90 && b <= 0x9F) || (b >= 0xA8 && b <= 0xAB) || (b >= 0xAE && b <= 0xBF);
    EXPECT_EQ(SegmentPrefixIsData(static_cast<uint8_t>(b), 1), data) << std::hex << b;
  }
  // Two zeros after the prefix: it is data whatever they are.
  EXPECT_TRUE(SegmentPrefixIsData(0, 0));
  EXPECT_FALSE(SegmentPrefixIsData(0, 1));
  EXPECT_FALSE(SegmentPrefixIsData(0x66, 0));
  EXPECT_FALSE(SegmentPrefixIsData(0x0F, 0xB6));
  // The string instructions that read through ds:[esi] take an override
  // for their source; those that address es:[edi] alone do not.
  for (uint8_t b : {0xA4, 0xA5, 0xA6, 0xA7, 0xAC, 0xAD, 0x6E, 0x6F}) {
    EXPECT_FALSE(SegmentPrefixIsData(b, 1)) << std::hex << int(b);
  }
  for (uint8_t b : {0xAA, 0xAB, 0xAE, 0xAF, 0x6C, 0x6D}) EXPECT_TRUE(SegmentPrefixIsData(b, 1)) << std::hex << int(b);
}

TEST(PassPercentage, HoldsForCodeOfAnySize) {
  EXPECT_EQ(PassPercentage(0, 10), 0u);
  EXPECT_EQ(PassPercentage(5, 10), 50u);
  EXPECT_EQ(PassPercentage(45000000, 50000000), 90u);  // index * 100 needs more than 32 bits
  EXPECT_EQ(PassPercentage(4000000000u, 4294967295u), 93u);
  EXPECT_EQ(PassPercentage(0, 0), 0u);
}

}  // namespace
