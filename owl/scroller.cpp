/*
 * Keeps a window's scroll position in units and matches the scroll bars and the painting to it.
 * Scroll bar codes reach VScroll() and HScroll(), which turn them into a target for ScrollTo();
 * that limits it to the range, updates the bars and repaints. Without a window handle the position
 * is still kept, but bars and page sizes are left alone. SetPageSize() depends on the client area
 * and the units, so it has to run again when the client area changes.
 */
#include "scroller.h"

#include "window.h"

TScroller::TScroller(TWindow* window, int xUnit, int yUnit, long xRange, long yRange)
    : Window(window), XRange(xRange), YRange(yRange), XUnit(xUnit), YUnit(yUnit) {
  SetPageSize();
  UpdateBars();
}

void TScroller::SetUnits(int xUnit, int yUnit) {
  // A unit below 1 becomes 1, as the unit is a divisor in SetPageSize().
  XUnit = xUnit > 0 ? xUnit : 1;
  YUnit = yUnit > 0 ? yUnit : 1;
  SetPageSize();
}

void TScroller::SetRange(long xRange, long yRange) {
  XRange = xRange < 0 ? 0 : xRange;
  YRange = yRange < 0 ? 0 : yRange;
  // A smaller range may leave the old position beyond its end.
  XPos = Clamp(XPos, XRange);
  YPos = Clamp(YPos, YRange);
  UpdateBars();
}

void TScroller::SetPageSize() {
  if (!Window || !Window->Handle) return;
  TRect r = Window->GetClientRect();
  XPage = XUnit > 0 ? r.Width() / XUnit : 1;
  // A vertical page is one line short, so a line stays in view: a height of 300 with unit 16 gives
  // 18 - 1 = 17. The minimum of 1 below keeps paging from standing still in a tiny window.
  YPage = YUnit > 0 ? r.Height() / YUnit - 1 : 1;
  if (XPage < 1) XPage = 1;
  if (YPage < 1) YPage = 1;
}

// Moves the position and the bars without repainting; ScrollTo() is the one that repaints.
void TScroller::SetPosition(long x, long y) {
  XPos = Clamp(x, XRange);
  YPos = Clamp(y, YRange);
  UpdateBars();
}

void TScroller::ScrollTo(long x, long y) {
  x = Clamp(x, XRange);
  y = Clamp(y, YRange);
  // Compared after limiting, so scrolling on at either end of the range causes no repaint.
  long dx = x - XPos, dy = y - YPos;
  if (dx == 0 && dy == 0) return;
  // Stored before UpdateWindow(), which can paint at once and must find the new position.
  XPos = x;
  YPos = y;
  UpdateBars();
  if (!Window || !Window->Handle) return;
  TRect client = Window->GetClientRect();
  if (dx == 0 && (dy == 1 || dy == -1)) {
    TRect strip = client;
    if (dy < 0) {
      strip.bottom = strip.top + YUnit;
    } else {
      strip.top = strip.bottom - YUnit;
    }
    Window->InvalidateRect(strip, false);
  } else {
    Window->Invalidate(false);
  }
  Window->UpdateWindow();
}

void TScroller::UpdateBars() {
  if (!Window || !Window->Handle) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  // SIF_DISABLENOSCROLL greys out a bar with nothing to scroll instead of hiding it, so the client
  // area keeps its size.
  si.fMask = SIF_RANGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  si.nMax = static_cast<int>(YRange);
  si.nPos = static_cast<int>(YPos);
  ::SetScrollInfo(Window->Handle, SB_VERT, &si, TRUE);
  si.nMax = static_cast<int>(XRange);
  si.nPos = static_cast<int>(XPos);
  ::SetScrollInfo(Window->Handle, SB_HORZ, &si, TRUE);
}

namespace {
// Asks the bar itself because the scroll message carries only 16 bits of the position, too few for
// a range above 65535.
long TrackPosition(HWND hwnd, int bar) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_TRACKPOS;
  return ::GetScrollInfo(hwnd, bar, &si) ? si.nTrackPos : 0;
}
}  // namespace

void TScroller::VScroll(UINT code) {
  switch (code) {
    case SB_LINEUP: ScrollBy(0, -YLine); break;
    case SB_LINEDOWN: ScrollBy(0, YLine); break;
    case SB_PAGEUP: ScrollBy(0, -YPage); break;
    case SB_PAGEDOWN: ScrollBy(0, YPage); break;
    case SB_TOP: ScrollTo(XPos, 0); break;
    case SB_BOTTOM: ScrollTo(XPos, YRange); break;
    case SB_THUMBTRACK:
      // With TrackMode the contents follow the thumb while it is dragged; otherwise they move
      // once, when it is released.
      if (TrackMode) ScrollTo(XPos, TrackPosition(Window->Handle, SB_VERT));
      break;
    case SB_THUMBPOSITION:
      if (!TrackMode) ScrollTo(XPos, TrackPosition(Window->Handle, SB_VERT));
      break;
  }
}

void TScroller::HScroll(UINT code) {
  switch (code) {
    case SB_LINELEFT: ScrollBy(-XLine, 0); break;
    case SB_LINERIGHT: ScrollBy(XLine, 0); break;
    case SB_PAGELEFT: ScrollBy(-XPage, 0); break;
    case SB_PAGERIGHT: ScrollBy(XPage, 0); break;
    case SB_LEFT: ScrollTo(0, YPos); break;
    // The range is itself the last valid position, so the far end is XRange and not XRange less a
    // page.
    case SB_RIGHT: ScrollTo(XRange, YPos); break;
    case SB_THUMBTRACK:
      if (TrackMode) ScrollTo(TrackPosition(Window->Handle, SB_HORZ), YPos);
      break;
    case SB_THUMBPOSITION:
      if (!TrackMode) ScrollTo(TrackPosition(Window->Handle, SB_HORZ), YPos);
      break;
  }
}
