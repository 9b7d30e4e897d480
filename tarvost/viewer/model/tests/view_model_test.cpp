// Keys, clicks and the paint's bookkeeping over the view model.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "listing_store.h"
#include "memory_host.h"
#include "view_model.h"

namespace {

// Each test gets a fresh state over an in-memory host, with a listing marked as loaded, so the
// handlers can be called without a window.
class ViewModel : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<kesdrunState>(host);
    // The handlers treat a null lineEntries as no listing, so the arrays must exist even though
    // these tests put nothing in them.
    ASSERT_TRUE(AllocateLineArrays(*app, 8000 * 8, nullptr));
    app->listingLoaded = 1;
    // At scale 1 a scroller position and a line number are the same; the test that needs them to
    // differ sets 2.
    app->scrollScale = 1.0f;
    // The page-up adjustment takes 4 off this and so works with printed pages of 56 lines.
    app->linesPerPrintPage = 60;
  }
  // Leaves the selection and the scroller fields alone, so they carry over between calls within
  // one test.
  void View(uint32_t lines, uint32_t rows, uint32_t top, uint32_t bar = 0) {
    app->lineCount = lines;
    app->rowsOnScreen = rows;
    app->topLine = top;
    app->barRowSetting = bar;
  }
  // Declared before app, which is built over it: members are destroyed in reverse order, so the
  // host outlives the state.
  MemoryHost host;
  std::unique_ptr<kesdrunState> app;
};

// One key press: the view before it, the scroller position passed in, and the state and request
// expected after it. wantTarget is compared only when wantMove is true.
struct KeyCase {
  const char* what;
  uint32_t lines, rows, top, bar;
  unsigned key;
  bool shift;
  int32_t scroller;
  uint32_t wantTop, wantBar;
  bool wantMove;
  int32_t wantTarget;
};

