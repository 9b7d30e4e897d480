/*
 * Turns keys, clicks and scroller positions into changes of the view state, without calling the
 * window system itself. The key and click handlers update the state and return a request for the
 * caller to carry out. Page keys mostly ask for a scroller move and leave topLine alone; the next
 * SyncViewForPaint compares the scroller with lastScrollPos and moves topLine then. When the two
 * are equal, topLine leads and the scroller follows it. ListingPageBlock reads topLine and
 * rowsOnScreen, so it fits the screen once that paint step has run.
 */
#include "view_model.h"

#include <algorithm>

#include "listing_store.h"

namespace {

int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

// Callers subtract in 64 bits first, so 10 lines less 20 rows arrives here as -10 and becomes 0
// instead of wrapping.
uint32_t AtLeastZero(int64_t v) { return v < 0 ? 0u : static_cast<uint32_t>(v); }

bool ListingShown(const kesdrunState& app) {
  return app.listingLoaded && app.lineEntries != nullptr;
}

}  // namespace

// The product is formed in 64 bits, and halves round away from zero: 7 / 2 gives 4 and -7 / 2
// gives -4. c must not be 0.
int32_t RoundedMulDiv(int32_t a, int32_t b, int32_t c) {
  int64_t p = static_cast<int64_t>(a) * b;
  int64_t half = c / 2;
  return static_cast<int32_t>(p >= 0 ? (p + half) / c : (p - half) / c);
}

int32_t RowsInHeight(int32_t height, int32_t lineHeight) {
  if (height <= 0) return 0;
  return std::max(1, RoundedMulDiv(height, 1, lineHeight > 0 ? lineHeight : 1));
}

int32_t PartRowHeight(int32_t height, int32_t lineHeight) {
  if (lineHeight <= 0 || height < lineHeight) return 0;
  return height % lineHeight;
}

uint32_t MaxTopLine(const kesdrunState& app) {
  return AtLeastZero(static_cast<int64_t>(app.lineCount) - app.rowsOnScreen);
}

uint32_t LineOfScrollerPosition(const kesdrunState& app, int32_t scrollerPos) {
  const float scale = app.scrollScale >= 1.0f ? app.scrollScale : 1.0f;
  return AtLeastZero(static_cast<int64_t>(static_cast<double>(scrollerPos) * scale));
}

ViewRequest ListingKeyDown(kesdrunState& app, unsigned key, bool shift, bool ctrl,
                           int32_t scrollerPos) {
  ViewRequest r;
  if (!ListingShown(app)) return r;
  // Signed 64-bit copies let the differences below go negative for a short listing: 10 - 2 * 20 is
  // -30.
  const int64_t rows = app.rowsOnScreen;
  const int64_t lines = app.lineCount;
  const int64_t top = app.topLine;
  switch (key) {
    case kKeyUp:
      if (shift) {
        if (app.barRowSetting > 0 && rows > 0) --app.barRowSetting;
      } else if (app.topLine > 0) {
        --app.topLine;
      }
      r.repaint = true;
      break;
    case kKeyDown:
      if (shift) {
        if (static_cast<int64_t>(app.barRowSetting) < rows - 1) ++app.barRowSetting;
      } else if (top < lines - rows) {
        ++app.topLine;
      }
      r.repaint = true;
      break;
    case kKeyPageDown:
      if (top > lines - 2 * rows) {
        app.topLine = AtLeastZero(lines - rows);
      } else if (lines - 2 * rows > top && rows > 1) {
        r.moveScroller = true;
        // One row less than a page keeps a line in view. SyncViewForPaint recognises a page scroll
        // by this same distance, so the two must change together.
        r.scrollerTarget = scrollerPos + static_cast<int32_t>(rows - 1);
      }
      r.repaint = true;
      break;
    case kKeyPageUp:
      if (top <= rows) {
        app.topLine = 0;
      } else {
        r.moveScroller = true;
        r.scrollerTarget = scrollerPos > rows - 1 ? scrollerPos - static_cast<int32_t>(rows - 1) : 0;
      }
      r.repaint = true;
      break;
    case kKeyHome:
      app.topLine = 0;
      r.repaint = true;
      break;
    case kKeyEnd:
      // Stops 100 lines above the last full screen: 1000 lines and 20 rows give 880.
      app.topLine = AtLeastZero(lines - rows - 100);
      r.repaint = true;
      break;
    case kKeyRight: {
      // Commands are packed from slot 0, so a jump without a call still comes first.
      int n = 0;
      if (app.barCallValid) r.commands[n++] = kCmdExecuteCall;
      if (app.barJumpValid) r.commands[n++] = kCmdExecuteJump;
      break;
    }
    case kKeyLeft:
      if (ctrl) {
        if (app.canReturnFromJump) r.commands[0] = kCmdReturnFromJump;
      } else if (app.canReturnFromCall) {
        r.commands[0] = kCmdReturnFromCall;
      }
      break;
  }
  return r;
}

