// ramsbar's window created in the test's own process: the module list and
// its records, a process walk that cannot start, the row drawing, the
// panels, the filter and memory status dialogs, the keys and menus.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "frame_window_test.h"
#include "ramsbar.h"
#include "ramsbar_ids.h"
#include "velcore.h"
#include "win_dialog_watcher.h"
#include "win_program_run.h"

namespace {

std::string Caption(int count) {
  return " " + std::to_string(count) + " Modules listed (with Usage Count and Full Path):";
}

// A process walk that cannot start.
HANDLE WINAPI NoProcesses(DWORD flags, DWORD processId) {
  return flags == TH32CS_SNAPPROCESS ? INVALID_HANDLE_VALUE : CreateToolhelp32Snapshot(flags, processId);
}

// Message boxes and dialogs: captions and texts recorded, answered with OK.
struct Boxes {
  std::vector<std::string> captions, texts;
  DialogWatcher watcher{[this](HWND box) {
    captions.push_back(WindowText(box));
    texts.push_back(MessageBoxText(box));
    PressButton(box, IDOK);
  }};
};

class RamsbarWindow : public FrameWindowTest {
 protected:
  static void SetUpTestSuite() { StartFrame(&ramsbarFrame); }
  void SetUp() override {
    takeSnapshot = CreateToolhelp32Snapshot;
    FrameWindowTest::SetUp();
  }
  void TearDown() override {
    takeSnapshot = CreateToolhelp32Snapshot;
    FrameWindowTest::TearDown();
  }
  // The row of a module name (any case), or -1.
  int Find(const char* name) {
    for (int i = 0; i < ListCount(frame.mainList); ++i)
      if (lstrcmpiA(ListRowText(frame.mainList, i).c_str(), name) == 0) return i;
    return -1;
  }
  void Select(int row) { SendMessageA(frame.mainList, LB_SETCURSEL, static_cast<WPARAM>(row), 0); }
};

TEST_F(RamsbarWindow, ListsEveryModuleOnceEachRowOwningItsRecord) {
  int count = ListCount(frame.mainList);
  ASSERT_GT(count, 5);
  EXPECT_EQ(WindowText(frame.caption), Caption(count));
  EXPECT_EQ(moduleRecordCount, count);
  for (int i = 1; i < count; ++i)
    EXPECT_LT(lstrcmpiA(ListRowText(frame.mainList, i - 1).c_str(), ListRowText(frame.mainList, i).c_str()), 0);

  // The row keeps the extension; the record's name, which is drawn, has none.
  int kernel = Find("kernel32.dll");
  ASSERT_GE(kernel, 0);
  const ModuleRecord* record = RowRecord(frame.mainList, kernel);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(lstrcmpiA(record->entry.szModule, "kernel32"), 0);
  EXPECT_EQ(record->kind, VRM_KIND_PE_DLL);
  std::string path = record->entry.szExePath;
  EXPECT_EQ(lstrcmpiA(path.substr(path.size() - 13).c_str(), "\\kernel32.dll"), 0) << path;
  EXPECT_EQ(record->entry.th32ProcessID != 0, true);
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string selfName = std::string(self).substr(std::string(self).find_last_of('\\') + 1);
  ASSERT_GE(Find(selfName.c_str()), 0);
  EXPECT_EQ(RowRecord(frame.mainList, Find(selfName.c_str()))->kind, VRM_KIND_PE_EXE);

  // A rebuild frees the old records; toggling lower case rebuilds, so the
  // selection goes.
  Command(CM_REFRESH);
  EXPECT_EQ(moduleRecordCount, ListCount(frame.mainList));
  Select(3);
  Command(CM_LOWER_CASE);
  EXPECT_TRUE(FramePreferenceOn("Lower"));
  EXPECT_EQ(SelectedMainRow(), -1);
  EXPECT_EQ(moduleRecordCount, ListCount(frame.mainList));
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(moduleRecordCount, 0);
}

TEST_F(RamsbarWindow, AProcessWalkThatCannotStart) {
  Boxes boxes;
  takeSnapshot = NoProcesses;
  Command(CM_REFRESH);
  // The list is empty, and the caption says so.
  EXPECT_EQ(ListCount(frame.mainList), 0);
  EXPECT_EQ(WindowText(frame.caption), Caption(0));
  EXPECT_EQ(moduleRecordCount, 0);
  Command(CM_CREATE_REPORT);
  Command(CM_PRINT_REPORT);
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Nothing to report!", "Nothing to report!"}));

  // At start the window is not created.
  SendMessageA(window, WM_CLOSE, 0, 0);
  MSG quit;
  while (PeekMessageA(&quit, nullptr, 0, 0, PM_REMOVE)) {  // a quit message would end the box at once
  }
  EXPECT_FALSE(CreateFrameWindow());
  ASSERT_EQ(boxes.texts.size(), 3u);
  EXPECT_EQ(boxes.captions[2], "Error");
  EXPECT_EQ(boxes.texts[2], "Error finding information about modules in memory.");
}

TEST_F(RamsbarWindow, AReportThatCannotBeWrittenIsNoReport) {
  // The device opens but takes no byte: the report is lost, and says so.
  ASSERT_GT(ListCount(frame.mainList), 0);
  EXPECT_EQ(WriteMemoryReport(window, "Z:\\dev\\full", false), 0);
}

TEST_F(RamsbarWindow, UnloadReleasesTheModuleWhereThisProcessHoldsIt) {
  // The row's record came from a process that holds the library at another
  // address, so its handle names nothing here; the library is still the
  // row's, and it is released.
  const std::string path = Backslashes(RB_FIXTURE_DIR) + "\\rbfixc.dll";
  HMODULE library = LoadLibraryA(path.c_str());
  ASSERT_NE(library, nullptr) << path;
  Command(CM_REFRESH);
  int row = Find("rbfixc.dll");
  ASSERT_GE(row, 0);
  Select(row);
  const_cast<ModuleRecord*>(RowRecord(frame.mainList, row))->entry.hModule = reinterpret_cast<HMODULE>(0x10000);
  DialogWatcher answer([](HWND box) { PressButton(box, IDYES); });
  Command(CM_UNLOAD);
  EXPECT_EQ(answer.Captions(), std::vector<std::string>{"Warning"});
  EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
  Pump();
  EXPECT_LT(Find("rbfixc.dll"), 0);
}

int CountPixels(int row, COLORREF colour, int width = 600, UINT state = 0) {
  return CountRowPixels(DrawModuleItem, row, colour, width, state);
}

// The texts a row drawing wrote, in order, with where each starts and ends
// (read back from an enhanced metafile).
struct DrawnText {
  std::string text;
  int left, right;
};
int CALLBACK RecordText(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM param) {
  if (record->iType != EMR_EXTTEXTOUTW) return 1;
  auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
  auto* chars = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(record) + text->emrtext.offString);
  std::string narrow;
  for (DWORD i = 0; i < text->emrtext.nChars; ++i) narrow += static_cast<char>(chars[i]);
  reinterpret_cast<std::vector<DrawnText>*>(param)->push_back(
      {narrow, static_cast<int>(text->emrtext.ptlReference.x), 0});
  return 1;
}
int TextWidth(HDC dc, const std::string& text) {
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}
std::vector<DrawnText> DrawnTexts(int row) {
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  SelectObject(dc, frame.boldFont);
  DRAWITEMSTRUCT item = MainListRowItem(row, dc, 900);
  DrawModuleItem(&item);
  std::vector<DrawnText> texts;
  HENHMETAFILE file = CloseEnhMetaFile(dc);
  EnumEnhMetaFile(nullptr, file, RecordText, &texts, nullptr);
  DeleteEnhMetaFile(file);
  HDC screen = GetDC(frame.mainList);
  HGDIOBJ old = SelectObject(screen, frame.boldFont);
  for (DrawnText& text : texts) text.right = text.left + TextWidth(screen, text.text);
  SelectObject(screen, old);
  ReleaseDC(frame.mainList, screen);
  return texts;
}

