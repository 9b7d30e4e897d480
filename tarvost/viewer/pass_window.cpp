/*
 * Keeps a long pass cancellable by looking at the message queue by hand between its steps. Begin
 * changes the frame's style and puts the bar and the button in the listing window; Poll then
 * handles waiting messages and returns true once the user has confirmed a cancel. By that time
 * RestoreFrame has removed both controls and cleared running_, so a following End does nothing.
 */
#include "pass_window.h"

#include <commctrl.h>

#include "applicat.h"
#include "kesdrun_window.h"
#include "progress_bar.h"
#include "sdi_dec_frame.h"
#include "statusba.h"
#include "viewer_state.h"

namespace {
// RDW_INVALIDATE | RDW_ERASE | RDW_FRAME
constexpr UINT kRedrawFrame = 0x405;
}  // namespace

PassWindow::~PassWindow() {
  // The listing window may have gone first and taken its children with it, hence the IsWindow
  // checks.
  if (button_ && ::IsWindow(button_)) ::DestroyWindow(button_);
  if (bar_ && ::IsWindow(bar_)) ::DestroyWindow(bar_);
}

HWND PassWindow::Frame() const { return view_.frame ? view_.frame->Handle : nullptr; }

HWND PassWindow::Listing() const { return view_.client ? view_.client->Handle : nullptr; }

void PassWindow::Begin() {
  HWND frame = Frame(), listing = Listing();
  // Without both windows running_ stays as it was, and no controls are created.
  if (!frame || !listing) return;
  running_ = true;
  ::SetWindowLongA(frame, GWL_STYLE, static_cast<LONG>(kStyleDuringPass));
  ::RedrawWindow(frame, nullptr, nullptr, kRedrawFrame);
  ::UpdateWindow(frame);

  CreateBar();
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER;

  RECT frameClient;
  ::GetClientRect(frame, &frameClient);
  // Centred by half the button's width and height, then shifted 65 pixels left and down: an 800 by
  // 600 client gives 260, 350. A small frame is held at 0.
  int x = frameClient.right / 2 - 75 - 65;
  int y = frameClient.bottom / 2 - 15 + 65;
  button_ = ::CreateWindowExA(0, "Button", "Cancel Disassembly", style, x < 0 ? 0 : x,
                              y < 0 ? 0 : y, 150, 30, listing, nullptr, TApplication::hInstance,
                              nullptr);
  ::UpdateWindow(listing);
  ::UpdateWindow(button_);
  // Set back by one interval so that the first Poll looks at once.
  lastPoll_ = tickCount() - kPollInterval;
}

// The progress bar along the top of the listing window, at its start.
void PassWindow::CreateBar() {
  HWND listing = Listing();
  if (!listing) return;
  RECT listingRect;
  ::GetClientRect(listing, &listingRect);
  bar_ = CreateProgressBar(listing, listingRect.right);
}

void PassWindow::NewBar() {
  if (!running_) return;
  EndBar();
  CreateBar();
  if (HWND listing = Listing()) ::UpdateWindow(listing);
}

void PassWindow::EndBar() {
  if (bar_) ::DestroyWindow(bar_);
  // Progress tests this handle, so it does nothing until NewBar makes another bar.
  bar_ = nullptr;
}

void PassWindow::Progress(unsigned percent) {
  if (bar_) ::SendMessageA(bar_, PBM_SETPOS, percent, 0);
}

void PassWindow::Status(const char* text) {
  if (HWND listing = Listing()) ::UpdateWindow(listing);
  if (view_.statusBar) {
    view_.statusBar->SetText(text);
    view_.statusBar->UpdateWindow();
  }
}

bool PassWindow::Poll() {
  if (!running_) return false;
  DWORD now = tickCount();
  // Unsigned subtraction stays right when the tick counter wraps to 0.
  if (now - lastPoll_ < kPollInterval) return false;
  lastPoll_ = now;

  MSG m;
  if (button_ && ::PeekMessageA(&m, button_, 0, 0, PM_REMOVE)) {
    // The press is taken here and not dispatched. After a "No" the pass goes on, and the frame
    // still gets its turn below.
    if (m.message == WM_LBUTTONDOWN) {
      if (ConfirmCancel()) return true;
    } else {
      // The button's own messages (painting, the mouse) keep it usable.
      ::DispatchMessageA(&m);
    }
  }
  HandleFrameMessage();
  return false;
}

bool PassWindow::ConfirmCancel() {
  ::SendMessageA(button_, BM_SETSTATE, 1, 0);
  ::MessageBeep(0xFFFFFFFF);
  // The button is drawn pressed for as long as this question is open.
  int answer = TApplication::Current()->MessageBox(Frame(), "Cancel Disassembly?", "Confirm Cancel",
                                                  MB_YESNO | MB_ICONQUESTION);
  ::SendMessageA(button_, BM_SETSTATE, 0, 0);
  if (answer != IDYES) return false;
  RestoreFrame();
  if (view_.statusBar) {
    view_.statusBar->SetText("Disassembly Cancelled by User - Select a File for Disassembly");
    view_.statusBar->UpdateWindow();
  }
  return true;
}

void PassWindow::HandleFrameMessage() {
  HWND frame = Frame();
  MSG m;
  // PM_REMOVE takes the message off the queue, so what the switch does not forward is lost.
  if (!frame || !::PeekMessageA(&m, frame, 0, 0, PM_REMOVE)) return;
  switch (m.message) {
    case WM_NCLBUTTONDOWN:
      // The frame can be moved and minimised while the pass runs.
      if (m.wParam == HTCAPTION || m.wParam == HTMINBUTTON) {
        ::SendMessageA(frame, m.message, m.wParam, m.lParam);
      }
      break;
    case WM_SYSCOMMAND:
      ::SendMessageA(frame, m.message, m.wParam, m.lParam);
      break;
    case WM_NCPAINT:
    // Painting at once clears the update region; otherwise the paint message would keep coming
    // back.
    case WM_PAINT:
      ::RedrawWindow(frame, nullptr, nullptr, kRedrawFrame);
      ::UpdateWindow(frame);
      break;
    default:
      break;  // dropped: no other work of the frame while the pass runs
  }
}

void PassWindow::RestoreFrame() {
  if (button_) ::DestroyWindow(button_);
  if (bar_) ::DestroyWindow(bar_);
  // Cleared so that Progress and the destructor leave the destroyed windows alone.
  button_ = bar_ = nullptr;
  running_ = false;
  if (HWND frame = Frame()) {
    ::SetWindowLongA(frame, GWL_STYLE, static_cast<LONG>(kFrameStyle));
    ::RedrawWindow(frame, nullptr, nullptr, kRedrawFrame);
    ::UpdateWindow(frame);
  }
}

void PassWindow::End() {
  if (running_) RestoreFrame();
}
