// Printed pages: page counts, the pages of a whole listing, of a selection
// and of a page range, and the page text read from the work file.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "listing_store.h"
#include "memory_host.h"
#include "print_layout.h"

namespace {

struct Placed {
  int32_t x;
  uint32_t row;
  std::string text;
};

class RecordingSink : public PageSink {
 public:
  void Text(int32_t x, uint32_t row, const char* text, uint32_t length) override {
    placed.push_back({x, row, std::string(text, length)});
  }
  std::vector<Placed> placed;
};

std::string LineText(uint32_t i, size_t width = 0) {
  char text[32];
  std::snprintf(text, sizeof text, ":%08X line %u", 0x401000 + i, i);
  std::string line(text);
  if (width > line.size()) line.append(width - line.size(), '.');
  return line;
}

const char* const kFooter = "                              Page ";

class PrintLayout : public ::testing::Test {
 protected:
  // A listing of `lines` lines, each `width` characters long (or just its
  // text), with arrays that hold exactly those lines.
  void Listing(uint32_t lines, size_t width = 0) {
    app = std::make_unique<kesdrunState>(host);
    ASSERT_TRUE(AllocateLineArrays(*app, lines * 8, nullptr));
    ASSERT_NE(CreateListingWorkFile(*app), nullptr);
    for (uint32_t i = 0; i < lines; ++i) WriteListingLine(*app, LineText(i, width).c_str());
    ASSERT_EQ(app->lineCount, lines);
    std::snprintf(app->displayFileName, sizeof app->displayFileName, "SAMPLE.EXE");
    app->linesPerPrintPage = 60;
  }
  // The texts of page `page`, or nothing when the job has no such page.
  std::vector<Placed> Page(uint32_t page) {
    RecordingSink sink;
    if (PreparePrintedPage(*app, page)) {
      EXPECT_EQ(PrintListingPage(*app, app->workFile.get(), sink, page), 1);
    }
    return sink.placed;
  }
  // Listing lines of a page: the entries at x 45 on rows 2 onwards that are
  // not the footer, checked to stand one per row from row 2.
  static std::vector<std::string> Lines(const std::vector<Placed>& page) {
    std::vector<std::string> lines;
    for (const Placed& p : page) {
      if (p.row < 2 || p.text.rfind(kFooter, 0) == 0) continue;
      EXPECT_EQ(p.x, 45);
      EXPECT_EQ(p.row, 2 + lines.size());
      lines.push_back(p.text);
    }
    return lines;
  }
  static std::string Footer(const std::vector<Placed>& page, uint32_t row = 59) {
    for (const Placed& p : page) {
      if (p.text.rfind(kFooter, 0) == 0) {
        EXPECT_EQ(p.x, 45);
        EXPECT_EQ(p.row, row);
        return p.text.substr(30);
      }
    }
    return "<no footer>";
  }

  MemoryHost host;
  std::unique_ptr<kesdrunState> app;
};

TEST(PrintPages, APageHoldsFourLinesLessThanItsLength) {
  const struct {
    uint32_t lines, perPrintPage, pages;
  } cases[] = {
      {112, 60, 2}, {113, 60, 3}, {56, 60, 1}, {57, 60, 2}, {0, 60, 0},
      {1, 5, 1},    {7, 5, 7},    // one listing line per page
      {7, 3, 7},    {7, 0, 7},    // pages shorter than their frame still hold a line
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrintedPageCount(c.lines, c.perPrintPage), c.pages)
        << c.lines << " lines, " << c.perPrintPage << " per printed page";
  }
  EXPECT_EQ(ListingLinesPerPage(60), 56u);
}

TEST_F(PrintLayout, AWholeListingPrintsEveryLineOnceAndTheLastPageStopsAtItsEnd) {
  // The arrays end with the listing: a page that read past it would be
  // caught by the address sanitizer.
  Listing(113);
  std::map<std::string, int> seen;
  for (uint32_t page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    std::vector<Placed> placed = Page(page);
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed[0].x, 40);
    EXPECT_EQ(placed[0].row, 0u);
    EXPECT_EQ(placed[0].text, "Ondavi Tarvost Disassembler Listing of File: SAMPLE.EXE");
    for (const std::string& line : Lines(placed)) ++seen[line];
    EXPECT_EQ(Footer(placed), "Page " + std::to_string(page) + " of 3");
  }
  ASSERT_EQ(seen.size(), 113u);
  for (uint32_t i = 0; i < 113; ++i) EXPECT_EQ(seen[LineText(i)], 1) << i;
  EXPECT_EQ(Lines(Page(3)), std::vector<std::string>{LineText(112)});
  EXPECT_TRUE(Page(4).empty());
  EXPECT_TRUE(Page(0).empty());
}

