// SuiteFrame: the main-window skeleton that velbar, quenbar and ramsbar
// share. Each program describes itself in a SuiteFrameParams record (its
// class name, title, sizes, tool bar, lists, menus, help file, preferences
// and the hooks for its own drawing and commands) and runs RunSuiteFrame
// from WinMain. The skeleton keeps its state in module-level globals; there
// is one main window per process.
#pragma once

#include <windows.h>

#include "frame_layout.h"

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
