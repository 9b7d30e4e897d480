// TWindow: one object per window; its window procedure looks the message up
// in the object's response table and falls back to the system's default.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "eventhan.h"

class TApplication;

struct TWindowAttr {
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = CW_USEDEFAULT, Y = CW_USEDEFAULT, W = CW_USEDEFAULT, H = CW_USEDEFAULT;
  int Id = 0;           // child id, or
  int Menu = 0;         // menu resource id for a top-level window
  int AccelTable = 0;   // accelerator table resource id
};

// Reports whether a command is available; a menu item or tool-bar button
// implements it.
class TCommandEnabler {
 public:
  explicit TCommandEnabler(UINT id) : id_(id) {}
  virtual ~TCommandEnabler() = default;
  UINT GetId() const { return id_; }
  virtual void Enable(bool enable = true) {
    enabled_ = enable;
    handled_ = true;
  }
  virtual void SetCheck(int state) { (void)state; }
  bool IsEnabled() const { return enabled_; }
  bool WasHandled() const { return handled_; }

 protected:
  UINT id_;
  bool enabled_ = true;
  bool handled_ = false;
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

  // Creates the system window (and the windows of its children).
  virtual bool Create();
  virtual void SetupWindow() {}
  virtual void CleanupWindow() {}
  virtual const char* GetClassName() { return "TarvostWindow"; }
  virtual void GetWindowClass(WNDCLASSA& wc);
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT DefaultProcessing(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual void Paint(HDC dc, bool erase, RECT& rect) { (void)dc; (void)erase; (void)rect; }
  virtual bool CanClose() { return true; }
  // Idle processing: returns true while it wants more idle calls.
  virtual bool IdleAction(long idleCount);

  // Routes a command: this window's table, then its parents'.
  virtual bool RouteCommand(UINT id);
  // Asks the same chain whether the command is available.
  virtual bool RouteCommandEnable(TCommandEnabler& ce);

  void Invalidate(bool erase = true) {
    if (Handle) ::InvalidateRect(Handle, nullptr, erase);
  }
  void Show(int cmdShow) {
    if (Handle) ::ShowWindow(Handle, cmdShow);
  }
  void SetCaption(const char* text);
  int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);
  // The window takes ownership of its children and deletes them with itself.
  void AddChild(TWindow* child) { children_.push_back(child); }

  HWND Handle = nullptr;
  TWindow* Parent;
  TWindowAttr Attr;
  std::string Title;

 protected:
  static LRESULT CALLBACK StdWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool RegisterClassOnce();
  std::vector<TWindow*> children_;
};
