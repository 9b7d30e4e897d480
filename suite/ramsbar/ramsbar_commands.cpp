// ramsbar's window procedure and commands: loading and unloading modules,
// the panels, the filter and memory status dialogs, the memory report and
// starting quenbar and velbar on the selected module.
#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <string>

#include "memory_report.h"
#include "names.h"
#include "ramsbar.h"
#include "ramsbar_ids.h"
#include "velcore.h"

char moduleFilter[ramsbar::kFilterLength + 1];

namespace {

const ToolbarButton kButtons[] = {
    {-1, 0, 0},
    {0, CM_LOAD, TBSTATE_ENABLED},
    {1, CM_UNLOAD, TBSTATE_ENABLED},
    {-1, 0, 0},
    {2, CM_CREATE_REPORT, TBSTATE_ENABLED},
    {3, CM_PRINT_REPORT, TBSTATE_ENABLED},
    {-1, 0, 0},
    {4, CM_CHECK_FUNCTIONS, TBSTATE_ENABLED},
    {5, CM_CHECK_LINKS, TBSTATE_ENABLED},
    {-1, 0, 0},
    {6, CM_MEMORY_STATUS, TBSTATE_ENABLED},
    {7, CM_SET_FILTERS, TBSTATE_ENABLED},
    {-1, 0, 0},
    {8, CM_EXIT, TBSTATE_ENABLED},
    {9, CM_HELP_CONTENTS, TBSTATE_ENABLED},
};

// In the order they are read; "Filter" follows them.
const PreferenceDef kPreferences[] = {
    {"Toolbar", 1}, {"StatusBar", 1}, {"Settings", 1}, {"Lower", 0}, {"ToolTips", 1},
};
const char* const kSaveOrder[] = {"Toolbar", "Settings", "StatusBar", "Lower", "ToolTips"};

const KeyPanelRow kKeyRows[] = {
    {"32-bit Windows PE Executable File Format", 5102},
    {"32-bit Windows Dynamic Link Library .DLL", 5103},
    {"32-bit Windows Device Driver .DRV", 5107},
    {"OLE Custom Control .OCX", 5109},
};

const SharedCommandIds kSharedCommands = {CM_EXIT,      CM_TOOL_TIPS,     CM_TOOLBAR,     CM_STATUS_BAR,
                                           CM_SAVE_NOW,  CM_SAVE_ON_EXIT,  CM_HELP_CONTENTS, CM_HELP_SEARCH,
                                           CM_HELP_ON_HELP, CM_ABOUT};

const char kHelpFile[] = "RAMSBAR.HLP";
const char kPreferencesSection[] = "Preferences";

const char kUnloadWarning[] =
    "Warning: Unloading modules can be dangerous and can cause crashes and/or data loss.\n\n"
    "Tobrin Software Ltd. cannot be held responsible for any damage incurred by this action.\n\n"
    "Continue to unload?";
// An Unload that left the module loaded, in the look of velcore's numbered
// errors ("Load failed!").
const char kUnloadFailed[] = "Unload failed!";

const ModuleRecord* SelectedRecord() { return RowRecord(frame.mainList, SelectedMainRow()); }

int MainRowCount() { return static_cast<int>(SendMessageA(frame.mainList, LB_GETCOUNT, 0, 0)); }

// "Filter" is read with room for all 200 characters and the terminator: a
// value that fills the read buffer loses its last byte.
void ReadFilter() {
  moduleFilter[0] = 0;
  VrmReadRegEntry(kPreferencesSection, "Filter", moduleFilter, sizeof moduleFilter, VRM_PRODUCT_RAMSBAR);
  moduleFilter[ramsbar::kFilterLength] = 0;
}

// An empty filter goes in the one-byte form and reads back as empty.
void SaveFilter() {
  VrmSaveRegEntry(kPreferencesSection, "Filter", moduleFilter, static_cast<DWORD>(std::strlen(moduleFilter)),
                  VRM_PRODUCT_RAMSBAR);
}

BOOL ListModulesAtStart(HWND window) {
  (void)window;
  if (ListModulesInMemory(frame.mainList)) return TRUE;
  VrmError(3002);
  return FALSE;
}

void Refresh(HWND window) {
  ListModulesInMemory(frame.mainList);
  HideLowerPanelRamsbar(window);
  SetFocus(frame.mainList);
}

void LoadModule(HWND window) {
  char path[MAX_PATH] = "*.dll";
  if (!VrmOpenFileDlg(window, path, VRM_OPEN_LOAD_LIBRARY)) return;
  if (LoadLibraryA(path))
    PostMessageA(window, WM_COMMAND, CM_REFRESH, 0);
  else
    VrmError(6016);
}

// Releases the module as many times as its usage count says, but only while
// the handle still names that module in this process: the record may come
// from another process, where the same handle value can be another module
// (every program sits at the same address), and a usage count can read far
// higher than this process's own count. Where this process holds the file
// itself, that handle is the one to release: the record's may be another
// process's copy at another address. True when this process held the module
// and holds it no more; false when nothing was released (a module that only
// other processes hold) or the module stays loaded all the same.
bool ReleaseModule(const MODULEENTRY32& module) {
  auto FileName = [](const char* path) {
    velcore::PathParts parts = velcore::SplitPath(path);
    return parts.name + parts.ext;
  };
  const std::string wanted = FileName(module.szExePath);
  HMODULE handle = GetModuleHandleA(module.szExePath);
  if (!handle) handle = module.hModule;
  bool released = false;
  for (DWORD i = 0; i < module.GlblcntUsage; ++i) {
    char loaded[MAX_PATH];
    DWORD length = GetModuleFileNameA(handle, loaded, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) break;
    if (!velcore::EqualNoCase(FileName(loaded).c_str(), wanted.c_str())) break;
    if (!FreeLibrary(handle)) break;
    released = true;
  }
  return released && !GetModuleHandleA(module.szExePath);
}

void UnloadModule(HWND window) {
  const ModuleRecord* record = SelectedRecord();
  if (!record) {
    VrmInfo(6003);
    return;
  }
  // The list may be rebuilt while the box is open: keep a copy.
  MODULEENTRY32 module = record->entry;
  if (MessageBoxA(window, kUnloadWarning, "Warning", MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2) != IDYES) return;
  if (!ReleaseModule(module)) MessageBoxA(window, kUnloadFailed, "Error", MB_OK | MB_ICONEXCLAMATION);
  PostMessageA(window, WM_COMMAND, CM_REFRESH, 0);
}

void StartOnSelected(HWND window, int productId) {
  const ModuleRecord* record = SelectedRecord();
  if (!record) {
    VrmInfo(6003);
    return;
  }
  // The locate dialog may let a refresh free the record.
  std::string path = record->entry.szExePath;
  StartSuiteProgram(window, productId, path.c_str());
}

void ToggleSelectedVersionPanel(HWND window) {
  const ModuleRecord* record = SelectedRecord();
  ToggleVersionPanel(window, record ? SelectedMainRow() : -1, record ? record->entry.szExePath : nullptr);
}

void MainListNotification(HWND window, int notification) {
  if (notification == LBN_SELCHANGE && frame.versionPanelShown) {
    const ModuleRecord* record = SelectedRecord();
    if (record)
      VrmUpdateVerListbox(frame.lowerList, record->entry.szExePath);
    else
      VrmInfo(6003);
  } else if (notification == LBN_DBLCLK && !frame.versionPanelShown) {
    PostMessageA(window, WM_COMMAND, CM_VERSION_PANEL, 0);
  }
}

// Static texts of the dialogs: dark blue on light grey.
INT_PTR StaticColours(WPARAM dc) {
  SetTextColor(reinterpret_cast<HDC>(dc), RGB(0, 0, 160));
  SetBkMode(reinterpret_cast<HDC>(dc), TRANSPARENT);
  return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
}

INT_PTR CALLBACK FilterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(dialog, IDC_FILTER, EM_LIMITTEXT, ramsbar::kFilterLength, 0);
      SetDlgItemTextA(dialog, IDC_FILTER, moduleFilter);
      VrmCenterWindow(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          GetDlgItemTextA(dialog, IDC_FILTER, moduleFilter, sizeof moduleFilter);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_FILTER_HELP:
          frameWinHelp(dialog, kHelpFile, HELP_CONTEXT, IDD_FILTER);
          return TRUE;
      }
      return FALSE;
    case WM_CTLCOLORSTATIC:
      return StaticColours(wParam);
  }
  return FALSE;
}

