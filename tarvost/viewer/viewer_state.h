// ViewerState: what tarvost's windows keep beside the portable state: the
// frame and its bars, the listing window and its scroller, the off-screen
// surface and the listing font, the printer and the window sides of a
// listing pass and of the listing text copy.
// The application object derives from it; the viewer's code takes a
// ViewerState, never the application object, so the viewer builds below
// the application.
#pragma once

#include <windows.h>

#include "app_state.h"

class SDIDecFrame;
class kesdrunWindow;
class CopyProgressWindow;
class PassWindow;
class TControlBar;
class TPrinter;
class TScroller;
class TStatusBar;

struct ViewerState : kesdrunState {
  explicit ViewerState(Host& host) : kesdrunState(host) {}

  SDIDecFrame* frame = nullptr;
  kesdrunWindow* client = nullptr;
  TStatusBar* statusBar = nullptr;
  TControlBar* speedBar = nullptr;
  TScroller* scroller = nullptr;  // owned by the listing window
  TPrinter* printer = nullptr;
  HWND frameWindowHandle = nullptr;
  int32_t frameReady = 0;
  HFONT listingFont = nullptr;
  HFONT previousFont = nullptr;
  HDC memoryDc = nullptr;
  HBITMAP memoryBitmap = nullptr;
  HBRUSH backgroundBrush = nullptr;
  TEXTMETRICA screenTextMetrics = {};
  char rowText[600] = {};  // the row being drawn
  int32_t printingCount = 0;
  int32_t printOrientation = 0;
  uint32_t printerPageWidth = 0;
  uint32_t printerPageHeight = 0;
  PassWindow* passWindow = nullptr;
  CopyProgressWindow* copyWindow = nullptr;
};
