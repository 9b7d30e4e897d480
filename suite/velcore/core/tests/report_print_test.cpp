#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report_print.h"

namespace {

using namespace velcore;

// Records pages as lists of (line number, text).
struct Pages : PrintTarget {
  std::vector<std::vector<std::pair<int, std::string>>> pages{{}};
  int failPageEnd = -1;  // index of the page end that fails
  int pageEnds = 0;
  void Line(int lineNumber, const char* text) override { pages.back().push_back({lineNumber, text}); }
  bool EndPage() override {
    if (pageEnds++ == failPageEnd) return false;
    pages.push_back({});
    return true;
  }
};

std::string Lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

bool Print(const std::string& text, int perPage, Pages& pages) {
  MemorySource source(text.data(), text.size());
  return PrintReportLines(source, perPage, pages);
}

TEST(ReportPages, LinesPerPageKeepsTheLastLineFree) {
  EXPECT_EQ(LinesPerPage(3050, 50), 60);
  EXPECT_EQ(LinesPerPage(3099, 50), 60);
  EXPECT_EQ(LinesPerPage(100, 0), 0);
  EXPECT_EQ(LinesPerPage(100, -5), 0);
}

TEST(ReportPages, PageBreaksAroundSixtyLines) {
  // 59 lines: one page, positions 1 to 59; the caller ends it.
  Pages p59;
  EXPECT_TRUE(Print(Lines(59), 60, p59));
  ASSERT_EQ(p59.pages.size(), 1u);
  ASSERT_EQ(p59.pages[0].size(), 59u);
  EXPECT_EQ(p59.pages[0].front(), std::make_pair(1, std::string("line 1")));
  EXPECT_EQ(p59.pages[0].back(), std::make_pair(59, std::string("line 59")));

  // 60 lines fill page 1; an empty page follows (ended by the caller).
  Pages p60;
  EXPECT_TRUE(Print(Lines(60), 60, p60));
  ASSERT_EQ(p60.pages.size(), 2u);
  EXPECT_EQ(p60.pages[0].back(), std::make_pair(60, std::string("line 60")));
  EXPECT_TRUE(p60.pages[1].empty());

  // 61 lines: the last one at position 1 of page 2.
  Pages p61;
  EXPECT_TRUE(Print(Lines(61), 60, p61));
  ASSERT_EQ(p61.pages.size(), 2u);
  ASSERT_EQ(p61.pages[1].size(), 1u);
  EXPECT_EQ(p61.pages[1][0], std::make_pair(1, std::string("line 61")));
}

TEST(ReportPages, LongLinesAreCutInto255CharacterPieces) {
  Pages p;
  std::string text = std::string(255, 'a') + std::string(45, 'b') + "\r\nnext\n";
  EXPECT_TRUE(Print(text, 60, p));
  ASSERT_EQ(p.pages[0].size(), 3u);
  EXPECT_EQ(p.pages[0][0].second, std::string(255, 'a'));
  EXPECT_EQ(p.pages[0][1].second, std::string(45, 'b'));
  EXPECT_EQ(p.pages[0][1].first, 2);
  EXPECT_EQ(p.pages[0][2].second, "next");
}

TEST(ReportPages, TextModeReading) {
  // CR LF counts as one character: 254 characters and CR LF fit one piece.
  Pages p;
  EXPECT_TRUE(Print(std::string(254, 'x') + "\r\nlone\rcr\r\nlast", 60, p));
  ASSERT_EQ(p.pages[0].size(), 3u);
  EXPECT_EQ(p.pages[0][0].second, std::string(254, 'x'));
  EXPECT_EQ(p.pages[0][1].second, "lone\rcr");
  EXPECT_EQ(p.pages[0][2].second, "last");
  // Ctrl+Z ends the text.
  Pages z;
  EXPECT_TRUE(Print("one\r\ntwo\x1Athree\r\n", 60, z));
  ASSERT_EQ(z.pages[0].size(), 2u);
  EXPECT_EQ(z.pages[0][1].second, "two");
  // Empty lines stay lines; an empty file prints nothing.
  Pages e;
  EXPECT_TRUE(Print("\r\n\r\nx\r\n", 60, e));
  EXPECT_EQ(e.pages[0].size(), 3u);
  Pages none;
  EXPECT_TRUE(Print("", 60, none));
  EXPECT_TRUE(none.pages[0].empty());
}

TEST(ReportPages, FailedPageEndStopsPrinting) {
  Pages p;
  p.failPageEnd = 1;  // the second page end fails
  EXPECT_FALSE(Print(Lines(250), 60, p));
  EXPECT_EQ(p.pageEnds, 2);
  ASSERT_EQ(p.pages.size(), 2u);
  EXPECT_EQ(p.pages[1].back().second, "line 120");
}

TEST(ReportPages, TinyPagesBreakAfterEveryLine) {
  Pages p;
  EXPECT_TRUE(Print(Lines(3), 0, p));
  EXPECT_EQ(p.pages.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p.pages[i].size(), 1u);
}

}  // namespace
