// A modeless window of the listing's (a hex display, a reference list):
// made from a dialog resource on first use and shown, brought forward when
// asked for again while open. Close, Escape and its close box destroy its
// window and clear its open flag; a new open destroys the whole object
// (kesdrunApp::CloseModelessWindows).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialog.h"

// Fills a list box with rows in place of what it held, with its drawing
// off until all are in: it is then drawn once, not once per row.
void FillListBox(HWND list, const std::vector<std::string>& rows);

class ModelessDisplay : public TDialog {
 public:
  ModelessDisplay(TWindow* parent, int resourceId, int32_t* openFlag);
  // Creates the window when there is none and shows it; brings an open one
  // forward. Returns true when the window was made now.
  bool Open();
  // Destroys the window and clears the open flag.
  virtual void CloseDisplay();

 private:
  LRESULT EvClose(WPARAM, LPARAM);
  int32_t* openFlag_;

  DECLARE_RESPONSE_TABLE(ModelessDisplay);
};