TEST_F(RamsbarWindow, RowDrawing) {
  // No row (an empty list's focus row): nothing to draw, nothing read.
  DRAWITEMSTRUCT none = {};
  none.CtlType = ODT_LISTBOX;
  none.CtlID = kMainListId;
  none.itemID = static_cast<UINT>(-1);
  none.itemAction = ODA_DRAWENTIRE;
  none.itemData = static_cast<ULONG_PTR>(LB_ERR);
  none.hwndItem = frame.mainList;
  none.hDC = GetDC(frame.mainList);
  EXPECT_EQ(DrawModuleItem(&none), 0);
  ReleaseDC(frame.mainList, none.hDC);

  int kernel = Find("kernel32.dll");
  ASSERT_GE(kernel, 0);
  EXPECT_GT(CountPixels(kernel, RGB(0, 0, 128)), 20);  // the usage count
  EXPECT_GT(CountPixels(kernel, RGB(0, 0, 0)), 100);   // name and path
  EXPECT_EQ(CountPixels(kernel, RGB(63, 63, 63)), 0);
  EXPECT_GT(CountPixels(kernel, RGB(63, 63, 63), 600, ODS_SELECTED), 1000);  // light grey inverted

  // A list narrower than its widest row gets a horizontal extent.
  frame.widestRow = 0;
  CountPixels(kernel, RGB(0, 0, 0), 60);
  int widest = frame.widestRow;
  EXPECT_GT(widest, 200);
  Pump();
  EXPECT_GE(SendMessageA(frame.mainList, LB_GETHORIZONTALEXTENT, 0, 0), widest);
}

