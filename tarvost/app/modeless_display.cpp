/*
 * Fills list boxes and runs a modeless dialog whose object outlives its window. Open creates the
 * window or raises the existing one, while OK, Cancel and the close box all lead to CloseDisplay.
 * The open flag belongs to the caller and becomes 1 only after creation succeeds.
 */
#include "modeless_display.h"

void FillListBox(HWND list, const std::vector<std::string>& rows) {
  ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& row : rows) {
    ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(list, nullptr, TRUE);
}

DEFINE_RESPONSE_TABLE1(ModelessDisplay, TDialog)
  EV_COMMAND(IDOK, CloseDisplay),
  EV_COMMAND(IDCANCEL, CloseDisplay),
  EV_MESSAGE(WM_CLOSE, EvClose),
END_RESPONSE_TABLE;

ModelessDisplay::ModelessDisplay(TWindow* parent, int resourceId, int32_t* openFlag)
    : TDialog(parent, resourceId), openFlag_(openFlag) {}

bool ModelessDisplay::Open() {
  if (Handle) {
    Show(SW_SHOWNORMAL);
    ::SetActiveWindow(Handle);
    return false;
  }
  if (!Create()) return false;
  Show(SW_SHOWNORMAL);
  if (openFlag_) *openFlag_ = 1;
  return true;
}

void ModelessDisplay::CloseDisplay() {
  // Only the window goes; the object stays, so a later Open can create the window again.
  if (Handle) ::DestroyWindow(Handle);
  if (openFlag_) *openFlag_ = 0;
}

LRESULT ModelessDisplay::EvClose(WPARAM, LPARAM) {
  CloseDisplay();
  // Zero reports the message as handled.
  return 0;
}
