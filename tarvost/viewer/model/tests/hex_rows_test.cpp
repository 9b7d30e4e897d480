// The hex displays' rows: their format, the code display for the top line
// and the data display's pages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hex_rows.h"
#include "memory_host.h"
#include "ne_reader.h"
#include "open_file.h"

namespace {

class HexRows : public ::testing::Test {
 protected:
  // An examined file whose byte at offset i is i mod 251.
  void OpenFile(uint32_t size) {
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 251);
    host.AddFile("C:\\work\\prog.exe", bytes);
    app = std::make_unique<kesdrunState>(host);
    app->inputFile = OpenInputFile(*app, "C:\\work\\prog.exe");
    ASSERT_TRUE(app->inputFile);
    app->inputFileSize = size;
  }
  MemoryHost host;
  std::unique_ptr<kesdrunState> app;
};

TEST(HexRow, ShowsBytesInHexAndAsCharacters) {
  const uint8_t bytes[8] = {0x41, 0x7E, 0x1F, 0x20, 0x7D, 0x00, 0xFF, 0x61};
  EXPECT_EQ(HexRow(":00401000    ", bytes, 8, "  "), ":00401000    41 7E 1F 20 7D 00 FF 61   A.. }..a");
  EXPECT_EQ(HexRow(":00403000 ", bytes, 8, " "), ":00403000 41 7E 1F 20 7D 00 FF 61  A.. }..a");
  // A last row with fewer bytes: its characters stand below the others'.
  EXPECT_EQ(HexRow(":0001.0058    ", bytes, 2, "  "), ":0001.0058    41 7E                     A.");
  EXPECT_EQ(HexRow(":00403000 ", bytes, 7, " "), ":00403000 41 7E 1F 20 7D 00 FF     A.. }..");
}

TEST_F(HexRows, TheCodeDisplayShowsTheFileFromTheTopLinesAddress) {
  OpenFile(0x1C12);
  app->imageBase = 0x400000;
  app->codeRva = 0x1000;
  app->codeLength = 0x1800;
  app->codeFileOffset = 0x400;
  app->codeEndIndex = 0x1800;
  CodeHexUpdate u = CodeHexForTopLine(*app, ":00401008 90                      nop");
  ASSERT_TRUE(u.changed);
  ASSERT_EQ(u.rows.size(), 320u);  // 2,560 bytes
  // File offset 408h holds 408h mod 251 = 28 (1Ch) and on.
  EXPECT_EQ(u.rows[0], ":00401008    1C 1D 1E 1F 20 21 22 23   .... !\"#");
  EXPECT_EQ(u.rows[319].substr(0, 13), ":00401A00    ");
  // The same top line again: nothing to do.
  EXPECT_FALSE(CodeHexForTopLine(*app, ":00401008 90                      nop").changed);

  // Beyond the code: the display keeps its rows.
  u = CodeHexForTopLine(*app, ":00402801 90                      nop");
  EXPECT_TRUE(u.changed);
  EXPECT_EQ(u.rows.size(), 0u);
  // Near the end of the file: 18 bytes are left, the last 2 in a row of
  // their own.
  u = CodeHexForTopLine(*app, ":00402800 90                      nop");
  ASSERT_EQ(u.rows.size(), 3u);
  EXPECT_EQ(u.rows[1].substr(0, 13), ":00402808    ");
  // File offset 1C10h holds 1C10h mod 251 = 156 (9Ch), then 9Dh.
  EXPECT_EQ(u.rows[2], ":00402810    9C 9D " + std::string(18, ' ') + "  ..");
}

TEST_F(HexRows, TheCodeDisplayFindsTheSecondCodeObjectInTheFile) {
  OpenFile(0x4000);
  app->imageBase = 0x400000;
  app->codeRva = 0x1000;
  app->codeLength = 0x1000;
  app->codeFileOffset = 0x400;
  app->codeEndIndex = 0x1100;
  // The second object follows the first in the file, listed 1000h higher.
  app->secondObjectDelta = 0x1000;
  CodeHexUpdate u = CodeHexForTopLine(*app, ":00403010 90                      nop");
  ASSERT_FALSE(u.rows.empty());
  const uint32_t at = 0x3010 - 0x1000 - 0x1000 + 0x400;  // 1410h
  char first[8];
  std::snprintf(first, sizeof first, "%02X ", at % 251);
  EXPECT_EQ(u.rows[0].substr(13, 3), first);
}

