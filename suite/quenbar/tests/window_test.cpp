// quenbar's window created in the test's own process: the row drawing with
// its columns, colours and extent, the menu states, the version and key
// panels, dropped files and the accelerators.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frame_window_test.h"
#include "quenbar.h"
#include "quenbar_fixtures.h"
#include "quenbar_ids.h"
#include "velcore.h"
#include "win_dialog_watcher.h"
#include "win_test_util.h"

namespace {

using namespace quenbar_fixtures;

// Returns the text of the status bar's first part. SB_GETTEXTA carries no buffer length, so that
// text has to stay under 512 characters.
std::string StatusText() {
  char text[512] = {};
  SendMessageA(frame.statusBar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
  return text;
}

// The texts a row drawing wrote, where and in which colour (read back from
// an enhanced metafile).
struct DrawnText {
  std::string text;
  int x;
  COLORREF colour;
  // Text, place and colour all count, so EXPECT_EQ on whole vectors checks them together with the
  // drawing order.
  bool operator==(const DrawnText& o) const { return text == o.text && x == o.x && colour == o.colour; }
};
// State carried from record to record: a text record holds no colour of its own, so the last
// colour set is kept here and copied into the texts after it. It starts at black, the colour a new
// device context writes in.
struct Recording {
  COLORREF colour = 0;
  std::vector<DrawnText> texts;
};
// EnumEnhMetaFile calls this for one record after another in drawing order; records of other types
// are passed over.
int CALLBACK RecordText(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM param) {
  auto* out = reinterpret_cast<Recording*>(param);
  if (record->iType == EMR_SETTEXTCOLOR) {
    out->colour = reinterpret_cast<const EMRSETTEXTCOLOR*>(record)->crColor;
  } else if (record->iType == EMR_EXTTEXTOUTW) {
    auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
    // offString counts bytes from the start of the whole record, so the sum is taken on a BYTE
    // pointer before the cast to WCHAR.
    auto* chars = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(record) + text->emrtext.offString);
    std::string narrow;
    // Dropping the high byte keeps only characters below 256 intact, which is enough for the ASCII
    // names of the fixtures.
    for (DWORD i = 0; i < text->emrtext.nChars; ++i) narrow += static_cast<char>(chars[i]);
    out->texts.push_back({narrow, static_cast<int>(text->emrtext.ptlReference.x), out->colour});
  }
  // Zero would end the enumeration at this record.
  return 1;
}
// Draws one row of the main list into a metafile in memory and returns its texts in drawing order.
// The row must already be loaded. The font is selected first so that the drawing can be compared
// with TextWidth, which measures in the same one.
std::vector<DrawnText> DrawnTexts(int row, int width = 600) {
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  SelectObject(dc, frame.boldFont);
  DRAWITEMSTRUCT item = MainListRowItem(row, dc, width);
  DrawFunctionItem(&item);
  // Closing ends the device context and yields the metafile, which then has to be deleted
  // separately.
  HENHMETAFILE file = CloseEnhMetaFile(dc);
  Recording recording;
  EnumEnhMetaFile(nullptr, file, RecordText, &recording, nullptr);
  DeleteEnhMetaFile(file);
  return recording.texts;
}

// The width of a text in the lists' font.
int TextWidth(const std::string& text) {
  HDC dc = GetDC(frame.mainList);
  HGDIOBJ old = SelectObject(dc, frame.boldFont);
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The font belongs to the frame and is used again, so it is taken out of the context before the
  // release.
  SelectObject(dc, old);
  ReleaseDC(frame.mainList, dc);
  return size.cx;
}

// The width of velcore's symbol bitmaps.
int SymbolWidth() {
  // Measured from the resource, so the expected columns follow the bitmap if its size changes.
  HBITMAP symbol = LoadBitmapA(VrmGetInstHandle(), MAKEINTRESOURCEA(VRM_BMP_IMPORT_NAME));
  BITMAP info = {};
  GetObjectA(symbol, sizeof info, &info);
  DeleteObject(symbol);
  return info.bmWidth;
}

// Message boxes: captions and texts recorded, answered with OK.
struct Boxes {
  // Declared before the watcher, whose callback writes into it: members are built in order and
  // destroyed in reverse, so the vector exists for the watcher's whole life.
  std::vector<std::string> texts;
  DialogWatcher watcher{[this](HWND box) {
    texts.push_back(MessageBoxText(box));
    PressButton(box, IDOK);
  }};
};

// One temporary folder with the four fixture modules serves the whole suite. It is also the
// current directory meanwhile, which lets QBLIB be found by its bare name while QBMISS stays
// missing.
class QuenbarWindow : public FrameWindowTest {
 protected:
  static void SetUpTestSuite() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps two runs at the same time out of each other's folder.
    folder = new std::string(std::string(temp) + "qbwindow" + std::to_string(GetCurrentProcessId()));
    CreateDirectoryA(folder->c_str(), nullptr);
    WriteBytes(File("QBLIB.DLL"), FixtureLibrary());
    WriteBytes(File("QBMAIN.EXE"), FixtureProgram());
    WriteBytes(File("QBNE.EXE"), FixtureNeProgram());
    WriteBytes(File("QBNELIB.DLL"), FixtureNeLibrary());
    // Saved before the change, for TearDownTestSuite to go back to.
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(folder->c_str());  // where the module search looks
    StartFrame(&quenbarFrame);
  }
  static void TearDownTestSuite() {
    // Comes first because Windows does not remove a folder that is still a process's current
    // directory.
    SetCurrentDirectoryA(previous);
    RemoveFolderTree(*folder);
    delete folder;
  }
  // Needs the folder set by SetUpTestSuite.
  static std::string File(const std::string& name) { return *folder + "\\" + name; }
  // Loads a file in the given mode. The preference is written before the message so that the load
  // finds it set. SendMessage returns only after the handling, so the path pointer stays valid
  // throughout; Pump then works off what was posted.
  void Open(const std::string& path, bool imports) {
    *FramePreference("Imports") = imports ? 1 : 0;
    SendMessageA(window, WM_COMMAND, CmdOpenPath, reinterpret_cast<LPARAM>(path.c_str()));
    Pump();
  }