ViewRequest ListingClick(kesdrunState& app, int32_t x, int32_t y, bool shift,
                         uint32_t rowHeight, uint32_t charWidth) {
  ViewRequest r;
  // Zero would divide, and a negative y would turn into a huge row when cast.
  if (!ListingShown(app) || rowHeight == 0 || y < 0) return r;
  if (x >= 2 * Signed(charWidth)) return r;  // not in the margin
  if (app.lineCount == 0) return r;
  // Rows below the listing's end mark its last line.
  uint32_t line = std::min(static_cast<uint32_t>(y) / rowHeight + app.topLine, app.lineCount - 1);
  if (shift) {
    if (app.selectionStart == kNoSelection) return r;
    app.selectionEnd = line;
    if (app.selectionEnd < app.selectionStart) {
      app.selectionEnd = app.selectionStart;
      app.selectionStart = line;
    }
  } else if (line == app.selectionStart) {
    app.selectionStart = app.selectionEnd = kNoSelection;
  } else {
    app.selectionStart = app.selectionEnd = line;
  }
  r.repaint = true;
  return r;
}

ViewRequest ListingDoubleClick(kesdrunState& app, int32_t x, int32_t y, uint32_t rowHeight,
                               uint32_t charWidth) {
  ViewRequest r;
  if (!ListingShown(app) || rowHeight == 0 || y < 0) return r;
  if (x <= 2 * Signed(charWidth)) return r;  // in the margin
  // Not limited to the rows on screen here; the next SyncViewForPaint pulls it up to the last row.
  app.barRowSetting = static_cast<uint32_t>(y) / rowHeight;
  r.repaint = true;
  return r;
}

PageBlock ListingPageBlock(const kesdrunState& app, uint32_t capacity) {
  PageBlock b;
  const uint32_t top = app.topLine;
  if (!app.lineEntries || !app.lineLengths || top >= app.lineCount) return b;
  b.start = app.lineEntries[top] & kLineOffsetMask;
  // The last visible line, when any row is visible at all.
  uint32_t need = 0;
  // Exclusive end, summed in 64 bits so that a large top line cannot wrap.
  const uint64_t end = std::min<uint64_t>(uint64_t(top) + app.rowsOnScreen, app.lineCount);
  if (end > top) {
    const uint32_t last = static_cast<uint32_t>(end - 1);
    const uint64_t stop = uint64_t(app.lineEntries[last] & kLineOffsetMask) + app.lineLengths[last];
    if (stop > b.start) need = static_cast<uint32_t>(stop - b.start);
  }
  // Capacity is applied last, so it wins even when the visible rows need more.
  b.length = std::min(std::max(need, kPageReadSize), capacity);
  return b;
}

PaintSync SyncViewForPaint(kesdrunState& app, int32_t scrollerPos, const PaintArea& area) {
  PaintSync s;
  const float scale = app.scrollScale >= 1.0f ? app.scrollScale : 1.0f;
  app.scrollPos = scrollerPos;
  // Must be taken before lastScrollPos is overwritten, or every paint would look like a key move.
  app.scrollDelta = app.scrollPos - app.lastScrollPos;
  app.lastScrollPos = app.scrollPos;
  uint32_t provisional = LineOfScrollerPosition(app, scrollerPos);

  const int32_t lh = area.lineHeight > 0 ? area.lineHeight : 1;
  const int32_t rows = RowsInHeight(area.clientHeight, lh);
  // MaxTopLine reads this, so it has to be set before the range and the limit on topLine are
  // worked out.
  app.rowsOnScreen = static_cast<uint32_t>(rows);
  uint32_t lastRow = rows > 0 ? static_cast<uint32_t>(rows - 1) : 0;
  if (app.barRowSetting > lastRow) app.barRowSetting = lastRow;
  app.barRow = app.barRowSetting;

  const uint32_t maxTop = MaxTopLine(app);
  s.verticalRange = static_cast<int32_t>(static_cast<double>(maxTop) / scale);

  int64_t top = app.topLine;
  bool keyMove = app.scrollDelta == 0;
  if (!keyMove) {
    int32_t delta = app.scrollDelta;
    int32_t magnitude = delta < 0 ? -delta : delta;
    // A one-line scroll exposes a single strip: at the top edge when the view moved up, at the
    // bottom when it moved down.
    if (area.height == Signed(app.stripHeight) && app.stripHeight > 0) {
      top += area.top == 0 ? -1 : 1;
    } else if (magnitude + 1 == area.height / lh) {
      top += delta;
      int64_t perPage = static_cast<int64_t>(app.linesPerPrintPage) - 4;
      if (delta < 0 && perPage > 0 &&
          (top + 1) % perPage + rows - 1 > static_cast<int64_t>(app.linesPerPrintPage)) {
        top += 1;
      }
    } else {
      top = provisional;
    }
  }
  if (top < 0) top = 0;
  if (top > maxTop) top = maxTop;
  app.topLine = static_cast<uint32_t>(top);

  if (keyMove) {
    s.setScroller = true;
    s.scrollerPos = static_cast<int32_t>(static_cast<double>(app.topLine) / scale);
    // Stored as already seen, so the next paint does not take the scroller's new position for a
    // move by the user.
    app.lastScrollPos = s.scrollerPos;
    app.scrollPos = s.scrollerPos;
  }
  return s;
}