TEST_F(HexRows, TheDataDisplayHasPagesOf8192Bytes) {
  OpenFile(0x10000);
  app->imageBase = 0x400000;
  app->dataRva = 0x3000;
  app->dataFileOffset = 0x1000;
  const struct {
    uint32_t size;
    int32_t page, pages;
    size_t rows;
    const char* firstAddress;
  } cases[] = {
      {20000, 1, 3, 1024, ":00403000 "},
      {20000, 3, 3, 452, ":00407000 "},   // 3,616 bytes
      {8192, 2, 2, 1, ":00405000 "},      // an empty last page: one row of zeros
      {8195, 2, 2, 1, ":00405000 "},      // three bytes
      {0, 1, 1, 1, ":00403000 "},
      {100, 1, 1, 13, ":00403000 "},      // the last row with the 4 bytes left
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    app->dataSize = c.size;
    app->datahPage = c.page;
    DataHexPage page = DataHexForPage(*app);
    EXPECT_EQ(app->datahPageCount, c.pages);
    ASSERT_EQ(page.rows.size(), c.rows);
    EXPECT_EQ(page.rows[0].substr(0, 10), c.firstAddress);
    EXPECT_EQ(page.previousPage, c.page > 1);
    EXPECT_EQ(page.nextPage, c.page < c.pages);
    char caption[80];
    std::snprintf(caption, sizeof caption, "Data Object Size = %u Bytes,  Page %d of %d", c.size, c.page, c.pages);
    EXPECT_EQ(page.caption, caption);
  }
  app->dataSize = 8192;
  app->datahPage = 2;
  EXPECT_EQ(DataHexForPage(*app).rows[0], ":00405000 00 00 00 00 00 00 00 00  ........");
  app->dataSize = 8195;
  // File offset 3000h holds 3000h mod 251 = 240 (F0h), then F1h, F2h.
  EXPECT_EQ(DataHexForPage(*app).rows[0], ":00405000 F0 F1 F2                 ...");
  app->dataSize = 100;
  app->datahPage = 1;
  // File offset 1060h holds 1060h mod 251 = 176 (B0h) and on.
  EXPECT_EQ(DataHexForPage(*app).rows[12], ":00403060 B0 B1 B2 B3 " + std::string(12, ' ') + " ....");
}

TEST_F(HexRows, PageButtonsStopAtTheFirstAndLastPage) {
  OpenFile(0x100);
  app->datahPageCount = 3;
  app->datahPage = 1;
  EXPECT_FALSE(StepDataPage(*app, -1));
  EXPECT_EQ(app->datahPage, 1);
  EXPECT_TRUE(StepDataPage(*app, +1));
  EXPECT_TRUE(StepDataPage(*app, +1));
  EXPECT_EQ(app->datahPage, 3);
  EXPECT_FALSE(StepDataPage(*app, +1));
  EXPECT_EQ(app->datahPage, 3);
  // Files without segments have no segment to step to.
  EXPECT_FALSE(StepDataSegment(*app, +1));
}

// An NE file: code segment 1 at 100h (32 bytes), data segment 2 at 200h,
// code segment 3 of 64 KB (length field 0) at 300h, data segment 4 at
// 10400h; the data segments are numbers 2 and 4.
class HexRows16 : public HexRows {
 protected:
  void SetUp() override {
    OpenFile(0x12600);
    app->isNeFile = 1;
    app->segmentCount = 4;
    app->neAlignShift = 8;
    app->neSegmentTable[0] = {1, 0x20, 0, 0};
    app->neSegmentTable[1] = {2, 0x50, kNeSegmentData, 0};
    app->neSegmentTable[2] = {3, 0, 0, 0};
    app->neSegmentTable[3] = {0x104, 0x2100, kNeSegmentData, 0};
    for (uint32_t i = 0; i < 4; ++i) {
      app->sectionTable[i].rawSize = NeLengthBytes(app->neSegmentTable[i].length);
      app->sectionTable[i].rawOffset = app->neSegmentTable[i].sector << 8;
    }
    app->neDataSegments[0] = 2;
    app->neDataSegments[1] = 2;
    app->neDataSegments[2] = 4;
    app->datahSegmentCount = 2;
    app->datahSegment = 2;
  }
  static std::string Byte(uint32_t fileOffset) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X ", fileOffset % 251);
    return text;
  }
};