INT_PTR CALLBACK MemoryStatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG:
      FillMemoryStatus(dialog);
      VrmCenterWindow(dialog);
      SetFocus(GetDlgItem(dialog, IDOK));  // not into the first field
      return FALSE;
    case WM_CLOSE:  // the close box: Cancel's id is Refresh here
      EndDialog(dialog, 1);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          EndDialog(dialog, 1);
          return TRUE;
        case IDC_MEMORY_REFRESH:
          FillMemoryStatus(dialog);
          return TRUE;
        case IDC_MEMORY_HELP:
          frameWinHelp(dialog, kHelpFile, HELP_CONTEXT, IDD_MEMORY_STATUS);
          return TRUE;
      }
      return FALSE;
    case WM_CTLCOLORSTATIC:
      return StaticColours(wParam);
  }
  return FALSE;
}

bool RamsbarCommand(HWND window, int id, int notification) {
  switch (id) {
    case CM_LOAD:
      LoadModule(window);
      return true;
    case CM_UNLOAD:
      UnloadModule(window);
      return true;
    case CM_CREATE_REPORT:
      if (MainRowCount() <= 0)
        VrmInfo(6015);
      else
        WriteMemoryReport(window, nullptr, true);
      return true;
    case CM_PRINT_REPORT:
      if (MainRowCount() <= 0)
        VrmInfo(6015);
      else
        PrintReportRamsbar(window);
      return true;
    case CM_VERSION_PANEL:
      ToggleSelectedVersionPanel(window);
      return true;
    case CM_KEY_PANEL:
      ToggleKeyPanel(window, kKeyRows, static_cast<int>(sizeof kKeyRows / sizeof kKeyRows[0]));
      return true;
    case CM_CHECK_FUNCTIONS:
      StartOnSelected(window, VRM_PRODUCT_QUENBAR);
      return true;
    case CM_CHECK_LINKS:
      StartOnSelected(window, VRM_PRODUCT_VELBAR);
      return true;
    case CM_REFRESH:
      Refresh(window);
      return true;
    case CM_MEMORY_STATUS:
      ShowMemoryStatus(window);
      return true;
    case CM_SET_FILTERS:
      if (ShowFilterDialog(window)) Refresh(window);
      return true;
    case CM_LOWER_CASE:
      FlipFramePreference("Lower");
      PostMessageA(window, WM_COMMAND, CM_REFRESH, 0);
      return true;
    case kMainListId:
      MainListNotification(window, notification);
      return true;
  }
  return false;
}