  static std::string* folder;
  static char previous[MAX_PATH];
};
std::string* QuenbarWindow::folder;
char QuenbarWindow::previous[MAX_PATH];

const COLORREF kDarkBlue = RGB(0, 0, 128), kDarkRed = RGB(128, 0, 0), kBlack = RGB(0, 0, 0);

TEST_F(QuenbarWindow, RowColumnsColoursAndCase) {
  Open(File("QBMAIN.EXE"), true);
  ASSERT_EQ(ListCount(frame.mainList), 5);
  // The symbol, 4 pixels, the ordinal and hint columns (32 and 40 pixels,
  // right-aligned), 8 pixels, the module and the name.
  const int ordinalEnd = SymbolWidth() + 4 + 32, hintEnd = ordinalEnd + 40, names = hintEnd + 8;
  const int moduleWidth = TextWidth("QBLIB.");
  // Row 0 is "Alpha": 5 is the library's base 5 plus index 0, and 3 is the hint stored in the
  // importing program. Both are right-aligned, so each starts its own width before the end of its
  // column.
  EXPECT_EQ(DrawnTexts(0), (std::vector<DrawnText>{{"5", ordinalEnd - TextWidth("5"), kDarkBlue},
                                                   {"3", hintEnd - TextWidth("3"), kDarkBlue},
                                                   {"QBLIB.", names, kDarkRed},
                                                   {"Alpha", names + moduleWidth, kBlack}}));
  // Lower case: the function names follow "Lower", the modules "LowerMod".
  Command(CM_LOWER_CASE);
  // The first command changes the function name alone; the module keeps its capitals until the
  // second.
  std::vector<DrawnText> lower = DrawnTexts(0);
  ASSERT_EQ(lower.size(), 4u);
  EXPECT_EQ(lower[2].text, "QBLIB.");
  EXPECT_EQ(lower[3].text, "alpha");
  Command(CM_LOWER_MODULES);
  EXPECT_EQ(DrawnTexts(0)[2].text, "qblib.");

  // QBMAIN.EXE exports nothing, so the change of mode empties the list.
  Command(CM_EXPORTS);
  ASSERT_EQ(ListCount(frame.mainList), 0);
  Open(File("QBLIB.DLL"), false);
  // Export rows have neither hint nor module, so the name follows 8 pixels after the ordinal
  // column. "beta" has index 2, which gives 5 + 2 = 7.
  EXPECT_EQ(DrawnTexts(1), (std::vector<DrawnText>{{"7", ordinalEnd - TextWidth("7"), kDarkBlue},
                                                   {"beta", ordinalEnd + 8, kBlack}}));
}