TEST_F(PrintLayout, APageRangePrintsItsPagesOnly) {
  Listing(200);
  std::vector<std::string> two = Lines(Page(2)), three = Lines(Page(3));
  ASSERT_EQ(two.size(), 56u);
  ASSERT_EQ(three.size(), 56u);
  EXPECT_EQ(two.front(), LineText(56));
  EXPECT_EQ(three.back(), LineText(167));
  EXPECT_EQ(Footer(Page(3)), "Page 3 of 4");
}

TEST_F(PrintLayout, ASelectionPrintsItsLinesOnItsOwnPages) {
  Listing(300);
  app->selectionStart = 10;
  app->selectionEnd = 20;
  app->printSelectionMode = 1;
  std::vector<Placed> page = Page(1);
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(page[0].text, "Ondavi Tarvost PrintOut of File: SAMPLE.EXE, Lines 10 to 20");
  std::vector<std::string> lines = Lines(page);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines.front(), LineText(10));
  EXPECT_EQ(lines.back(), LineText(20));
  EXPECT_EQ(app->printPageLines, 15u);
  // The footer stands after the blank rows that fill the page.
  EXPECT_EQ(Footer(page), "Page 1 of 1");
  EXPECT_TRUE(Page(2).empty());

  // Lines 10 to 130 take three pages. Printing a page again (a second copy,
  // the preview) numbers it the same.
  app->selectionEnd = 130;
  EXPECT_EQ(Footer(Page(2)), "Page 2 of 3");
  EXPECT_EQ(Footer(Page(2)), "Page 2 of 3");
  EXPECT_EQ(Footer(Page(1)), "Page 1 of 3");
  std::vector<std::string> last = Lines(Page(3));
  ASSERT_EQ(last.size(), 121u - 112u);
  EXPECT_EQ(last.front(), LineText(122));
  EXPECT_EQ(last.back(), LineText(130));
}

TEST_F(PrintLayout, ASelectionIsCutToTheListing) {
  Listing(150);
  app->printSelectionMode = 1;
  app->selectionStart = 140;
  app->selectionEnd = 999;
  PrintSelection selection;
  ASSERT_TRUE(SelectedPrintLines(*app, &selection));
  EXPECT_EQ(selection.last, 149u);
  EXPECT_EQ(Lines(Page(1)).back(), LineText(149));
  EXPECT_EQ(Page(1)[0].text, "Ondavi Tarvost PrintOut of File: SAMPLE.EXE, Lines 140 to 149");

  // Nothing selected, or a selection that starts past the end: no page.
  for (uint32_t start : {kNoSelection, 150u}) {
    app->selectionStart = app->selectionEnd = start;
    EXPECT_FALSE(SelectedPrintLines(*app, &selection));
    EXPECT_TRUE(Page(1).empty());
  }
}

TEST_F(PrintLayout, LongPagesAreReadInAsManyBlocksAsTheyNeed) {
  // 396 lines of 250 characters (99,000 bytes) on one page, read through
  // the 65,535-byte block.
  Listing(500, 250);
  app->linesPerPrintPage = 400;
  std::vector<std::string> lines = Lines(Page(1));
  ASSERT_EQ(lines.size(), 396u);
  for (uint32_t i = 0; i < 396; ++i) ASSERT_EQ(lines[i], LineText(i, 250)) << i;

  // A code buffer smaller than a block (a small examined file's) is never
  // overrun: each line is read again where the last block ended.
  host.Free(app->codeBuffer);
  app->codeBufferSize = 600;
  app->codeBuffer = static_cast<uint8_t*>(host.Allocate(600));
  lines = Lines(Page(2));
  ASSERT_EQ(lines.size(), 500u - 396u);
  for (uint32_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], LineText(396 + i, 250)) << i;
}

TEST_F(PrintLayout, LinesPastTheEndOfACutWorkFilePrintEmpty) {
  // The work file ends 5 characters into line 20: that line prints what
  // the file holds, the lines after it print nothing of the page buffer.
  Listing(40);
  FlushListing(*app);
  const uint32_t cut = (app->lineEntries[20] & kLineOffsetMask) + 5;
  host.File(app->workFilePath)->bytes.resize(cut);
  std::vector<std::string> lines = Lines(Page(1));
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines[19], LineText(19));
  EXPECT_EQ(lines[20], LineText(20).substr(0, 5));
  for (uint32_t i = 21; i < 40; ++i) EXPECT_EQ(lines[i], "") << i;
}

TEST_F(PrintLayout, NothingIsPrintedWithoutAWorkFile) {
  Listing(10);
  ASSERT_TRUE(PreparePrintedPage(*app, 1));
  RecordingSink sink;
  EXPECT_EQ(PrintListingPage(*app, nullptr, sink, 1), 0);
  EXPECT_TRUE(sink.placed.empty());
}

}  // namespace