TEST_F(HexRows16, TheCodeDisplayShowsTheTopLinesSegmentAndOffset) {
  CodeHexUpdate u = CodeHexForTopLine(*app, ":0001.0010 90                      nop");
  ASSERT_TRUE(u.changed);
  ASSERT_EQ(u.rows.size(), 2u);  // the 16 bytes left in the segment
  EXPECT_EQ(u.rows[0].substr(0, 17), ":0001.0010    " + Byte(0x110));
  EXPECT_EQ(u.rows[1].substr(0, 14), ":0001.0018    ");
  // The last 5 bytes of the segment: one row with them alone.
  u = CodeHexForTopLine(*app, ":0001.001B 90                      nop");
  ASSERT_EQ(u.rows.size(), 1u);
  EXPECT_EQ(u.rows[0].substr(0, 29), ":0001.001B    " + Byte(0x11B) + Byte(0x11C) + Byte(0x11D) + Byte(0x11E) +
                                         Byte(0x11F));
  EXPECT_EQ(u.rows[0].size(), 14u + 24 + 2 + 5);
  // The same offset in another segment is another place.
  u = CodeHexForTopLine(*app, ":0003.0010 90                      nop");
  ASSERT_TRUE(u.changed);
  ASSERT_EQ(u.rows.size(), 320u);
  EXPECT_EQ(u.rows[0].substr(0, 17), ":0003.0010    " + Byte(0x310));
  // The end of the 64 KB segment.
  u = CodeHexForTopLine(*app, ":0003.FFF0 90                      nop");
  ASSERT_EQ(u.rows.size(), 2u);
  EXPECT_EQ(u.rows[1].substr(0, 17), ":0003.FFF8    " + Byte(0x300 + 0xFFF8));
  // Past a segment's end, in a data segment or outside the table: nothing.
  for (const char* line : {":0001.0021 90", ":0002.0000 90", ":0000.0000 90", ":0009.0000 90"}) {
    u = CodeHexForTopLine(*app, line);
    EXPECT_TRUE(u.changed) << line;
    EXPECT_TRUE(u.rows.empty()) << line;
  }
}

TEST_F(HexRows16, RawSixteenBitCodeCountsFromItsStartInTheFile) {
  // A .com-style file taken from offset 20h: offset 100h is its first byte.
  app->isNeFile = 0;
  app->rawBinary16 = 1;
  app->codeRva = 0x100;
  app->codeFileOffset = 0x20;
  app->segmentCount = 1;
  app->neAlignShift = 9;
  app->neSegmentTable[0] = {0, 0x1000, 0, 0};
  CodeHexUpdate u = CodeHexForTopLine(*app, ":0001.0108 90                      nop");
  ASSERT_EQ(u.rows.size(), 320u);
  EXPECT_EQ(u.rows[0].substr(0, 17), ":0001.0108    " + Byte(0x28));
}

TEST_F(HexRows16, TheDataDisplayShowsOneDataSegmentAtATime) {
  // The data object: the last data segment, 2100h bytes in two pages.
  DataHexPage page = DataHexForPage(*app);
  EXPECT_EQ(page.caption, "Data Seg 4 Size = 8448 Bytes,  Page 1 of 2");
  ASSERT_EQ(page.rows.size(), 1024u);
  EXPECT_EQ(page.rows[0].substr(0, 14), ":0004.0000 " + Byte(0x10400));
  EXPECT_TRUE(page.previousSegment);
  EXPECT_FALSE(page.nextSegment);
  app->datahPage = 2;
  page = DataHexForPage(*app);
  EXPECT_EQ(page.caption, "Data Seg 4 Size = 8448 Bytes,  Page 2 of 2");
  ASSERT_EQ(page.rows.size(), 32u);
  EXPECT_EQ(page.rows[0].substr(0, 11), ":0004.2000 ");

  EXPECT_FALSE(StepDataSegment(*app, +1));  // the last one already
  EXPECT_EQ(app->datahSegment, 2);
  EXPECT_TRUE(StepDataSegment(*app, -1));
  app->datahPage = 1;
  page = DataHexForPage(*app);
  EXPECT_EQ(page.caption, "Data Seg 2 Size = 80 Bytes,  Page 1 of 1");
  ASSERT_EQ(page.rows.size(), 10u);
  EXPECT_EQ(page.rows[9].substr(0, 14), ":0002.0048 " + Byte(0x248));
  EXPECT_FALSE(page.previousSegment);
  EXPECT_TRUE(page.nextSegment);
  EXPECT_FALSE(StepDataSegment(*app, -1));
  EXPECT_EQ(app->datahSegment, 1);
}

TEST_F(HexRows16, AnNeFileWithoutDataSegmentsShowsNoData) {
  app->neDataSegments[0] = 0;
  app->datahSegmentCount = app->datahSegment = 0;
  DataHexPage page = DataHexForPage(*app);
  EXPECT_TRUE(page.rows.empty());
  EXPECT_TRUE(page.caption.empty());
  EXPECT_FALSE(page.previousSegment || page.nextSegment || page.previousPage || page.nextPage);
  EXPECT_FALSE(StepDataSegment(*app, +1));
  EXPECT_FALSE(StepDataSegment(*app, -1));
  EXPECT_EQ(app->datahSegment, 0);
}

}  // namespace