TEST_F(QuenbarWindow, SelectionAndExtentOnlyForImportRows) {
  // Inverting a pixel of 192, 192, 192 gives this colour, as 255 - 192 = 63.
  const COLORREF invertedGrey = RGB(63, 63, 63);
  Open(File("QBLIB.DLL"), false);
  // Cleared so that a width left by an earlier drawing cannot pass for one from the rows drawn
  // next.
  frame.widestRow = 0;
  EXPECT_EQ(CountRowPixels(DrawFunctionItem, 0, invertedGrey, 40, ODS_SELECTED), 0);
  EXPECT_EQ(frame.widestRow, 0);
  Pump();
  EXPECT_EQ(SendMessageA(frame.mainList, LB_GETHORIZONTALEXTENT, 0, 0), 0);

  Open(File("QBMAIN.EXE"), true);
  EXPECT_GT(CountRowPixels(DrawFunctionItem, 0, invertedGrey, 400, ODS_SELECTED), 100);
  EXPECT_EQ(CountRowPixels(DrawFunctionItem, 0, invertedGrey, 400, 0), 0);
  // A long module text pushes the name right; a narrow list gets the widest
  // row as its extent.
  frame.widestRow = 0;
  // Row 4 is the QBMISS import, and 60 pixels are too few for it.
  CountRowPixels(DrawFunctionItem, 4, kBlack, 60);
  // Copied before Pump, which may repaint rows and so touch the field.
  const int widest = frame.widestRow;
  // The fixed parts add up to 4 + 32 + 40 + 8 = 84 pixels beside the symbol and the two texts.
  EXPECT_EQ(widest, SymbolWidth() + 4 + 32 + 40 + 8 + TextWidth("QBMISS.") + TextWidth("<< Error opening module QBMISS >>"));
  Pump();
  EXPECT_EQ(SendMessageA(frame.mainList, LB_GETHORIZONTALEXTENT, 0, 0), widest);
}

TEST_F(QuenbarWindow, MenuStatesFollowTheFileAndTheMode) {
  HMENU menu = GetMenu(window);
  // Finds a command in whichever popup holds it and returns its state. Each popup gets
  // WM_INITMENUPOPUP before it is read, as the window sets greying and check marks then.
  // GetMenuState gives 0xFFFFFFFF for an id the popup lacks, which sends the search on to the next
  // one.
  auto State = [&](int id) {
    for (int popup = 0; popup < GetMenuItemCount(menu); ++popup) {
      HMENU sub = GetSubMenu(menu, popup);
      SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), popup);
      UINT state = GetMenuState(sub, static_cast<UINT>(id), MF_BYCOMMAND);
      if (state != 0xFFFFFFFF) return state;
    }
    return 0xFFFFFFFFu;
  };
  // Nothing has been opened yet, so the commands that work on a file or its rows are grey.
  for (int id : {CM_CREATE_REPORT, CM_PRINT_REPORT, CM_EXPORTS, CM_IMPORTS, CM_VERSION_PANEL, CM_KEY_PANEL,
                 CM_REFRESH, CM_CHECK_LINKS, CM_EXAMINE_MODULE, CM_HIGHLIGHT_PROBLEMS})
    EXPECT_TRUE(State(id) & MF_GRAYED) << id;
  EXPECT_TRUE(State(CM_LOWER_MODULES) & MF_GRAYED);  // exports mode
  EXPECT_TRUE(State(CM_EXPORTS) & MF_CHECKED);

  Open(File("QBMAIN.EXE"), true);
  for (int id : {CM_CREATE_REPORT, CM_EXAMINE_MODULE, CM_HIGHLIGHT_PROBLEMS, CM_LOWER_MODULES, CM_REFRESH})
    EXPECT_FALSE(State(id) & MF_GRAYED) << id;
  EXPECT_TRUE(State(CM_IMPORTS) & MF_CHECKED);
  EXPECT_FALSE(State(CM_EXPORTS) & MF_CHECKED);

  Command(CM_EXPORTS);
  // These three apply to import rows only. Refresh stays available because the file is still open.
  for (int id : {CM_EXAMINE_MODULE, CM_HIGHLIGHT_PROBLEMS, CM_LOWER_MODULES})
    EXPECT_TRUE(State(id) & MF_GRAYED) << id;
  EXPECT_FALSE(State(CM_REFRESH) & MF_GRAYED);
  // The File menu starts with Open and a separator, where the recent files go.
  HMENU file = GetSubMenu(menu, 0);
  EXPECT_EQ(GetMenuItemID(file, 0), UINT(CM_OPEN));
  // The recent files are looked for after WM_INITMENU; the first one takes position 2, behind Open
  // and the separator.
  SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  EXPECT_EQ(GetMenuItemID(file, 2), UINT(CM_RECENT1));
  char text[MAX_PATH + 8];
  GetMenuStringA(file, 2, text, sizeof text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text), "&1. " + File("QBMAIN.EXE"));
}

