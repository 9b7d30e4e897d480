// Find Text and Find Next: the modeless find dialog, F3 and the tool bar's
// Find Next, and the window side of every search (search_window.h).
#include <algorithm>

#include "kesdrun_app.h"
#include "kesdrun_window.h"
#include "reference_lists.h"
#include "scroller.h"
#include "sdi_dec_frame.h"

namespace {

// Moves the mouse pointer by dy pixels (to where it is for dy 0, which
// makes the window under it set its cursor again).
void NudgeMousePointer(int dy) {
  POINT p;
  if (::GetCursorPos(&p)) ::SetCursorPos(p.x, p.y + dy);
}

}  // namespace

void kesdrunApp::CeFindText(TCommandEnabler& ce) { ce.Enable(listingLoaded && workFile); }

void kesdrunApp::CmFindText() {
  // One find dialog exists at a time, and the command does nothing while it is open.
  if (findDialog || !listingLoaded || !workFile) return;
  findData.Flags |= findFlags;
  findDialog = new TFindDialog(frame, findData);
  if (!findDialog->Create()) {
    // The pointer has to go back to null here, or the test at the top would refuse every later
    // Find Text.
    delete findDialog;
    findDialog = nullptr;
    return;
  }
  // SearchWindowUi takes this handle, not findDialog, as the sign that the dialog is open.
  findDialogWindow = findDialog->Handle;
}

LRESULT kesdrunApp::EvFindMsg(WPARAM, LPARAM param) {
  if (!findDialog) return 0;
  // This brings the message's flags and text into findData, so it must come before the test for
  // FR_DIALOGTERM.
  findDialog->UpdateData(param);
  if (findData.Flags & FR_DIALOGTERM) {
    // Closed: the dialog destroys its window itself. This holds whatever
    // else has changed, so a later Find Text opens it again.
    delete findDialog;
    findDialog = nullptr;
    findDialogWindow = nullptr;
    return 0;
  }
  if (!workFile || !listingLoaded) return 0;
  searchUi.SetFindCaption("Searching...");
  DoFindNext(*this, findData.FindWhat.data(), findData.Flags, searchUi);
  return 0;
}

void kesdrunApp::CeFindNext(TCommandEnabler& ce) {
  ce.Enable(findActive && workFile && listingLoaded && findData.FindWhat[0] != '\0');
}

void kesdrunApp::CmFindNext() {
  if (!findActive || !workFile || !listingLoaded) return;
  if (findDialog) searchUi.SetFindCaption("Searching...");
  DoFindNext(*this, findData.FindWhat.data(), findData.Flags, searchUi);
}

void kesdrunApp::CmFindNextButton() {
  // The pointer leaves the button, and the search waits for the next
  // command-enabling pass, outside the click.
  NudgeMousePointer(26);
  findNextPending = 1;
}

void kesdrunApp::CeFindNextButton(TCommandEnabler& ce) {
  CeFindNext(ce);
  if (findNextPending) {
    // The request is cleared before the search, since a message box shown by the search can run
    // this enabler again, and a flag still set would start a second search inside the first.
    // CmFindNext repeats the listing tests, so a request with no listing left is dropped.
    findNextPending = 0;
    CmFindNext();
  }
}

// Chooses the window whose messages CancelPressed will poll. The result is false when that is the
// find dialog's button and true for a list's own button or the temporary one.
bool SearchWindowUi::BeginScan(ReferenceKind kind) {
  // Starting again without an end in between would otherwise leave an old temporary button on
  // screen and lists hidden.
  EndScan();
  if (app_.findDialogWindow) {
    control_ = ::GetDlgItem(app_.findDialogWindow, IDCANCEL);
    return false;
  }
  if (kind != ReferenceKind::None) {
    kesdrunApp::ListSlot list = app_.ListOf(kind);
    // The list may have been closed since its entry was picked; the scan then falls through to the
    // temporary button.
    if (*list.open && *list.window) {
      control_ = ::GetDlgItem(*list.window, ListInfoOf(kind).cancelSearchId);
      return true;
    }
  }
  for (ReferenceKind k : kListsInHidingOrder) {
    kesdrunApp::ListSlot list = app_.ListOf(k);
    if (*list.open && *list.window) {
      ::ShowWindow(*list.window, SW_HIDE);
      // Only lists open at this moment are recorded, so EndScan does not bring up one that the
      // user had closed.
      hidden_.push_back(*list.window);
    }
  }
  HWND listing = app_.client ? app_.client->Handle : nullptr;
  TRect area = app_.frame ? app_.frame->GetClientRect() : TRect();
  // For a client area of 600 by 400, x is 300 - 80 = 220 and y is 200 - 30 = 170, which centres
  // the 160 wide button and puts it 10 pixels above the middle. In a very small frame both stop at
  // 0.
  const int x = std::max(0, static_cast<int>(area.Width() / 2) - 80);
  const int y = std::max(0, static_cast<int>(area.Height() / 2) - 30);
  temporary_ = ::CreateWindowExA(WS_EX_TOPMOST, "Button", "Cancel Find Next",
                                 WS_VISIBLE | WS_CHILD | WS_BORDER, x, y, 160, 40, listing,
                                 nullptr, TApplication::hInstance, nullptr);
  // The button is painted at once, not when the scan first polls its messages.
  if (temporary_) ::UpdateWindow(temporary_);
  // If the button could not be created this is null, and the scan runs without a way to cancel it.
  control_ = temporary_;
  return true;
}

