// velbar's window procedure and commands: opening files, the panels, the
// tree commands, running the examined program, the version report and
// starting the suite's other programs.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dependency_tree.h"
#include "frame_settings.h"
#include "names.h"
#include "velbar.h"
#include "velbar_ids.h"
#include "velcore.h"
#include "version_report.h"

namespace {

// Entries with -1 carry no command. The three buttons that need a file start indeterminate, and
// UpdateToolbarButtons switches those same ids, so a new button of that sort must be added in both
// places.
const ToolbarButton kButtons[] = {
    {-1, 0, 0},
    {0, CM_OPEN, TBSTATE_ENABLED},
    {-1, 0, 0},
    {1, CM_CREATE_REPORT, TBSTATE_INDETERMINATE},
    {2, CM_PRINT_REPORT, TBSTATE_INDETERMINATE},
    {-1, 0, 0},
    {3, CM_CHECK_FUNCTIONS, TBSTATE_INDETERMINATE},
    {4, CM_CHECK_MEMORY, TBSTATE_ENABLED},
    {-1, 0, 0},
    {5, CM_EXIT, TBSTATE_ENABLED},
    {6, CM_HELP_CONTENTS, TBSTATE_ENABLED},
};

// In the order they are read.
const PreferenceDef kPreferences[] = {
    {"Toolbar", 1}, {"StatusBar", 1}, {"Settings", 1}, {"Thick", 0},
    {"Lower", 0},   {"ViewMem", 0},   {"Optional", 0}, {"ToolTips", 1},
};
// Holds the same eight names as kPreferences, with Settings ahead of StatusBar, so a new
// preference belongs in both tables.
const char* const kSaveOrder[] = {"Toolbar", "Settings", "StatusBar", "Thick",
                                  "Lower",   "ViewMem",  "Optional",  "ToolTips"};

// The key to the symbols: text and velcore bitmap.
const KeyPanelRow kKeyRows[] = {
    {"32-bit PE Executable File Format", 5102},
    {"32-bit Dynamic Link Library .DLL", 5103},
    {"32-bit Device Driver .DRV", 5107},
    {"OLE Custom Control .OCX", 5109},
    {"16-bit Windows NE Executable File Format", 5100},
    {"16-bit Windows Dynamic Link Library .DLL", 5101},
    {"16-bit Windows Device Driver .DRV", 5106},
    {"Visual Basic Add-On .VBX", 5108},
    {"Missing Module!", 5111},
    {"Module Currently In Memory", 5021},
    {"Module Not In Memory", 5113},
    {"Compulsory Modules in Black", 5112},
    {"Optional Modules in Red", 5112},
};

// DependencyWindowProc offers a command to these shared ids before VelbarCommand, which is why
// that switch has no cases for them.
const SharedCommandIds kSharedCommands = {CM_EXIT,      CM_TOOL_TIPS,     CM_TOOLBAR,     CM_STATUS_BAR,
                                           CM_SAVE_NOW,  CM_SAVE_ON_EXIT,  CM_HELP_CONTENTS, CM_HELP_SEARCH,
                                           CM_HELP_ON_HELP, CM_ABOUT};

const char kHelpFile[] = "VELBAR.HLP";

// Commands that replace or reshape the list wait for Expand All.
bool Busy() {
  // Beeps as well as answering, so it is asked last, when a command is really about to be refused.
  // True means the caller drops the command; nothing is queued for later.
  if (!expandingAll) return false;
  MessageBeep(0xFFFFFFFF);
  return true;
}

void ShowCannotRun(HWND window, const char* what, UINT result) {
  // Room for the longest command line: a path of 259 characters, a space and 260 of parameters
  // make 520, and the fixed text and a two-digit code bring that to 549 of the 584 bytes.
  char text[MAX_PATH * 2 + 64];
  std::snprintf(text, sizeof text, "Cannot run %s.\nReturn code = %d", what, static_cast<int>(result));
  MessageBoxA(window, text, "Information", MB_ICONINFORMATION | MB_OK);
}

void RunExamined(HWND window) {
  UINT result = WinExec(shortPath, SW_SHOWNORMAL);
  // WinExec reports success with a value above 31; anything lower is an error code.
  if (result < 32) ShowCannotRun(window, shortPath, result);
}

void RunWithParameters(HWND window) {
  // The short path keeps the case of a name that was already 8.3 ("notepad.exe").
  if (velcore::UpperCase(shortPath).find(".EXE") == std::string::npos) {
    VrmInfo(22);
    return;
  }
  // The 260 characters the edit field accepts plus the terminator. RunParametersDlgProc writes
  // with this same size, so the two must change together.
  char parameters[261] = {};
  if (!ShowRunParametersDialog(window, parameters)) return;
  std::string line = std::string(shortPath) + " " + parameters;
  UINT result = WinExec(line.c_str(), SW_SHOWNORMAL);
  if (result < 32) ShowCannotRun(window, line.c_str(), result);
}

void ToggleSelectedVersionPanel(HWND window) {
  int row = SelectedMainRow();
  // With no row selected the panel call gets the negative row and a null name.
  ToggleVersionPanel(window, row, row >= 0 ? ListRowText(frame.mainList, row).c_str() : nullptr);
}

void OpenRecentFile(HWND window, int k) {
  char path[MAX_PATH];
  if (!ReadRecentFileEntry(k, path)) return;
  suiteframe::FolderToEnter folder = suiteframe::RecentFileFolder(path);
  // The current directory moves to the file's folder before the load. An entry without a folder
  // part leaves it alone, and a failed change does not stop the opening.
  if (!folder.folder.empty()) SetCurrentDirectoryA((folder.drive + folder.folder).c_str());
  OpenDependencyFile(window, path);
}

// Path and parameters of the run dialog.
INT_PTR CALLBACK RunParametersDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(dialog, IDC_PARAMETERS, EM_LIMITTEXT, 260, 0);
      // The caller's buffer arrives only with this message, so its address is kept in the window's
      // user data until OK needs it.
      SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
      VrmCenterWindow(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          char* buffer = reinterpret_cast<char*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
          // Writes straight into the caller's buffer, which must hold 261 bytes. Cancel leaves
          // that buffer untouched.
          GetDlgItemTextA(dialog, IDC_PARAMETERS, buffer, 261);
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_RUN_HELP:
          frameWinHelp(dialog, kHelpFile, HELP_CONTEXT, IDD_RUN_PARAMETERS);
          return TRUE;
      }
      return FALSE;
    case WM_CTLCOLORSTATIC:
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 160));
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      // For the control colour messages a dialog procedure returns the brush itself rather than
      // TRUE. A stock brush needs no deleting.
      return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
    case WM_CTLCOLORLISTBOX:
      return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
  }
  return FALSE;
}