TEST_F(QuenbarWindow, VersionAndKeyPanels) {
  // Has to exist before the first command that shows a box, since a modal box would otherwise hold
  // up SendMessage until somebody answered it.
  Boxes boxes;
  Open(File("QBMAIN.EXE"), true);
  // An index of -1 clears the selection.
  SendMessageA(frame.mainList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  Command(CM_VERSION_PANEL);  // an import needs a selection
  EXPECT_FALSE(frame.versionPanelShown);
  SendMessageA(frame.mainList, LB_SETCURSEL, 4, 0);
  Command(CM_VERSION_PANEL);  // QBMISS is nowhere
  EXPECT_FALSE(frame.versionPanelShown);
  EXPECT_FALSE(IsWindowVisible(frame.lowerList));
  // Row 0 imports from QBLIB, which lies in the current directory.
  SendMessageA(frame.mainList, LB_SETCURSEL, 0, 0);
  Command(CM_VERSION_PANEL);
  EXPECT_TRUE(frame.versionPanelShown);
  EXPECT_TRUE(IsWindowVisible(frame.lowerList));
  EXPECT_GT(ListCount(frame.lowerList), 0);
  EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Please select a module from the list.",
                                                   "Module cannot be found!"}));

  Command(CM_KEY_PANEL);  // takes the version panel's place
  EXPECT_FALSE(frame.versionPanelShown);
  // Both panels use the same lower list, so its rows must now be the key's five.
  ASSERT_EQ(ListCount(frame.lowerList), 5);
  const std::vector<std::pair<std::string, int>> key = {
      {"Functions Imported by Ordinal", 5016},
      {"Functions Imported by Name", 5017},
      {"Resident Exported Function Strings", 5018},
      {"Non-Resident Exported Function Strings", 5019},
      {"Possibly Missing Function/Module or Wrong Ordinal", 5115}};
  for (int i = 0; i < 5; ++i) {
    char text[128] = {};
    SendMessageA(frame.lowerList, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(text, key[static_cast<size_t>(i)].first);
    EXPECT_EQ(SendMessageA(frame.lowerList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0), key[static_cast<size_t>(i)].second);
  }
  // Loading a file hides the version panel only: the key stays.
  Command(CM_REFRESH);
  EXPECT_TRUE(frame.keyPanelShown);
  EXPECT_TRUE(IsWindowVisible(frame.lowerList));

  // In exports mode a double-click shows the open file's version data.
  Command(CM_KEY_PANEL);
  Command(CM_EXPORTS);
  // The main list is empty here, so the double-click has no row to go by and must take the open
  // file itself.
  Notify(LBN_DBLCLK);
  EXPECT_TRUE(frame.versionPanelShown);
  Command(CM_REFRESH);
  EXPECT_FALSE(frame.versionPanelShown);
  EXPECT_FALSE(IsWindowVisible(frame.lowerList));
  // Still the two boxes from the import rows: exports mode asked for no selection.
  EXPECT_EQ(boxes.texts.size(), 2u);
}

TEST_F(QuenbarWindow, DroppedFileOpensInTheCurrentMode) {
  *FramePreference("Imports") = 1;
  const std::string path = File("QBNE.EXE");
  // The 2 extra bytes are the zero that ends the path and the one that ends the list of files.
  // GHND clears the block, so neither has to be written, and the cleared fWide marks the path as
  // ANSI.
  size_t size = sizeof(DROPFILES) + path.size() + 2;
  HGLOBAL memory = GlobalAlloc(GHND, size);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(), path.size());
  GlobalUnlock(memory);
  SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  Pump();
  // One row for each of the program's three relocations: ordinal 2, "neinit" and ordinal 9.
  ASSERT_EQ(ListCount(frame.mainList), 3);
  EXPECT_EQ(StatusText(), " 3 Imports for " + path);
  EXPECT_EQ(WindowText(window), "Quenlit - QBNE.EXE");
  EXPECT_TRUE(neFile);
}

