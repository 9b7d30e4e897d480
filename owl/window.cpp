/*
 * Ties a TWindow object to its window through a window property and turns messages into handler
 * calls. StdWndProc finds the object and calls WindowProc, which tries the response table, then
 * the built-in cases, then the default procedure. Commands and their enablers look for a handler
 * from the window up through its parents and last in the application. A parent owns its children:
 * Create makes their windows after its own, and the destructor deletes them.
 */
#include "window.h"

#include <algorithm>

#include "applicat.h"
#include "scroller.h"

namespace {
// The window property that leads from a window to its object.
constexpr const char* kObjectProperty = "TvOwlObject";
}  // namespace

TWindow::TWindow(TWindow* parent, const char* title) : Parent(parent), Title(title ? title : "") {
  if (parent) {
    Attr.Style = WS_CHILD | WS_VISIBLE;
    parent->AddChild(this);
  } else {
    Attr.Style = WS_OVERLAPPEDWINDOW;
  }
}

TWindow::~TWindow() {
  delete Scroller;
  Scroller = nullptr;
  // Children belong to their parent, as their windows do.
  std::vector<TWindow*> children;
  // Each child's destructor calls RemoveChild on this window; emptying the list first keeps that
  // from changing the vector being walked.
  children.swap(children_);
  for (TWindow* child : children) delete child;
  if (Parent) Parent->RemoveChild(this);
  // With the property gone, messages sent during destruction no longer reach this half-destroyed
  // object, so CleanupWindow is not called from here. A control gets its own procedure back to
  // handle its end.
  if (Handle && ::IsWindow(Handle)) {
    ::RemovePropA(Handle, kObjectProperty);
    if (defaultProc_ != ::DefWindowProcA) {
      ::SetWindowLongPtrA(Handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultProc_));
    }
    ::DestroyWindow(Handle);
  }
}

void TWindow::RemoveChild(TWindow* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

TApplication* TWindow::GetApplication() const { return TApplication::Current(); }

TWindow* TWindow::FromHandle(HWND hwnd) {
  return hwnd ? static_cast<TWindow*>(::GetPropA(hwnd, kObjectProperty)) : nullptr;
}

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
  // Objects of one class name share a registration, so GetWindowClass of the first one created
  // decides for all.
  if (::GetClassInfoA(TApplication::hInstance, GetClassName(), &existing)) return true;
  WNDCLASSA wc = {};
  GetWindowClass(wc);
  return ::RegisterClassA(&wc) != 0;
}

void TWindow::Attach(HWND hwnd) {
  Handle = hwnd;
  ::SetPropA(hwnd, kObjectProperty, this);
}

void TWindow::Detach() {
  if (Handle) ::RemovePropA(Handle, kObjectProperty);
  Handle = nullptr;
}

bool TWindow::Create() {
  if (Handle) return true;
  bool predefined = IsPredefinedClass();
  if (!predefined && !RegisterClassOnce()) return false;
  HMENU menu = nullptr;
  if (Parent) {
    // For a child window, CreateWindowEx takes the control id in the menu argument.
    menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(Attr.Id));
  } else if (Attr.Menu) {
    menu = ::LoadMenuA(TApplication::hInstance, MAKEINTRESOURCEA(Attr.Menu));
  }
  // A window of our own class gets its object here, for StdWndProc to attach at WM_NCCREATE. A
  // predefined control starts on its own procedure, so it is attached and subclassed afterwards
  // and its creation messages bypass WindowProc.
  HWND h = ::CreateWindowExA(Attr.ExStyle, GetClassName(), Title.c_str(), Attr.Style, Attr.X,
                             Attr.Y, Attr.W, Attr.H, Parent ? Parent->Handle : nullptr, menu,
                             TApplication::hInstance, predefined ? nullptr : this);
  if (!h) return false;
  if (predefined) {
    Attach(h);
    defaultProc_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StdWndProc)));
  }
  // Walks a copy, since creating a child may change the list. A child that fails ends Create
  // before SetupWindow, which can therefore count on the children's handles.
  for (TWindow* child : std::vector<TWindow*>(children_)) {
    if (!child->Create()) return false;
  }
  SetupWindow();
  return true;
}

LRESULT CALLBACK TWindow::StdWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TWindow* self = FromHandle(hwnd);
  // Earlier messages, such as WM_GETMINMAXINFO, find no object and go to DefWindowProc.
  if (!self && msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    self = static_cast<TWindow*>(cs->lpCreateParams);
    if (self) self->Attach(hwnd);
  }
  if (!self) return ::DefWindowProcA(hwnd, msg, wParam, lParam);
  // Handlers can cause nested messages; restoring the outer one lets DefaultProcessing() without
  // arguments still pass on the right message afterwards.
  MSG saved = self->current_;
  self->current_ = MSG{hwnd, msg, wParam, lParam, 0, {0, 0}};
  LRESULT result = self->WindowProc(msg, wParam, lParam);
  self->current_ = saved;
  if (msg == WM_NCDESTROY) {
    ::RemovePropA(hwnd, kObjectProperty);
    // The last message a window gets; clearing the handle lets Create make a new window for the
    // same object.
    self->Handle = nullptr;
  }
  return result;
}

LRESULT TWindow::DefaultProcessing() {
  return DefaultProcessing(current_.message, current_.wParam, current_.lParam);
}

