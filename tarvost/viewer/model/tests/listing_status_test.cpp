// The status text, the page arithmetic, the row colours and hex texts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "line_colours.h"
#include "listing_status.h"
#include "memory_host.h"

namespace {

// Checks the status line, its page numbers and file offsets, then the hex conversion and row
// colours used around it. The fixture holds a state with 56 listing lines a page, 20 rows and 1000
// lines, and each test changes only the fields it needs before Text formats the status for a given
// bar line. A bar line that starts with a code address adds the file offset; other text gives just
// line, pages and file name.
class Status : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<kesdrunState>(host);
    app->linesPerPrintPage = 60;  // 56 listing lines a page
    app->rowsOnScreen = 20;
    app->lineCount = 1000;
    std::strcpy(app->displayFileName, "prog.exe");
  }
  std::string Text(const char* barLine) {
    char out[400];
    FormatListingStatus(*app, barLine, out, sizeof out);
    return out;
  }
  MemoryHost host;
  std::unique_ptr<kesdrunState> app;
};

TEST_F(Status, NamesLinePagesAndFile) {
  app->topLine = 0;
  app->barRow = 0;
  // Pages round up: 1000 / 56 is 17 and a part, so 18.
  EXPECT_EQ(Text(""), "Line:0 Pg 1 of 18  File:prog.exe");
  app->topLine = 112;
  app->barRow = 4;
  // The bar sets the line, 112 + 4 = 116, while the top line sets the page: 112 / 56 = 2, counted
  // from 1 as page 3.
  EXPECT_EQ(Text("Import Module 001: KERNEL32.dll"), "Line:116 Pg 3 of 18  File:prog.exe");
}

TEST_F(Status, NamesTwoPagesWhenTheScreenCrossesAPageBoundary) {
  // 56 lines a page, 20 rows: from line 38 of a page on, the next page shows too.
  app->topLine = 37;
  EXPECT_EQ(Text(""), "Line:37 Pg 1 of 18  File:prog.exe");
  app->topLine = 38;
  EXPECT_EQ(Text(""), "Line:38 Pg 1 and 2 of 18  File:prog.exe");
  ListingPagesShown p = PagesOnScreen(*app);
  EXPECT_EQ(p.first, 1u);
  EXPECT_EQ(p.second, 2u);
  EXPECT_EQ(p.count, 18u);
  // An exact multiple must not add an empty page: 1008 / 56 is 18.
  app->lineCount = 56 * 18;
  EXPECT_EQ(PagesOnScreen(*app).count, 18u);
}

TEST_F(Status, GivesTheFileOffsetOfThe32BitCodeOnTheBarLine) {
  app->imageBase = 0x400000;
  app->codeRva = 0x1000;
  app->codeLength = 0x2000;
  app->codeFileOffset = 0x400;
  app->barRow = 3;
  // Offset in the code plus its place in the file: 401010h - 400000h - 1000h = 10h, and 10h + 400h
  // = 410h.
  EXPECT_EQ(Text(":00401010 8BEC                    mov ebp, esp"),
            "Line:3 Pg 1 of 18 Code Data @: 00401010 @Offset 00000410h in File:prog.exe");
  // Past the first code object the pass added the gap to every address.
  app->secondObjectDelta = 0x3000;
  // 406010h lies 5010h into the code, past codeLength, so the gap comes off first: 5010h - 3000h +
  // 400h = 2410h.
  EXPECT_EQ(Text(":00406010 C3                      ret"),
            "Line:3 Pg 1 of 18 Code Data @: 00406010 @Offset 00002410h in File:prog.exe");
}

