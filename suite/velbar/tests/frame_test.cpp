// velbar's window created in the test's own process: the skeleton's layout,
// dropped files, tool tips, menu help and F1, the recent-file menu, menu
// states, context menus, keys and the row drawing.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frame_window_test.h"
#include "image_builder.h"
#include "names.h"
#include "vector_rows.h"
#include "velbar.h"
#include "velbar_ids.h"
#include "velcore.h"
#include "win_dialog_watcher.h"
#include "win_test_util.h"

namespace {

using namespace imagebuilder;

// SB_GETTEXTA is told no buffer length, so the status texts read here must stay under 256
// characters.
std::string StatusText() {
  char text[256] = {};
  SendMessageA(frame.statusBar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
  return text;
}

std::string WindowTextOf(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The key under HKEY_CURRENT_USER whose MRU_List and Preferences subkeys the tests below change or
// read directly.
const char kVelmora[] = "Software\\Tobrin Software Ltd\\Velmora\\4.70";

// velbar's window in this process, made as velbar's start-up makes it.
class VelbarWindow : public FrameWindowTest {
 protected:
  // Writes a small dependency chain: VBFMAIN needs VBFA and KERNEL32, VBFA needs VBFB, and OTHER
  // needs VBFB. Loading VBFMAIN thus gives 3 rows, and VBFB shows up only once VBFA is expanded.
  static void SetUpTestSuite() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps two test runs at the same time out of each other's folder.
    folder = new std::string(std::string(temp) + "vbframe" + std::to_string(GetCurrentProcessId()));
    CreateDirectoryA(folder->c_str(), nullptr);
    PeOptions main = Imports({"VBFA.DLL", "KERNEL32.DLL"});
    // VBOPT.DLL stands in the file as mere text, not as an import, and no such file is written. It
    // is listed only with optional modules on, and then as missing.
    main.tail = std::string(64, ' ') + "VBOPT.DLL ";
    WriteBytes(File("VBFMAIN.EXE"), PeFile(main));
    PeOptions a = Imports({"VBFB.DLL"});
    a.library = true;
    WriteBytes(File("VBFA.DLL"), PeFile(a));
    // No imports, so the chain ends here.
    PeOptions b;
    b.library = true;
    WriteBytes(File("VBFB.DLL"), PeFile(b));
    WriteBytes(File("OTHER.EXE"), PeFile(Imports({"VBFB.DLL"})));
    StartFrame(&velbarFrame);
  }
  static void TearDownTestSuite() {
    for (const char* name : {"VBFMAIN.EXE", "VBFA.DLL", "VBFB.DLL", "OTHER.EXE"}) DeleteFileA(File(name).c_str());
    // A directory that is the process's current one cannot be removed, and opening a file may have
    // moved there. The files go first because RemoveDirectoryA takes only an empty folder.
    SetCurrentDirectoryA("C:\\");
    RemoveDirectoryA(folder->c_str());
    delete folder;
  }
  static std::string File(const std::string& name) { return *folder + "\\" + name; }
  // The path travels as a bare pointer, which holds because SendMessageA returns only after the
  // command was handled. The Pump then lets posted follow-up messages run before the test looks.
  void Open(const std::string& path) {
    SendMessageA(window, WM_COMMAND, CmdOpenPath, reinterpret_cast<LPARAM>(path.c_str()));
    Pump();
  }
  // Turns a screen rectangle into the frame's client coordinates. A RECT is mapped as two points,
  // its top left and bottom right corners.
  RECT ChildBox(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  // Made in SetUpTestSuite and deleted in TearDownTestSuite, so the tests of the suite share one
  // set of fixture files.
  static std::string* folder;
};
std::string* VelbarWindow::folder;

// No file is loaded here, so these are the places the frame gives its children on creation.
TEST_F(VelbarWindow, ChildrenAndTheirPlaces) {
  EXPECT_EQ(WindowTextOf(window), "Velmora");
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  EXPECT_STREQ(name, "VelmoraWndClass95");
  for (int id : {532, 589, 350, 351, 353, 352}) EXPECT_NE(GetDlgItem(window, id), nullptr) << id;
  EXPECT_FALSE(IsWindowVisible(frame.lowerList));
  EXPECT_FALSE(IsWindowVisible(frame.workList));
  EXPECT_TRUE(GetWindowLongA(frame.mainList, GWL_STYLE) & LBS_OWNERDRAWFIXED);
  EXPECT_FALSE(GetWindowLongA(frame.mainList, GWL_STYLE) & LBS_SORT);
  RECT client;
  GetClientRect(window, &client);
  // The places below are exact pixels, so the test stops here on a screen of another width.
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  RECT caption = ChildBox(frame.caption), main = ChildBox(frame.mainList);
  EXPECT_EQ(caption.top, 34);
  EXPECT_EQ(caption.left, 8);
  EXPECT_EQ(caption.right, client.right - 8);
  EXPECT_EQ(main.top, caption.bottom + 4);
  // Below the list come the status bar's 24 pixels and a margin of 8. With the bar off, further
  // down, only the 8 remain.
  EXPECT_EQ(main.bottom, client.bottom - 24 - 8);

  Command(CM_TOOLBAR);  // tool bar and status bar off: the lists move up and down
  Command(CM_STATUS_BAR);
  EXPECT_FALSE(IsWindowVisible(frame.toolbar));
  EXPECT_FALSE(IsWindowVisible(frame.statusBar));
  caption = ChildBox(frame.caption);
  main = ChildBox(frame.mainList);
  // From 34 to 8: hiding the tool bar gives back 26 pixels.
  EXPECT_EQ(caption.top, 8);
  EXPECT_EQ(main.bottom, client.bottom - 8);
  // The same commands switch both bars on again, and the caption has to return to its first place.
  Command(CM_TOOLBAR);
  Command(CM_STATUS_BAR);
  EXPECT_EQ(ChildBox(frame.caption).top, 34);
}

// A minimised window has next to no client area, and a layout made from that must not reduce the
// height kept for the lower panel.
TEST_F(VelbarWindow, MinimisingKeepsThePanelsHeight) {
  Open(File("VBFMAIN.EXE"));
  ShowWindow(window, SW_MINIMIZE);
  Pump();
  ShowWindow(window, SW_RESTORE);
  Pump();
  // The panel is first opened after the restore, so a height spoiled while minimised would show
  // now.
  Command(CM_KEY_PANEL);
  RECT client, lower = ChildBox(frame.lowerList);
  GetClientRect(window, &client);
  // The list inside the panel comes to 156 pixels.
  EXPECT_EQ(lower.bottom - lower.top, 192 - 24 - 12);
  EXPECT_EQ(lower.bottom, client.bottom - 24 - 8);
}

TEST_F(VelbarWindow, DroppedFileIsOpened) {
  // Builds the memory block a file manager would send: the DROPFILES header followed directly by
  // the path.
  auto Drop = [&](const std::string& path) {
    // The 2 extra bytes end the path and then the list of paths. GHND fills the block with zeros,
    // which supplies both and also leaves fWide at 0, meaning ANSI names.
    size_t size = sizeof(DROPFILES) + path.size() + 2;
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // An offset from the start of the block, not a pointer.
    drop->pFiles = sizeof(DROPFILES);
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(), path.size());
    GlobalUnlock(memory);
    // With WM_DROPFILES the handle passes to the receiver, which is why it is not freed here.
    SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    Pump();
  };
  Drop(File("VBFMAIN.EXE"));
  // The file itself, VBFA and KERNEL32; VBFB sits below the unexpanded VBFA.
  ASSERT_EQ(ListCount(frame.mainList), 3);
  EXPECT_EQ(ListRowText(frame.mainList, 0), File("VBFMAIN.EXE"));
  EXPECT_EQ(WindowTextOf(window), "Velmora - VBFMAIN.EXE");
  EXPECT_EQ(GetFocus(), frame.mainList);
  // A path longer than the path buffer is not opened, nor cut and opened.
  Drop(File(std::string(300, 'x') + ".EXE"));
  // The path has over 300 characters against MAX_PATH's 260, and the tree of the first drop must
  // still be there.
  EXPECT_EQ(ListRowText(frame.mainList, 0), File("VBFMAIN.EXE"));
}

TEST_F(VelbarWindow, ToolTipsAndMenuHelp) {
  // Asks for a tip the way the tool bar control does. The text starts as "none", so a handler that
  // leaves the request alone can be told from one that answers it.
  auto Tip = [&](int id) {
    NMTTDISPINFOA info = {};
    info.hdr.hwndFrom = frame.toolbar;
    info.hdr.idFrom = static_cast<UINT_PTR>(id);
    info.hdr.code = TTN_NEEDTEXTA;
    char none[] = "none";
    info.lpszText = none;
    SendMessageA(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    return std::string(info.lpszText);
  };
  EXPECT_EQ(Tip(CM_OPEN), " Open an executable file for examination");
  EXPECT_EQ(Tip(CM_HELP_CONTENTS), " View the Help contents page");
  // Switches the tips off, after which the request must come back untouched.
  Command(CM_TOOL_TIPS);
  EXPECT_EQ(Tip(CM_OPEN), "none");

  std::string idle = StatusText();
  HMENU menu = GetMenu(window);
  // The low word carries the command and the high word the flags; for a popup the low word is a
  // position instead.
  SendMessageA(window, WM_MENUSELECT, MAKEWPARAM(CM_EXPAND_LEVEL, MF_STRING), reinterpret_cast<LPARAM>(menu));
  EXPECT_EQ(StatusText(), " Expand one more level of files from the point of selection.");
  EXPECT_EQ(frame.menuHelpId, CM_EXPAND_LEVEL);
  // A popup's position is no command: the idle text.
  SendMessageA(window, WM_MENUSELECT, MAKEWPARAM(4, MF_POPUP), reinterpret_cast<LPARAM>(menu));
  EXPECT_EQ(StatusText(), idle);
  // F1 held while a menu item is highlighted: that command's help topic.
  SendMessageA(window, WM_MENUSELECT, MAKEWPARAM(CM_ABOUT, MF_STRING), reinterpret_cast<LPARAM>(menu));
  BYTE keys[256];
  GetKeyboardState(keys);
  // The high bit marks a key as down in this thread's key table, so F1 counts as held without a
  // real key press.
  keys[VK_F1] = 0x80;
  SetKeyboardState(keys);
  SendMessageA(window, WM_ENTERIDLE, MSGF_MENU, 0);
  keys[VK_F1] = 0;
  SetKeyboardState(keys);
  SendMessageA(window, WM_ENTERIDLE, MSGF_MENU, 0);  // F1 not held: no help
  // Flags of 0xFFFF with no menu handle are how Windows reports that the menu was closed.
  SendMessageA(window, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(StatusText(), idle);
  Command(CM_HELP_CONTENTS);
  Command(CM_HELP_SEARCH);
  Command(CM_HELP_ON_HELP);
  SendMessageA(window, WM_CLOSE, 0, 0);
  // One call each for F1, the three help commands and the close. The second WM_ENTERIDLE must have
  // added none, or there would be six.
  ASSERT_EQ(helpCalls.size(), 5u);
  EXPECT_EQ(helpCalls[0].file, "VELBAR.HLP");
  EXPECT_EQ(helpCalls[0].command, UINT(HELP_CONTEXT));
  EXPECT_EQ(helpCalls[0].data, ULONG_PTR(CM_ABOUT));
  EXPECT_EQ(helpCalls[1].command, UINT(HELP_CONTENTS));
  EXPECT_EQ(helpCalls[2].command, UINT(HELP_PARTIALKEY));
  EXPECT_STREQ(reinterpret_cast<const char*>(helpCalls[2].data), "");
  EXPECT_EQ(helpCalls[3].command, UINT(HELP_HELPONHELP));
  EXPECT_EQ(helpCalls[3].file, "");
  EXPECT_EQ(helpCalls[4].command, UINT(HELP_QUIT));
  EXPECT_FALSE(IsWindow(window));
}

// The text to come back is the loaded file's count, not the idle text, so the frame has to
// remember what stood there before the menu opened.
TEST_F(VelbarWindow, ClosingAMenuBringsBackTheStatusTextOfBefore) {
  Open(File("VBFMAIN.EXE"));
  const std::string loaded = StatusText();
  ASSERT_EQ(loaded, " 2 module dependencies listed.");
  // A real menu loop: the File menu opened by its key, its first item
  // highlighted (its help in the status bar), then the menu closed again.
  PostMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 'f');
  // The keys are posted, not sent, because the menu runs a loop of its own: they have to be
  // waiting in the queue when it starts. The first Escape closes the drop-down, the second leaves
  // the menu bar.
  PostMessageA(window, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
  Pump();
  EXPECT_EQ(StatusText(), loaded);
}

TEST_F(VelbarWindow, RecentFilesMenuAndMenuStates) {
  HMENU file = GetSubMenu(GetMenu(window), 0);
  HMENU view = GetSubMenu(GetMenu(window), 1);
  // Sent by hand, this refreshes the menu's states without opening it. The last parameter is the
  // popup's position in the bar.
  SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), 1);
  for (int id : {CM_VERSION_PANEL, CM_KEY_PANEL, CM_EXPAND_ALL, CM_EXPAND_LEVEL, CM_COLLAPSE_ALL})
    EXPECT_TRUE(GetMenuState(view, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) << id;
  SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(window)), 0);
  // The count without recent files, which the later counts are measured against.
  int plain = GetMenuItemCount(file);
  EXPECT_EQ(plain, 9);

  Open(File("VBFMAIN.EXE"));
  Open(File("OTHER.EXE"));
  SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), 1);
  EXPECT_FALSE(GetMenuState(view, CM_EXPAND_ALL, MF_BYCOMMAND) & MF_GRAYED);
  for (int round = 0; round < 2; ++round) {  // rebuilt on every opening, never doubled
    SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(window)), 0);
    // Two entries and their separator, put in at position 2, so Create Report moves to position 5.
    ASSERT_EQ(GetMenuItemCount(file), plain + 3);
    char text[300];
    GetMenuStringA(file, 2, text, sizeof text, MF_BYPOSITION);
    // The file opened last comes first.
    EXPECT_EQ(std::string(text), "&1. " + File("OTHER.EXE"));
    EXPECT_EQ(GetMenuItemID(file, 2), UINT(CM_RECENT1));
    GetMenuStringA(file, 3, text, sizeof text, MF_BYPOSITION);
    EXPECT_EQ(std::string(text), "&2. " + File("VBFMAIN.EXE"));
    EXPECT_EQ(GetMenuItemID(file, 3), UINT(CM_RECENT1 + 1));
    EXPECT_TRUE(GetMenuState(file, 4, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(file, 5), UINT(CM_CREATE_REPORT));
  }
  // The second entry opens from its own folder.
  SetCurrentDirectoryA("C:\\");
  Command(CM_RECENT1 + 1);
  EXPECT_EQ(ListRowText(frame.mainList, 0), File("VBFMAIN.EXE"));
  char current[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, current);
  // The same folder may be spelled with long or short names, so both sides are brought to the
  // short form and to lower case before comparing.
  EXPECT_EQ(GetShortPathNameA(current, current, MAX_PATH) > 0, true);
  char expected[MAX_PATH];
  GetShortPathNameA(folder->c_str(), expected, MAX_PATH);
  EXPECT_STREQ(CharLowerA(current), CharLowerA(expected));

  // Entries stand together even when one value is missing.
  RegDeleteKeyValueA(HKEY_CURRENT_USER, (std::string(kVelmora) + "\\MRU_List").c_str(), "File1");
  SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(window)), 0);
  // One entry and the separator are left.
  ASSERT_EQ(GetMenuItemCount(file), plain + 2);
  char text[300];
  GetMenuStringA(file, 2, text, sizeof text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text), "&1. " + File("VBFMAIN.EXE"));
  // The label counts the entries shown while the command keeps the entry's own place: VBFMAIN is
  // now "&1." but still answers to CM_RECENT1 + 1, so choosing it opens the right file.
  EXPECT_EQ(GetMenuItemID(file, 2), UINT(CM_RECENT1 + 1));
  EXPECT_TRUE(GetMenuState(file, 3, MF_BYPOSITION) & MF_SEPARATOR);
  // The next opening replaces that entry too: nothing left over, doubled
  // or removed in its place.
  SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(window)), 0);
  ASSERT_EQ(GetMenuItemCount(file), plain + 2);
  EXPECT_EQ(GetMenuItemID(file, 2), UINT(CM_RECENT1 + 1));
  EXPECT_TRUE(GetMenuState(file, 3, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(GetMenuItemID(file, 4), UINT(CM_CREATE_REPORT));

  // Check marks follow the preferences and panels.
  HMENU options = GetSubMenu(GetMenu(window), 3);
  // Lower case has just been switched on and the tool bar is on from the start, while thick lines
  // were left alone, so both states of a check mark are covered.
  Command(CM_LOWER_CASE);
  SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(options), 3);
  EXPECT_TRUE(GetMenuState(options, CM_LOWER_CASE, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(options, CM_TOOLBAR, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(options, CM_THICK_LINES, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(VelbarWindow, OptionalModulesAndMemoryMarks) {
  Open(File("VBFMAIN.EXE"));
  ASSERT_EQ(ListCount(frame.mainList), 3);
  Command(CM_OPTIONAL);  // loads the file again with its ".DLL" strings
  ASSERT_EQ(ListCount(frame.mainList), 4);
  // The row is the bare name without folder or extension, as no file was found for it.
  EXPECT_EQ(ListRowText(frame.mainList, 3), "VBOPT");
  DWORD optional = static_cast<DWORD>(SendMessageA(frame.mainList, LB_GETITEMDATA, 3, 0));
  // The compulsory bit is clear; the low five bits hold the kind, 11 for a module not found.
  EXPECT_EQ(optional & 0x8000, 0u);
  EXPECT_EQ(optional & 0x1F, 11u);

  // KERNEL32 is loaded in this very process; the fixture library is not.
  Command(CM_VIEW_MEMORY);
  DWORD kernel = static_cast<DWORD>(SendMessageA(frame.mainList, LB_GETITEMDATA, 2, 0));
  DWORD fixture = static_cast<DWORD>(SendMessageA(frame.mainList, LB_GETITEMDATA, 1, 0));
  // Makes sure that row 2 really is KERNEL32 before its mark is judged.
  EXPECT_NE(ListRowText(frame.mainList, 2).find("kernel32"), std::string::npos);
  EXPECT_TRUE(kernel & VRM_ITEM_IN_MEMORY);
  EXPECT_FALSE(fixture & VRM_ITEM_IN_MEMORY);
}

// Expand All as velbar did it with a walk of the loaded modules for every
// list and every mark: velcore's module lister for each expansion, and a
// lookup of its own for each row's mark.
class WalkEveryTime : public velbar::TreeHost {
 public:
  // The list box is only borrowed as a work list for the lister; whoever made it destroys it.
  explicit WalkEveryTime(HWND list) : list_(list) {}
  int ListModules(const std::string& path, int flags, std::vector<velbar::ModuleRow>* rows) override {
    int count = VrmGetAllModules(list_, path.c_str(), flags);
    rows->clear();
    // After a failed listing the loop never starts, so the rows stay empty and -1 is passed on.
    for (int i = 0; count != -1 && i < ListCount(list_); ++i)
      rows->push_back({ListRowText(list_, i),
                       static_cast<uint32_t>(SendMessageA(list_, LB_GETITEMDATA, static_cast<WPARAM>(i), 0))});
    return count;
  }
  void Beep() override {}
  void NoSelection() override {}
  // Works on file name and extension like MarkModulesInMemory, but makes a separate lookup for
  // each row. It only adds the mark and leaves the other bits as they are.
  static void Mark(velbar::VectorRows& tree) {
    for (velbar::ModuleRow& row : tree.rows) {
      velcore::PathParts parts = velcore::SplitPath(row.text.c_str());
      char found[MAX_PATH];
      if (VrmRAMGetModuleName((parts.name + parts.ext).c_str(), found)) row.data |= VRM_ITEM_IN_MEMORY;
    }
  }

 private:
  HWND list_;
};

TEST_F(VelbarWindow, ExpandAllListsAndMarksAsALookupPerRowWould) {
  *FramePreference("ViewMem") = 1;
  Open(File("VBFMAIN.EXE"));  // needs KERNEL32, loaded here, and its modules in turn
  // The expected tree starts as a copy of the freshly loaded list, taken before the window expands
  // anything.
  velbar::VectorRows expected;
  for (int i = 0; i < ListCount(frame.mainList); ++i)
    expected.rows.push_back({ListRowText(frame.mainList, i),
                             static_cast<uint32_t>(SendMessageA(frame.mainList, LB_GETITEMDATA, i, 0))});
  // Without LBS_SORT the list keeps the lister's order, which the comparison of rows depends on.
  // It is never shown.
  HWND scratch = CreateWindowA("LISTBOX", "", LBS_HASSTRINGS, 0, 0, 0, 0, window, nullptr, nullptr, nullptr);
  WalkEveryTime walks(scratch);
  ASSERT_TRUE(velbar::ExpandAllLevels(expected, walks, compulsoryCount, false));
  // Marked after the whole expansion, because the window also marks once at the end.
  WalkEveryTime::Mark(expected);
  DestroyWindow(scratch);
  // Expanding VBFA alone would give 4 rows, so more than that shows that KERNEL32's own modules
  // were opened too.
  ASSERT_GT(expected.Count(), 4);

  SetCurrentDirectoryA(folder->c_str());
  Command(CM_EXPAND_ALL);
  // Stops on a difference, as the loop below reads both trees at the same row numbers.
  ASSERT_EQ(ListCount(frame.mainList), expected.Count());
  for (int i = 0; i < expected.Count(); ++i) {
    EXPECT_EQ(ListRowText(frame.mainList, i), expected.Text(i));
    // The item data holds kind, level, group marks, compulsory and in-memory marks, so this one
    // comparison covers them together.
    EXPECT_EQ(static_cast<uint32_t>(SendMessageA(frame.mainList, LB_GETITEMDATA, i, 0)), expected.Data(i))
        << expected.Text(i);
  }
}

// Draws one row through DrawTreeItem and counts the pixels of exactly this colour; the width
// stands for how wide the list is.
int CountPixels(int row, COLORREF colour, int width = 400) {
  return CountRowPixels(DrawTreeItem, row, colour, width);
}

TEST_F(VelbarWindow, RowsDrawnInBlackOrRedWithTheirExtent) {
  // Switched before loading, since the preference is read when the file is listed.
  FlipFramePreference("Optional");
  Open(File("VBFMAIN.EXE"));
  ASSERT_EQ(ListCount(frame.mainList), 4);
  const COLORREF red = RGB(160, 0, 0);
  EXPECT_EQ(CountPixels(1, red), 0);  // compulsory
  // Only a lower bound, because the number of pixels depends on the font.
  EXPECT_GT(CountPixels(3, red), 20);  // optional
  // A list narrower than its widest row gets a horizontal extent.
  frame.widestRow = 0;
  // The row is drawn for its side effects: at 60 pixels it does not fit, so DrawTreeItem raises
  // widestRow and posts the command that sets the extent.
  CountPixels(2, red, 60);
  int widest = frame.widestRow;
  EXPECT_GT(widest, 60);
  // The extent changes only once the posted command has been handled.
  Pump();
  EXPECT_GE(SendMessageA(frame.mainList, LB_GETHORIZONTALEXTENT, 0, 0), widest);
}

// The extent follows the rows shown: after a tree wider than the list, a
// narrower file's rows need none.
TEST_F(VelbarWindow, TheHorizontalExtentFollowsTheRowsShown) {
  // Sixty letters in the folder name make each row's path wider than the list.
  const std::string wide = *folder + "\\" + std::string(60, 'w');
  CreateDirectoryA(wide.c_str(), nullptr);
  PeOptions library;
  library.library = true;
  WriteBytes(wide + "\\VBWIDE.EXE", PeFile(Imports({"VBWIDEA.DLL"})));
  WriteBytes(wide + "\\VBWIDEA.DLL", PeFile(library));
  RECT list;
  GetClientRect(frame.mainList, &list);
  auto extentShown = [&](const std::string& path) {
    Open(path);
    // Painting at once matters, because the rows are measured as they are drawn; the Pump
    // afterwards handles the extent command they posted.
    RedrawWindow(frame.mainList, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    return static_cast<int>(SendMessageA(frame.mainList, LB_GETHORIZONTALEXTENT, 0, 0));
  };
  EXPECT_GT(extentShown(wide + "\\VBWIDE.EXE"), list.right);
  // Loading resets the extent, and since no row of this file is too wide, nothing raises it again.
  EXPECT_EQ(extentShown(File("OTHER.EXE")), 0);
  for (const char* name : {"VBWIDE.EXE", "VBWIDEA.DLL"}) DeleteFileA((wide + "\\" + name).c_str());
  // Opening the file may have made this folder the current one, which would keep it from being
  // removed.
  SetCurrentDirectoryA("C:\\");
  RemoveDirectoryA(wide.c_str());
}

TEST_F(VelbarWindow, KeysInTheLists) {
  Open(File("VBFMAIN.EXE"));
  // Row 1 is VBFA, the row with something to expand.
  SendMessageA(frame.mainList, LB_SETCURSEL, 1, 0);
  // Enter acts as a double-click: VBFA opens up.
  SendMessageA(window, WM_VKEYTOITEM, MAKEWPARAM(VK_RETURN, 1), reinterpret_cast<LPARAM>(frame.mainList));
  Pump();
  // VBFB has joined the 3 rows.
  EXPECT_EQ(ListCount(frame.mainList), 4);
  // Tab moves between the lists only while a panel is shown.
  SendMessageA(window, WM_VKEYTOITEM, MAKEWPARAM(VK_TAB, 1), reinterpret_cast<LPARAM>(frame.mainList));
  // With no panel shown the focus has nowhere to go and stays.
  EXPECT_EQ(GetFocus(), frame.mainList);
  Command(CM_KEY_PANEL);
  SendMessageA(window, WM_VKEYTOITEM, MAKEWPARAM(VK_TAB, 1), reinterpret_cast<LPARAM>(frame.mainList));
  EXPECT_EQ(GetFocus(), frame.lowerList);
  SendMessageA(window, WM_VKEYTOITEM, MAKEWPARAM(VK_TAB, 1), reinterpret_cast<LPARAM>(frame.lowerList));
  EXPECT_EQ(GetFocus(), frame.mainList);
}

TEST_F(VelbarWindow, ContextMenuSelectsTheRowUnderTheClick) {
  // Before a file is loaded, a right click shows nothing.
  RECT main = ChildBox(frame.mainList);
  // A point inside the first row, in the frame's client coordinates, which is what the messages
  // below carry.
  LPARAM point = MAKELPARAM(main.left + 40, main.top + 3);
  // A menu opening here would hold the test, as the helper that answers it does not exist yet.
  SendMessageA(window, WM_COMMAND, CmdContextMenu, point);
  Open(File("VBFMAIN.EXE"));
  int rowHeight = static_cast<int>(SendMessageA(frame.mainList, LB_GETITEMHEIGHT, 0, 0));
  // Two row heights and 3 pixels further: with rows 16 pixels high that is 35, inside row 2, which
  // runs from 32 to 47.
  point = MAKELPARAM(main.left + 40, main.top + rowHeight * 2 + 3);  // row 2
  // A helper picks the menu's first item, "Display Version Information".
  std::atomic<bool> stop{false};
  // A thread of its own is needed because the menu's loop keeps the sending thread busy until
  // something is chosen.
  std::thread picker([&] {
    while (!stop) {
      // "#32768" is the window class Windows gives to popup menus.
      HWND menu = FindWindowA("#32768", nullptr);
      if (menu && IsWindowVisible(menu)) {
        PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
        return;
      }
      Sleep(20);
    }
  });
  SendMessageA(window, WM_PARENTNOTIFY, MAKEWPARAM(WM_RBUTTONDOWN, kMainListId), point);
  Pump();
  // Ends the helper's search if no menu ever appeared; without it the join would wait for ever.
  stop = true;
  picker.join();
  Pump();
  // No row was selected before, so the selection has to come from the place of the click.
  EXPECT_EQ(SendMessageA(frame.mainList, LB_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(frame.versionPanelShown);
  EXPECT_TRUE(IsWindowVisible(frame.lowerList));
  EXPECT_EQ(ListCount(frame.lowerList), 19);
}

TEST_F(VelbarWindow, RunDialogAboutBoxAndSaveSettingsNow) {
  Open(File("VBFMAIN.EXE"));
  std::vector<std::string> captions;
  int limit = 0;
  bool iconShown = false, otherIconHidden = false;
  std::string version;
  {
    // Both commands open modal dialogs that return only when closed, so the watcher answers them
    // and notes what it saw. The inner scope ends it before the results are checked.
    DialogWatcher watcher([&](HWND dialog) {
      captions.push_back(WindowText(dialog));
      if (captions.back() == "Run Module with Parameters") {
        limit = static_cast<int>(SendDlgItemMessageA(dialog, IDC_PARAMETERS, EM_GETLIMITTEXT, 0, 0));
        PressButton(dialog, IDC_RUN_HELP);
        // Leaves time for the help request to be handled before the dialog is cancelled.
        Sleep(200);
        PressButton(dialog, IDCANCEL);
      } else {
        version = WindowText(GetDlgItem(dialog, 1000));
        // The About dialog holds icons for more than one program; only velbar's may be visible.
        iconShown = IsWindowVisible(GetDlgItem(dialog, VRM_ICON_VELBAR));
        otherIconHidden = !IsWindowVisible(GetDlgItem(dialog, VRM_ICON_QUENBAR));
        PressButton(dialog, IDOK);
      }
    });
    Command(CM_RUN_PARAMETERS);
    Command(CM_ABOUT);
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Run Module with Parameters", "About Velmora"}));
  EXPECT_EQ(limit, 260);
  // Just the Run dialog's Help button has asked for help, with the dialog's own number as the
  // topic.
  ASSERT_EQ(helpCalls.size(), 1u);
  EXPECT_EQ(helpCalls[0].file, "VELBAR.HLP");
  EXPECT_EQ(helpCalls[0].command, UINT(HELP_CONTEXT));
  EXPECT_EQ(helpCalls[0].data, ULONG_PTR(IDD_RUN_PARAMETERS));
  EXPECT_EQ(version, "Velmora - Version 5.1 - August 1996");
  EXPECT_TRUE(iconShown);
  EXPECT_TRUE(otherIconHidden);

  // "Save Settings Now" writes at once, also with saving on exit turned off.
  Command(CM_SAVE_ON_EXIT);
  Command(CM_THICK_LINES);
  Command(CM_SAVE_NOW);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kVelmora) + "\\Preferences").c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  // Both start at the opposite of what is expected, so a read that stores nothing cannot pass.
  BYTE thick = 0, settings = 1;
  DWORD size = 1;
  EXPECT_EQ(RegQueryValueExA(key, "Thick", nullptr, nullptr, &thick, &size), ERROR_SUCCESS);
  // The query overwrites the size with the length it read, so it is set again for the next value.
  size = 1;
  EXPECT_EQ(RegQueryValueExA(key, "Settings", nullptr, nullptr, &settings, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(thick, 1);
  EXPECT_EQ(settings, 0);
}

TEST_F(VelbarWindow, AcceleratorsAreControlCharactersAndFunctionKeys) {
  // 'O' - 64 is 15, the character Ctrl+O types. Without FVIRTKEY an entry is compared with WM_CHAR
  // characters, with it against key codes, as for F1 to F5.
  EXPECT_EQ(ProgramAccelerators(), (std::vector<AcceleratorKey>{
      {0, 'O' - 64, CM_OPEN}, {0, 'C' - 64, CM_CREATE_REPORT}, {0, 'P' - 64, CM_PRINT_REPORT}, {0, 'R' - 64, CM_RUN},
      {0, 'V' - 64, CM_VERSION_PANEL}, {0, 'K' - 64, CM_KEY_PANEL}, {0, 'X' - 64, CM_EXPAND_ALL},
      {0, 'L' - 64, CM_EXPAND_LEVEL}, {FVIRTKEY, VK_F1, CM_HELP_CONTENTS}, {FVIRTKEY, VK_F2, CM_CHECK_FUNCTIONS},
      {FVIRTKEY, VK_F3, CM_CHECK_MEMORY}, {FVIRTKEY, VK_F5, CM_COLLAPSE_ALL}}));
  HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDA_PROGRAM));
  // Ctrl+K as typed (the character it makes) shows the key panel.
  Open(File("VBFMAIN.EXE"));
  // A message made by hand: 'K' - 64 is 11, so no key has to be pressed.
  MSG typed = {window, WM_CHAR, 'K' - 64, 1, 0, {0, 0}};
  EXPECT_TRUE(TranslateAcceleratorA(window, table, &typed));
  Pump();
  EXPECT_TRUE(frame.keyPanelShown);
  DestroyAcceleratorTable(table);
}

TEST_F(VelbarWindow, CommandsThatReloadWaitForExpandAll) {
  Open(File("VBFMAIN.EXE"));
  // Gives CM_RECENT1 a file it could open; with an empty list the command would have nothing to do
  // and prove nothing.
  AddToRecentFiles(File("OTHER.EXE").c_str());
  // The double-click and Expand One More Level both work from the selected row, so there has to be
  // one.
  SendMessageA(frame.mainList, LB_SETCURSEL, 1, 0);
  expandingAll = true;  // as while Expand All walks the list
  Command(CM_OPTIONAL);
  Command(CM_RECENT1);
  Open(File("OTHER.EXE"));
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(kMainListId, LBN_DBLCLK), reinterpret_cast<LPARAM>(frame.mainList));
  Command(CM_EXPAND_LEVEL);
  Command(CM_COLLAPSE_ALL);
  // Pumped while the flag is still set, so that a posted reload would meet it as well.
  Pump();
  // The flag is global and would hold back commands in later tests.
  expandingAll = false;
  EXPECT_FALSE(FramePreferenceOn("Optional"));
  // Neither a reload with optional modules (4 rows) nor an expansion (also 4) took place, and row
  // 0 shows that no other file was opened.
  EXPECT_EQ(ListCount(frame.mainList), 3);
  EXPECT_EQ(ListRowText(frame.mainList, 0), File("VBFMAIN.EXE"));
}

// The skeleton run with the quenbar and ramsbar columns of its parameters:
// class names in full, placement, status bar, lists, tool bar, drops, Enter
// and a failing extra creation step.
std::vector<std::pair<UINT, WPARAM>> posted;
// The frame code sees each message first; only commands it does not take itself are noted, then
// they go on to the default handling.
LRESULT CALLBACK SiblingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  if (HandleFrameMessage(window, message, wParam, lParam, &result)) return result;
  if (message == WM_COMMAND) posted.push_back({message, wParam});
  return DefWindowProcA(window, message, wParam, lParam);
}
bool failCreation = false;
// Stands in as the program's extra creation step; setting failCreation makes it refuse the window.
BOOL CreationStep(HWND) { return !failCreation; }

TEST(SuiteFrameColumns, QuenbarAndRamsbarParameters) {
  const ToolbarButton quenbarButtons[] = {
      {-1, 0, 0}, {0, 510, TBSTATE_ENABLED}, {-1, 0, 0}, {1, 515, TBSTATE_INDETERMINATE},
      {2, 516, TBSTATE_INDETERMINATE}, {-1, 0, 0}, {3, 521, TBSTATE_INDETERMINATE},
      {4, 520, TBSTATE_INDETERMINATE}, {-1, 0, 0}, {5, 517, TBSTATE_ENABLED}, {6, 570, TBSTATE_ENABLED}};
  const ToolbarButton ramsbarButtons[] = {
      {-1, 0, 0}, {0, 425, TBSTATE_ENABLED}, {1, 426, TBSTATE_ENABLED}, {-1, 0, 0},
      {2, 427, TBSTATE_ENABLED}, {3, 428, TBSTATE_ENABLED}, {-1, 0, 0}, {4, 438, TBSTATE_ENABLED},
      {5, 440, TBSTATE_ENABLED}, {-1, 0, 0}, {6, 432, TBSTATE_ENABLED}, {7, 431, TBSTATE_ENABLED},
      {-1, 0, 0}, {8, 217, TBSTATE_ENABLED}, {9, 270, TBSTATE_ENABLED}};
  const PreferenceDef quenbarPreferences[] = {{"Toolbar", 1}, {"StatusBar", 1}, {"Settings", 1}, {"Imports", 0},
                                               {"Lower", 0},   {"LowerMod", 0},  {"ToolTips", 1}};
  const char* const quenbarSave[] = {"Toolbar", "Settings", "StatusBar", "Imports", "Lower", "LowerMod", "ToolTips"};
  const PreferenceDef ramsbarPreferences[] = {
      {"Toolbar", 1}, {"StatusBar", 1}, {"Settings", 1}, {"Lower", 0}, {"ToolTips", 1}};
  const char* const ramsbarSave[] = {"Toolbar", "Settings", "StatusBar", "Lower", "ToolTips"};
  const SuiteFrameParams quenbar = {
      "QuenlitWndClass95", 9, 5, 5, 3, 5, 3, 5, 10, 7, 777, 2029, 149, 7, quenbarButtons, 11,
      kSortedWorkListId, false, true, 2050, true, false, "QUENBAR.HLP", 102, "About Quenlit",
      "Quenlit - Version 5.1 - August 1996", 518, 524, quenbarPreferences, 7, quenbarSave, 7, 511,
      "Quenlit Report", CommandLineUse::kOpenAfterSplit, SiblingProc, nullptr, CreationStep, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr};
  const SuiteFrameParams ramsbar = {
      "RamsoltMemWndClass95", 5, 5, 8, 3, 5, 3, 4, 0, 6, 663, 291, 151, 10, ramsbarButtons, 15,
      0, true, false, 290, false, true, "RAMSBAR.HLP", 101, "About Ramsolt",
      "Ramsolt - Version 5.1 - August 1996", 429, 434, ramsbarPreferences, 5, ramsbarSave, 5, 0,
      "Ramsolt Report", CommandLineUse::kIgnore, SiblingProc, nullptr, CreationStep, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr};
  const char* keys[] = {"Software\\Tobrin Software Ltd\\Quenlit\\4.70",
                        "Software\\Tobrin Software Ltd\\Ramsolt\\4.70"};
  // The frame is shared with the other tests of the process, so its parameters are put back at the
  // end.
  const SuiteFrameParams* saved = frame.params;
  frame.instance = GetModuleHandleA(nullptr);
  frameWinHelp = RecordHelp;
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  // What each program's window should look like. On a screen 768 high, integer division gives
  // quenbar a top of 153 and a height of 470, and ramsbar 96 and 576.
  struct Column {
    const SuiteFrameParams* params;
    int top, height, buttons;
    bool drops, enter;
  } columns[] = {{&quenbar, cy / 5, 3 * cy / 5 + 10, 11, true, false},
                 {&ramsbar, cy / 8, 3 * cy / 4, 15, false, true}};
  for (const Column& c : columns) {
    SCOPED_TRACE(c.params->className);
    frame.params = c.params;
    // Clears the split left by the window before, so that each column starts afresh.
    frame.split = {};
    ASSERT_TRUE(RegisterFrameClass());
    WNDCLASSEXA info = {};
    info.cbSize = sizeof info;
    EXPECT_TRUE(GetClassInfoExA(frame.instance, c.params->className, &info));
    failCreation = true;
    EXPECT_FALSE(CreateFrameWindow());  // the extra step failed: no window
    failCreation = false;
    // The class is still registered after the refused attempt, so a second try must succeed.
    ASSERT_TRUE(CreateFrameWindow());
    HWND window = frame.mainWindow;
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    EXPECT_STREQ(name, c.params->className);
    RECT box;
    GetWindowRect(window, &box);
    EXPECT_EQ(box.left, cx / 5);
    EXPECT_EQ(box.top, c.top);
    EXPECT_EQ(box.right - box.left, 3 * cx / 5);
    EXPECT_EQ(box.bottom - box.top, c.height);
    EXPECT_EQ(GetDlgItem(window, c.params->statusBarId), frame.statusBar);
    EXPECT_EQ(SendMessageA(frame.toolbar, TB_BUTTONCOUNT, 0, 0), c.buttons);
    bool sorted = GetWindowLongA(frame.mainList, GWL_STYLE) & LBS_SORT;
    EXPECT_EQ(sorted, c.params->mainListSorted);
    // Neither program uses this list. Quenbar has the sorted one instead, and ramsbar, with 0 for
    // its work list, has none.
    EXPECT_EQ(GetDlgItem(window, kWorkListId), nullptr);
    HWND work = GetDlgItem(window, kSortedWorkListId);
    EXPECT_EQ(work != nullptr, c.params->workListId == kSortedWorkListId);
    if (work) {
      LONG style = GetWindowLongA(work, GWL_STYLE);
      EXPECT_TRUE(style & LBS_SORT);
      EXPECT_TRUE(style & WS_BORDER);
      EXPECT_FALSE(style & WS_VISIBLE);
    }
    EXPECT_EQ((GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0, c.drops);
    // Forgets commands noted during creation, so that posted[0] below can only come from the Enter
    // key or what follows it.
    posted.clear();
    SendMessageA(window, WM_VKEYTOITEM, MAKEWPARAM(VK_RETURN, 0), reinterpret_cast<LPARAM>(frame.mainList));
    Pump();
    bool doubleClick = !posted.empty() && posted[0].second == MAKEWPARAM(kMainListId, LBN_DBLCLK);
    // Enter becomes a double-click for ramsbar only.
    EXPECT_EQ(doubleClick, c.enter);
    SendMessageA(window, WM_CLOSE, 0, 0);
    MSG message;
    // Removes what closing left in the queue without dispatching it, so that it does not reach the
    // next column's window.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    // Works only once the windows of the class are gone, hence after the close.
    UnregisterClassA(c.params->className, frame.instance);
  }
  // Removes the registry keys of both programs under both roots, so that a run leaves no settings
  // behind for the next.
  for (const char* key : keys) {
    RegDeleteTreeA(HKEY_CURRENT_USER, key);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, key);
  }
  frame.params = saved;
}

}  // namespace