// Under Wine every usage count reads 65535: "(65535)" is wider than the
// 24-pixel column, which grows to hold it rather than let it reach into
// the module's name. A name wider than its column is cut before the count.
TEST_F(RamsbarWindow, UsageCountsNeverCoverTheNames) {
  HDC dc = GetDC(frame.mainList);
  HGDIOBJ old = SelectObject(dc, frame.boldFont);
  const int nameColumn = TextWidth(dc, "WWWWWWW");
  ASSERT_GT(TextWidth(dc, "(65535)"), 24);
  SelectObject(dc, old);
  ReleaseDC(frame.mainList, dc);
  int cut = 0;
  for (int i = 0; i < ListCount(frame.mainList); ++i) {
    const ModuleRecord* record = RowRecord(frame.mainList, i);
    SCOPED_TRACE(record->entry.szModule);
    std::vector<DrawnText> texts = DrawnTexts(i);
    ASSERT_EQ(texts.size(), 3u);
    const DrawnText &name = texts[0], &count = texts[1], &path = texts[2];
    EXPECT_EQ(count.text, "(" + std::to_string(record->entry.GlblcntUsage) + ")");
    EXPECT_EQ(path.text, record->entry.szExePath);
    EXPECT_GE(count.left, name.left + nameColumn);
    EXPECT_LE(name.right, count.left);
    EXPECT_LT(count.right, path.left);
    if (name.text != record->entry.szModule) {
      EXPECT_EQ(name.text.substr(name.text.size() - 3), "...");
      ++cut;
    }
  }
  EXPECT_GE(cut, 1);  // this test program's own name, "ramsbar_window_tests"
}

TEST_F(RamsbarWindow, PanelsFollowTheSelection) {
  Boxes boxes;
  Select(-1);
  Command(CM_VERSION_PANEL);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Please select a module from the list.");
  EXPECT_FALSE(frame.versionPanelShown);
  EXPECT_FALSE(IsWindowVisible(frame.lowerList));

  int kernel = Find("kernel32.dll");
  Select(kernel);
  Command(CM_VERSION_PANEL);
  EXPECT_TRUE(IsWindowVisible(frame.lowerList));
  ASSERT_EQ(ListCount(frame.lowerList), 19);
  EXPECT_EQ(ListRowText(frame.lowerList, 0),
            std::string("File Name:\t") + RowRecord(frame.mainList, kernel)->entry.szExePath);
  int other = kernel == 0 ? 1 : 0;
  Select(other);
  Notify(LBN_SELCHANGE);
  EXPECT_EQ(ListRowText(frame.lowerList, 0),
            std::string("File Name:\t") + RowRecord(frame.mainList, other)->entry.szExePath);
  Select(-1);
  Notify(LBN_SELCHANGE);
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(boxes.texts[1], "Please select a module from the list.");

  // A refresh hides the version panel but keeps the key panel.
  Command(CM_REFRESH);
  EXPECT_FALSE(frame.versionPanelShown);
  EXPECT_FALSE(IsWindowVisible(frame.lowerList));
  Command(CM_KEY_PANEL);
  const std::pair<const char*, int> key[] = {{"32-bit Windows PE Executable File Format", 5102},
                                             {"32-bit Windows Dynamic Link Library .DLL", 5103},
                                             {"32-bit Windows Device Driver .DRV", 5107},
                                             {"OLE Custom Control .OCX", 5109}};
  ASSERT_EQ(ListCount(frame.lowerList), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ListRowText(frame.lowerList, i), key[i].first);
    EXPECT_EQ(SendMessageA(frame.lowerList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0), key[i].second);
  }
  Command(CM_REFRESH);
  EXPECT_TRUE(frame.keyPanelShown);
  EXPECT_TRUE(IsWindowVisible(frame.lowerList));
  EXPECT_EQ(ListCount(frame.lowerList), 4);

  // A double click turns the version panel on in the key panel's place.
  Select(Find("kernel32.dll"));
  Notify(LBN_DBLCLK);
  EXPECT_TRUE(frame.versionPanelShown);
  EXPECT_FALSE(frame.keyPanelShown);
  EXPECT_EQ(ListCount(frame.lowerList), 19);
  Notify(LBN_DBLCLK);  // shown already: no change
  EXPECT_TRUE(frame.versionPanelShown);
  EXPECT_EQ(boxes.texts.size(), 2u);
}