TEST_F(Status, GivesTheFileOffsetOf16BitCodeFromItsSegment) {
  app->isNeFile = 1;
  app->neSegmentCount = 2;
  app->neAlignShift = 4;
  app->neSegmentTable[0].sector = 0x10;
  app->neSegmentTable[1].sector = 0x24;
  // The segment's sector is shifted by the alignment, then the offset is added: 24h << 4 = 240h,
  // plus 1Ah is 25Ah.
  EXPECT_EQ(Text(":0002.001A 90                     nop"),
            "Line:0 Pg 1 of 18 Code Data @: 0002.001A @Offset 0000025Ah in File:prog.exe");
  // A segment the table does not hold counts from the file's start.
  EXPECT_EQ(Text(":0009.001A 90                     nop"),
            "Line:0 Pg 1 of 18 Code Data @: 0009.001A @Offset 0000001Ah in File:prog.exe");
  // Raw 16-bit code counts from where the user started it, in pseudo-segments
  // of 64 KB; a .com-style file lies 256 bytes below its addresses.
  app->isNeFile = 0;
  app->rawBinary16 = 1;
  app->codeFileOffset = 0x200;
  app->neAlignShift = 9;
  app->neSegmentTable[0].sector = 0;
  app->neSegmentTable[1].sector = 0x80;
  // 80h << 9 is 10000h, the second 64 KB; with the start 200h and the offset 10h that makes
  // 10210h.
  EXPECT_EQ(Text(":0002.0010 90                     nop"),
            "Line:0 Pg 1 of 18 Code Data @: 0002.0010 @Offset 00010210h in File:prog.exe");
  app->dosStyleFile = 1;
  app->codeFileOffset = 0;
  EXPECT_EQ(Text(":0001.0110 90                     nop"),
            "Line:0 Pg 1 of 18 Code Data @: 0001.0110 @Offset 00000010h in File:prog.exe");
}

TEST_F(Status, SurvivesAPageSizeTooSmallToDivide) {
  app->linesPerPrintPage = 0;
  app->topLine = 10;
  EXPECT_EQ(Text(""), "Line:10 Pg 11 and 12 of 1000  File:prog.exe");
}

TEST(HexText, ConvertsUpToEightDigitsWithoutComplaint) {
  const struct {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"", 0},
      {"0", 0},
      {"ff", 0xFF},
      {"FF", 0xFF},
      {"0010", 0x10},
      {"DEADBEEF", 0xDEADBEEF},
      {"123456789", 0x12345678},  // only the first eight count
      {"1g", 0x10},               // a non-digit counts as 0
      {"0001.001A", 0x00010001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // In "0001.001A" the point takes a digit's place as 0 and the final A is the ninth character,
    // so the value is 00010001h.
    EXPECT_EQ(HexTextToNumber(c.text), c.value);
  }
}

TEST(RowColour, FollowsTheFlagNibble) {
  const struct {
    // inside is the colour of the marked span, outside that of the rest of the row, and c a single
    // colour for the entry.
    uint32_t nibble, c, inside, outside;
  } cases[] = {
      {0x0, kColourBlack, kColourBlack, kColourBlack},
      {0x1, kColourRed, kColourRed, kColourBlack},
      {0x2, kColourBlue, kColourBlue, kColourBlack},
      {0x3, kColourMagenta, kColourRed, kColourBlue},
      {0x4, kColourNavy, kColourNavy, kColourBlack},
      {0x5, Rgb(255, 0, 128), kColourRed, kColourNavy},
      {0x6, kColourBlack, kColourBlack, kColourBlack},
      {0x8, Rgb(0, 128, 0), Rgb(0, 128, 0), kColourBlack},
      {0x9, Rgb(255, 128, 0), kColourRed, Rgb(0, 128, 0)},
      {0xA, kColourBlack, kColourBlack, kColourBlack},
      {0xF, kColourBlack, kColourBlack, kColourBlack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nibble);
    // The flags sit in the top four bits. The 1234h below them must have no effect on the colours.
    RowColours r = ColoursForEntry((c.nibble << 28) | 0x1234);
    EXPECT_EQ(r.c, c.c);
    EXPECT_EQ(r.inside, c.inside);
    EXPECT_EQ(r.outside, c.outside);
  }
}

TEST(RowColour, AFoundImportNoteShowsItsSpanRedAndTheRestBlue) {
  RowColours r = ColoursForEntry(0x30000000);
  std::string seen;
  for (uint32_t k = 0; k < 12; ++k) {
    uint32_t colour = CharacterColour(r, k, 5, 9);
    seen += colour == kColourRed ? 'r' : colour == kColourBlue ? 'b' : '?';
  }
  // Both ends of the span belong to it: columns 5 to 9 give five red characters.
  EXPECT_EQ(seen, "bbbbbrrrrrbb");
}

}  // namespace