LRESULT TWindow::DefaultProcessing(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::CallWindowProcA(defaultProc_, Handle, msg, wParam, lParam);
}

LRESULT TWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // An entry takes the message over entirely: with one for WM_SIZE, the scroller's page size is
  // not updated below.
  if (const TResponseTableEntry* e = Find(TResponseTableEntry::Message, msg, 0)) {
    return e->handler(this, wParam, lParam);
  }
  switch (msg) {
    case WM_COMMAND:
      if (RouteCommand(LOWORD(wParam))) return 0;
      break;
    case WM_PAINT: {
      if (IsPredefinedClass()) break;  // controls paint themselves
      TPaintDC dc(Handle);
      TRect rect(dc.ps.rcPaint);
      Paint(dc, dc.ps.fErase != FALSE, rect);
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
      // lParam is 0 for the window's own scroll bars; a scroll bar control sends its handle
      // instead.
      if (Scroller && lParam == 0) {
        if (msg == WM_VSCROLL) {
          Scroller->VScroll(LOWORD(wParam));
        } else {
          Scroller->HScroll(LOWORD(wParam));
        }
        return 0;
      }
      break;
    case WM_SIZE:
      if (Scroller) Scroller->SetPageSize();
      break;
    case WM_SETCURSOR:
      // Child windows pass this message up to their parent, so wParam is checked to leave their
      // cursors alone.
      if (cursor_ && reinterpret_cast<HWND>(wParam) == Handle && LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(cursor_);
        return TRUE;
      }
      break;
    case WM_DESTROY:
      CleanupWindow();
      break;
  }
  return DefaultProcessing(msg, wParam, lParam);
}

// The nearest handler wins. The two results are set only when it returns true.
bool TWindow::FindOnRoute(TResponseTableEntry::Kind kind, UINT id, TEventHandler** who,
                          const TResponseTableEntry** entry) {
  UINT msg = kind == TResponseTableEntry::Command ? WM_COMMAND : 0;
  for (TWindow* w = this; w; w = w->Parent) {
    if (const TResponseTableEntry* e = w->Find(kind, msg, id)) {
      *who = w;
      *entry = e;
      return true;
    }
  }
  if (TApplication* app = GetApplication()) {
    if (const TResponseTableEntry* e = app->Find(kind, msg, id)) {
      *who = app;
      *entry = e;
      return true;
    }
  }
  return false;
}

bool TWindow::RouteCommand(UINT id) {
  TEventHandler* who = nullptr;
  const TResponseTableEntry* e = nullptr;
  if (!FindOnRoute(TResponseTableEntry::Command, id, &who, &e)) return false;
  e->handler(who, 0, 0);
  return true;
}

void TWindow::RouteCommandEnable(TCommandEnabler& ce) {
  TEventHandler* who = nullptr;
  const TResponseTableEntry* e = nullptr;
  if (FindOnRoute(TResponseTableEntry::CommandEnable, ce.GetId(), &who, &e)) {
    e->enabler(who, ce);
    if (ce.GetHandled()) return;
  }
  // Reached without an enabler or when it left the command unhandled: the command is then enabled
  // exactly if something on the route handles it.
  ce.Enable(FindOnRoute(TResponseTableEntry::Command, ce.GetId(), &who, &e));
}

bool TWindow::IdleAction(long idleCount) {
  bool more = false;
  // |= does not short-circuit, so every child gets its idle turn even after one has asked for
  // more.
  for (TWindow* child : std::vector<TWindow*>(children_)) more |= child->IdleAction(idleCount);
  return more;
}

TRect TWindow::GetClientRect() const {
  TRect r;
  if (Handle) ::GetClientRect(Handle, &r);
  return r;
}

TRect TWindow::GetWindowRect() const {
  TRect r;
  if (Handle) ::GetWindowRect(Handle, &r);
  return r;
}

void TWindow::ModifyStyle(DWORD remove, DWORD add) {
  Attr.Style = (Attr.Style & ~remove) | add;
  if (Handle) {
    // Starts from the live style, as Windows changes bits such as WS_VISIBLE without Attr.Style
    // knowing. A bit in both masks ends up set.
    DWORD style = static_cast<DWORD>(::GetWindowLongA(Handle, GWL_STYLE));
    ::SetWindowLongA(Handle, GWL_STYLE, static_cast<LONG>((style & ~remove) | add));
    ::SetWindowPos(Handle, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
}

void TWindow::SetCaption(const char* text) {
  Title = text ? text : "";
  if (Handle) ::SetWindowTextA(Handle, Title.c_str());
}

int TWindow::MessageBox(const char* text, const char* caption, UINT type) {
  return ::MessageBoxA(Handle, text, caption ? caption : Title.c_str(), type);
}

bool TWindow::SetCursor(HINSTANCE module, LPCSTR resource) {
  cursor_ = ::LoadCursorA(module, resource);
  // Before creation the cursor is just kept for WM_SETCURSOR. If loading fails, the class's arrow
  // applies again.
  if (!cursor_ || !Handle) return cursor_ != nullptr;
  POINT p;
  if (::GetCursorPos(&p) && ::WindowFromPoint(p) == Handle) ::SetCursor(cursor_);
  return true;
}

void TWindow::SetScroller(TScroller* scroller) {
  // The window owns its scroller, so setting the same one again must not delete it.
  if (Scroller == scroller) return;
  delete Scroller;
  Scroller = scroller;
}
