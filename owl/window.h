// TWindow: one object per window; its window procedure looks the message up
// in the object's response table and falls back to the default processing
// of its class.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "dc.h"
#include "eventhan.h"
#include "geometry.h"

class TApplication;
class TScroller;

struct TWindowAttr {
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = CW_USEDEFAULT, Y = CW_USEDEFAULT, W = CW_USEDEFAULT, H = CW_USEDEFAULT;
  int Id = 0;          // child id, or
  int Menu = 0;        // menu resource id for a top-level window
  int AccelTable = 0;  // accelerator table resource id
};

class TWindow : public TEventHandler {
 public:
  explicit TWindow(TWindow* parent = nullptr, const char* title = nullptr);
  ~TWindow() override;
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  HWND GetHandle() const { return Handle; }
  operator HWND() const { return Handle; }
  TWindow* GetParent() const { return Parent; }
  TApplication* GetApplication() const;
  // The object of a window of this layer, or nullptr.
  static TWindow* FromHandle(HWND hwnd);

  // Creates the system window (and the windows of its children).
  virtual bool Create();
  virtual void SetupWindow() {}
  virtual void CleanupWindow() {}
  virtual const char* GetClassName() { return "TvOwlWindow"; }
  // Fills the class record; the default has double clicks on.
  virtual void GetWindowClass(WNDCLASSA& wc);
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // The default processing of the message being handled, or of the one given.
  LRESULT DefaultProcessing();
  LRESULT DefaultProcessing(UINT msg, WPARAM wParam, LPARAM lParam);
  // `rect` is the area to paint (the update region's bounds).
  virtual void Paint(TDC& dc, bool erase, TRect& rect) {
    (void)dc;
    (void)erase;
    (void)rect;
  }
  virtual bool CanClose() { return true; }
  // Idle processing: returns true while it wants more idle calls.
  virtual bool IdleAction(long idleCount);

  // Routes a command: this window's table, then its parents', then the
  // application's. False when no one handles it.
  virtual bool RouteCommand(UINT id);
  // Asks the same chain whether the command is available. A command with
  // no enabler is available when someone on the chain handles it.
  virtual void RouteCommandEnable(TCommandEnabler& ce);

  void Invalidate(bool erase = true) {
    if (Handle) ::InvalidateRect(Handle, nullptr, erase);
  }
  void InvalidateRect(const RECT& r, bool erase = true) {
    if (Handle) ::InvalidateRect(Handle, &r, erase);
  }
  void UpdateWindow() {
    if (Handle) ::UpdateWindow(Handle);
  }
  // Switches the window's redrawing off and on (WM_SETREDRAW).
  void SetRedraw(bool on) {
    if (Handle) ::SendMessageA(Handle, WM_SETREDRAW, on ? TRUE : FALSE, 0);
  }
  void Show(int cmdShow) {
    if (Handle) ::ShowWindow(Handle, cmdShow);
  }
  TRect GetClientRect() const;
  TRect GetWindowRect() const;
  LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) {
    return ::SendMessageA(Handle, msg, w, l);
  }
  bool PostMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) {
    return ::PostMessageA(Handle, msg, w, l) != FALSE;
  }
  // Adds and removes style bits (Attr before creation, the window after).
  void ModifyStyle(DWORD remove, DWORD add);
  void SetCaption(const char* text);
  int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);
  // The cursor shown over the window's client area; a null module means a
  // system cursor (IDC_ARROW...).
  bool SetCursor(HINSTANCE module, LPCSTR resource);
  // The window takes ownership of its scroller.
  void SetScroller(TScroller* scroller);
  // The window takes ownership of its children and deletes them with itself.
  void AddChild(TWindow* child) { children_.push_back(child); }
  void RemoveChild(TWindow* child);

  HWND Handle = nullptr;
  TWindow* Parent;
  TWindowAttr Attr;
  std::string Title;
  TScroller* Scroller = nullptr;

 protected:
  static LRESULT CALLBACK StdWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Windows of the system's classes (controls) are created with their own
  // procedure and then subclassed; DefaultProcessing calls that procedure.
  virtual bool IsPredefinedClass() const { return false; }
  void Attach(HWND hwnd);
  // Lets go of the window (it lives on, or is being destroyed by its own
  // procedure); the object no longer stands for it.
  void Detach();
  bool RegisterClassOnce();
  // Finds the table entry of `kind` for `id` on the route that starts here.
  bool FindOnRoute(TResponseTableEntry::Kind kind, UINT id, TEventHandler** who,
                   const TResponseTableEntry** entry);

  std::vector<TWindow*> children_;
  WNDPROC defaultProc_ = ::DefWindowProcA;
  HCURSOR cursor_ = nullptr;
  MSG current_{};  // the message being handled
};