// Away from the ends, page keys leave topLine as it was and ask for a scroller move, which a later
// paint turns into lines. With 1000 lines and 20 rows, page down from 100 asks for 100 + 19 = 119
// and page up for 100 - 19 = 81. From 970, past 1000 - 40 = 960, page down sets topLine to 980
// itself. End gives 1000 - 20 - 100 = 880.
TEST_F(ViewModel, KeysMoveTheTopLineTheBarAndTheScrollerAsTheListingAllows) {
  const KeyCase cases[] = {
      {"down", 1000, 20, 0, 0, kKeyDown, false, 0, 1, 0, false, 0},
      {"down at the last screen", 1000, 20, 980, 0, kKeyDown, false, 980, 980, 0, false, 0},
      {"down, listing shorter than the window", 10, 20, 0, 0, kKeyDown, false, 0, 0, 0, false, 0},
      {"up", 1000, 20, 5, 0, kKeyUp, false, 5, 4, 0, false, 0},
      {"up at the top", 1000, 20, 0, 0, kKeyUp, false, 0, 0, 0, false, 0},
      {"shift+down", 1000, 20, 7, 3, kKeyDown, true, 7, 7, 4, false, 0},
      {"shift+down on the last row", 1000, 20, 7, 19, kKeyDown, true, 7, 7, 19, false, 0},
      {"shift+up on row 0", 1000, 20, 7, 0, kKeyUp, true, 7, 7, 0, false, 0},
      {"shift+up", 1000, 20, 7, 5, kKeyUp, true, 7, 7, 4, false, 0},
      {"page down", 1000, 20, 100, 0, kKeyPageDown, false, 100, 100, 0, true, 119},
      {"page down in the last two screens", 1000, 20, 970, 0, kKeyPageDown, false, 970, 980, 0,
       false, 0},
      {"page down at the start of the last two screens", 1000, 20, 960, 0, kKeyPageDown, false,
       960, 960, 0, false, 0},
      {"page down, listing shorter than the window", 10, 20, 0, 0, kKeyPageDown, false, 0, 0, 0,
       false, 0},
      {"page up near the top", 1000, 20, 20, 0, kKeyPageUp, false, 20, 0, 0, false, 0},
      {"page up", 1000, 20, 100, 0, kKeyPageUp, false, 100, 100, 0, true, 81},
      {"page up, scroller below a page", 1000, 20, 100, 0, kKeyPageUp, false, 10, 100, 0, true, 0},
      {"home", 1000, 20, 500, 0, kKeyHome, false, 500, 0, 0, false, 0},
      {"end", 1000, 20, 5, 0, kKeyEnd, false, 5, 880, 0, false, 0},
      {"end, listing shorter than a screen and 100 lines", 100, 20, 0, 0, kKeyEnd, false, 0, 0, 0,
       false, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets all the view fields the keys work on again, so no case depends on the one before it.
    View(c.lines, c.rows, c.top, c.bar);
    ViewRequest r = ListingKeyDown(*app, c.key, c.shift, false, c.scroller);
    EXPECT_EQ(app->topLine, c.wantTop);
    EXPECT_EQ(app->barRowSetting, c.wantBar);
    EXPECT_EQ(r.moveScroller, c.wantMove);
    if (c.wantMove) {
      EXPECT_EQ(r.scrollerTarget, c.wantTarget);
    }
    EXPECT_TRUE(r.repaint);
    EXPECT_LE(app->topLine, MaxTopLine(*app));
  }
}

// Right can return two commands, the call first. Left returns one at most: with Ctrl the return
// from a jump, without it the return from a call.
TEST_F(ViewModel, RightAndLeftRunTheCommandsTheirVerdictsAllow) {
  View(1000, 20, 0);
  EXPECT_EQ(ListingKeyDown(*app, kKeyRight, false, false, 0).commands[0], 0u);
  app->barCallValid = 1;
  app->barJumpValid = 1;
  ViewRequest r = ListingKeyDown(*app, kKeyRight, false, false, 0);
  EXPECT_EQ(r.commands[0], kCmdExecuteCall);
  EXPECT_EQ(r.commands[1], kCmdExecuteJump);
  EXPECT_EQ(ListingKeyDown(*app, kKeyLeft, false, true, 0).commands[0], 0u);
  app->canReturnFromJump = 1;
  EXPECT_EQ(ListingKeyDown(*app, kKeyLeft, false, true, 0).commands[0], kCmdReturnFromJump);
  app->canReturnFromCall = 1;
  // Both return flags are set by now, so the missing Ctrl alone decides for the call.
  EXPECT_EQ(ListingKeyDown(*app, kKeyLeft, false, false, 0).commands[0], kCmdReturnFromCall);
}

TEST_F(ViewModel, KeysAndClicksDoNothingWithoutAListing) {
  View(1000, 20, 5, 3);
  // The line arrays stay allocated, so the flag alone has to stop the handlers.
  app->listingLoaded = 0;
  EXPECT_FALSE(ListingKeyDown(*app, kKeyDown, false, false, 0).repaint);
  EXPECT_FALSE(ListingClick(*app, 1, 20, false, 13, 7).repaint);
  EXPECT_EQ(app->topLine, 5u);
  EXPECT_EQ(app->selectionStart, kNoSelection);
}

// With a character width of 7 the margin covers x below 14. The steps build on each other: a click
// starts from the selection the one before it left.
TEST_F(ViewModel, MarginClicksSelectLinesForPrinting) {
  View(1000, 20, 100);
  // Rows are drawn every 13 pixels: y 130 is row 10, not row 10 of 12-pixel rows (10.8).
  ASSERT_TRUE(ListingClick(*app, 3, 130, false, 13, 7).repaint);
  EXPECT_EQ(app->selectionStart, 110u);
  EXPECT_EQ(app->selectionEnd, 110u);
  // Shift+click above the start: the clicked line becomes the start.
  ListingClick(*app, 3, 26, true, 13, 7);
  EXPECT_EQ(app->selectionStart, 102u);
  EXPECT_EQ(app->selectionEnd, 110u);
  // Shift+click below extends the end.
  ListingClick(*app, 3, 13 * 15, true, 13, 7);
  EXPECT_EQ(app->selectionStart, 102u);
  EXPECT_EQ(app->selectionEnd, 115u);
  // A plain click on the start line clears the selection.
  ListingClick(*app, 3, 26, false, 13, 7);
  EXPECT_EQ(app->selectionStart, kNoSelection);
  EXPECT_EQ(app->selectionEnd, kNoSelection);
  // Shift+click without a selection, and clicks right of the margin, do nothing.
  EXPECT_FALSE(ListingClick(*app, 3, 26, true, 13, 7).repaint);
  EXPECT_FALSE(ListingClick(*app, 14, 26, false, 13, 7).repaint);
  EXPECT_EQ(app->selectionStart, kNoSelection);
}

TEST_F(ViewModel, MarginClicksBelowTheListingMarkItsLastLine) {
  View(30, 20, 20);  // rows 10 to 19 lie below the listing's end
  ListingClick(*app, 3, 13 * 5, false, 13, 7);
  EXPECT_EQ(app->selectionStart, 25u);
  ListingClick(*app, 3, 13 * 18, true, 13, 7);
  EXPECT_EQ(app->selectionEnd, 29u);
  ListingClick(*app, 3, 13 * 12, false, 13, 7);
  EXPECT_EQ(app->selectionStart, 29u);
  EXPECT_EQ(app->selectionEnd, 29u);
}

// For a double click the pixel at 2 * 7 = 14 still belongs to the margin, whereas ListingClick
// already leaves it out.
TEST_F(ViewModel, DoubleClickPutsTheBarOnTheClickedRowOutsideTheMargin) {
  View(1000, 20, 100, 4);
  EXPECT_FALSE(ListingDoubleClick(*app, 10, 130, 13, 7).repaint);
  EXPECT_EQ(app->barRowSetting, 4u);
  EXPECT_FALSE(ListingDoubleClick(*app, 14, 130, 13, 7).repaint);  // the margin's edge
  EXPECT_TRUE(ListingDoubleClick(*app, 15, 130, 13, 7).repaint);
  EXPECT_EQ(app->barRowSetting, 10u);
}

// A paint of the whole 20-row client (13-pixel rows).
PaintArea Whole() { return PaintArea{260, 13, 0, 260}; }

TEST_F(ViewModel, PaintAfterAKeyPutsTheScrollerAtTheTopLine) {
  // The row count starts at 0: the paint has to work it out as 260 / 13 = 20.
  View(100000, 0, 1234, 30);
  app->scrollScale = 2.0f;
  // The same position as the one passed in below means the scroller did not move, so the paint
  // keeps topLine and asks for position 1234 / 2 = 617.
  app->lastScrollPos = 500;
  PaintSync s = SyncViewForPaint(*app, 500, Whole());
  EXPECT_EQ(app->rowsOnScreen, 20u);
  EXPECT_EQ(app->barRowSetting, 19u);  // pulled up to the last row
  EXPECT_EQ(app->barRow, 19u);
  EXPECT_TRUE(s.setScroller);
  EXPECT_EQ(s.scrollerPos, 617);
  EXPECT_EQ(app->lastScrollPos, 617);
  EXPECT_EQ(s.verticalRange, (100000 - 20) / 2);
  EXPECT_EQ(app->topLine, 1234u);
}

// The kind of move is read from the painted area and the distance: a 13-pixel strip is one line, a
// full area with a distance of 19 is a page of 20 rows, and anything else is the thumb.
TEST_F(ViewModel, PaintTurnsScrollerMovesIntoTheTopLine) {
  app->stripHeight = 13;
  struct Case {
    const char* what;
    uint32_t top;
    int32_t last, now;
    PaintArea area;
    uint32_t want;
  } cases[] = {
      {"one line down (bottom strip)", 100, 100, 101, {260, 13, 247, 13}, 101},
      {"one line up (top strip)", 100, 100, 99, {260, 13, 0, 13}, 99},
      {"one line up at the first line", 0, 1, 0, {260, 13, 0, 13}, 0},
      {"a page down", 100, 100, 119, Whole(), 119},
      {"a page up", 80, 80, 61, Whole(), 61},
      // Back into the last rows of a printed page (56 lines): one line further.
      {"a page up ending near a page's end", 70, 70, 51, Whole(), 52},
      {"thumb tracking", 100, 100, 700, Whole(), 700},
      {"thumb past the listing's end", 100, 100, 5000, Whole(), 980},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View(1000, 20, c.top);
    app->lastScrollPos = c.last;
    PaintSync s = SyncViewForPaint(*app, c.now, c.area);
    EXPECT_EQ(app->topLine, c.want);
    EXPECT_FALSE(s.setScroller);
    // The raw position is kept even where topLine was cut, as with 5000 and 980.
    EXPECT_EQ(app->lastScrollPos, c.now);
  }
}

// The row count rounds while the part row is a remainder: 288 / 14 is about 20.57, counted as 21,
// and 288 - 20 * 14 leaves 8 pixels.
TEST(ListingRows, AnAreaShowsWholeRowsAndAtLeastOne) {
  const struct {
    int32_t height, lineHeight;
    int32_t rows, partRow;
  } cases[] = {
      {280, 14, 20, 0},   // whole rows
      {288, 14, 21, 8},   // a part row, given up
      {294, 14, 21, 0},
      {288, 924, 1, 0},   // rows higher than the area: one, cut, stays
      {14, 14, 1, 0},
      {13, 14, 1, 0},
      {0, 14, 0, 0},      // nothing shows (a minimised frame)
      {-5, 14, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " / " + std::to_string(c.lineHeight));
    EXPECT_EQ(RowsInHeight(c.height, c.lineHeight), c.rows);
    EXPECT_EQ(PartRowHeight(c.height, c.lineHeight), c.partRow);
  }
}

TEST_F(ViewModel, ARowHigherThanTheWindowIsTheOneRowAndTheBarsRow) {
  View(1000, 20, 100, 3);
  app->lastScrollPos = 0;
  SyncViewForPaint(*app, 0, PaintArea{288, 924, 0, 288});
  EXPECT_EQ(app->rowsOnScreen, 1u);
  EXPECT_EQ(app->barRow, 0u);
  EXPECT_EQ(MaxTopLine(*app), 999u);
}

TEST_F(ViewModel, AListingShorterThanTheWindowStaysAtItsFirstLine) {
  View(12, 0, 7);  // e.g. the window grew since the last paint
  app->lastScrollPos = 0;
  PaintSync s = SyncViewForPaint(*app, 0, Whole());
  EXPECT_EQ(s.verticalRange, 0);
  // 12 - 20 is below zero, so the highest top line is 0 and the paint pulls topLine back from 7.
  EXPECT_EQ(app->topLine, 0u);
  EXPECT_EQ(MaxTopLine(*app), 0u);
  // Thumb moves cannot take it past the listing either.
  s = SyncViewForPaint(*app, 40, Whole());
  EXPECT_EQ(app->topLine, 0u);
}

}  // namespace

