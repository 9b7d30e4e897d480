// The fixed forms of listing lines.
#include <gtest/gtest.h>

#include <string>

#include "listing_format.h"
#include "store_fixture.h"

namespace {

// Columns count from 0. The 32-bit prefix ":00401000 " takes 10 characters, which leaves 24 for
// the byte digits and their padding: one byte is 2 digits and 22 spaces. The 16-bit prefix
// ":0003.01A0 " takes 11, so two bytes are 4 digits and 19 spaces.
TEST(ListingFormat, ItemLinesPutTheTextAtColumn34) {
  char line[kLineBufferSize];
  uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
  FormatItemLine32(line, sizeof line, 0x00401000, bytes, 1, "nop");
  EXPECT_EQ(std::string(line), ":00401000 A0" + std::string(22, ' ') + "nop");
  FormatItemLine32(line, sizeof line, 0x00401000, bytes, 11, "text");
  // Eleven bytes are 22 digits and end at column 32, so two spaces still bring the text to 34.
  EXPECT_EQ(std::string(line).find("text"), 34u);
  FormatItemLine32(line, sizeof line, 0x00401000, bytes, 12, "text");
  // Twelve bytes fill the field exactly up to column 34. One space is still put in to keep the
  // digits and the text apart, which moves the text to 35.
  EXPECT_EQ(std::string(line).find("text"), 35u);
  FormatItemLine16(line, sizeof line, 3, 0x01A0, bytes, 2, "push ax");
  EXPECT_EQ(std::string(line), ":0003.01A0 A0A1" + std::string(19, ' ') + "push ax");
  EXPECT_EQ(std::string(line).find("push"), 34u);
  // The text is cut to 80 characters; nothing runs past the buffer.
  FormatItemLine32(line, sizeof line, 0, bytes, 1, std::string(200, 't').c_str());
  EXPECT_EQ(std::string(line).size(), 34u + 80u);
  char small[20];
  FormatItemLine32(small, sizeof small, 0, bytes, 16, "x");
  // Of the 20 characters, 19 are text and one is the NUL. The prefix uses 10, so 9 digits fit and
  // the fifth byte is cut in half.
  EXPECT_EQ(std::string(small), ":00000000 A0A1A2A3A");  // cut at the buffer, terminated
  // Fields wider than four digits, a full line and the text cut to 80: the
  // same characters in a buffer with room for them and, as far as they
  // fit, in a small one.
  const std::string wide = ":12345.12345 A0A1A2A3A4A5A6A7A8A9AAAB " + std::string(80, 't');
  // The segment is printed in decimal and the offset in hex, both with at least four digits. Five
  // digits each make the prefix 13 characters, and 24 byte digits then end at column 37, past the
  // text column, so a single space comes before the text.
  FormatItemLine16(line, sizeof line, 12345, 0x12345, bytes, 12, std::string(200, 't').c_str());
  EXPECT_EQ(std::string(line), wide);
  FormatItemLine16(small, sizeof small, 12345, 0x12345, bytes, 12, std::string(200, 't').c_str());
  EXPECT_EQ(std::string(small), wide.substr(0, sizeof small - 1));
  // The byte column has two digits, while the operand after BYTE has no leading zero.
  FormatLeByteLine(line, sizeof line, 0x1000, 0x0C);
  EXPECT_EQ(std::string(line), ":00001000 0C                      BYTE C");
  EXPECT_EQ(std::string(line).find("BYTE"), 34u);
}

// Pins the exact wording, number widths and trailing spaces of the notes, for instance the space
// that ends the menu and dialog notes but not the menu item note. Ordinals are four hex digits in
// import and export lines, but decimal with a "d" in NE entry lines, where 3 is 0003d.
TEST(ListingFormat, NotesBannersAndDataTexts) {
  char line[kLineBufferSize];
  struct Case {
    // The lambdas capture nothing, so each converts to this plain function pointer, and formatters
    // with different parameters can share one table. The buffer passed in must hold
    // kLineBufferSize characters, since that is the size each lambda states.
    size_t (*make)(char*);
    const char* text;
  } const cases[] = {
      {[](char* o) { return FormatImportNote(o, kLineBufferSize, "ExitProcess", 0x9B, "KERNEL32.dll"); },
       "* Reference To: ExitProcess, Ord:009Bh in KERNEL32.dll"},
      {[](char* o) { return FormatImportNote(o, kLineBufferSize, "Last", 0xFFFF, "A.dll"); },
       "* Reference To: Last, Ord:FFFFh in A.dll"},
      {[](char* o) { return FormatMenuNote(o, kLineBufferSize, "MenuID_0064"); },
       "* Possible Reference to Menu: MenuID_0064 "},
      {[](char* o) { return FormatMenuItemNote(o, kLineBufferSize, "MenuID_0064", "Open"); },
       "* Possible Ref to Menu: MenuID_0064, Item: \"Open\""},
      {[](char* o) { return FormatDialogNote(o, kLineBufferSize, "ABOUT"); }, "* Possible Reference to Dialog: ABOUT "},
      {[](char* o) { return FormatControlNote(o, kLineBufferSize, "ABOUT", 1, "OK"); },
       "* Possible Reference to Dialog: ABOUT, CONTROL_ID:0001, \"OK\""},
      {[](char* o) { return FormatExportLine(o, kLineBufferSize, "Start", 10); }, "Exported fn(): Start - Ord:000Ah"},
      {[](char* o) { return FormatNeEntryLine(o, kLineBufferSize, 1, 0x2A, 3, 1, "INITAPP", true); },
       " Addr:0001.002A Ord:0003d Type:01h Name: INITAPP {Exported}"},
      {[](char* o) { return FormatNeEntryLine(o, kLineBufferSize, 65535, 0xFFFF, 12345, 0xFF, "FUNC001", false); },
       " Addr:65535.FFFF Ord:12345d Type:FFh Name: FUNC001 "},
      {[](char* o) { return FormatStringDataNote32(o, kLineBufferSize, false, "Hello"); },
       "* Possible StringData Ref from Data Obj ->\"Hello\""},
      {[](char* o) { return FormatStringDataNote32(o, kLineBufferSize, true, "Hi"); },
       "* Possible Indirect StringData Ref from Data Obj ->\"Hi\""},
      {[](char* o) { return FormatStringDataNote16(o, kLineBufferSize, false, 2, "Hi"); },
       "* Possible StringData Ref from Data Seg 002 ->\"Hi\""},
      {[](char* o) { return FormatStringDataNote16(o, kLineBufferSize, true, 1, "Hi"); },
       "* Possible StringData Ref from Code Seg 001 ->\"Hi\""},
      {[](char* o) { return FormatStringContinuation(o, kLineBufferSize, false, "more"); },
       "                                        ->\"more\""},
      {[](char* o) { return FormatStringContinuation(o, kLineBufferSize, true, "more"); },
       "                                            ->\"more\""},
      {[](char* o) { return FormatSegmentBanner(o, kLineBufferSize, 2); },
       "//********************** Start of Code in Segment: 2 **************"},
      {[](char* o) { return FormatLeObjectBanner(o, kLineBufferSize, 1, "LCOD"); },
       "************************ Start of Code in Object01: LCOD **************"},
      {[](char* o) { return FormatSecondObjectBanner(o, kLineBufferSize, "CODE2"); },
       "************************ Start of Code in Object CODE2 **************"},
      {[](char* o) { return FormatSegmentPrefixByte(o, kLineBufferSize, 0x2E); }, "BYTE 02eh"},
      {[](char* o) { return FormatSizePrefixByte(o, kLineBufferSize, 0x66, false); }, "BYTE 066h"},
      {[](char* o) { return FormatSizePrefixByte(o, kLineBufferSize, 0x67, true); }, "BYTE 67h"},
      {[](char* o) {
         const uint8_t b[] = {0xE8, 0x0A, 0xFF};
         // Each byte gets a leading 0 and an "h", so a value such as E8 still begins with a digit
         // and reads as a number: 0E8h.
         return FormatCutBytes(o, kLineBufferSize, b, 3);
       },
       "BYTE 0E8h, 00Ah, 0FFh"},
      {[](char* o) {
         const uint8_t b[] = {0xE8, 0x0A};
         // At an entry the bytes are bare digit pairs, each followed by a space, so the line ends
         // in one.
         return FormatCutBytesAtEntry(o, kLineBufferSize, b, 2);
       },
       "BYTE E8 0A "},
  };
  for (const Case& c : cases) {
    // The return value is the length without the NUL, trailing spaces included: "BYTE E8 0A "
    // gives 11. The buffer is reused, so each formatter has to terminate its own text or the rest
    // of a longer earlier line would show.
    size_t n = c.make(line);
    EXPECT_EQ(std::string(line), c.text);
    EXPECT_EQ(n, std::string(c.text).size());
  }
  // The separator is 34 spaces and a bar, which puts the bar in the column where the text of item
  // lines starts.
  EXPECT_EQ(std::string(kSeparatorLine).size(), 35u);
  EXPECT_EQ(std::string(kSeparatorLine).find('|'), 34u);
  EXPECT_EQ(std::string(kSeparatorLine).find_first_not_of(' '), 34u);
}

using ListingEnd = StoreFixture;

TEST_F(ListingEnd, ThirtyTwoBitListingsEndWithTheEndLineAndOneCountedBlank) {
  WriteListingLine(*app, ":00401000 C3                       ret");
  WriteEndOfListing32(*app);
  ASSERT_EQ(app->lineCount, 1u + 100 + 2);
  char line[kMaxLineLength + 1];
  ReadListingLine(*app, 1, line);
  EXPECT_STREQ(line, " ");
  ReadListingLine(*app, 101, line);
  EXPECT_STREQ(line, ":FFFFFFFF    End Of Listing");
  ReadListingLine(*app, 102, line);
  EXPECT_STREQ(line, " ");
  // The uncounted filler is still in the store.
  ReadListingLine(*app, 199, line);
  EXPECT_STREQ(line, " ");
}

TEST_F(ListingEnd, SixteenBitListingsEndWithBlanksOnly) {
  WriteEndOfListing16(*app);
  EXPECT_EQ(app->lineCount, 100u);
  WriteSeparatorLine(*app);
  char line[kMaxLineLength + 1];
  ReadListingLine(*app, 100, line);
  EXPECT_STREQ(line, kSeparatorLine);
}

}  // namespace
