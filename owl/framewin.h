// TFrameWindow: a top-level window whose client window fills its client
// area; closing it asks the application whether it may close.
#pragma once

#include "window.h"

class TFrameWindow : public TWindow {
 public:
  TFrameWindow(TWindow* parent, const char* title, TWindow* client = nullptr);

  TWindow* GetClientWindow() const { return client_; }
  void SetIcon(int resourceId);
  void AssignMenu(int resourceId);
  const char* GetClassName() override { return "TarvostFrame"; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool RouteCommand(UINT id) override;
  bool RouteCommandEnable(TCommandEnabler& ce) override;

 protected:
  // Lays the client window out over the frame's client area.
  virtual void LayoutClient();
  TWindow* client_;
};
