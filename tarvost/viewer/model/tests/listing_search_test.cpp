// The line scan of the text and reference searches, and Find Next.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_search_ui.h"
#include "listing_search.h"

namespace {

// Runs the line scan, Find Next and the placing of a search window over listings built in memory.
// SearchListing takes a start line, a direction and a filter, returns the hit's line plus one or 0
// for none, and marks the hit in lineMarkers and lineEntries. DoFindNext starts beside the bar
// line, which is topLine + barRow, and leaves its result in lastSearchHit, topLine and
// barRowSetting. FakeSearchUi records what the windows are told and can press Cancel at a chosen
// poll. This short listing mixes the line kinds that the filters tell apart; the longer ones are
// generated.
const std::vector<TestLine> kListing = {
    /*  0 */ {kPlain, "Disassembly of Start"},
    /*  1 */ {kPlain, ":00401000 55                      push ebp"},
    /*  2 */ {kImport, "* Reference To: GetProcAddress, Ord:0001h in KERNEL32.dll"},
    /*  3 */ {kImport, "                                  |"},
    /*  4 */ {kPlain, ":00401001 8BEC                    mov ebp, esp"},
    /*  5 */ {kPlain, ":00401003 0FBEC0                  movsx eax, al"},
    /*  6 */ {kExport, "Exported fn(): Start - Ord:0001h"},
    /*  7 */ {kReference, "* Possible Reference to Menu: MenuID_0001 "},
    /*  8 */ {kPlain, ":00401006 C3                      ret"},
    /*  9 */ {kPlain, ""},
    /* 10 */ {kPlain, "; MOV in upper case"},
    /* 11 */ {kPlain, "last line GetProcAddress"},
};

struct ScanCase {
  const char* what;
  const char* text;
  uint32_t start;
  bool down;
  bool matchCase;
  ReferenceKind filter;
  uint32_t wantHit;  // line + 1, 0 for none
  uint32_t wantFirstColumn;
};

TEST(SearchListing, FindsTheFirstLineInTheScanThatHoldsTheText) {
  using K = ReferenceKind;
  // Named strings keep the characters alive for as long as the table below points at them.
  const std::string long70(70, 'x'), long300(300, 'x');
  const char* kLong70 = long70.c_str();
  const char* kLong300 = long300.c_str();
  const ScanCase cases[] = {
      {"down from the top", "mov", 0, true, false, K::None, 5, 34},
      {"up: whole words are not matched", "mov", 9, false, false, K::None, 6, 34},
      {"the start line itself is looked at", "movsx", 5, true, false, K::None, 6, 34},
      {"without match case an upper-case text finds lower case", "MOV", 0, true, false, K::None,
       5, 34},
      {"with match case it does not", "MOV", 0, true, true, K::None, 11, 2},
      {"a lower-case text finds upper case", "mov in", 0, true, false, K::None, 11, 2},
      {"import filter", "GetProcAddress", 0, true, false, K::Import, 3, 16},
      {"import filter skips plain lines", "GetProcAddress", 4, true, false, K::Import, 0, 0},
      {"no filter finds plain lines too", "GetProcAddress", 4, true, false, K::None, 12, 10},
      {"export filter", "Start", 0, true, false, K::Export, 7, 15},
      {"no filter: the first line", "Start", 0, true, false, K::None, 1, 15},
      {"menu, dialog and data searches read reference notes", "Menu", 0, true, false, K::Menu, 8,
       24},
      {"data filter", "MenuID", 0, true, false, K::Data, 8, 30},
      {"dialog filter", "to Menu", 0, true, false, K::Dialog, 8, 21},
      {"up to line 0", "Disassembly", 11, false, false, K::None, 1, 0},
      {"up past line 0 ends the scan", "absent", 11, false, false, K::None, 0, 0},
      {"down from the last line", "last", 11, true, false, K::None, 12, 0},
      {"down from past the end scans nothing", "last", 40, true, false, K::None, 0, 0},
      {"up from past the end starts at the last line", "last", 40, false, false, K::None, 12, 0},
      {"a text longer than every line", kLong70, 0, true, false, K::None, 0, 0},
      {"a text longer than any line can be", kLong300, 0, true, false, K::None, 0, 0},
      {"an empty text finds nothing", "", 0, true, false, K::None, 0, 0},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new state for each case, so that a mark left by one hit cannot pass for the next one's.
    SearchListingState s;
    s.Write(kListing);
    FakeSearchUi ui;
    const uint32_t before = s.app->lineMarkers[7];
    uint32_t hit = SearchListing(*s.app, c.text, c.start, c.down, c.matchCase, c.filter, ui);
    EXPECT_EQ(hit, c.wantHit);
    if (hit == 0) {
      // A miss must leave the found bit clear on every line, not just report 0.
      for (uint32_t i = 0; i < s.app->lineCount; ++i) {
        EXPECT_EQ(s.app->lineEntries[i] & 0x10000000u, 0u) << "line " << i;
      }
      continue;
    }
    const uint32_t line = hit - 1;
    const uint32_t n = static_cast<uint32_t>(std::strlen(c.text));
    // The marker packs the last column above the first, both inclusive. "mov" at column 34 ends at
    // 36, which gives (36 << 8) | 34 = 0x2422.
    EXPECT_EQ(s.app->lineMarkers[line], ((c.wantFirstColumn + n - 1) << 8) | c.wantFirstColumn);
    EXPECT_NE(s.app->lineEntries[line] & 0x10000000u, 0u);
    // Other lines keep their marks.
    if (line != 7) {
      EXPECT_EQ(s.app->lineMarkers[7], before);
    }
  }
}

TEST(SearchListing, ReadsTheListingInBlocksAcrossALongScanInBothDirections) {
  // Lines of varied lengths over several read blocks; the text sits on a
  // few of them.
  std::vector<std::string> texts;
  // The lengths cycle with i % 200, so line starts fall at uneven places in the file, about two
  // million characters in all.
  for (uint32_t i = 0; i < 20000; ++i) {
    std::string t = ":" + std::to_string(i) + std::string(i % 200, '.');
    if (i == 7 || i == 12345 || i == 19998) t += " needle";
    texts.push_back(t);
  }
  std::vector<TestLine> lines;
  // The pointers are taken only once texts is complete: a push_back that reallocates could move
  // the strings and leave earlier pointers dangling.
  for (const std::string& t : texts) lines.push_back({kPlain, t.c_str()});
  SearchListingState s;
  s.Write(lines);
  FakeSearchUi ui;
  EXPECT_EQ(SearchListing(*s.app, "needle", 8, true, false, ReferenceKind::None, ui), 12346u);
  EXPECT_EQ(SearchListing(*s.app, "needle", 12345, true, false, ReferenceKind::None, ui), 12346u);
  EXPECT_EQ(SearchListing(*s.app, "needle", 12344, false, false, ReferenceKind::None, ui), 8u);
  EXPECT_EQ(SearchListing(*s.app, "needle", 19999, false, false, ReferenceKind::None, ui), 19999u);
}

// Builds count equal lines and gives the last one its own text. count must be at least 1, since
// back() of an empty vector is undefined.
std::vector<TestLine> ManyLines(uint32_t count, const char* lastText) {
  std::vector<TestLine> lines(count, TestLine{kPlain, ":00401000 90                      nop"});
  lines.back().text = lastText;
  return lines;
}

TEST(SearchListing, LooksAtTheCancelControlEvery301Lines) {
  SearchListingState s;
  s.Write(ManyLines(1000, "the end"));
  FakeSearchUi ui;
  EXPECT_EQ(SearchListing(*s.app, "the end", 0, true, false, ReferenceKind::None, ui), 1000u);
  EXPECT_EQ(ui.polls, 3);  // before lines 301, 602 and 903
  EXPECT_EQ(ui.scans, std::vector<ReferenceKind>{ReferenceKind::None});
  EXPECT_EQ(ui.scanEnds, 1);
  EXPECT_EQ(s.app->searchCancelled, 0);
}

TEST(SearchListing, APressOnTheCancelControlStopsTheScan) {
  for (bool searchButton : {false, true}) {
    SCOPED_TRACE(searchButton ? "a search button" : "the find dialog's Cancel");
    SearchListingState s;
    s.Write(ManyLines(1000, "the end"));
    FakeSearchUi ui;
    ui.searchButton = searchButton;
    ui.cancelAtPoll = 2;
    // The start line holds the text, but it is a plain line and the Import filter passes over it.
    // The scan therefore runs on until the second poll cancels it.
    EXPECT_EQ(SearchListing(*s.app, "the end", 999, false, false, ReferenceKind::Import, ui), 0u);
    EXPECT_EQ(ui.polls, 2);
    EXPECT_EQ(ui.scans, std::vector<ReferenceKind>{ReferenceKind::Import});
    EXPECT_EQ(ui.scanEnds, 1);
    EXPECT_EQ(s.host.beeps, 1);
    // SearchListing leaves this flag set so that its caller can tell a cancel from a miss; both
    // return 0.
    EXPECT_EQ(s.app->searchCancelled, 1);
    EXPECT_EQ(s.app->buttonSearchCancelled, searchButton ? 1 : 0);
  }
}

// Find Next over a listing of 200 lines with "target" on a few of them,
// a window of 20 rows.
class FindNext : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint32_t i = 0; i < 200; ++i) {
      texts.push_back(":" + std::to_string(i) + (Target(i) ? " target" : " other"));
    }
    std::vector<TestLine> lines;
    for (const std::string& t : texts) lines.push_back({kPlain, t.c_str()});
    s.Write(lines);
    app().rowsOnScreen = 20;
  }
  static bool Target(uint32_t i) { return i == 2 || i == 50 || i == 60 || i == 195 || i == 199; }
  kesdrunState& app() { return *s.app; }
  // Puts the bar on line top + bar. Both bar fields are set, as a search can change barRowSetting
  // and the next view must not inherit the old value.
  void View(uint32_t top, uint32_t bar) {
    app().topLine = top;
    app().barRow = app().barRowSetting = bar;
  }

  // Kept as a member because the lines are built from pointers into these strings; they must last
  // as long as the listing may use them.
  std::vector<std::string> texts;
  SearchListingState s;
  FakeSearchUi ui;
};

