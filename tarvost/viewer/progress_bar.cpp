/*
 * Makes the 0 to 100 bar as a child of the listing window and ties it to the wait cursor while
 * text is copied. Begin opens both, Progress moves the bar if there is one, and End undoes both
 * and may be called repeatedly.
 */
#include "progress_bar.h"

#include <commctrl.h>

#include "applicat.h"
#include "kesdrun_window.h"
#include "sdi_dec_frame.h"
#include "viewer_state.h"

HWND CreateProgressBar(HWND listing, int width) {
  HWND bar = ::CreateWindowExA(0, PROGRESS_CLASSA, "Progress", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, width, 15,
                               listing, nullptr, TApplication::hInstance, nullptr);
  ::SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  ::SendMessageA(bar, PBM_SETSTEP, 2, 0);
  ::SendMessageA(bar, PBM_SETPOS, 1, 0);
  return bar;
}

CopyProgressWindow::~CopyProgressWindow() {
  // The listing window may have taken its child bar with it, so the handle is checked first.
  if (bar_ && ::IsWindow(bar_)) ::DestroyWindow(bar_);
}

void CopyProgressWindow::Begin() {
  // Ending an earlier run first keeps its wait cursor from being saved as the previous one.
  End();
  running_ = true;
  previousCursor_ = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  if (!view_.frame || !view_.client || !view_.client->Handle) return;
  RECT frameClient;
  ::GetClientRect(view_.frame->Handle, &frameClient);
  bar_ = CreateProgressBar(view_.client->Handle, frameClient.right);
  ::UpdateWindow(bar_);
}

void CopyProgressWindow::Progress(unsigned percent) {
  if (bar_) ::SendMessageA(bar_, PBM_SETPOS, percent, 0);
}

void CopyProgressWindow::End() {
  if (bar_) ::DestroyWindow(bar_);
  bar_ = nullptr;
  if (running_) ::SetCursor(previousCursor_);
  running_ = false;
}