TEST_F(QuenbarWindow, AcceleratorsAndToolTips) {
  // Entries without FVIRTKEY name a character, and Ctrl with a letter produces the letter's code
  // less 64: Ctrl+O is 79 - 64 = 15.
  EXPECT_EQ(ProgramAccelerators(), (std::vector<AcceleratorKey>{
      {0, 'O' - 64, CM_OPEN}, {0, 'C' - 64, CM_CREATE_REPORT}, {0, 'P' - 64, CM_PRINT_REPORT},
      {0, 'V' - 64, CM_VERSION_PANEL}, {0, 'K' - 64, CM_KEY_PANEL}, {0, 'L' - 64, CM_EXAMINE_MODULE},
      {FVIRTKEY, VK_F1, CM_HELP_CONTENTS}, {FVIRTKEY, VK_F2, CM_EXPORTS}, {FVIRTKEY, VK_F3, CM_CHECK_LINKS},
      {FVIRTKEY, VK_F4, CM_IMPORTS}, {FVIRTKEY, VK_F5, CM_REFRESH}}));
  // Every tool-bar button has its tip, the menu help of its command.
  for (int id : {CM_OPEN, CM_CREATE_REPORT, CM_PRINT_REPORT, CM_EXPORTS, CM_IMPORTS, CM_EXIT, CM_HELP_CONTENTS}) {
    // Stands in for the request a tool tip sends, so no tip has to appear on screen. The button's
    // command id travels in idFrom.
    NMTTDISPINFOA info = {};
    info.hdr.hwndFrom = frame.toolbar;
    info.hdr.idFrom = static_cast<UINT_PTR>(id);
    info.hdr.code = TTN_NEEDTEXTA;
    char none[] = "";
    info.lpszText = none;
    SendMessageA(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.lpszText[0], ' ') << id;
    EXPECT_GT(std::strlen(info.lpszText), 10u) << id;
  }
}

TEST_F(QuenbarWindow, AReportThatCannotBeWrittenIsNoReport) {
  // The device opens but takes no byte: the report is lost, and says so.
  Open(File("QBMAIN.EXE"), true);
  ASSERT_GT(ListCount(frame.mainList), 0);
  EXPECT_EQ(WriteFunctionReport(window, File("QBMAIN.EXE").c_str(), "Z:\\dev\\full", false), 0);
  const std::string written = File("QBREPORT.RPT");
  // The same report to an ordinary path succeeds, which ties the 0 above to the target and not to
  // the rows.
  EXPECT_EQ(WriteFunctionReport(window, File("QBMAIN.EXE").c_str(), written.c_str(), false), 1);
  DeleteFileA(written.c_str());
}

// The main list's context menu holds every item of the Options menu.
TEST_F(QuenbarWindow, ContextMenuHoldsTheOptionsItems) {
  // Collects command ids in a set, whose sorted order std::includes relies on below.
  auto Ids = [](HMENU popup) {
    std::set<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(popup); ++i)
      if (GetMenuItemID(popup, i) != 0) ids.insert(GetMenuItemID(popup, i));  // 0: a separator
    return ids;
  };
  HMENU menu = GetMenu(window), options = nullptr;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[32] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    if (std::string(text) == "&Options") options = GetSubMenu(menu, i);
  }
  ASSERT_NE(options, nullptr);
  // Loaded apart from any window, so it must be destroyed here; the menu from GetMenu belongs to
  // the window and is left alone.
  HMENU context = LoadMenuA(frame.instance, MAKEINTRESOURCEA(IDM_LIST_CONTEXT));
  ASSERT_NE(context, nullptr);
  const std::set<UINT> optionIds = Ids(options), contextIds = Ids(GetSubMenu(context, 0));
  DestroyMenu(context);
  // Guards the next check, which an empty set of options would pass.
  EXPECT_EQ(optionIds.size(), 8u);
  // Goes one way only: the context menu may hold further items.
  EXPECT_TRUE(std::includes(contextIds.begin(), contextIds.end(), optionIds.begin(), optionIds.end()));
}

}  // namespace
