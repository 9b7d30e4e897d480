/*
 * Keeps a client window stretched over the frame and sends commands and their enablers to the
 * window with the focus. WindowProc treats a few messages itself, offers those without a table
 * entry to the application's table, and passes the rest to TWindow. Closing goes from CmExit
 * through WM_CLOSE to CanClose, then DestroyWindow, and ends the message loop if this was the main
 * window.
 */
#include "framewin.h"

#include "applicat.h"

DEFINE_RESPONSE_TABLE1(TFrameWindow, TWindow)
  EV_COMMAND(CM_EXIT, CmExit),
END_RESPONSE_TABLE;

TFrameWindow::TFrameWindow(TWindow* parent, const char* title, TWindow* client)
    : TWindow(parent, title), client_(client) {
  if (client_) {
    client_->Parent = this;
    // Made as a top-level window or not, the client becomes a child.
    client_->Attr.Style &= ~(WS_OVERLAPPEDWINDOW | WS_POPUP);
    // WS_CHILD may not be combined with WS_POPUP, so the top-level bits are cleared first.
    client_->Attr.Style |= WS_CHILD | WS_VISIBLE;
    AddChild(client_);
  }
}

void TFrameWindow::SetIcon(int resourceId) {
  HICON icon = ::LoadIconA(TApplication::hInstance, MAKEINTRESOURCEA(resourceId));
  if (Handle && icon) ::SendMessageA(Handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

void TFrameWindow::AssignMenu(int resourceId) {
  // Stored even when the window exists; before creation this is all that happens.
  Attr.Menu = resourceId;
  if (Handle) {
    HMENU menu = ::LoadMenuA(TApplication::hInstance, MAKEINTRESOURCEA(resourceId));
    HMENU old = ::GetMenu(Handle);
    ::SetMenu(Handle, menu);
    // SetMenu only detaches the old menu, so it must be destroyed here or its handle would leak.
    if (old) ::DestroyMenu(old);
  }
}

void TFrameWindow::SetupWindow() {
  TWindow::SetupWindow();
  LayoutClient();
}

void TFrameWindow::CmExit() { SendMessage(WM_CLOSE); }

void TFrameWindow::LayoutClient() {
  // WM_SIZE can arrive before the client window has been created.
  if (!client_ || !client_->Handle) return;
  TRect rc = GetClientRect();
  ::MoveWindow(client_->Handle, 0, 0, rc.right, rc.bottom, TRUE);
}

LRESULT TFrameWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  TApplication* app = GetApplication();
  switch (msg) {
    case WM_SIZE:
      LayoutClient();
      break;
    case WM_SETFOCUS:
      if (client_ && client_->Handle) {
        ::SetFocus(client_->Handle);
        // Returning here keeps the default handling from running after the focus has moved to the
        // client.
        return 0;
      }
      break;
    case WM_ENTERIDLE:
    case WM_INITMENU:
      // Sent, not queued: the application's filter sees them here.
      if (app) {
        MSG m{Handle, msg, wParam, lParam, 0, {0, 0}};
        if (app->ProcessAppMsg(m)) return 0;
      }
      break;
    case WM_INITMENUPOPUP: {
      if (HIWORD(lParam)) break;  // the system menu
      HMENU menu = reinterpret_cast<HMENU>(wParam);
      // A failed call gives -1, and the loop then does not run.
      int count = ::GetMenuItemCount(menu);
      for (int i = 0; i < count; ++i) {
        UINT id = ::GetMenuItemID(menu, i);
        // Separators report id 0 and items that open a submenu report -1; neither is a command to
        // ask about.
        if (id == 0 || id == static_cast<UINT>(-1)) continue;
        TCommandEnabler ce(id, Handle);
        RouteCommandEnable(ce);
        ::EnableMenuItem(menu, i, MF_BYPOSITION | (ce.IsEnabled() ? MF_ENABLED : MF_GRAYED));
      }
      return 0;
    }
    case WM_CLOSE: {
      // The main window asks the application, any other frame only itself.
      bool mayClose = (app && app->GetMainWindow() == this) ? app->CanClose() : CanClose();
      if (mayClose) ::DestroyWindow(Handle);
      // Returns 0 even when closing is refused, because the default handling of WM_CLOSE would
      // destroy the window.
      return 0;
    }
    case WM_DESTROY:
      if (app && app->GetMainWindow() == this) ::PostQuitMessage(0);
      break;
    default:
      // Messages the frame does not answer may be the application's.
      if (app && !Find(TResponseTableEntry::Message, msg, 0)) {
        if (const TResponseTableEntry* e = app->Find(TResponseTableEntry::Message, msg, 0)) {
          return e->handler(app, wParam, lParam);
        }
      }
      break;
  }
  return TWindow::WindowProc(msg, wParam, lParam);
}

TWindow* TFrameWindow::CommandTarget() {
  HWND focus = ::GetFocus();
  // Climbs from the focused control to the nearest window that has a TWindow object, so a plain
  // control inside a dialog resolves to its owner.
  for (HWND h = focus; h && h != Handle; h = ::GetParent(h)) {
    if (!::IsChild(Handle, h)) break;
    if (TWindow* w = FromHandle(h)) return w;
  }
  return this;
}

bool TFrameWindow::RouteCommand(UINT id) {
  TWindow* target = CommandTarget();
  // The qualified call avoids this override, which would otherwise find the same target and
  // recurse without end.
  return target == this ? TWindow::RouteCommand(id) : target->RouteCommand(id);
}

void TFrameWindow::RouteCommandEnable(TCommandEnabler& ce) {
  TWindow* target = CommandTarget();
  if (target == this) {
    TWindow::RouteCommandEnable(ce);
  } else {
    target->RouteCommandEnable(ce);
  }
}
