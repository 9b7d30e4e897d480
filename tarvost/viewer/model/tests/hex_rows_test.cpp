// The hex displays' rows: their format, the code display for the top line
// and the data display's pages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hex_rows.h"
#include "memory_host.h"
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
  EXPECT_EQ(HexRow(":00401000    ", bytes, "  "), ":00401000    41 7E 1F 20 7D 00 FF 61   A.. }..a");
  EXPECT_EQ(HexRow(":00403000 ", bytes, " "), ":00403000 41 7E 1F 20 7D 00 FF 61  A.. }..a");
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
  // Near the end of the file only whole rows are shown: 18 bytes are left.
  u = CodeHexForTopLine(*app, ":00402800 90                      nop");
  ASSERT_EQ(u.rows.size(), 2u);
  EXPECT_EQ(u.rows[1].substr(0, 13), ":00402808    ");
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
      {8195, 2, 2, 1, ":00405000 "},      // three bytes and zeros
      {0, 1, 1, 1, ":00403000 "},
      {100, 1, 1, 12, ":00403000 "},      // a part row at the end is left out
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
  EXPECT_EQ(DataHexForPage(*app).rows[0], ":00405000 F0 F1 F2 00 00 00 00 00  ........");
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

}  // namespace
