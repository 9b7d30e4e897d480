// kesdrunApp: tarvost's one application object. Its portable state comes
// from kesdrunState; this class adds the window side: the class-library
// application, the common-dialog data, the frame and its drawing objects.
#pragma once

#include <windows.h>

#include "app_state.h"
#include "applicat.h"
#include "commdial.h"
#include "framewin.h"
#include "win32_host.h"

// The host must exist before the state that uses it is built.
struct kesdrunHostHolder {
  Win32Host win32Host;
};

class kesdrunApp : private kesdrunHostHolder, public TApplication, public kesdrunState {
 public:
  kesdrunApp();
  ~kesdrunApp() override;

  void InitMainWindow() override;

  Win32Host& host32() { return win32Host; }

  // --- Help state
  bool helpUsed = false;
  bool contextHelpMode = false;
  HCURSOR helpCursor = nullptr;
  int32_t printingCount = 0;

  // --- Common-dialog data
  TOpenSaveData openFileData;
  OPENFILENAMEA openFileName = {};
  TOpenSaveData secondFileData;  // constructed and destroyed with the object, never shown
  TFindReplaceData findData;
  LOGFONTA logFont = {};
  CHOOSEFONTA chooseFontData = {};

  // --- Windows and drawing objects
  TFrameWindow* frame = nullptr;
  HWND frameWindowHandle = nullptr;
  HFONT listingFont = nullptr;
  HFONT previousFont = nullptr;
  HDC memoryDc = nullptr;
  HBITMAP memoryBitmap = nullptr;
  HBRUSH backgroundBrush = nullptr;
  TEXTMETRICA screenTextMetrics = {};
};

// Copies the portable font settings into a LOGFONT.
void FontSettingsToLogFont(const FontSettings& f, LOGFONTA& lf);