// Returns true for each id it knows, even when the command is refused for want of a file or during
// Expand All, so a refused command does not go on to DefWindowProcA.
bool VelbarCommand(HWND window, int id, int notification) {
  const bool loaded = frame.fileLoaded;
  switch (id) {
    case CM_OPEN: {
      if (Busy()) return true;
      // The buffer goes in holding a pattern and is taken as a file path only when the dialog
      // returns true.
      char path[MAX_PATH] = "*.exe";
      if (VrmOpenFileDlg(window, path, VRM_OPEN_MODULE)) OpenDependencyFile(window, path);
      return true;
    }
    case CM_RECENT1:
    case CM_RECENT1 + 1:
    case CM_RECENT1 + 2:
    case CM_RECENT4:
      // Recent entries count from 1: CM_RECENT1 gives 211 - 210 = 1 and CM_RECENT4 gives 4. This
      // relies on CM_OPEN being the id just below CM_RECENT1.
      if (!Busy()) OpenRecentFile(window, id - CM_OPEN);
      return true;
    case CM_CREATE_REPORT:
      if (loaded) WriteVersionReport(window, shortPath, nullptr, true);
      return true;
    case CM_PRINT_REPORT:
      if (loaded) PrintReport(window, shortPath);
      return true;
    case CM_RUN:
      if (loaded) RunExamined(window);
      return true;
    case CM_RUN_PARAMETERS:
      if (loaded) RunWithParameters(window);
      return true;
    case CM_VERSION_PANEL:
      if (loaded) ToggleSelectedVersionPanel(window);
      return true;
    case CM_KEY_PANEL:
      if (loaded) ToggleKeyPanel(window, kKeyRows, static_cast<int>(sizeof kKeyRows / sizeof kKeyRows[0]));
      return true;
    case CM_CHECK_FUNCTIONS: {
      if (!loaded) return true;
      int row = SelectedMainRow();
      if (row < 0) {
        VrmInfo(6003);
        return true;
      }
      // The other program is started on the module in the selected row, not on the file that was
      // opened.
      StartSuiteProgram(window, VRM_PRODUCT_QUENBAR, ListRowText(frame.mainList, row).c_str());
      return true;
    }
    case CM_CHECK_MEMORY:  // needs no file: its tool-bar button is always on
      StartSuiteProgram(window, VRM_PRODUCT_RAMSBAR, nullptr);
      return true;
    case CM_EXPAND_ALL:
      // The file test comes first, so without a file the command is ignored silently instead of
      // beeping.
      if (loaded && !Busy()) ExpandAllLevels(window);
      return true;
    case CM_EXPAND_LEVEL:
      if (loaded && !Busy()) ExpandOneMoreLevel(window);
      return true;
    case CM_COLLAPSE_ALL:
      // Collapsing is done by loading the file afresh. The message is posted, so it is handled
      // after this command has returned; the pointer is still good then because shortPath is a
      // global.
      if (loaded && !Busy()) PostMessageA(window, WM_COMMAND, CmdOpenPath, reinterpret_cast<LPARAM>(shortPath));
      return true;
    case CM_VIEW_MEMORY:
      FlipFramePreference("ViewMem");
      MarkModulesInMemory(window);
      return true;
    case CM_OPTIONAL:
      if (Busy()) return true;  // the reload would be refused
      FlipFramePreference("Optional");
      // Sent rather than posted, so the reload is over before this command returns. The preference
      // already has its new value by then.
      SendMessageA(window, WM_COMMAND, CmdOpenPath, reinterpret_cast<LPARAM>(openPath));
      return true;
    case CM_LOWER_CASE:
      FlipFramePreference("Lower");
      // Only the drawing changes, so a repaint is enough and the command may run during Expand
      // All.
      InvalidateRect(frame.mainList, nullptr, TRUE);
      return true;
    case CM_THICK_LINES:
      FlipFramePreference("Thick");
      InvalidateRect(frame.mainList, nullptr, TRUE);
      return true;
    case kMainListId:
      if (notification == LBN_DBLCLK) {
        if (!Busy()) ToggleSelectedTreeItem(window);
      } else if (notification == LBN_SELCHANGE && frame.versionPanelShown) {
        int row = SelectedMainRow();
        if (row >= 0) VrmUpdateVerListbox(frame.lowerList, ListRowText(frame.mainList, row).c_str());
      }
      return true;
  }
  return false;
}

