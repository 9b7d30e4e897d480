#include "window.h"

#include "applicat.h"

TWindow::TWindow(TWindow* parent, const char* title) : Parent(parent), Title(title ? title : "") {
  if (parent) {
    Attr.Style = WS_CHILD | WS_VISIBLE;
    parent->AddChild(this);
  } else {
    Attr.Style = WS_OVERLAPPEDWINDOW;
  }
}

TWindow::~TWindow() {
  // Children belong to their parent, as their windows do.
  for (TWindow* child : children_) delete child;
  children_.clear();
  if (Handle && ::IsWindow(Handle)) {
    ::SetWindowLongPtrA(Handle, GWLP_USERDATA, 0);
    ::DestroyWindow(Handle);
  }
}

TApplication* TWindow::GetApplication() const { return TApplication::Current(); }

void TWindow::GetWindowClass(WNDCLASSA& wc) {
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = StdWndProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = TApplication::hInstance;
  wc.hIcon = nullptr;
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = GetClassName();
}

bool TWindow::RegisterClassOnce() {
  WNDCLASSA existing;
  if (::GetClassInfoA(TApplication::hInstance, GetClassName(), &existing)) return true;
  WNDCLASSA wc = {};
  GetWindowClass(wc);
  return ::RegisterClassA(&wc) != 0;
}

bool TWindow::Create() {
  if (Handle) return true;
  if (!RegisterClassOnce()) return false;
  HMENU menu = nullptr;
  if (Parent) {
    menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(Attr.Id));
  } else if (Attr.Menu) {
    menu = ::LoadMenuA(TApplication::hInstance, MAKEINTRESOURCEA(Attr.Menu));
  }
  HWND h = ::CreateWindowExA(Attr.ExStyle, GetClassName(), Title.c_str(), Attr.Style, Attr.X,
                             Attr.Y, Attr.W, Attr.H, Parent ? Parent->Handle : nullptr, menu,
                             TApplication::hInstance, this);
  if (!h) return false;
  for (TWindow* child : children_) {
    if (!child->Create()) return false;
  }
  SetupWindow();
  return true;
}

LRESULT CALLBACK TWindow::StdWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TWindow* self = reinterpret_cast<TWindow*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self && msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    self = static_cast<TWindow*>(cs->lpCreateParams);
    if (self) {
      self->Handle = hwnd;
      ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  }
  if (!self) return ::DefWindowProcA(hwnd, msg, wParam, lParam);
  LRESULT result = self->WindowProc(msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->Handle = nullptr;
  }
  return result;
}

LRESULT TWindow::DefaultProcessing(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcA(Handle, msg, wParam, lParam);
}

LRESULT TWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (const TResponseTableEntry* e = Find(TResponseTableEntry::Message, msg, 0)) {
    return e->handler(this, wParam, lParam);
  }
  switch (msg) {
    case WM_COMMAND:
      if (RouteCommand(LOWORD(wParam))) return 0;
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(Handle, &ps);
      Paint(dc, ps.fErase != FALSE, ps.rcPaint);
      ::EndPaint(Handle, &ps);
      return 0;
    }
    case WM_DESTROY:
      CleanupWindow();
      break;
  }
  return DefaultProcessing(msg, wParam, lParam);
}

bool TWindow::RouteCommand(UINT id) {
  for (TWindow* w = this; w; w = w->Parent) {
    if (const TResponseTableEntry* e = w->Find(TResponseTableEntry::Command, WM_COMMAND, id)) {
      e->handler(w, 0, 0);
      return true;
    }
  }
  TApplication* app = GetApplication();
  if (app) {
    if (const TResponseTableEntry* e = app->Find(TResponseTableEntry::Command, WM_COMMAND, id)) {
      e->handler(app, 0, 0);
      return true;
    }
  }
  return false;
}

bool TWindow::RouteCommandEnable(TCommandEnabler& ce) {
  for (TWindow* w = this; w; w = w->Parent) {
    if (const TResponseTableEntry* e =
            w->Find(TResponseTableEntry::CommandEnable, 0, ce.GetId())) {
      e->enabler(w, ce);
      return true;
    }
  }
  TApplication* app = GetApplication();
  if (app) {
    if (const TResponseTableEntry* e =
            app->Find(TResponseTableEntry::CommandEnable, 0, ce.GetId())) {
      e->enabler(app, ce);
      return true;
    }
  }
  return false;
}

bool TWindow::IdleAction(long idleCount) {
  bool more = false;
  for (TWindow* child : children_) more |= child->IdleAction(idleCount);
  return more;
}

void TWindow::SetCaption(const char* text) {
  Title = text ? text : "";
  if (Handle) ::SetWindowTextA(Handle, Title.c_str());
}

int TWindow::MessageBox(const char* text, const char* caption, UINT type) {
  return ::MessageBoxA(Handle, text, caption ? caption : Title.c_str(), type);
}