TEST_F(FindNext, AHitGoesOntoTheBar) {
  View(10, 5);  // bar on line 15
  DoFindNext(app(), "TARGET", kFindDown, ui);
  EXPECT_EQ(app().lastSearchHit, 51u);
  EXPECT_EQ(app().searchLine, 51u);
  // The hit's line less the bar's row: 50 - 5 = 45, so the bar itself stays on row 5.
  EXPECT_EQ(app().topLine, 45u);
  EXPECT_EQ(app().barRowSetting, 5u);
  EXPECT_EQ(app().findActive, 1);
  EXPECT_EQ(app().findFlags, kFindDown);
  EXPECT_EQ(s.host.statusTexts.front(), "Text Search in Progress -- Please Wait.");
  EXPECT_EQ(ui.busyCalls, (std::vector<bool>{true, false}));
  EXPECT_EQ(ui.repaints, 1);
  EXPECT_TRUE(ui.captions.empty());  // the dialog is closed
  EXPECT_TRUE(ui.findMessages.empty());
  // The search's windows are told where the hit is.
  EXPECT_EQ(ui.hitsKeptClear, std::vector<uint32_t>{50});

  // From the dialog: its caption names the line.
  ui.findDialogOpen = true;
  View(45, 5);
  DoFindNext(app(), "target", kFindDown, ui);
  EXPECT_EQ(app().lastSearchHit, 61u);
  EXPECT_EQ(ui.captions, std::vector<std::string>{"Text Found on Line: 60"});
}