// The frame reaches this through velbarFrame without passing VelbarCommand's checks, so it asks
// Busy itself.
void OpenPathCommand(HWND window, const char* path) {
  if (Busy()) return;
  OpenDependencyFile(window, path);
  SetFocus(frame.mainList);
}

}  // namespace

// The values are matched to SuiteFrameParams by position, so their order must follow that type.
// The extern declaration in velbar.h gives this const the external linkage that WinMain needs.
const SuiteFrameParams velbarFrame = {
    "VelmoraWndClass95",
    IDS_TITLE,
    5, 8, 3, 5, 3, 4, 0,
    VRM_PRODUCT_VELBAR,
    589,
    IDS_IDLE,
    IDB_TOOLBAR,
    7,
    kButtons,
    static_cast<int>(sizeof kButtons / sizeof kButtons[0]),
    kWorkListId,
    false,
    true,
    IDM_TREE_CONTEXT,
    true,
    true,
    kHelpFile,
    VRM_ICON_VELBAR,
    "About Velmora",
    "Velmora - Version 5.1 - August 1996",
    CM_VERSION_PANEL,
    CM_KEY_PANEL,
    kPreferences,
    static_cast<int>(sizeof kPreferences / sizeof kPreferences[0]),
    kSaveOrder,
    static_cast<int>(sizeof kSaveOrder / sizeof kSaveOrder[0]),
    CM_RECENT1,
    "Velmora Version Report",
    CommandLineUse::kOpenBeforeShow,
    DependencyWindowProc,
    UpdateToolbarButtons,
    nullptr,
    DrawTreeItem,
    OpenPathCommand,
    UpdateMenuStates,
    WriteVersionReport,
    nullptr,
    nullptr,
};

void OpenDependencyFile(HWND window, const char* path) {
  // The path may be openPath itself (the reload of "Show Optional Modules").
  if (std::strlen(path) >= sizeof openPath) return;
  // Source and destination may be the same buffer, which memmove permits. The test above lets
  // through at most 259 characters, leaving room for the terminator; a longer path is ignored and
  // the current file stays.
  std::memmove(openPath, path, std::strlen(path) + 1);
  // Both globals are reset before the load so that nothing carries over from the previous file.
  loadFlags = velbar::kListAlways;
  compulsoryCount = 0;
  LoadDependencyTree(window);
}