int WriteReportForFrame(HWND window, const char* fileArgument, const char* reportPath, bool ask) {
  (void)fileArgument;
  return WriteMemoryReport(window, reportPath, ask);
}

}  // namespace

const SuiteFrameParams ramsbarFrame = {
    "RamsoltMemWndClass95",
    IDS_TITLE,
    5, 8, 3, 5, 3, 4, 0,
    VRM_PRODUCT_RAMSBAR,
    663,
    IDS_IDLE,
    IDB_TOOLBAR,
    10,
    kButtons,
    static_cast<int>(sizeof kButtons / sizeof kButtons[0]),
    0,
    true,
    false,
    IDM_LIST_CONTEXT,
    false,
    true,
    kHelpFile,
    VRM_ICON_RAMSBAR,
    "About Ramsolt",
    "Ramsolt - Version 5.1 - August 1996",
    CM_VERSION_PANEL,
    CM_KEY_PANEL,
    kPreferences,
    static_cast<int>(sizeof kPreferences / sizeof kPreferences[0]),
    kSaveOrder,
    static_cast<int>(sizeof kSaveOrder / sizeof kSaveOrder[0]),
    0,
    "Ramsolt Report",
    CommandLineUse::kIgnore,
    ModuleListWindowProc,
    nullptr,
    ListModulesAtStart,
    DrawModuleItem,
    nullptr,
    UpdateMenuStatesRamsbar,
    WriteReportForFrame,
    ReadFilter,
    SaveFilter,
};

void UpdateMenuStatesRamsbar(HWND window, HMENU popup) {
  (void)window;
  CheckMenuItems(popup, {
      {CM_TOOL_TIPS, FramePreferenceOn("ToolTips")},   {CM_TOOLBAR, FramePreferenceOn("Toolbar")},
      {CM_STATUS_BAR, FramePreferenceOn("StatusBar")}, {CM_LOWER_CASE, FramePreferenceOn("Lower")},
      {CM_SAVE_ON_EXIT, FramePreferenceOn("Settings")}, {CM_VERSION_PANEL, frame.versionPanelShown},
      {CM_KEY_PANEL, frame.keyPanelShown},
  });
}

void HideLowerPanelRamsbar(HWND window) {
  if (frame.versionPanelShown) HideLowerPanel(window);
}

int ShowFilterDialog(HWND owner) {
  return DialogBoxParamA(frame.instance, MAKEINTRESOURCEA(IDD_FILTER), owner, FilterDlgProc, 0) == 1;
}

void ShowMemoryStatus(HWND owner) {
  DialogBoxParamA(frame.instance, MAKEINTRESOURCEA(IDD_MEMORY_STATUS), owner, MemoryStatusDlgProc, 0);
}

void FillMemoryStatus(HWND dialog) {
  MEMORYSTATUS status = {};
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  ramsbar::MemoryFigures figures;
  figures.load = status.dwMemoryLoad;
  figures.totalPhysical = static_cast<uint32_t>(status.dwTotalPhys);
  figures.availablePhysical = static_cast<uint32_t>(status.dwAvailPhys);
  figures.totalPageFile = static_cast<uint32_t>(status.dwTotalPageFile);
  figures.availablePageFile = static_cast<uint32_t>(status.dwAvailPageFile);
  figures.totalVirtual = static_cast<uint32_t>(status.dwTotalVirtual);
  figures.availableVirtual = static_cast<uint32_t>(status.dwAvailVirtual);
  std::array<std::string, 7> texts = ramsbar::MemoryStatusTexts(figures);
  for (int i = 0; i < 7; ++i) SetDlgItemTextA(dialog, IDC_MEMORY_LOAD + i, texts[static_cast<size_t>(i)].c_str());
}

LRESULT CALLBACK ModuleListWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  if (HandleFrameMessage(window, message, wParam, lParam, &result)) return result;
  if (message == WM_DELETEITEM) {
    FreeRowRecord(reinterpret_cast<const DELETEITEMSTRUCT*>(lParam));
    return TRUE;
  }
  if (message == WM_COMMAND && (HandleSharedCommand(window, LOWORD(wParam), kSharedCommands) ||
                                RamsbarCommand(window, LOWORD(wParam), HIWORD(wParam))))
    return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}