TEST_F(FindNext, TheScanStartsBesideTheBarLine) {
  View(0, 50);  // the bar on line 50, a target line
  DoFindNext(app(), "target", kFindDown, ui);
  EXPECT_EQ(app().lastSearchHit, 61u);
  View(0, 60);
  DoFindNext(app(), "target", 0, ui);  // up
  EXPECT_EQ(app().lastSearchHit, 51u);
  EXPECT_EQ(app().searchDown, 0);
  // On the last line going down, the last line itself is looked at.
  View(180, 19);
  DoFindNext(app(), "target", kFindDown, ui);
  EXPECT_EQ(app().lastSearchHit, 200u);
}

TEST_F(FindNext, AHitInTheLastScreenAndNearTheStart) {
  View(0, 10);
  DoFindNext(app(), "target", kFindDown | kFindMatchCase, ui);
  EXPECT_EQ(app().searchCaseSensitive, 1);
  EXPECT_EQ(app().lastSearchHit, 51u);
  View(100, 10);  // bar on 110
  DoFindNext(app(), "target", kFindDown, ui);
  EXPECT_EQ(app().lastSearchHit, 196u);
  // The bar cannot reach the hit: it stands low on the last screen.
  EXPECT_EQ(app().topLine, 180u);
  // Near the start of the listing the bar moves up to the hit.
  View(0, 10);
  DoFindNext(app(), "target", 0, ui);  // up from line 9
  EXPECT_EQ(app().lastSearchHit, 3u);
  EXPECT_EQ(app().topLine, 0u);
  EXPECT_EQ(app().barRowSetting, 2u);
}

