// TFrameWindow: a top-level window whose client window fills its client
// area. Closing it asks the application whether it may close; its menus
// ask the command enablers before they open.
#pragma once

#include "window.h"

// The exit command every frame answers.
constexpr UINT CM_EXIT = 24310;

class TFrameWindow : public TWindow {
 public:
  TFrameWindow(TWindow* parent, const char* title, TWindow* client = nullptr);

  TWindow* GetClientWindow() const { return client_; }
  void SetIcon(int resourceId);
  void AssignMenu(int resourceId);
  const char* GetClassName() override { return "TvOwlFrame"; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Commands start at the window with the focus.
  bool RouteCommand(UINT id) override;
  void RouteCommandEnable(TCommandEnabler& ce) override;
  void CmExit();
  // Lays the client out once the windows exist.
  void SetupWindow() override;

 protected:
  // Lays the client window out over the frame's client area.
  virtual void LayoutClient();
  // The window with the focus when it is this frame's descendant, else this.
  TWindow* CommandTarget();
  TWindow* client_;

  DECLARE_RESPONSE_TABLE(TFrameWindow);
};
