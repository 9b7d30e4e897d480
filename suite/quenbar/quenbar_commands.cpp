// quenbar's window procedure and commands: opening files, the two list
// modes, the panels, Highlight Possible Problems, the report, and starting
// velbar or a second quenbar on an imported module.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "frame_settings.h"
#include "function_lists.h"
#include "quenbar.h"
#include "quenbar_ids.h"
#include "start_command.h"
#include "text_copy.h"
#include "velcore.h"

namespace {

// Turns window messages and command ids into quenbar's actions. ImportExportWindowProc offers a
// message to the suite frame first, then a WM_COMMAND to the shared commands and last to
// QuenbarCommand, whose handlers switch the mode, reload or thin out the main list, show panels or
// start another program. The handlers share examinedPath, listReduced, the frame's state and the
// "Imports" preference; a mode switch has to store the preference before it calls
// LoadFunctionList. The quenbarFrame table hands the window procedure, the tables and the
// callbacks to the skeleton.
const ToolbarButton kButtons[] = {
    {-1, 0, 0},
    {0, CM_OPEN, TBSTATE_ENABLED},
    {-1, 0, 0},
    {1, CM_CREATE_REPORT, TBSTATE_INDETERMINATE},
    {2, CM_PRINT_REPORT, TBSTATE_INDETERMINATE},
    {-1, 0, 0},
    {3, CM_EXPORTS, TBSTATE_INDETERMINATE},
    {4, CM_IMPORTS, TBSTATE_INDETERMINATE},
    {-1, 0, 0},
    {5, CM_EXIT, TBSTATE_ENABLED},
    {6, CM_HELP_CONTENTS, TBSTATE_ENABLED},
};

// In the order they are read.
const PreferenceDef kPreferences[] = {
    {"Toolbar", 1}, {"StatusBar", 1}, {"Settings", 1}, {"Imports", 0},
    {"Lower", 0},   {"LowerMod", 0},  {"ToolTips", 1},
};
// Holds the same names as kPreferences with "Settings" and "StatusBar" in swapped places; the
// frame receives both tables, so a new preference needs an entry in each.
const char* const kSaveOrder[] = {"Toolbar", "Settings", "StatusBar", "Imports", "Lower", "LowerMod", "ToolTips"};

// The key to the symbols: text and velcore bitmap.
const KeyPanelRow kKeyRows[] = {
    {"Functions Imported by Ordinal", VRM_BMP_IMPORT_ORDINAL},
    {"Functions Imported by Name", VRM_BMP_IMPORT_NAME},
    {"Resident Exported Function Strings", VRM_BMP_EXPORT_RESIDENT},
    {"Non-Resident Exported Function Strings", VRM_BMP_EXPORT_NONRESIDENT},
    {"Possibly Missing Function/Module or Wrong Ordinal", VRM_BMP_MISSING_FUNCTION},
};

// Filled by position, so the order has to follow the fields of SharedCommandIds.
// HandleSharedCommand sees these ids before QuenbarCommand does.
const SharedCommandIds kSharedCommands = {CM_EXIT,      CM_TOOL_TIPS,     CM_TOOLBAR,     CM_STATUS_BAR,
                                           CM_SAVE_NOW,  CM_SAVE_ON_EXIT,  CM_HELP_CONTENTS, CM_HELP_SEARCH,
                                           CM_HELP_ON_HELP, CM_ABOUT};

// Changes the stored value only; the list keeps its old rows until the caller loads it again.
void SetImportsMode(bool imports) { *FramePreference("Imports") = imports ? 1 : 0; }

// Opens path in the current mode (path may be examinedPath itself). A
// relative path is taken from the current folder now and kept whole: every
// listing searches the modules from the file's folder, which it makes
// current.
void OpenFunctionFile(HWND window, const char* path) {
  // A path that does not fit with its ending zero is dropped without a message, and the file that
  // was open stays.
  if (std::strlen(path) >= sizeof examinedPath) return;
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
  // GetFullPathNameA returns the needed size when the buffer is too small, so a length of sizeof
  // full or more means that full was not filled. Zero means failure, and then the path is kept as
  // it was given.
  if (length >= sizeof full) return;
  const char* kept = length ? full : path;
  // When the full path could not be formed, kept may point to examinedPath itself, and memmove
  // allows that overlap.
  std::memmove(examinedPath, kept, std::strlen(kept) + 1);
  LoadFunctionList(window);
}

void OpenCommand(HWND window) {
  char path[MAX_PATH] = "*.dll";
  // The dialog writes its answer over the "*.dll" pattern in path. Cancelling returns before the
  // mode is touched, so the list and its mode stay together.
  if (!VrmOpenFileDlg(window, path, VRM_OPEN_LOAD_LIBRARY)) return;
  SetImportsMode(false);  // Open always starts with the exports
  OpenFunctionFile(window, path);
}

void OpenRecentFile(HWND window, int k) {
  char path[MAX_PATH];
  if (!ReadRecentFileEntry(k, path)) return;
  suiteframe::FolderToEnter folder = suiteframe::RecentFileFolder(path);
  if (!folder.folder.empty()) SetCurrentDirectoryA((folder.drive + folder.folder).c_str());
  OpenFunctionFile(window, path);
}

// The selected import row's module as a full path; false after message
// 6003 (no selection) or 6002.
bool SelectedImportModule(char* path) {
  int row = SelectedMainRow();
  if (row < 0) {
    VrmInfo(6003);
    return false;
  }
  return GetSelectedImportModule(row, path) != 0;
}

void ShowImports(HWND window) {
  // The rows that HighlightPossibleProblems deleted come back only through a new load, so a
  // reduced list is reloaded although the mode is already right. Otherwise the button is just set
  // to checked again after the click.
  if (!ImportsMode() || listReduced) {
    SetImportsMode(true);
    LoadFunctionList(window);
  } else {
    SetToolbarButtonPressed(window, CM_IMPORTS, 0);
  }
}

void ShowExports(HWND window) {
  // No test of listReduced is needed here, because only an import list can be reduced.
  if (ImportsMode()) {
    SetImportsMode(false);
    LoadFunctionList(window);
  } else {
    SetToolbarButtonPressed(window, CM_EXPORTS, 0);
  }
}

// Like the other programs' version panel, but an import row shows its
// module's data and the open file's data stands for every export row.
void ToggleFunctionVersionPanel(HWND window) {
  // The row is read before the layout changes, since it is used again after RelayoutFrame. The
  // flag is flipped first and falls back to false when no module is selected or found or when no
  // version data can be listed, so the window state below follows the real outcome.
  int row = SelectedMainRow();
  const bool imports = ImportsMode();
  frame.keyPanelShown = false;
  frame.versionPanelShown = !frame.versionPanelShown;
  if (frame.versionPanelShown) {
    char path[MAX_PATH];
    if (imports)
      frame.versionPanelShown = SelectedImportModule(path);
    else
      CopyText(path, sizeof path, examinedPath);
    // The flag is tested first because path is unfilled when SelectedImportModule failed.
    if (frame.versionPanelShown && !VrmUpdateVerListbox(frame.lowerList, path)) frame.versionPanelShown = false;
  }
  ShowWindow(frame.lowerList, frame.versionPanelShown ? SW_SHOW : SW_HIDE);
  RelayoutFrame(window);
  // Makes the selected import the top row, so that it stays in sight when the panel changes the
  // height of the list.
  if (imports && row >= 0) SendMessageA(frame.mainList, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
  SetFocus(frame.mainList);
}

// Keeps only the import rows that were not resolved.
void HighlightPossibleProblems(HWND window) {
  if (!frame.fileLoaded || !ImportsMode() || listReduced) return;
  if (frame.versionPanelShown || frame.keyPanelShown) HideLowerPanel(window);
  HWND list = frame.mainList;
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  // The count is asked for on each pass because deletions shrink it. An ordinal of zero marks an
  // unresolved import, which stays. After a deletion the next row moves into place i, hence the
  // step back: with ordinals 5, 0, 7, row 0 goes, the old row 1 is then read at 0 and kept, and
  // the old row 2 is read at 1 and goes.
  for (int i = 0; i < static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); ++i) {
    uint32_t data = static_cast<uint32_t>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    if (quenbar::FunctionItemData::Ordinal(data) == 0) continue;
    SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
    --i;
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  // Switching redraw on again does not paint the changes made meanwhile, so the whole list is
  // invalidated.
  InvalidateRect(list, nullptr, TRUE);
  char status[64];
  std::snprintf(status, sizeof status, " %u possible problem area(s).",
                static_cast<unsigned>(SendMessageA(list, LB_GETCOUNT, 0, 0)));
  SetStatusText(status);
  // Blocks a second reduction and tells ShowImports that it must reload.
  listReduced = true;
}

// velbar on the selected import's module, or on the open file.
void CheckLinks(HWND window) {
  char module[MAX_PATH];
  if (ImportsMode()) {
    if (!SelectedImportModule(module)) return;
  } else {
    CopyText(module, sizeof module, examinedPath);
  }
  StartSuiteProgram(window, VRM_PRODUCT_VELBAR, module);
}

// A second quenbar, from this program's own path, on the selected import's
// module.
void ExamineSelectedModule() {
  // QuenbarCommand calls this without testing for a loaded file, so the test is made here, as in
  // HighlightPossibleProblems.
  if (!frame.fileLoaded || !ImportsMode()) return;
  char module[MAX_PATH], self[MAX_PATH];
  if (!SelectedImportModule(module)) return;
  DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  // GetModuleFileNameA returns zero on failure and the buffer size when the path was cut, and a
  // cut path must not be started.
  if (length == 0 || length >= sizeof self) return;
  WinExec(suiteframe::StartCommandLine(self, module).c_str(), SW_SHOWNORMAL);
}

// Keeps an open version panel in step with the selected import; in exports mode the panel
// describes the open file for every row and needs no update. The row is tested here directly, so a
// missing selection brings no message 6003. A double click only opens the panel, and it posts the
// command so that the list box finishes its own notification first.
void MainListNotification(HWND window, int notification) {
  if (notification == LBN_SELCHANGE && frame.versionPanelShown && ImportsMode()) {
    char path[MAX_PATH];
    int row = SelectedMainRow();
    if (row >= 0 && GetSelectedImportModule(row, path)) VrmUpdateVerListbox(frame.lowerList, path);
  } else if (notification == LBN_DBLCLK && !frame.versionPanelShown) {
    PostMessageA(window, WM_COMMAND, CM_VERSION_PANEL, 0);
  }
}

// Repaints without loading, so the selection and a reduced list survive.
void FlipAndRepaint(const char* preference) {
  FlipFramePreference(preference);
  InvalidateRect(frame.mainList, nullptr, TRUE);
}

// Returns true for each id it knows, even when the command does nothing for lack of a file, so
// that the window procedure ends the message there.
bool QuenbarCommand(HWND window, int id, int notification) {
  const bool loaded = frame.fileLoaded;
  switch (id) {
    case CM_OPEN: OpenCommand(window); return true;
    case CM_RECENT1:
    case CM_RECENT1 + 1:
    case CM_RECENT1 + 2:
    // The recent ids 511 to 514 less CM_OPEN, 510, give the entry numbers 1 to 4; renumbering
    // these ids would break that.
    case CM_RECENT4: OpenRecentFile(window, id - CM_OPEN); return true;
    case CM_CREATE_REPORT: if (loaded) WriteFunctionReport(window, examinedPath, nullptr, true); return true;
    case CM_PRINT_REPORT: if (loaded) PrintReport(window, examinedPath); return true;
    case CM_VERSION_PANEL: if (loaded) ToggleFunctionVersionPanel(window); return true;
    case CM_IMPORTS: if (loaded) ShowImports(window); return true;
    case CM_EXPORTS: if (loaded) ShowExports(window); return true;
    case CM_CHECK_LINKS: if (loaded) CheckLinks(window); return true;
    case CM_KEY_PANEL:
      if (loaded) ToggleKeyPanel(window, kKeyRows, static_cast<int>(sizeof kKeyRows / sizeof kKeyRows[0]));
      return true;
    case CM_REFRESH: if (loaded) LoadFunctionList(window); return true;
    case CM_LOWER_CASE: FlipAndRepaint("Lower"); return true;
    case CM_LOWER_MODULES: FlipAndRepaint("LowerMod"); return true;
    case CM_EXAMINE_MODULE: ExamineSelectedModule(); return true;
    case CM_HIGHLIGHT_PROBLEMS: HighlightPossibleProblems(window); return true;
    case kMainListId: MainListNotification(window, notification); return true;
  }
  return false;
}

// Keeps the current mode, where OpenCommand goes back to the exports.
void OpenPathCommand(HWND window, const char* path) { OpenFunctionFile(window, path); }

// The extra step of WM_CREATE.
BOOL CreateStep(HWND window) {
  PressModeButtons(window);
  return TRUE;
}

}  // namespace

// Filled by position: neighbouring numbers or flags that change places would still compile. The
// table sizes are computed, so rows can be added without a change here.
const SuiteFrameParams quenbarFrame = {
    "QuenlitWndClass95",
    IDS_TITLE,
    5, 5, 3, 5, 3, 5, 10,
    VRM_PRODUCT_QUENBAR,
    777,
    IDS_IDLE,
    IDB_TOOLBAR,
    7,
    kButtons,
    static_cast<int>(sizeof kButtons / sizeof kButtons[0]),
    kSortedWorkListId,
    false,
    true,
    IDM_LIST_CONTEXT,
    true,
    false,
    "QUENBAR.HLP",
    VRM_ICON_QUENBAR,
    "About Quenlit",
    "Quenlit - Version 5.1 - August 1996",
    CM_VERSION_PANEL,
    CM_KEY_PANEL,
    kPreferences,
    static_cast<int>(sizeof kPreferences / sizeof kPreferences[0]),
    kSaveOrder,
    static_cast<int>(sizeof kSaveOrder / sizeof kSaveOrder[0]),
    CM_RECENT1,
    "Quenlit Report",
    CommandLineUse::kOpenAfterSplit,
    ImportExportWindowProc,
    UpdateToolbarButtonsQuenbar,
    CreateStep,
    DrawFunctionItem,
    OpenPathCommand,
    UpdateMenuStatesQuenbar,
    WriteFunctionReport,
    nullptr,
    nullptr,
};

bool ImportsMode() { return FramePreferenceOn("Imports"); }

void SetToolbarButtonPressed(HWND window, int command, int release) {
  (void)window;
  LRESULT state = SendMessageA(frame.toolbar, TB_GETSTATE, static_cast<WPARAM>(command), 0);
  // The tool bar answers -1 for a command it has no button for.
  if (state == -1) return;
  // Only the checked bit changes, so the enabled state is kept: an enabled button, 4, becomes 5
  // when checked and 4 again when released.
  BYTE bits = static_cast<BYTE>(release ? state & ~TBSTATE_CHECKED : state | TBSTATE_CHECKED);
  SendMessageA(frame.toolbar, TB_SETSTATE, static_cast<WPARAM>(command), MAKELPARAM(bits, 0));
}

void PressModeButtons(HWND window) {
  bool imports = ImportsMode();
  SetToolbarButtonPressed(window, CM_IMPORTS, imports ? 0 : 1);
  SetToolbarButtonPressed(window, CM_EXPORTS, imports ? 1 : 0);
}

int UpdateToolbarButtonsQuenbar() {
  // Without a file the state lacks the enabled bit, so these buttons take no clicks.
  BYTE state = frame.fileLoaded ? TBSTATE_ENABLED : TBSTATE_INDETERMINATE;
  for (int id : {CM_CREATE_REPORT, CM_PRINT_REPORT, CM_EXPORTS, CM_IMPORTS})
    SetToolbarButtonState(frame.mainWindow, id, state);
  return 0;
}

void UpdateMenuStatesQuenbar(HWND window, HMENU popup) {
  (void)window;
  const bool loaded = frame.fileLoaded, imports = ImportsMode();
  CheckMenuItems(popup, {
                            {CM_TOOLBAR, FramePreferenceOn("Toolbar")},
                            {CM_STATUS_BAR, FramePreferenceOn("StatusBar")},
                            {CM_LOWER_CASE, FramePreferenceOn("Lower")},
                            {CM_LOWER_MODULES, FramePreferenceOn("LowerMod")},
                            {CM_TOOL_TIPS, FramePreferenceOn("ToolTips")},
                            {CM_SAVE_ON_EXIT, FramePreferenceOn("Settings")},
                            {CM_IMPORTS, imports},
                            {CM_VERSION_PANEL, frame.versionPanelShown},
                            {CM_KEY_PANEL, frame.keyPanelShown},
                            {CM_EXPORTS, !imports},
                        });
  // EnableMenuItem does nothing for an id that the popup does not hold, so the same calls can be
  // made whichever popup is opening.
  auto enable = [popup](int id, bool on) {
    EnableMenuItem(popup, static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  };
  for (int id : {CM_CREATE_REPORT, CM_PRINT_REPORT, CM_EXPORTS, CM_IMPORTS, CM_VERSION_PANEL, CM_KEY_PANEL,
                 CM_REFRESH, CM_CHECK_LINKS})
    enable(id, loaded);
  // These two follow the same condition that their handlers test themselves.
  for (int id : {CM_EXAMINE_MODULE, CM_HIGHLIGHT_PROBLEMS}) enable(id, loaded && imports);
  enable(CM_LOWER_MODULES, imports);
}

LRESULT CALLBACK ImportExportWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  // result is set only when the frame handled the message, so it is read in that case alone.
  if (HandleFrameMessage(window, message, wParam, lParam, &result)) return result;
  if (message == WM_COMMAND && (HandleSharedCommand(window, LOWORD(wParam), kSharedCommands) ||
                                QuenbarCommand(window, LOWORD(wParam), HIWORD(wParam))))
    return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}
