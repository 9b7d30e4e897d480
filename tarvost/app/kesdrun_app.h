// kesdrunApp: tarvost's one application object. Its portable state comes
// from kesdrunState and its windows' state from ViewerState; this class
// adds the class-library application, the main frame's building, the
// command table and its handlers (main_window.cpp, open_command.cpp,
// project_commands.cpp), the application-wide message filter
// (app_messages.cpp), help and the common-dialog data.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "applicat.h"
#include "commdial.h"
#include "search_window.h"
#include "viewer_state.h"
#include "win32_host.h"

class TWindow;
enum class BranchKind;

// The host must exist before the state that uses it is built.
struct kesdrunHostHolder {
  Win32Host win32Host;
};

// The help engine's entry (WinHelp); tests put a recorder in its place.
using HelpEngine = std::function<bool(HWND owner, const char* file, UINT command, ULONG_PTR data)>;

class kesdrunApp : private kesdrunHostHolder, public TApplication, public ViewerState {
 public:
  kesdrunApp();
  ~kesdrunApp() override;

  // --- Main frame and command table
  void InitMainWindow() override;
  void SetupSpeedBar(SDIDecFrame* parent);
  bool CanClose() override;
  bool ProcessAppMsg(MSG& msg) override;
  void EvWinIniChange(const char* section);

  // --- Open command
  void CmFileOpen();
  void CeFileOpen(TCommandEnabler& ce);
  // The open dialog of the open commands, in the folder last used: true
  // when the user chose a file (its path in openFileData.FileName).
  bool AskFileToOpen(const char* filter, DWORD filterIndex, const char* title);
  // Makes the folder of path current (so the work file and the project
  // files land beside the examined file) and remembers it as the last used.
  void RememberFolderOf(const char* path);
  // Before a new listing is read for the examined file at path: the
  // modeless windows closed, the stacks reset, the names and status text
  // set, the window erased with no listing. False when the listing window
  // may not close.
  bool BeginLoading(const char* path);
  // After a successful open: scrolling and paging set up, first page shown.
  void ShowNewListing();
  // After an open that failed: no listing, no scroll bars, the start-up
  // picture.
  void ShowNoListing();

  // --- Project files (project_commands.cpp)
  void CmSaveListing();
  void CeSaveListing(TCommandEnabler& ce);
  void CmOpenProject();
  void CeOpenProject(TCommandEnabler& ce);
  // Asks where the listing's project goes (a save dialog in the examined
  // file's folder with its base name); false when the user cancelled.
  bool AskProjectPath(char* path, size_t size);
  // Analyses the opened file and writes its listing (by default
  // AnalyseExaminedFile); 1 when a listing is ready. Tests may put their own
  // analysis here.
  std::function<int(kesdrunApp&)> openAndAnalyse;

  // --- Goto (navigation_commands.cpp)
  void CmGotoCodeStart();
  void CeGotoCodeStart(TCommandEnabler& ce);
  void CmGotoEntryPoint();
  void CeGotoEntryPoint(TCommandEnabler& ce);
  void CmGotoPage();
  void CeGotoPage(TCommandEnabler& ce);
  void CmGotoCodeLocation();
  void CeGotoCodeLocation(TCommandEnabler& ce);
  // Moves the view to the line of a code address (`target`, as the
  // listing writes addresses), with the wait cursor and a status text;
  // after a miss says "Call/Jump Unsuccessful". True when found.
  bool GotoCodeAddress(const char* target);

  // --- Execute and return (execute_commands.cpp)
  void CmExecuteJump();
  void CeExecuteJump(TCommandEnabler& ce);
  void CmReturnFromJump();
  void CeReturnFromJump(TCommandEnabler& ce);
  void CmExecuteCall();
  void CeExecuteCall(TCommandEnabler& ce);
  void CmReturnFromCall();
  void CeReturnFromCall(TCommandEnabler& ce);

  // --- Hex displays (hex_displays.cpp)
  void CmHexDataObject();
  void CeHexDataObject(TCommandEnabler& ce);
  void CmHexCodeData();
  void CeHexCodeData(TCommandEnabler& ce);
  void FillCodeDataHex();
  void FillDataObjectHex();
  TWindow* hexDialog = nullptr;
  int32_t hexDialogOpen = 0;
  TWindow* datahDialog = nullptr;
  int32_t datahDialogOpen = 0;

  // --- Printing and preview (print_commands.cpp)
  void CmFilePrint();
  void CmFilePrintSetup();
  void CmFilePrintPreview();
  // Enabler of Print, Print Setup and Print Preview: creates the printer
  // when there is none; re-centres the start-up picture after a resize.
  void CeFilePrint(TCommandEnabler& ce);
  // A print job or the preview ends; a default printer changed meanwhile
  // replaces the printer object now.
  void EndPrintingRun();
  bool printerChangePending = false;

