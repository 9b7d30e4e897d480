#include "kesdrun_app.h"

#include <commctrl.h>

#include "framewin.h"
#include "listing_pass16.h"
#include "listing_pass32.h"
#include "pass_window.h"
#include "printer.h"
#include "progress_bar.h"
#include "rendering.h"

namespace {

constexpr const char* kOpenFilter =
    "exe/386/com/drv/dll/fon/mpd/vbx/vxd "
    "Files(*.exe/*.386/*.com/*.drv/*.dll/*.fon/*.mpd/*.vbx/*.vxd)|"
    "*.exe;*.386;*.com;*.drv;*.dll;*.fon;*.mpd;*.vbx;*.vxd|"
    "exe Files(*.exe)|*.exe|386 Files(*.386)|*.386|com Files(*.com)|*.com|"
    "dll Files(*.dll)|*.dll|drv Files(*.drv)|*.drv|fon Files(*.fon)|*.fon|"
    "mpd Files(*.mpd)|*.mpd|vbx Files(*.vbx)|*.vbx|vxd Files(*.vxd)|*.vxd|"
    "All Files(*.*)|*.*|";

}  // namespace

// The bases run first: the application base with the name "TARVOST", then
// the portable state, which reads the settings file.
kesdrunApp::kesdrunApp()
    : TApplication("TARVOST"), ViewerState(win32Host), findData(0, 81) {
  // PE, LE and raw 32-bit code are listed by the 32-bit pass, NE files and
  // raw 16-bit code by the 16-bit pass.
  listingPass32 = DisassembleCode32;
  listingPass16 = DisassembleSegments16;
  FontSettingsToLogFont(defaultLogFont, logFont);
  chooseFontData.lStructSize = 60;
  chooseFontData.lpLogFont = &logFont;
  chooseFontData.lpszStyle = fontStyleName;
  chooseFontData.Flags = fontDialogFlags;
  chooseFontData.nFontType = fontType;

  // OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT
  openFileData.Flags = 0x1006;
  openFileData.SetFilter(kOpenFilter);

  openAndAnalyse = AnalyseExaminedFile;
  helpEngine = [](HWND owner, const char* file, UINT command, ULONG_PTR data) {
    return ::WinHelpA(owner, file, command, data) != FALSE;
  };

  ::InitCommonControls();
  modelessWindows.push_back({&hexDialog, &hexDialogOpen});
  modelessWindows.push_back({&datahDialog, &datahDialogOpen});
}

kesdrunApp::~kesdrunApp() {
  // The windows go first: they read this object while they are destroyed.
  // The modeless ones (owned by the frame, not its children) before it.
  CloseModelessWindows();
  TFindDialog* find = findDialog;
  findDialog = nullptr;
  findDialogWindow = nullptr;
  delete find;
  delete GetMainWindow();
  SetMainWindow(nullptr);
  win32Host.owner = nullptr;
  win32Host.statusSink = nullptr;
  win32Host.passUi = nullptr;
  win32Host.copyUi = nullptr;
  SaveSettingsAndCloseFiles();
  if (screenFontReady && memoryDc) ::DeleteDC(memoryDc);
  memoryDc = nullptr;
  if (memoryBitmap) ::DeleteObject(memoryBitmap);
  if (listingFont) ::DeleteObject(listingFont);
  memoryBitmap = nullptr;
  listingFont = nullptr;
  delete printer;
  printer = nullptr;
  delete passWindow;
  passWindow = nullptr;
  delete copyWindow;
  copyWindow = nullptr;
  // The portable state frees the buffers; the application base goes last.
}
