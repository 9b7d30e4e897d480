// Where the children of a suite program's main window go for a given client
// size: tool bar, status bar, caption line, main list and lower panel.
#pragma once

namespace suiteframe {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  int bottom() const { return y + height; }
};

struct LayoutInput {
  int width = 0, height = 0;  // client area
  int screenWidth = 0;        // decides the status bar's height
  bool toolbarShown = true;
  bool statusShown = true;
  bool panelShown = false;    // version or key panel
  int captionTextHeight = 0;  // text height of the caption's default font
};

// The split between the main list and the lower area. Kept by the window
// between layouts: the lower area's height of the last layout, and the
// height the lower area takes when a panel is shown.
struct SplitState {
  int lowerHeight = 0;
  int splitHeight = 0;
};

struct Layout {
  int toolbarHeight = 0;
  int statusHeight = 0;
  Rect toolbar, status, caption, mainList, lowerList;
};

constexpr int kToolbarHeight = 27;
constexpr int kStatusHeightWide = 24;    // screens wider than 800 pixels
constexpr int kStatusHeightNarrow = 20;
constexpr int kMinimumMainList = 40;

// Places every child and updates the split. Sizes may come out negative for
// windows too small to hold everything; callers show such children as empty.
Layout LayoutFrame(const LayoutInput& in, SplitState& split);

}  // namespace suiteframe
