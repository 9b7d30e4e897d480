/*
 * Checks how report text is split into numbered lines and pages, and how a whole report is driven
 * through a printer. The first group prints into a recorder of pages and looks at line positions,
 * page breaks and text-mode reading. The second group runs the full print job on a fake device
 * that logs its calls in order and can fail a chosen step. The line splitter ends only pages that
 * are full; the print job around it starts the document, ends the last page, and ends or aborts
 * the document.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "report_print.h"

namespace {

using namespace velcore;

// Records pages as lists of (line number, text).
struct Pages : PrintTarget {
  // Starts with one empty page so that Line has a page to write to before any page end. The size
  // is therefore the number of successful page ends plus one.
  std::vector<std::vector<std::pair<int, std::string>>> pages{{}};
  // Counted from 0, so -1 matches no page end.
  int failPageEnd = -1;  // index of the page end that fails
  int pageEnds = 0;
  void Line(int lineNumber, const char* text) override { pages.back().push_back({lineNumber, text}); }
  bool EndPage() override {
    // The failing call is counted too but opens no page: with failPageEnd = 1, pageEnds stops at 2
    // and two pages remain.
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

// One line of the page height is given up: 3050 / 50 = 61, less 1 gives 60. The division rounds
// down, so 3099 gives the same. A zero or negative line height yields 0 instead of a division by
// zero.
TEST(ReportPages, LinesPerPageKeepsTheLastLineFree) {
  EXPECT_EQ(LinesPerPage(3050, 50), 60);
  EXPECT_EQ(LinesPerPage(3099, 50), 60);
  EXPECT_EQ(LinesPerPage(100, 0), 0);
  EXPECT_EQ(LinesPerPage(100, -5), 0);
}

// The page is ended as soon as its last line is printed, not when another line arrives. That is
// why exactly 60 lines leave an empty second page, while 59 cause no page end.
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

// The 300 characters give pieces of 255 and 45. Each piece takes a line position of its own, so
// "next" is the third line, and long lines use up the page faster. A bare LF ends a line as well.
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
  // The 254 characters plus one for the line end make exactly 255, so no empty piece may follow. A
  // CR without LF stays in the text, and the last line needs no line end.
  EXPECT_TRUE(Print(std::string(254, 'x') + "\r\nlone\rcr\r\nlast", 60, p));
  ASSERT_EQ(p.pages[0].size(), 3u);
  EXPECT_EQ(p.pages[0][0].second, std::string(254, 'x'));
  EXPECT_EQ(p.pages[0][1].second, "lone\rcr");
  EXPECT_EQ(p.pages[0][2].second, "last");
  // Ctrl+Z ends the text.
  Pages z;
  // The escape \x1A ends at the "t" because that is no hex digit; following text that began with a
  // digit or a letter from a to f would change the character.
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

// With 0 lines per page each line still gets printed before its page ends, so three lines make
// three pages and a final empty one. The text always advances.
TEST(ReportPages, TinyPagesBreakAfterEveryLine) {
  Pages p;
  EXPECT_TRUE(Print(Lines(3), 0, p));
  EXPECT_EQ(p.pages.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p.pages[i].size(), 1u);
}

}  // namespace

namespace {

using namespace velcore;

// A printer that records what it is asked and can fail any step.
struct FakeDevice : PrintDevice {
  std::vector<std::string> calls;
  std::string failOn;  // e.g. "EndPage#2", "StartDocument", "EndDocument"
  int pageHeight = 3100, lineHeight = 50;
  std::map<std::string, int> counts;
  // Logs the bare name, even for a step that fails, so Count finds all calls of one kind. A plain
  // name in failOn fails every such call; with "#2" added, only the second one fails.
  bool Step(const std::string& name) {
    int n = ++counts[name];
    calls.push_back(name);
    return failOn != name && failOn != name + "#" + std::to_string(n);
  }
  int pagesEnded = 0;
  // The title is part of the step name, so failOn must include it to refuse the document.
  bool StartDocument(const char* title) override { return Step(std::string("StartDocument:") + title); }
  bool StartPage() override { return Step("StartPage"); }
  void TextLine(int y, const char* text) override { calls.push_back(std::to_string(y) + " " + text); }
  bool EndPage() override {
    bool ok = Step("EndPage");
    // Adds 1 only when the step succeeded, unlike Count("EndPage"), which includes failed
    // attempts.
    pagesEnded += ok;
    return ok;
  }
  bool EndDocument() override { return Step("EndDocument"); }
  void AbortDocument() override { calls.push_back("AbortDocument"); }
  int LineHeight() override { return lineHeight; }
  int PageHeight() override { return pageHeight; }
  // No separator is added here, so the space in the expected "status Printing report..." comes
  // from the status text itself.
  void Status(const char* text) override { calls.push_back(std::string("status") + text); }
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& c : calls) n += c == name;
    return n;
  }
};

bool PrintOn(const std::string& text, FakeDevice& device, const char* title = "Velmora Version Report") {
  MemorySource source(text.data(), text.size());
  return PrintReport(source, title, device);
}

TEST(PrintReport, SixtyLinePagesOnTheDevice) {
  FakeDevice d;  // 3100 / 50 - 1 = 61 lines per page; make it 60
  d.pageHeight = 3050;
  EXPECT_TRUE(PrintOn(Lines(61), d));
  EXPECT_EQ(d.calls.front(), "StartDocument:Velmora Version Report");
  EXPECT_EQ(d.calls[1], "status Printing report...");
  EXPECT_EQ(d.calls[2], "StartPage");
  EXPECT_EQ(d.calls[3], "50 line 1");  // the top line stays empty
  EXPECT_EQ(d.Count("EndPage"), 2);
  EXPECT_EQ(d.Count("StartPage"), 2);
  EXPECT_EQ(d.calls.back(), "EndDocument");
  auto line61 = std::find(d.calls.begin(), d.calls.end(), "50 line 61");
  ASSERT_NE(line61, d.calls.end());
  EXPECT_EQ(*(line61 - 1), "StartPage");
  EXPECT_EQ(d.Count("AbortDocument"), 0);
}

TEST(PrintReport, TitleIsCutTo32Characters) {
  FakeDevice d;
  EXPECT_TRUE(PrintOn("x\n", d, "0123456789012345678901234567890123456789"));
  EXPECT_EQ(d.calls.front(), "StartDocument:01234567890123456789012345678901");
}

// At 60 lines a page, 130 lines make pages of 60, 60 and 10. EndPage#3 is thus the end of the
// partial page, and by EndDocument all three pages have ended. Whatever fails, AbortDocument must
// be the last call.
TEST(PrintReport, EveryFailedStepAbortsAndFails) {
  struct Case {
    const char* failOn;
    int pagesEnded;
  } cases[] = {{"StartPage#1", 0}, {"EndPage#1", 0}, {"StartPage#2", 1},
               {"EndPage#2", 1},   {"EndPage#3", 2}, {"EndDocument", 3}};
  for (const auto& c : cases) {
    FakeDevice d;
    d.pageHeight = 3050;
    d.failOn = c.failOn;
    EXPECT_FALSE(PrintOn(Lines(130), d)) << c.failOn;
    EXPECT_EQ(d.calls.back(), "AbortDocument") << c.failOn;
    EXPECT_EQ(d.pagesEnded, c.pagesEnded) << c.failOn;
  }
}

// The abort depends on whether the document was begun. After a refused start nothing else is
// called, not even the status. With a line height of 0 the document has already started, so it is
// aborted without a page.
TEST(PrintReport, RefusedDocumentPrintsNothing) {
  FakeDevice d;
  d.failOn = "StartDocument:Velmora Version Report";
  EXPECT_FALSE(PrintOn(Lines(3), d));
  EXPECT_EQ(d.calls.size(), 1u);  // neither pages nor an abort of a document never begun
  FakeDevice flat;
  flat.lineHeight = 0;
  EXPECT_FALSE(PrintOn(Lines(3), flat));
  EXPECT_EQ(flat.Count("StartPage"), 0);
  EXPECT_EQ(flat.calls.back(), "AbortDocument");
}

}  // namespace