// Takes at most one message from the control on each call, so a scan has to call it repeatedly. A
// left button press counts as the cancel and is not dispatched, so the control itself never
// handles that click.
bool SearchWindowUi::CancelPressed() {
  MSG msg;
  if (!control_ || !::PeekMessageA(&msg, control_, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_LBUTTONDOWN) return true;
  // The control's other messages (its painting, the mouse passing over it)
  // are handled as usual.
  ::TranslateMessage(&msg);
  ::DispatchMessageA(&msg);
  return false;
}

// Can be called with no scan under way: the handles are nulled and the record emptied, so a second
// call does nothing. BeginScan and the destructor rely on this.
void SearchWindowUi::EndScan() {
  if (temporary_) ::DestroyWindow(temporary_);
  temporary_ = nullptr;
  control_ = nullptr;
  for (HWND list : hidden_) {
    // A list may have been destroyed during the scan, hence the test; SW_SHOWNA shows the others
    // without taking the activation.
    if (::IsWindow(list)) ::ShowWindow(list, SW_SHOWNA);
  }
  hidden_.clear();
}

void SearchWindowUi::SetBusy(bool busy) {
  if (!app_.client) return;
  app_.client->SetCursor(nullptr, busy ? IDC_WAIT : IDC_ARROW);
  // The pointer is set to its own position so that the new cursor shows without the user moving
  // the mouse.
  NudgeMousePointer(0);
}

void SearchWindowUi::Repaint() {
  if (app_.client) app_.client->Invalidate(true);
}

int32_t SearchWindowUi::ScrollerPosition() {
  return app_.scroller ? static_cast<int32_t>(app_.scroller->YPos) : 0;
}

bool SearchWindowUi::FindDialogOpen() { return app_.findDialogWindow != nullptr; }

void SearchWindowUi::SetFindCaption(const char* text) {
  if (!app_.findDialogWindow) return;
  ::SetWindowTextA(app_.findDialogWindow, text);
  ::UpdateWindow(app_.findDialogWindow);
}

void SearchWindowUi::ShowFindMessage(const char* text) {
  ::MessageBoxA(app_.client ? app_.client->Handle : nullptr, text, "Find Next Message", MB_OK);
}

void SearchWindowUi::ShowReferenceMessage(ReferenceKind owner, const char* text,
                                          const char* caption) {
  HWND window = app_.frameWindowHandle;
  // The box belongs to the list searched from when that has a window, otherwise to the frame.
  if (owner != ReferenceKind::None && *app_.ListOf(owner).window) {
    window = *app_.ListOf(owner).window;
  }
  ::MessageBoxA(window, text, caption, MB_OK);
}

namespace {

ScreenBox BoxOf(const RECT& r) { return ScreenBox{r.left, r.top, r.right, r.bottom}; }

}  // namespace

void SearchWindowUi::KeepClearOfHit(uint32_t line) {
  HWND listing = app_.client ? app_.client->Handle : nullptr;
  if (!listing || line < app_.topLine || line - app_.topLine >= app_.rowsOnScreen) return;
  // The hit's row across the listing window, on the screen.
  RECT client;
  ::GetClientRect(listing, &client);
  POINT at{0, static_cast<LONG>((line - app_.topLine) * app_.stripHeight)};
  ::ClientToScreen(listing, &at);
  const ScreenBox row{at.x, at.y, at.x + client.right, at.y + static_cast<int32_t>(app_.stripHeight)};
  RECT work;
  if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
    // If the work area cannot be read, the whole primary screen stands in for it.
    work = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  std::vector<HWND> windows = {app_.findDialogWindow};
  for (ReferenceKind kind : kListsInHidingOrder) windows.push_back(*app_.ListOf(kind).window);
  for (HWND window : windows) {
    // Handles of closed windows are null here, and lists hidden for a scan are not moved.
    if (!window || !::IsWindowVisible(window)) continue;
    RECT r;
    ::GetWindowRect(window, &r);
    const int32_t top = TopClearOfLine(BoxOf(r), row, BoxOf(work));
    // Only the top changes: size, stacking order and activation stay, so typing goes on in the
    // same window.
    if (top != r.top) ::SetWindowPos(window, nullptr, r.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}
