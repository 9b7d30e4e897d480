// The listing view's keys, clicks and paint bookkeeping over the view
// model (topLine, barRowSetting, rowsOnScreen, the selection and the
// scroller position). The window side turns the requests into scroller
// moves, repaints and commands.
#pragma once

#include <cstdint>

#include "app_state.h"
#include "tarvost_res.h"

// Virtual keys the listing answers (the platform's values).
enum : unsigned {
  kKeyPageUp = 0x21,
  kKeyPageDown = 0x22,
  kKeyEnd = 0x23,
  kKeyHome = 0x24,
  kKeyLeft = 0x25,
  kKeyUp = 0x26,
  kKeyRight = 0x27,
  kKeyDown = 0x28,
};

// Commands the Right and Left keys run.
constexpr uint32_t kCmdExecuteJump = CM_EXECUTEJUMP;
constexpr uint32_t kCmdExecuteCall = CM_EXECUTECALL;
constexpr uint32_t kCmdReturnFromCall = CM_RETURNFROMCALL;
constexpr uint32_t kCmdReturnFromJump = CM_RETURNFROMJUMP;

struct ViewRequest {
  bool repaint = false;
  // Move the scroller's vertical position to scrollerTarget.
  bool moveScroller = false;
  int32_t scrollerTarget = 0;
  // Commands to run, in order (0: none).
  uint32_t commands[2] = {0, 0};
};

// The last line that may stand in the top row: lineCount - rowsOnScreen,
// never below 0 (a listing shorter than the window starts at line 0).
uint32_t MaxTopLine(const kesdrunState& app);

// The listing line at a vertical scroller position: a listing longer than
// the scroll bar's range has scrollScale lines to a position.
uint32_t LineOfScrollerPosition(const kesdrunState& app, int32_t scrollerPos);

// A key pressed in the listing window. scrollerPos is the scroller's
// vertical position now.
ViewRequest ListingKeyDown(kesdrunState& app, unsigned key, bool shift, bool ctrl,
                           int32_t scrollerPos);

// A left click at (x, y) of the listing window. The row is y / rowHeight
// (rows are drawn every rowHeight pixels); the margin is x < 2 charWidth.
ViewRequest ListingClick(kesdrunState& app, int32_t x, int32_t y, bool shift,
                         uint32_t rowHeight, uint32_t charWidth);
// A double click: right of the margin it puts the bar on the clicked row.
ViewRequest ListingDoubleClick(kesdrunState& app, int32_t x, int32_t y, uint32_t rowHeight,
                               uint32_t charWidth);

// What a screen paint sees: the client height, the line height and the
// area being painted (its top and height).
struct PaintArea {
  int32_t clientHeight = 0;
  int32_t lineHeight = 0;
  int32_t top = 0;
  int32_t height = 0;
};

struct PaintSync {
  bool setScroller = false;  // put the scroller at scrollerPos (no repaint)
  int32_t scrollerPos = 0;
  int32_t verticalRange = 0;
};

// The paint's bookkeeping: takes the scroller position, derives the rows
// on screen and the bar row, the scroll range, and brings topLine in step
// with the scroller (a key move, a one-line scroll, a page scroll or thumb
// tracking). topLine ends within the listing.
PaintSync SyncViewForPaint(kesdrunState& app, int32_t scrollerPos, const PaintArea& area);

// The block of the work file that one screen of rows is cut from: it
// starts at the offset of topLine and holds 16,384 bytes, or what the
// visible rows need when that is more, but never more than `capacity` (the
// buffer it is read into). Empty when topLine lies past the listing.
struct PageBlock {
  uint32_t start = 0;
  uint32_t length = 0;
};
constexpr uint32_t kPageReadSize = 16384;
PageBlock ListingPageBlock(const kesdrunState& app, uint32_t capacity);

// Rounded a * b / c, as the platform's MulDiv (c > 0).
int32_t RoundedMulDiv(int32_t a, int32_t b, int32_t c);

// The rows a listing area of `height` pixels shows, with rows of
// `lineHeight` pixels: the rounded quotient, but at least one while any of
// the area is visible, however high the rows.
int32_t RowsInHeight(int32_t height, int32_t lineHeight);

// The part of a row at the bottom of a listing area, which the frame gives
// up so that the area shows whole rows; 0 when the area is lower than one
// row (that row stays, cut, rather than the area going).
int32_t PartRowHeight(int32_t height, int32_t lineHeight);
