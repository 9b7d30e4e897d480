// TScroller: a window's scroll bars and its scroll position in units.
// The window draws by itself at the position; the scroller only repaints:
// a move of one vertical unit repaints the strip of one unit that it
// uncovers (at the top when moving up, at the bottom when moving down), any
// other move the whole client area. Each move is painted at once.
#pragma once

#include <windows.h>

class TWindow;

class TScroller {
 public:
  TScroller(TWindow* window, int xUnit, int yUnit, long xRange, long yRange);
  virtual ~TScroller() = default;

  void SetUnits(int xUnit, int yUnit);
  void SetRange(long xRange, long yRange);
  // Recomputes the page sizes from the window's client area.
  void SetPageSize();
  // Moves to (x, y), clamped to the ranges, and repaints.
  void ScrollTo(long x, long y);
  void ScrollBy(long dx, long dy) { ScrollTo(XPos + dx, YPos + dy); }
  // Sets the position (clamped) and the scroll bars without repainting.
  void SetPosition(long x, long y);
  void VScroll(UINT code);
  void HScroll(UINT code);

  TWindow* Window;
  long XPos = 0, YPos = 0;
  long XRange, YRange;
  int XUnit, YUnit;
  int XLine = 1, YLine = 1;
  int XPage = 1, YPage = 1;
  bool TrackMode = true;

 private:
  void UpdateBars();
  long Clamp(long v, long range) const { return v < 0 ? 0 : v > range ? range : v; }
};