TEST_F(RamsbarWindow, FilterDialog) {
  std::strcpy(moduleFilter, "dll");
  std::string shown;
  LRESULT limit = 0;
  int button = IDOK;
  DialogWatcher watcher([&](HWND dialog) {
    if (WindowText(dialog) != "Filter Modules") {
      PressButton(dialog, IDOK);
      return;
    }
    HWND edit = GetDlgItem(dialog, IDC_FILTER);
    shown = WindowText(edit);
    limit = SendMessageA(edit, EM_GETLIMITTEXT, 0, 0);
    SendMessageA(dialog, WM_COMMAND, IDC_FILTER_HELP, 0);
    SetWindowTextA(edit, "Ocx;qzX");
    PressButton(dialog, button);
  });
  button = IDCANCEL;
  Command(CM_SET_FILTERS);
  EXPECT_STREQ(moduleFilter, "dll");
  button = IDOK;
  Command(CM_SET_FILTERS);
  EXPECT_EQ(shown, "dll");
  EXPECT_EQ(limit, 200);
  ASSERT_GE(helpCalls.size(), 1u);
  EXPECT_EQ(helpCalls[0].file, "RAMSBAR.HLP");
  EXPECT_EQ(helpCalls[0].command, UINT(HELP_CONTEXT));
  EXPECT_EQ(helpCalls[0].data, ULONG_PTR(IDD_FILTER));
  // The filter keeps its case; nothing loaded here has either extension.
  EXPECT_STREQ(moduleFilter, "Ocx;qzX");
  EXPECT_EQ(ListCount(frame.mainList), 0);
  EXPECT_EQ(WindowText(frame.caption), Caption(0));
  EXPECT_EQ(moduleRecordCount, 0);
}

TEST_F(RamsbarWindow, MemoryStatusDialog) {
  std::vector<std::string> fields, refreshed;
  std::string caption;
  bool openAfterRefresh = false;
  std::atomic<bool> closedByCloseBox{false}, handled{false};
  DialogWatcher watcher([&](HWND dialog) {
    caption = WindowText(dialog);
    for (int id = IDC_MEMORY_LOAD; id <= IDC_FREE_VIRTUAL; ++id) fields.push_back(WindowText(GetDlgItem(dialog, id)));
    for (int id = IDC_MEMORY_LOAD; id <= IDC_FREE_VIRTUAL; ++id) SetWindowTextA(GetDlgItem(dialog, id), "");
    SendMessageA(dialog, WM_COMMAND, IDC_MEMORY_REFRESH, 0);
    openAfterRefresh = IsWindowVisible(dialog);
    for (int id = IDC_MEMORY_LOAD; id <= IDC_FREE_VIRTUAL; ++id)
      refreshed.push_back(WindowText(GetDlgItem(dialog, id)));
    SendMessageA(dialog, WM_COMMAND, IDC_MEMORY_HELP, 0);
    PostMessageA(dialog, WM_CLOSE, 0, 0);  // the close box ends it
    closedByCloseBox = WaitFor([&] { return !IsWindow(dialog); });
    if (!closedByCloseBox) PressButton(dialog, IDOK);
    handled = true;
  });
  Command(CM_MEMORY_STATUS);
  ASSERT_TRUE(WaitFor([&] { return handled.load(); }));
  EXPECT_EQ(caption, "Memory Status");
  ASSERT_EQ(fields.size(), 7u);
  EXPECT_TRUE(std::regex_match(fields[0], std::regex("[0-9]{1,3}%"))) << fields[0];
  for (size_t i = 1; i < 7; ++i)
    EXPECT_TRUE(std::regex_match(fields[i], std::regex("[0-9]{1,3}(,[0-9]{3})* bytes"))) << fields[i];
  EXPECT_TRUE(openAfterRefresh);
  EXPECT_TRUE(closedByCloseBox);
  ASSERT_EQ(refreshed.size(), 7u);
  for (const std::string& text : refreshed) EXPECT_FALSE(text.empty());
  ASSERT_EQ(helpCalls.size(), 1u);
  EXPECT_EQ(helpCalls[0].command, UINT(HELP_CONTEXT));
  EXPECT_EQ(helpCalls[0].data, ULONG_PTR(IDD_MEMORY_STATUS));
}

