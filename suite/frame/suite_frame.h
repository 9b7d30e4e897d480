// SuiteFrame: the main-window skeleton that velbar, quenbar and ramsbar
// share. Each program describes itself in a SuiteFrameParams record (its
// class name, title, sizes, tool bar, lists, menus, help file, preferences
// and the hooks for its own drawing and commands) and runs RunSuiteFrame
// from WinMain. The skeleton keeps its state in module-level globals; there
// is one main window per process.
#pragma once

#include <windows.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame_layout.h"
#include "report_facts.h"

// Child window ids.
enum : int {
  kToolbarId = 532,
  kCaptionId = 350,
  kMainListId = 351,
  kWorkListId = 352,
  kLowerListId = 353,
  kSortedWorkListId = 354,
};

// Commands the skeleton posts to its own window.
enum : int {
  CmdUpdateExtent = 1025,
  CmdOpenPath = 1037,
  CmdContextMenu = 1074,
};

struct ToolbarButton {
  int image;  // -1: a separator
  int command;
  BYTE state; // TBSTATE_ENABLED or TBSTATE_INDETERMINATE
};

struct PreferenceDef {
  const char* name;
  BYTE defaultValue;
};

enum class CommandLineUse {
  kOpenBeforeShow,  // velbar
  kOpenAfterSplit,  // quenbar
  kIgnore,          // ramsbar
};

struct SuiteFrameParams {
  const char* className;  // registered in full
  int titleStringId;
  // Window position and size from the screen size (cx, cy):
  // x = cx / xDivisor, y = cy / yDivisor, width = widthNum * cx / widthDen,
  // height = heightNum * cy / heightDen + heightExtra.
  int xDivisor, yDivisor, widthNum, widthDen, heightNum, heightDen, heightExtra;
  int productId;
  int statusBarId;
  int idleTextId;
  int toolbarBitmapId;
  int toolbarImages;
  const ToolbarButton* buttons;
  int buttonCount;
  int workListId;       // 0, kWorkListId (velbar) or kSortedWorkListId (quenbar)
  bool mainListSorted;  // ramsbar
  bool acceptDrops;
  int contextMenuId;    // the program's menu for the main list
  bool needsFile;       // velbar and quenbar: context menus only with a file loaded
  bool enterIsDoubleClick;
  const char* helpFile;
  int aboutIconId;
  const char* aboutCaption;
  const char* aboutVersion;
  int versionPanelCommand;
  int keyPanelCommand;
  // Preferences in their reading order, and the names in their saving order.
  const PreferenceDef* preferences;
  int preferenceCount;
  const char* const* saveOrder;
  int saveCount;
  int firstRecentId;    // 0: no recent-file list
  const char* printTitle;
  CommandLineUse commandLine;
  WNDPROC windowProc;   // the program's window procedure

  // Hooks; any may be null.
  int (*idleHook)();                              // OnFrameIdle's work
  BOOL (*createStep)(HWND window);                // FALSE: creation fails
  int (*drawRow)(const DRAWITEMSTRUCT* item);     // rows of the main list
  void (*openPath)(HWND window, const char* path); // CmdOpenPath with a path
  void (*updateMenuStates)(HWND window, HMENU popup);
  // Writes the report to reportPath (or asks for one): 1 written, else 0.
  int (*writeReport)(HWND window, const char* fileArgument, const char* reportPath, bool ask);
  void (*readExtraPreferences)();                  // after the one-byte preferences
  void (*saveExtraPreferences)();                  // after the placement
};

// The skeleton's module-level state.
struct SuiteFrameState {
  const SuiteFrameParams* params;
  HINSTANCE instance;
  HWND mainWindow, toolbar, statusBar, caption, mainList, lowerList, workList;
  HFONT boldFont;
  HBITMAP patternBitmap;
  HBRUSH patternBrush;
  HCURSOR splitterCursor;
  bool versionPanelShown, keyPanelShown;
  bool mainListFocused;
  bool splitterHot, splitterDragging;
  RECT splitterBar;  // screen coordinates; empty when none is drawn
  suiteframe::SplitState split;  // lowerHeight and splitHeight
  int widestRow;
  int menuHelpId;
  // The status text when the open menu came up, shown again when it closes.
  char statusBeforeMenu[512];
  bool statusSaved;
  char dropPath[MAX_PATH];
  bool fileLoaded;
  int recentCount;
  BYTE preferences[16];
};
extern SuiteFrameState frame;

// The help engine, replaceable by tests.
extern BOOL(WINAPI* frameWinHelp)(HWND window, LPCSTR file, UINT command, ULONG_PTR data);

// The entry: start-up, message loop; returns the quit code (0 when the
// window cannot be created).
int RunSuiteFrame(HINSTANCE instance, const char* commandLine, int showCommand,
                  const SuiteFrameParams* params);