namespace {

// ListingPageBlock does not look at listingLoaded, so this fixture leaves it alone; the tests fill
// the offset and length arrays instead.
class PageBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<kesdrunState>(host);
    ASSERT_TRUE(AllocateLineArrays(*app, 8000 * 8, nullptr));
  }
  // `lines` lines of `length` characters each, CR LF after every one.
  void Listing(uint32_t lines, uint8_t length) {
    app->lineCount = lines;
    for (uint32_t i = 0; i < lines; ++i) {
      app->lineEntries[i] = i * (length + 2u);
      app->lineLengths[i] = length;
    }
  }
  MemoryHost host;
  std::unique_ptr<kesdrunState> app;
};

// Twenty 40-character lines need 19 * 42 + 40 = 838 bytes, so the 16,384 minimum decides. A
// hundred 255-character lines need 99 * 257 + 255 = 25,698, which is more. A smaller capacity
// overrides both.
TEST_F(PageBlockTest, OneScreenIsOneBlockNeverLargerThanItsBuffer) {
  const struct {
    const char* what;
    uint32_t lines;
    uint8_t length;
    uint32_t top, rows, capacity;
    uint32_t wantStart, wantLength;
  } cases[] = {
      {"a screen of short lines", 1000, 40, 10, 20, 65535, 420, 16384},
      {"long lines need more than 16 KB", 1000, 255, 0, 100, 65535, 0, 99 * 257 + 255},
      {"the buffer is the limit", 1000, 255, 0, 100, 300, 0, 300},
      {"a buffer smaller than 16 KB", 1000, 40, 0, 20, 1000, 0, 1000},
      {"a listing shorter than the window", 5, 40, 0, 20, 65535, 0, 16384},
      // A window too low for a whole row still reads from the top line.
      {"no row on screen", 1000, 40, 0, 0, 65535, 0, 16384},
      {"no row on screen, further down", 1000, 40, 7, 0, 65535, 294, 16384},
      {"top line past the listing", 1000, 40, 1000, 20, 65535, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Listing(c.lines, c.length);
    app->topLine = c.top;
    app->rowsOnScreen = c.rows;
    PageBlock b = ListingPageBlock(*app, c.capacity);
    EXPECT_EQ(b.start, c.wantStart);
    EXPECT_EQ(b.length, c.wantLength);
  }
}

}  // namespace
