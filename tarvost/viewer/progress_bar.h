// The progress bar of long work along the top of the listing window (the
// listing pass's and the listing text copy's), and the copy's window side.
#pragma once

#include <windows.h>

#include "win32_host.h"

struct ViewerState;

// A bordered progress bar "Progress" at the top of listing, width pixels
// wide and 15 high: range 0 to 100, step 2, at 1.
HWND CreateProgressBar(HWND listing, int width);

// While the listing text is copied: the bar, as wide as the frame's client
// area, and the wait cursor.
class CopyProgressWindow : public CopyUi {
 public:
  explicit CopyProgressWindow(ViewerState& view) : view_(view) {}
  ~CopyProgressWindow() override;
  void Begin() override;
  void Progress(unsigned percent) override;
  void End() override;

  HWND ProgressBar() const { return bar_; }

 private:
  ViewerState& view_;
  HWND bar_ = nullptr;
  HCURSOR previousCursor_ = nullptr;
  bool running_ = false;
};
