// TDecoratedFrame: a frame with decorations (tool bars at the top, a status
// bar at the bottom) around its client window. With menu tracking on, the
// status bar shows the string resource of the menu item under the mouse.
#pragma once

#include <vector>

#include "framewin.h"

class TMessageBar;

class TDecoratedFrame : public TFrameWindow {
 public:
  enum TLocation { Top, Bottom };
  TDecoratedFrame(TWindow* parent, const char* title, TWindow* client,
                  bool trackMenuSelection = false);
  // The frame takes ownership of the decoration.
  void Insert(TWindow& decoration, TLocation where);
  TMessageBar* GetMessageBar() const;
  // Shows the string resource `id` as the hint (0: takes the hint away).
  void ShowHint(UINT id);
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void LayoutClient() override;

 private:
  struct Decoration {
    TWindow* window;
    TLocation where;
  };
  std::vector<Decoration> decorations_;
  bool trackMenuSelection_;
};
