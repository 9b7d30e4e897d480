// Points, sizes and rectangles with the helpers windows and painting use.
#pragma once

#include <windows.h>

struct TPoint : POINT {
  TPoint(int px = 0, int py = 0) {
    x = px;
    y = py;
  }
};

struct TSize : SIZE {
  TSize(int w = 0, int h = 0) {
    cx = w;
    cy = h;
  }
};

struct TRect : RECT {
  TRect() : RECT{0, 0, 0, 0} {}
  TRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  TRect(const RECT& r) : RECT(r) {}  // NOLINT: a RECT is a TRect
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const TRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const TRect& o) const { return !(*this == o); }
};