BOOL RegisterFrameClass();
BOOL CreateFrameWindow();
BOOL CreateFrameChildren(HWND window);
BOOL CreateFrameToolbar(HWND window);
BOOL CreateFrameStatusBar(HWND window);
void InitFrameStatusBar();
void SetStatusText(const char* text);
void ShowIdleText();
// Sets a button's state, keeping its pressed and checked bits.
void SetToolbarButtonState(HWND window, int command, BYTE state);
int OnFrameIdle();
void LayoutFrame(HWND window, int width, int height);
void RelayoutFrame(HWND window);
void HideLowerPanel(HWND window);
void PaintFrame(HWND window);
void DrawChildFrames(HWND window, HDC dc);
void DrawSunkenFrame(HDC dc, const RECT& child);

// The skeleton's share of the window procedure: true when it handled the
// message (result in *result). Programs call it first and then handle their
// own commands.
bool HandleFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// A program string (empty when there is none).
int LoadProgramString(int id, char* text, int size);
void SetFrameTitle(const char* fileName);  // title alone when fileName is null

// Help with the program's help file.
void FrameHelpContents();
void FrameHelpSearch();
void FrameHelpOnHelp();
void FrameHelpContext(DWORD context);
void FrameAbout(HWND window);

// Preference bytes by name (null for an unknown name).
BYTE* FramePreference(const char* name);
bool FramePreferenceOn(const char* name);
void FlipFramePreference(const char* name);
void ShowFrameToolbar(bool shown);
void ShowFrameStatusBar(bool shown);

// Settings (registry), placement, recent files and printing.
void ReadPreferences();
void SavePreferences(HWND window);
int RestorePlacement(HWND window, int showCommand);  // the show command to use
void ReadSplitHeight();
void AddToRecentFiles(const char* path);
void RebuildRecentFilesMenu(HWND window);
bool ReadRecentFileEntry(int k, char* path);  // path: MAX_PATH characters
int PrintReport(HWND window, const char* fileArgument);
extern const char kPrintFile[];  // "C:\VZPRTFIL.TMP"

// Starts a sibling program by the suite's start protocol: its stored or
// default path, the module path (null: none), the locate dialog and one
// retry. True when it was started.
bool StartSuiteProgram(HWND window, int productId, const char* modulePath);

// Starts a command line and offers the report in Notepad.
void OfferReportInNotepad(HWND window, const char* reportPath, const char* caption);

// What the programs do alike around their lists.

// A list row's text ("" when there is none).
std::string ListRowText(HWND list, int row);
// The main list's selected row, or -1.
int SelectedMainRow();
// Copies a bitmap to x in a row, centred vertically.
void DrawRowBitmap(HDC dc, HBITMAP bitmap, int x, const RECT& row);

// Turns the version panel on or off. Turning it on with no row selected
// (row -1) shows velcore's 6003 and leaves it off; with a row, the panel
// shows the version data of path.
void ToggleVersionPanel(HWND window, int row, const char* path);

// A row of a program's key to symbols: its text and velcore bitmap.
struct KeyPanelRow {
  const char* text;
  int bitmap;
};
void ToggleKeyPanel(HWND window, const KeyPanelRow* rows, int count);

// Opens a report file for writing in text mode: its path (MAX_PATH
// characters, into path) is asked for in the save dialog (primed with
// "*.rpt") or given. Null when the dialog was cancelled or the file cannot
// be created.
FILE* OpenReportFile(HWND window, const char* reportPath, bool ask, char* path);

// Closes a report file; false when a write failed or the last lines could
// not go out (a full disk shows only there).
bool CloseReportFile(FILE* file);

// Writes a report: its path is asked for in the save dialog (primed with
// "*.rpt") or given, the lines come from makeLines (run with the wait
// cursor), and after an asked-for report Notepad is offered under the
// caption. 1 when it was written, 0 when the dialog was cancelled or the
// file cannot be created or written.
int WriteReportFile(HWND window, const char* reportPath, bool ask, const char* notepadCaption,
                    const std::function<std::vector<std::string>()>& makeLines);

// A report's file facts from velcore: dates, sizes and version values.
velcore::ReportFacts& VelcoreReportFacts();

// Sets the check mark of each command in a popup menu.
struct MenuCheck {
  int id;
  bool on;
};
void CheckMenuItems(HMENU popup, std::initializer_list<MenuCheck> checks);

// The commands every program has, each under the program's own id.
struct SharedCommandIds {
  int exit, toolTips, toolbar, statusBar, saveNow, saveOnExit;
  int helpContents, helpSearch, helpOnHelp, about;
};
// Runs one of them: Exit, the tool-tip, tool-bar, status-bar and
// save-on-exit toggles, Save Settings Now, the help commands and the about
// box. False when id is none of them.
bool HandleSharedCommand(HWND window, int id, const SharedCommandIds& ids);