TEST_F(FindNext, AMissIsReportedWithThreeBeeps) {
  View(0, 0);
  ui.scroller = 33;
  DoFindNext(app(), "absent", kFindDown, ui);
  EXPECT_EQ(app().lastSearchHit, 0u);
  EXPECT_TRUE(ui.hitsKeptClear.empty());
  EXPECT_EQ(app().topLine, 0u);
  EXPECT_EQ(app().searchLine, 33u);
  EXPECT_EQ(s.host.beeps, 3);
  EXPECT_EQ(ui.findMessages, std::vector<std::string>{" Text {absent} Not Found"});
  // With the dialog open the text becomes its caption.
  ui.findDialogOpen = true;
  DoFindNext(app(), "absent", 0, ui);
  EXPECT_EQ(ui.captions, std::vector<std::string>{" Text {absent} Not Found"});
  // Still the one message from the first search: with the dialog open the caption replaces the
  // message.
  EXPECT_EQ(ui.findMessages.size(), 1u);
  // A listing too long for the scroll bar's range: a position stands for
  // several lines, and the next search starts at the top line it means.
  app().scrollScale = 4;
  DoFindNext(app(), "absent", kFindDown, ui);
  // Scroll position times scale: 33 * 4 = 132.
  EXPECT_EQ(app().searchLine, 132u);
}

TEST_F(FindNext, ACancelIsReportedAsACancelNotAsAMiss) {
  // The cancel control is polled every 301 lines, so the fixture's 200 lines would end the scan
  // before the first poll.
  std::vector<TestLine> lines(2000, TestLine{kPlain, ":00401000 90   nop"});
  s.Write(lines);
  app().rowsOnScreen = 20;
  ui.cancelAtPoll = 1;
  DoFindNext(app(), "absent", kFindDown, ui);
  EXPECT_EQ(ui.findMessages, std::vector<std::string>{" Search Cancelled by User"});
  // One beep comes from the cancelled scan and three from Find Next's report.
  EXPECT_EQ(s.host.beeps, 1 + 3);
  // DoFindNext clears the flag that SearchListing set, so an old cancel does not colour the next
  // search's report.
  EXPECT_EQ(app().searchCancelled, 0);
}

TEST_F(FindNext, ABarPastTheEndOfAShorterListingReadsNothingBeyondIt) {
  // A view left from a longer listing: the arrays hold the 12 lines only.
  s.Write(kListing);
  app().rowsOnScreen = 20;
  View(40, 15);
  DoFindNext(app(), "target", kFindDown, ui);
  EXPECT_EQ(app().lastSearchHit, 0u);
  DoFindNext(app(), "last line", 0, ui);
  EXPECT_EQ(app().lastSearchHit, 12u);
  EXPECT_EQ(app().topLine, 0u);
  // All 12 lines fit in the 20 rows, so the top stays 0 and the bar goes down to the hit's own
  // row.
  EXPECT_EQ(app().barRowSetting, 11u);
}

}  // namespace

namespace {

// Boxes are left, top, right, bottom, and touching edges do not overlap: a window ending at 300 is
// clear of a line starting at 300. A window in the way goes above if its height fits there, as in
// 300 - 200 = 100, else below at 314. If neither fits, it goes against the screen edge on the
// roomier side, as in 768 - 760 = 8.
TEST(TopClearOfLine, AWindowOverTheHitsLineMovesAboveOrBelowIt) {
  const ScreenBox screen{0, 0, 1024, 768};
  const ScreenBox line{100, 300, 700, 314};  // the hit's row
  const struct {
    const char* what;
    ScreenBox window;
    int32_t top;
  } cases[] = {
      {"clear of the line, above", {0, 0, 400, 300}, 0},
      {"clear of the line, below", {0, 314, 400, 500}, 314},
      {"beside the line", {700, 250, 900, 400}, 250},
      {"over it, room above", {0, 250, 400, 450}, 100},
      {"over it from below, room above", {150, 313, 400, 413}, 200},
      {"over it, room below only", {0, 200, 400, 600}, 314},
      {"over it, room on neither side, more below", {0, 0, 400, 760}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TopClearOfLine(c.window, line, screen), c.top);
  }
  // Room on neither side, more above: against the top of the screen.
  EXPECT_EQ(TopClearOfLine({0, 0, 400, 740}, {0, 600, 700, 614}, screen), 0);
}

}  // namespace
