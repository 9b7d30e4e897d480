// SDIDecFrame: tarvost's main frame, a decorated frame (tool bar, status
// bar) around the listing window, drawn on a light-grey background.
#pragma once

#include "decframe.h"

class SDIDecFrame : public TDecoratedFrame {
 public:
  // Without a client, a kesdrunWindow is made.
  SDIDecFrame(TWindow* parent, const char* title, TWindow* client, bool trackMenuSelection = false,
              HINSTANCE module = nullptr);
  void GetWindowClass(WNDCLASSA& wc) override;
  const char* GetClassName() override { return "TarvostFrame"; }
};
