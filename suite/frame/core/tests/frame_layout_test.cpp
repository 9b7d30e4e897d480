/*
 * Checks the frame's layout arithmetic with plain numbers and no windows. Each test fills a
 * LayoutInput, passes it to LayoutFrame with a SplitState and compares the rectangles that come
 * back. The SplitState carries over from one call to the next, so the number and order of layouts
 * before a panel appears are part of what is tested.
 */
#include <gtest/gtest.h>

#include "frame_layout.h"

namespace {

using namespace suiteframe;

// The toolbar and status bar flags keep LayoutInput's own defaults; the expected heights count on
// both bars being shown.
LayoutInput Window(int width, int height, bool panel = false, int screen = 1024) {
  LayoutInput in;
  in.width = width;
  in.height = height;
  in.screenWidth = screen;
  in.panelShown = panel;
  in.captionTextHeight = 16;
  return in;
}

TEST(LayoutFrame, ToolbarStatusCaptionAndListsWithoutPanel) {
  SplitState split;
  Layout l = LayoutFrame(Window(600, 500), split);
  EXPECT_EQ(l.toolbarHeight, 27);
  EXPECT_EQ(l.statusHeight, 24);
  EXPECT_EQ(l.toolbar.y, 0);
  EXPECT_EQ(l.toolbar.width, 600);
  EXPECT_EQ(l.status.y, 476);
  EXPECT_EQ(l.status.height, 24);
  EXPECT_EQ(l.caption.x, 8);
  EXPECT_EQ(l.caption.y, 34);
  // 600 less 8 pixels on each side.
  EXPECT_EQ(l.caption.width, 584);
  EXPECT_EQ(l.caption.height, 16);
  EXPECT_EQ(l.mainList.y, 34 + 16 + 4);
  EXPECT_EQ(l.mainList.width, 584);
  // The status bar's 24 pixels plus the 8 above it.
  EXPECT_EQ(split.lowerHeight, 32);
  EXPECT_EQ(l.mainList.bottom(), l.status.y - 8);  // 8 pixels above the status bar
}

TEST(LayoutFrame, StatusBarHeightFollowsTheScreenWidth) {
  struct Case {
    int screen;
    bool statusShown;
    // 800 is the last width with the low status bar and 801 the first with the high one.
    int height;
  } cases[] = {{1024, true, 24}, {801, true, 24}, {800, true, 20}, {640, true, 20}, {1024, false, 0}};
  for (const auto& c : cases) {
    SplitState split;
    LayoutInput in = Window(600, 500, false, c.screen);
    in.statusShown = c.statusShown;
    Layout l = LayoutFrame(in, split);
    EXPECT_EQ(l.statusHeight, c.height) << c.screen;
    EXPECT_EQ(split.lowerHeight, c.height + 8) << c.screen;
  }
}

TEST(LayoutFrame, WithoutToolbarTheCaptionStartsAtEight) {
  SplitState split;
  LayoutInput in = Window(600, 500);
  in.toolbarShown = false;
  Layout l = LayoutFrame(in, split);
  EXPECT_EQ(l.toolbarHeight, 0);
  EXPECT_EQ(l.caption.y, 8);
  // 8 above the caption, 16 of caption text and 4 below it.
  EXPECT_EQ(l.mainList.y, 28);
}

TEST(LayoutFrame, FirstPanelTakesSixTimesTheNoPanelArea) {
  for (int screen : {1024, 800}) {
    SplitState split;
    LayoutFrame(Window(600, 600, false, screen), split);  // the window's first layouts
    LayoutFrame(Window(600, 600, false, screen), split);
    Layout l = LayoutFrame(Window(600, 600, true, screen), split);
    // Six times the area without a panel: 6 x (24 + 8) = 192 on a wide screen, 6 x (20 + 8) = 168
    // on a narrow one.
    int expected = screen > 800 ? 192 : 168;
    EXPECT_EQ(split.lowerHeight, expected);
    EXPECT_EQ(l.mainList.height, 600 - expected - l.mainList.y);
    EXPECT_EQ(l.lowerList.y, 600 - expected + 4);  // a 4-pixel gap for the splitter
    // The 12 are the 4-pixel gap above the list and the 8 pixels below it.
    EXPECT_EQ(l.lowerList.height, expected - l.statusHeight - 12);
    EXPECT_EQ(l.lowerList.bottom(), l.status.y - 8);
  }
  // Only one layout before the panel: the split is still 0 and takes 6 x the
  // lower area.
  SplitState split;
  LayoutFrame(Window(600, 600), split);
  LayoutFrame(Window(600, 600, true), split);
  EXPECT_EQ(split.lowerHeight, 192);
}

TEST(LayoutFrame, StoredSplitIsKeptAcrossHidingThePanel) {
  SplitState split;
  LayoutFrame(Window(600, 600), split);
  split.splitHeight = 150;  // read from the settings, or dragged
  Layout l = LayoutFrame(Window(600, 600, true), split);
  EXPECT_EQ(split.lowerHeight, 150);
  // 600 - 150 + 4.
  EXPECT_EQ(l.lowerList.y, 454);
  LayoutFrame(Window(600, 600), split);  // panel hidden
  EXPECT_EQ(split.splitHeight, 150);
  EXPECT_EQ(split.lowerHeight, 32);
  LayoutFrame(Window(600, 600, true), split);
  EXPECT_EQ(split.lowerHeight, 150);
}

TEST(LayoutFrame, MainListKeepsFortyPixels) {
  SplitState split;
  LayoutFrame(Window(600, 600), split);
  Layout l = LayoutFrame(Window(600, 100, true), split);
  EXPECT_EQ(l.mainList.height, 40);
  // The list starts at 54, so only 100 - 54 - 40 = 6 pixels are left for the lower area.
  EXPECT_EQ(split.lowerHeight, 100 - l.mainList.y - 40);
  EXPECT_EQ(split.splitHeight, 192);  // the panel's own height is kept
  // Without a panel too.
  SplitState other;
  l = LayoutFrame(Window(600, 80), other);
  // The list would end up at 80 - 32 - 54 = -6 pixels; the minimum wins even though it then
  // reaches below the window.
  EXPECT_EQ(l.mainList.height, 40);
}

}  // namespace
