/*
 * Pins down the edge behaviour of bounds-checked reads from a byte buffer, of the string copies
 * that read through it, of the NE position and length rules, and of the fixed-buffer text copy.
 * The field, range and terminated-string tests share one nine-byte array, so their offsets are
 * judged against an end at 9. A read that does not fit must report failure rather than be
 * shortened, while a string that does not fit is cut.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "byte_view.h"
#include "ne_header.h"
#include "text_copy.h"

namespace {

// "ab" at 4 is terminated at 6; "cd" at 7 runs into the end without a terminator.
const uint8_t kBytes[] = {0x34, 0x12, 0x78, 0x56, 'a', 'b', 0, 'c', 'd'};
// The tests count offsets from the first byte, not from 0x1000.
const ByteView kView{kBytes, sizeof kBytes, 0x1000};

TEST(ByteView, ReadsLittleEndianFieldsInsideOnly) {
  uint16_t w = 0;
  uint32_t d = 0;
  uint8_t b = 0;
  EXPECT_TRUE(kView.U16(0, &w));
  EXPECT_EQ(w, 0x1234);
  EXPECT_TRUE(kView.U32(0, &d));
  EXPECT_EQ(d, 0x56781234u);
  EXPECT_TRUE(kView.U8(8, &b));
  EXPECT_EQ(b, 'd');
  // The last whole field, and one byte past it.
  EXPECT_TRUE(kView.U32(5, &d));
  // Four bytes from 5 end exactly at 9; from 6 they would need byte 9.
  EXPECT_FALSE(kView.U32(6, &d));
  EXPECT_FALSE(kView.U16(8, &w));
  EXPECT_FALSE(kView.U8(9, &b));
}

TEST(ByteView, RangesThatWouldWrapAreOutside) {
  // In 64 bits 8 + UINT64_MAX wraps to 7 and UINT64_MAX + 2 to 1, so comparing a plain sum with
  // the size would accept both.
  struct Case {
    uint64_t offset, len;
    bool inside;
  } cases[] = {
      {0, 9, true},
      {9, 0, true},  // an empty range at the end
      {0, 10, false},
      {10, 0, false},
      {8, UINT64_MAX, false},
      {UINT64_MAX, 2, false},
      {0xFFFFFFFFull, 1, false},
      {0x100000000ull + 1, 1, false},  // 1 once cut to 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kView.Has(c.offset, c.len), c.inside) << c.offset << "+" << c.len;
    EXPECT_EQ(kView.At(c.offset, c.len) != nullptr, c.inside) << c.offset << "+" << c.len;
  }
  EXPECT_EQ(kView.At(4, 2), kBytes + 4);
  EXPECT_FALSE(ByteView{}.Has(0, 1));
}

TEST(ByteView, StringsStopAtTheirEndTheLimitOrTheView) {
  char out[8];
  EXPECT_TRUE(CopyViewString(kView, 4, out, 7));
  EXPECT_STREQ(out, "ab");
  // The limit counts characters without the terminator, hence 7 for a buffer of 8.
  EXPECT_TRUE(CopyViewString(kView, 4, out, 1));
  EXPECT_STREQ(out, "a");
  EXPECT_TRUE(CopyViewString(kView, 7, out, 7));  // no terminator before the end
  EXPECT_STREQ(out, "cd");
  EXPECT_FALSE(CopyViewString(kView, 9, out, 7));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(CopyViewString(kView, UINT64_MAX, out, 7));
}

TEST(ByteView, CountedStringsStopAtTheLimitOrTheView) {
  const uint8_t bytes[] = {3, 'a', 'b', 'c', 0, 5, 'x', 'y'};
  const ByteView view{bytes, sizeof bytes, 0};
  char out[8];
  uint64_t next = 0;
  EXPECT_TRUE(CopyCountedString(view, 0, out, 7, &next));
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(next, 4u);
  EXPECT_TRUE(CopyCountedString(view, 0, out, 2));
  EXPECT_STREQ(out, "ab");
  EXPECT_TRUE(CopyCountedString(view, 4, out, 7, &next));  // the empty string
  EXPECT_STREQ(out, "");
  EXPECT_EQ(next, 5u);
  // Five characters claimed, two in the view: the two, and the end as laid out.
  EXPECT_TRUE(CopyCountedString(view, 5, out, 7, &next));
  // The next offset follows the claimed length, 5 + 1 + 5 = 11, although the view ends at 8.
  EXPECT_STREQ(out, "xy");
  EXPECT_EQ(next, 11u);
  EXPECT_FALSE(CopyCountedString(view, 8, out, 7));
  EXPECT_STREQ(out, "");
}

TEST(NeHeader, SectorsAndLengths) {
  EXPECT_EQ(NeSectorOffset(3, 4), 48u);
  EXPECT_EQ(NeSectorOffset(0x1234, 0), 0x1234u);
  EXPECT_EQ(NeSectorOffset(0xFFFF, 16), 0xFFFF0000u);
  EXPECT_EQ(NeSectorOffset(0xFFFF, 32), 0xFFFF00000000ull);
  EXPECT_EQ(NeSectorOffset(1, 33), UINT64_MAX);  // past any file, no undefined shift
  // Zero units give 0 before the shift is looked at.
  EXPECT_EQ(NeSectorOffset(0, 0xFFFF), 0u);
  EXPECT_EQ(NeLengthBytes(0), 0x10000u);
  EXPECT_EQ(NeLengthBytes(1), 1u);
  EXPECT_EQ(NeLengthBytes(0xFFFF), 0xFFFFu);
}

TEST(CopyText, CutsToTheBufferAndTerminates) {
  char out[4] = {'x', 'x', 'x', 'x'};
  CopyText(out, sizeof out, "abcdef");
  EXPECT_STREQ(out, "abc");
  CopyText(out, sizeof out, "z");
  EXPECT_STREQ(out, "z");
  out[0] = 'q';
  CopyText(out, 0, "abc");  // no room: untouched
  EXPECT_EQ(out[0], 'q');
}

}  // namespace