  // --- Fonts, help, memory statistics, about box (font_help_commands.cpp)
  void CeSelectFont(TCommandEnabler& ce);
  void CmSelectFont();
  void CmSaveDefaultFont();
  void CmHelpContents();
  void CmHelpUsing();
  void CmContextHelp();
  void CmMemoryStatistics();
  void CmHelpAbout();
  // The listing takes the font of defaultLogFont: metrics, row height,
  // scroll unit, printed pages; then it is repainted.
  void ApplyListingFont();
  // Context-help mode with its cursor, shown at once.
  void EnterContextHelp();

  // --- Text search (search_commands.cpp)
  void CmFindText();
  void CeFindText(TCommandEnabler& ce);
  void CmFindNext();
  void CeFindNext(TCommandEnabler& ce);
  void CmFindNextButton();
  void CeFindNextButton(TCommandEnabler& ce);
  LRESULT EvFindMsg(WPARAM, LPARAM param);
  TFindDialog* findDialog = nullptr;
  HWND findDialogWindow = nullptr;
  // What the searches show of themselves.
  SearchWindowUi searchUi{*this};

  // --- Reference lists (reference_lists.cpp)
  void CmImports();
  void CeImports(TCommandEnabler& ce);
  void CmExports();
  void CeExports(TCommandEnabler& ce);
  void CmStringDataReferences();
  void CeStringDataReferences(TCommandEnabler& ce);
  void CmMenuReferences();
  void CeMenuReferences(TCommandEnabler& ce);
  void CmDialogReferences();
  void CeDialogReferences(TCommandEnabler& ce);
  // Per list: its object (made on first use), its window and open flag,
  // and the entry double-clicked last, whose search waits for the next
  // command-enabling pass.
  static constexpr size_t kPickTextSize = 400;
  TWindow *importList = nullptr, *exportList = nullptr, *dataList = nullptr,
          *menuList = nullptr, *dilgList = nullptr;
  HWND importDialog = nullptr, exportDialog = nullptr, dataDialog = nullptr,
       menuDialog = nullptr, dilgDialog = nullptr;
  int32_t importDialogOpen = 0, exportDialogOpen = 0, dataDialogOpen = 0, menuDialogOpen = 0,
          dilgDialogOpen = 0;
  int32_t importPicked = 0, exportPicked = 0, dataPicked = 0, menuPicked = 0, dialogPicked = 0;
  char importPickText[kPickTextSize] = {}, exportPickText[kPickTextSize] = {},
       dataPickText[kPickTextSize] = {}, menuPickText[kPickTextSize] = {},
       dialogPickText[kPickTextSize] = {};
  struct ListSlot {
    TWindow** list;
    HWND* window;
    int32_t* open;
    int32_t* picked;
    char* pickText;
  };
  ListSlot ListOf(ReferenceKind kind);
  void OpenReferenceList(ReferenceKind kind);
  // Runs the search of a pick waiting in the list of `kind`.
  void SearchPickedReference(ReferenceKind kind);

  Win32Host& host32() { return win32Host; }
  // Asks the help engine; a call that succeeded marks help as used.
  bool CallHelp(UINT command, ULONG_PTR data);

  // --- Help state
  bool helpUsed = false;
  bool contextHelpMode = false;
  HCURSOR helpCursor = nullptr;
  HelpEngine helpEngine;

  // --- Common-dialog data
  TOpenSaveData openFileData;
  OPENFILENAMEA openFileName = {};
  char openFileTitle[MAX_PATH] = {};
  TOpenSaveData secondFileData;  // constructed and destroyed with the object, never shown
  TFindReplaceData findData;
  LOGFONTA logFont = {};
  CHOOSEFONTA chooseFontData = {};

  // The listing window's client size the print enabler saw last.
  int32_t trackedClientWidth = -1;
  int32_t trackedClientHeight = -1;

  // Modeless windows (lists, hex displays, find dialog) register here; a
  // new open destroys each open one and clears its flag.
  struct ModelessWindow {
    TWindow** window;
    int32_t* openFlag;
  };
  std::vector<ModelessWindow> modelessWindows;
  void CloseModelessWindows();

  DECLARE_RESPONSE_TABLE(kesdrunApp);

 private:
  void GotoCodeLocation32();
  void GotoCodeLocation16();
  // Beeps and shows "Error" with the format and the text typed.
  void ShowInputError(const char* format, const char* text);
  // An executing enabler: the verdict on the bar line, and a repaint when
  // the bar's colour changes with it.
  void JudgeBarBranch(TCommandEnabler& ce, BranchKind kind, int32_t& verdict, int32_t& drawnVerdict);
  // The bar is still on the line its verdicts were made on.
  bool BarVerdictCurrent() const;
};

// Moves the mouse pointer 26 pixels down (off the button or menu item that
// started a command).
void MovePointerDown();

// The open command's analysis: OpenAndAnalyseFile with the raw-file dialog
// for files of no known format.
int AnalyseExaminedFile(kesdrunApp& app);
