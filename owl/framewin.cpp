#include "framewin.h"

#include "applicat.h"

TFrameWindow::TFrameWindow(TWindow* parent, const char* title, TWindow* client)
    : TWindow(parent, title), client_(client) {
  if (client_) {
    client_->Parent = this;
    client_->Attr.Style = WS_CHILD | WS_VISIBLE;
    AddChild(client_);
  }
}

void TFrameWindow::SetIcon(int resourceId) {
  HICON icon = ::LoadIconA(TApplication::hInstance, MAKEINTRESOURCEA(resourceId));
  if (Handle && icon) ::SendMessageA(Handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

void TFrameWindow::AssignMenu(int resourceId) {
  Attr.Menu = resourceId;
  if (Handle) {
    HMENU menu = ::LoadMenuA(TApplication::hInstance, MAKEINTRESOURCEA(resourceId));
    HMENU old = ::GetMenu(Handle);
    ::SetMenu(Handle, menu);
    if (old) ::DestroyMenu(old);
  }
}

void TFrameWindow::LayoutClient() {
  if (!client_ || !client_->Handle) return;
  RECT rc;
  ::GetClientRect(Handle, &rc);
  ::MoveWindow(client_->Handle, 0, 0, rc.right, rc.bottom, TRUE);
}

LRESULT TFrameWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      LayoutClient();
      break;
    case WM_SETFOCUS:
      if (client_ && client_->Handle) {
        ::SetFocus(client_->Handle);
        return 0;
      }
      break;
    case WM_INITMENUPOPUP: {
      // Ask each item's enabler before the pop-up shows.
      HMENU menu = reinterpret_cast<HMENU>(wParam);
      int count = ::GetMenuItemCount(menu);
      for (int i = 0; i < count; ++i) {
        UINT id = ::GetMenuItemID(menu, i);
        if (id == 0 || id == static_cast<UINT>(-1)) continue;
        TCommandEnabler ce(id);
        if (RouteCommandEnable(ce) && ce.WasHandled()) {
          ::EnableMenuItem(menu, i, MF_BYPOSITION | (ce.IsEnabled() ? MF_ENABLED : MF_GRAYED));
        }
      }
      return 0;
    }
    case WM_CLOSE: {
      TApplication* app = GetApplication();
      bool mayClose = (app && app->GetMainWindow() == this) ? app->CanClose() : CanClose();
      if (mayClose) ::DestroyWindow(Handle);
      return 0;
    }
    case WM_DESTROY: {
      TApplication* app = GetApplication();
      if (app && app->GetMainWindow() == this) ::PostQuitMessage(0);
      break;
    }
  }
  return TWindow::WindowProc(msg, wParam, lParam);
}

// Commands reach the window with the focus first, then its parents up to
// this frame, then the application.
bool TFrameWindow::RouteCommand(UINT id) {
  HWND focus = ::GetFocus();
  if (focus && focus != Handle && ::IsChild(Handle, focus)) {
    if (auto* w = reinterpret_cast<TWindow*>(::GetWindowLongPtrA(focus, GWLP_USERDATA))) {
      if (w != this) return w->RouteCommand(id);
    }
  }
  return TWindow::RouteCommand(id);
}

bool TFrameWindow::RouteCommandEnable(TCommandEnabler& ce) {
  HWND focus = ::GetFocus();
  if (focus && focus != Handle && ::IsChild(Handle, focus)) {
    if (auto* w = reinterpret_cast<TWindow*>(::GetWindowLongPtrA(focus, GWLP_USERDATA))) {
      if (w != this) return w->RouteCommandEnable(ce);
    }
  }
  return TWindow::RouteCommandEnable(ce);
}
