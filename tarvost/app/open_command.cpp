// Open File to Disassemble: the file dialog, the examined file, and the
// listing's first page once the file has been analysed.

#include <cstdio>
#include <cstring>

#include "binary_file_dialog.h"
#include "kesdrun_app.h"
#include "kesdrun_window.h"
#include "listing_store.h"
#include "open_file.h"
#include "print_layout.h"
#include "rendering.h"
#include "scroller.h"
#include "sdi_dec_frame.h"
#include "view_model.h"

namespace {

void EnterFolderOf(const char* path) {
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof folder, "%s", path);
  char* cut = std::strrchr(folder, '\\');
  // A bare file name has no folder part, so the current folder stays.
  if (!cut) return;
  // The last backslash is cut off, so "C:\DATA\A.EXE" gives "C:\DATA". For "C:\A.EXE" it is at
  // index 2 and is kept, giving "C:\", because "C:" alone would mean the current folder of that
  // drive.
  cut[cut == folder + 2 && folder[1] == ':' ? 1 : 0] = '\0';
  ::SetCurrentDirectoryA(folder);
}

}  // namespace

bool kesdrunApp::AskFileToOpen(const char* filter, DWORD filterIndex, const char* title) {
  // The current folder is the fallback when the settings file has no LastDir.
  host->CurrentDirNoSeparator(workDirectory, sizeof workDirectory);
  char initialDir[MAX_PATH];
  host->ProfileString("Directory", "LastDir", workDirectory, initialDir, sizeof initialDir,
                      kSettingsFile);

  // Path and file title each have a buffer of the platform's path length.
  openFileData.FileName[0] = '\0';
  openFileTitle[0] = '\0';
  openFileName = OPENFILENAMEA{};
  // The shorter structure size leaves out the fields added by later Windows versions, so older
  // ones accept it too.
  openFileName.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  openFileName.hwndOwner = client ? client->Handle : nullptr;
  openFileName.lpstrFilter = filter;
  openFileName.lpstrCustomFilter = nullptr;
  openFileName.nFilterIndex = filterIndex;
  openFileName.lpstrFile = openFileData.FileName;
  openFileName.nMaxFile = sizeof openFileData.FileName;
  openFileName.lpstrFileTitle = openFileTitle;
  openFileName.nMaxFileTitle = sizeof openFileTitle;
  openFileName.lpstrInitialDir = initialDir;
  openFileName.lpstrTitle = title;
  openFileName.Flags = openFileData.Flags;
  // The dialog writes the filter the user picked back into nFilterIndex, where CmFileOpen reads
  // it.
  const bool chosen = ::GetOpenFileNameA(&openFileName) != FALSE;
  // The structure is a member and outlives initialDir, which is local; the pointer must not be
  // left dangling.
  openFileName.lpstrInitialDir = nullptr;
  return chosen;
}

void kesdrunApp::RememberFolderOf(const char* path) {
  EnterFolderOf(path);
  // The folder is read back after the change, so what is stored is the folder Windows is really
  // in, even if the change failed.
  host->CurrentDirNoSeparator(workDirectory, sizeof workDirectory);
  host->WriteProfileString("Directory", "LastDir", workDirectory, kSettingsFile);
}

void kesdrunApp::CmFileOpen() {
  if (!AskFileToOpen(openFileData.FilterForDialog(), fileFilterIndex, "Select File to Disassemble")) return;

  projectFlag = 0;
  // The old file is closed before the new one is opened. With the assignment alone both would be
  // open for a moment, which matters when the same file is chosen again.
  inputFile.reset();
  inputFile = OpenInputFile(*this, openFileData.FileName);
  fileFilterIndex = openFileName.nFilterIndex;

  RememberFolderOf(openFileData.FileName);
  char number[16];
  std::snprintf(number, sizeof number, "%d", static_cast<int>(fileFilterIndex));
  host->WriteProfileString("FILE FILTER", "Filter", number, kSettingsFile);

  // The folder and filter are already stored here, so a file that cannot be opened still sets
  // where the next dialog starts.
  if (!inputFile) {
    MessageBox(frameWindowHandle, "Could Not Get File Handle", "Error", MB_OK);
    return;
  }

  if (!BeginLoading(openFileData.FileName)) return;

  // An empty openAndAnalyse counts as a failed analysis.
  if (!openAndAnalyse || !openAndAnalyse(*this)) {
    inputFile.reset();
    ShowNoListing();
    return;
  }
  ShowNewListing();
}