int UpdateToolbarButtons() {
  // Follows frame.fileLoaded, so it has to run again whenever that flag changes.
  BYTE state = frame.fileLoaded ? TBSTATE_ENABLED : TBSTATE_INDETERMINATE;
  for (int id : {CM_CREATE_REPORT, CM_PRINT_REPORT, CM_CHECK_FUNCTIONS})
    SetToolbarButtonState(frame.mainWindow, id, state);
  return 0;
}

void UpdateMenuStates(HWND window, HMENU popup) {
  (void)window;
  CheckMenuItems(popup, {
      {CM_TOOLBAR, FramePreferenceOn("Toolbar")},   {CM_STATUS_BAR, FramePreferenceOn("StatusBar")},
      {CM_LOWER_CASE, FramePreferenceOn("Lower")},  {CM_THICK_LINES, FramePreferenceOn("Thick")},
      {CM_TOOL_TIPS, FramePreferenceOn("ToolTips")}, {CM_SAVE_ON_EXIT, FramePreferenceOn("Settings")},
      {CM_VIEW_MEMORY, FramePreferenceOn("ViewMem")}, {CM_OPTIONAL, FramePreferenceOn("Optional")},
      {CM_VERSION_PANEL, frame.versionPanelShown},    {CM_KEY_PANEL, frame.keyPanelShown},
  });
  // Ids are looked up by command, and EnableMenuItem leaves a menu without the id unchanged, so
  // one list serves whichever popup is opening.
  const UINT state = MF_BYCOMMAND | (frame.fileLoaded ? MF_ENABLED : MF_GRAYED);
  for (int id : {CM_CREATE_REPORT, CM_PRINT_REPORT, CM_RUN, CM_RUN_PARAMETERS, CM_VERSION_PANEL, CM_KEY_PANEL,
                 CM_CHECK_MEMORY, CM_CHECK_FUNCTIONS, CM_EXPAND_ALL, CM_EXPAND_LEVEL, CM_COLLAPSE_ALL})
    EnableMenuItem(popup, static_cast<UINT>(id), state);
}

int ShowRunParametersDialog(HWND window, char* parameters) {
  // Only OK ends the dialog with 1. Cancel gives 0 and a dialog that could not be created gives -1
  // or 0, so both count as no parameters.
  return DialogBoxParamA(frame.instance, MAKEINTRESOURCEA(IDD_RUN_PARAMETERS), window, RunParametersDlgProc,
                         reinterpret_cast<LPARAM>(parameters)) == 1;
}

int WriteVersionReport(HWND window, const char* fileArgument, const char* reportPath, bool ask) {
  // The lambda captures the pointer, not the text, so fileArgument must stay valid while
  // WriteReportFile runs.
  return WriteReportFile(window, reportPath, ask, "Version Report", [fileArgument] {
    // Every module once, whatever the tree's shape.
    HWND work = frame.workList;
    SendMessageA(work, LB_RESETCONTENT, 0, 0);
    int count = static_cast<int>(SendMessageA(frame.mainList, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::string text = ListRowText(frame.mainList, i);
      LRESULT data = SendMessageA(frame.mainList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
      // The row's data is stored at the index the list reports, since a sorted list may place the
      // text elsewhere than at the end.
      LRESULT at = SendMessageA(work, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      SendMessageA(work, LB_SETITEMDATA, static_cast<WPARAM>(at), data);
    }
    VrmRemoveConDups(work);
    std::vector<velbar::ModuleRow> rows;
    // Counted again because removing duplicates shortens the list.
    count = static_cast<int>(SendMessageA(work, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
      rows.push_back({ListRowText(work, i),
                      static_cast<uint32_t>(SendMessageA(work, LB_GETITEMDATA, static_cast<WPARAM>(i), 0))});
    return velbar::VersionReportLines(fileArgument, rows, VelcoreReportFacts());
  });
}

LRESULT CALLBACK DependencyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  // The frame sees each message first, WM_COMMAND included, and result is read only when it says
  // it handled the message. Commands it leaves go to the shared ids, then to VelbarCommand;
  // whatever remains gets the default handling.
  if (HandleFrameMessage(window, message, wParam, lParam, &result)) return result;
  if (message == WM_COMMAND && (HandleSharedCommand(window, LOWORD(wParam), kSharedCommands) ||
                                VelbarCommand(window, LOWORD(wParam), HIWORD(wParam))))
    return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}