TEST_F(RamsbarWindow, KeysMenusAndTips) {
  EXPECT_EQ(ProgramAccelerators(), (std::vector<AcceleratorKey>{
      {0, 'O' - 64, CM_LOAD}, {0, 'C' - 64, CM_CREATE_REPORT}, {0, 'P' - 64, CM_PRINT_REPORT},
      {0, 'V' - 64, CM_VERSION_PANEL}, {0, 'K' - 64, CM_KEY_PANEL}, {0, 'T' - 64, CM_SET_FILTERS},
      {FVIRTKEY, VK_DELETE, CM_UNLOAD}, {FVIRTKEY, VK_F1, CM_HELP_CONTENTS}, {FVIRTKEY, VK_F2, CM_CHECK_FUNCTIONS},
      {FVIRTKEY, VK_F3, CM_CHECK_LINKS}, {FVIRTKEY, VK_F5, CM_REFRESH}, {FVIRTKEY, VK_F6, CM_MEMORY_STATUS}}));

  // Check marks follow the preferences and panels; nothing is ever greyed.
  Command(CM_LOWER_CASE);
  Command(CM_KEY_PANEL);
  HMENU bar = GetMenu(window);
  for (int p = 0; p < GetMenuItemCount(bar); ++p) {
    HMENU popup = GetSubMenu(bar, p);
    SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), p);
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      UINT state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
      if (!(state & MF_SEPARATOR)) {
        EXPECT_FALSE(state & MF_GRAYED) << p << " " << i;
      }
    }
  }
  HMENU view = GetSubMenu(bar, 1), options = GetSubMenu(bar, 3);
  EXPECT_TRUE(GetMenuState(view, CM_KEY_PANEL, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(view, CM_VERSION_PANEL, MF_BYCOMMAND) & MF_CHECKED);
  for (int id : {CM_LOWER_CASE, CM_TOOL_TIPS, CM_TOOLBAR, CM_STATUS_BAR, CM_SAVE_ON_EXIT})
    EXPECT_TRUE(GetMenuState(options, static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) << id;

  // Every tool-bar button is on, and its tip is its menu help.
  EXPECT_EQ(SendMessageA(frame.toolbar, TB_BUTTONCOUNT, 0, 0), 15);
  for (int id : {CM_LOAD, CM_UNLOAD, CM_CREATE_REPORT, CM_PRINT_REPORT, CM_CHECK_FUNCTIONS, CM_CHECK_LINKS,
                 CM_MEMORY_STATUS, CM_SET_FILTERS, CM_EXIT, CM_HELP_CONTENTS})
    EXPECT_TRUE(SendMessageA(frame.toolbar, TB_ISBUTTONENABLED, static_cast<WPARAM>(id), 0)) << id;
  NMTTDISPINFOA tip = {};
  tip.hdr.hwndFrom = frame.toolbar;
  tip.hdr.idFrom = CM_UNLOAD;
  tip.hdr.code = TTN_NEEDTEXTA;
  SendMessageA(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
  ASSERT_NE(tip.lpszText, nullptr);
  EXPECT_STREQ(tip.lpszText, " Unload the selected module from memory");
  EXPECT_EQ(WindowText(window), "Ramsolt");
}

}  // namespace