bool kesdrunApp::BeginLoading(const char* path) {
  CloseModelessWindows();
  // Repaints what the closed windows had covered before the loading goes on.
  if (frame) frame->UpdateWindow();
  callDepth = jumpDepth = 0;

  // The qualified name calls TWindow's own check and bypasses any override in kesdrunWindow.
  if (!client || !client->TWindow::CanClose()) return false;

  SetExaminedFileNames(*this, path);
  char status[MAX_PATH + 32];
  std::snprintf(status, sizeof status, "Loading File %s", displayFileName);
  host->SetStatusText(status);

  if (!screenFontReady) SetupScreenFont(*this);
  scrollPos = lastScrollPos = scrollDelta = 0;
  if (scroller) scroller->SetPosition(0, 0);
  callDepth = jumpDepth = 0;
  // No listing from here on: the erased window shows the start-up picture,
  // and keeps showing it when the analysis fails.
  listingLoaded = 0;
  findActive = 0;
  client->Invalidate(true);
  // Paints at once, since the analysis that follows would delay a normal repaint.
  client->UpdateWindow();
  return true;
}

void kesdrunApp::ShowNoListing() {
  listingLoaded = 0;
  client->SetScroller(nullptr);  // the window owns the scroller
  // SetScroller has dealt with the object, so the member is only cleared, not deleted.
  scroller = nullptr;
  client->ModifyStyle(WS_VSCROLL | WS_HSCROLL, 0);
  client->Invalidate(true);
}

void kesdrunApp::ShowNewListing() {
  maxTopLine = MaxTopLine(*this);
  // The integer division comes first, so the scale is a whole number of at least 1 that keeps the
  // range within 65535. A maxTopLine of 200000 gives 3 + 1 = 4 and a range of 50000.
  scrollScale = static_cast<float>(maxTopLine / 65535 + 1);
  client->ModifyStyle(0, WS_VSCROLL | WS_HSCROLL);
  scroller = new TScroller(client, 1, static_cast<int>(stripHeight), 100, 100);
  client->SetScroller(scroller);
  scroller->SetRange(1000, static_cast<long>(maxTopLine / scrollScale));
  scrollPos = lastScrollPos = scrollDelta = 0;

  topLine = 0;
  // The page is rendered from topLine, so that must be 0 first. The result decides whether a
  // listing counts as loaded.
  listingLoaded = RenderListingPage(*this, workFile.get());
  linesPerPrintPage = CalcPrintLinesPerPage(*this);
  // The page count needs the lines per page just worked out.
  printMaxPage = PrintedPageCount(lineCount, linesPerPrintPage);
  topLine = 0;
  client->Invalidate(false);
}

void kesdrunApp::CeFileOpen(TCommandEnabler& ce) {
  ce.Enable(true);
  if (!listingLoaded || !frame || !frame->Handle || !client) return;
  uint32_t frameHeight = static_cast<uint32_t>(frame->GetWindowRect().Height());
  // Enablers run again and again while the program is idle, so this one also watches the bar row
  // and the frame height. Comparing with the last values keeps it from repainting on each pass.
  if (barRow != lastBarRow || frameHeight != lastFrameHeight) {
    client->Invalidate(false);
    lastBarRow = barRow;
    lastFrameHeight = frameHeight;
  }
}

int AnalyseExaminedFile(kesdrunApp& app) {
  OpenRequest request;
  request.reopen = 0;
  // The reference to app is valid because the request lives only until the call below returns.
  request.askRawStart = [&app](char* offsetText, int32_t* use16) {
    return AskRawFileStart(app, offsetText, use16);
  };
  return OpenAndAnalyseFile(app, request);
}
