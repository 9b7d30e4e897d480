/*
 * Stacks tool bar, caption and main list downward and pins the status bar to the bottom edge.
 * SplitState is read and rewritten on each call. The result therefore depends on the previous
 * layout as well as on the input.
 */
#include "frame_layout.h"

namespace suiteframe {

Layout LayoutFrame(const LayoutInput& in, SplitState& split) {
  Layout out;
  const int w = in.width, h = in.height;
  out.toolbarHeight = in.toolbarShown ? kToolbarHeight : 0;
  out.statusHeight = 0;
  if (in.statusShown) out.statusHeight = in.screenWidth > 800 ? kStatusHeightWide : kStatusHeightNarrow;

  out.toolbar = {0, 0, w, out.toolbarHeight};
  out.status = {0, h - out.statusHeight, w, out.statusHeight};

  int y = in.toolbarShown ? out.toolbarHeight + 7 : 8;
  out.caption = {8, y, w - 16, in.captionTextHeight};
  y += in.captionTextHeight + 4;

  const int noPanelHeight = out.statusHeight + 8;
  if (in.panelShown) {
    if (split.splitHeight == 0) split.splitHeight = 6 * split.lowerHeight;
    split.lowerHeight = split.splitHeight;
  } else {
    // Remember the panel's height; coming from the no-panel height itself
    // gives the first panel its default size.
    split.splitHeight = split.lowerHeight;
    // With a wide status bar, 24 + 8 = 32 gives a default of 192.
    if (split.splitHeight == noPanelHeight) split.splitHeight = 6 * noPanelHeight;
    split.lowerHeight = noPanelHeight;
  }
  // Only lowerHeight is clamped here; while a panel is shown, splitHeight keeps the wanted height,
  // which returns when the window grows.
  if (h - y - kMinimumMainList < split.lowerHeight) split.lowerHeight = h - y - kMinimumMainList;

  out.mainList = {8, y, w - 16, h - split.lowerHeight - y};
  if (in.panelShown)
    out.lowerList = {8, h - split.lowerHeight + 4, w - 16, split.lowerHeight - out.statusHeight - 12};
  return out;
}

}  // namespace suiteframe
