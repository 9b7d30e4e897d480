// skeleton's rules, its window driven in this process (the shell's code
// and resources are linked in), and the program itself started as a second
// process for what only a real start shows: single instance and accelerators.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "skeleton.h"
#include "skeleton_ids.h"
#include "win_dialog_script.h"
#include "win_dialog_watcher.h"
#include "win_test_util.h"

namespace {

// ---- Rules ----

std::string Title(const std::string& path, WORD fileNameOffset, WORD extensionOffset,
                  bool modified = false) {
  // One byte more than the title buffer, to see that nothing lands there.
  char title[SKELETON_TITLE_SIZE + 1];
  title[SKELETON_TITLE_SIZE] = '#';
  FormatWindowTitle(title, SKELETON_TITLE_SIZE, path.c_str(), fileNameOffset, extensionOffset,
                    modified);
  EXPECT_EQ(title[SKELETON_TITLE_SIZE], '#');
  return title;
}

TEST(SkeletonTitle, FileNameWithoutExtensionThenMarkAndSuffix) {
  struct Case {
    const char* path;
    WORD fileNameOffset, extensionOffset;
    bool modified;
    const char* title;
  } cases[] = {
      {"C:\\DOCS\\NOTES.TXT", 8, 14, false, "NOTES - Skeleton"},
      {"C:\\DOCS\\NOTES.TXT", 8, 14, true, "NOTES* - Skeleton"},
      // No extension: the extension offset is that of the terminating zero.
      {"C:\\DOCS\\README", 8, 14, false, "README - Skeleton"},
      // A name typed with a final dot: offset 0.
      {"C:\\DOCS\\NAME.", 8, 0, false, "NAME - Skeleton"},
      // Only the last dot of the file name starts the extension.
      {"C:\\V1.0\\NOTES.TXT.BAK", 8, 18, false, "NOTES.TXT - Skeleton"},
      {"C:\\V1.0\\NOTES", 8, 13, false, "NOTES - Skeleton"},
      // After New.
      {"Untitled", 0, 9, false, "Untitled - Skeleton"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Title(c.path, c.fileNameOffset, c.extensionOffset, c.modified), c.title) << c.path;
}

TEST(SkeletonTitle, LongestPathFitsWhole) {
  std::string name(252, 'N');
  std::string path = "C:\\" + name + ".TXT";
  ASSERT_EQ(path.size(), MAX_PATH - 1u);
  EXPECT_EQ(Title(path, 3, 256, true), name + "* - Skeleton");
  // A whole path of 259 characters as the file name: the title buffer's
  // size exactly.
  std::string whole(MAX_PATH - 1, 'W');
  std::string title = Title(whole, 0, MAX_PATH - 1, true);
  EXPECT_EQ(title, whole + "* - Skeleton");
  EXPECT_EQ(title.size() + 1, SKELETON_TITLE_SIZE);
}

TEST(SkeletonCentring, CentredOverTheReferenceAndKeptOnTheScreen) {
  struct Case {
    RECT window, reference;
    int screenWidth, screenHeight;
    LONG x, y;
  } cases[] = {
      // Over the desktop.
      {{0, 0, 416, 384}, {0, 0, 1024, 768}, 1024, 740, 304, 192},
      // Over a window; odd differences round down.
      {{0, 0, 101, 51}, {100, 200, 300, 300}, 1024, 740, 149, 224},
      // A window wider than its reference: the half difference is rounded
      // down, not towards zero.
      {{0, 0, 103, 50}, {100, 100, 200, 150}, 1024, 740, 98, 100},
      // Off the left and top edges: 0.
      {{0, 0, 200, 200}, {-300, -300, -100, -100}, 1024, 740, 0, 0},
      // Off the right and bottom edges: against them.
      {{0, 0, 200, 200}, {900, 700, 1100, 900}, 1024, 740, 824, 540},
      // Larger than the screen: at 0, 0.
      {{0, 0, 1500, 1000}, {0, 0, 1024, 768}, 1024, 740, 0, 0},
  };
  for (const Case& c : cases) {
    POINT at = CenteredPosition(&c.window, &c.reference, c.screenWidth, c.screenHeight);
    EXPECT_EQ(at.x, c.x) << c.reference.left << "," << c.reference.top;
    EXPECT_EQ(at.y, c.y) << c.reference.left << "," << c.reference.top;
  }
}

// ---- The window, in this process ----

struct HelpCall {
  HWND window;
  std::string file;
  UINT command;
  ULONG_PTR data;
};
std::vector<HelpCall> helpCalls;

BOOL WINAPI RecordHelp(HWND window, LPCSTR file, UINT command, ULONG_PTR data) {
  helpCalls.push_back({window, file ? file : "", command, data});
  return TRUE;
}

class SkeletonWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    shell = ShellState{};
    shell.instance = ::GetModuleHandleA(nullptr);
    shell.showCommand = SW_SHOWNORMAL;
    skeletonHelp = RecordHelp;
    helpCalls.clear();
    ASSERT_TRUE(CreateMainWindow());
    window = shell.mainWindow;
    Pump();
  }
  void TearDown() override {
    if (::IsWindow(window)) ::DestroyWindow(window);
    Pump();
    ::UnregisterClassA("Skeleton", shell.instance);
  }

  void Pump() {
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        continue;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
  }
  // Runs a command as the menu would; its dialogs are answered by a script.
  void Command(int id) {
    ::SendMessageA(window, WM_COMMAND, id, 0);
    Pump();
  }
  std::string StatusText() {
    // In simple mode part 0 is the simple part.
    char text[128] = "";
    ::SendMessageA(shell.statusBar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    return text;
  }
  bool StatusSimple() { return ::SendMessageA(shell.statusBar, SB_ISSIMPLE, 0, 0) != 0; }

  HWND window = nullptr;
  bool quit = false;
};

TEST_F(SkeletonWindow, OpensCentredAndUntitledWithItsBars) {
  EXPECT_EQ(WindowText(window), "Untitled - Skeleton");
  EXPECT_EQ(shell.documentFlags, 0u);
  EXPECT_STREQ(shell.documentPath, "Untitled");
  EXPECT_EQ(shell.fileNameOffset, 0);
  EXPECT_EQ(shell.extensionOffset, 9);

  RECT r;
  ::GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, 416);
  EXPECT_EQ(r.bottom - r.top, 384);
  EXPECT_EQ(r.left, (::GetSystemMetrics(SM_CXSCREEN) - 416) / 2);
  EXPECT_EQ(r.top, (::GetSystemMetrics(SM_CYSCREEN) - 384) / 2);

  HWND status = ::GetDlgItem(window, IDC_STATUS_BAR);
  HWND tools = ::GetDlgItem(window, IDC_TOOL_BAR);
  ASSERT_EQ(status, shell.statusBar);
  ASSERT_EQ(tools, shell.toolBar);
  EXPECT_TRUE(::IsWindowVisible(status));
  EXPECT_TRUE(::IsWindowVisible(tools));
  EXPECT_FALSE(StatusSimple());

  const struct {
    int image, command;
  } buttons[] = {{STD_FILENEW, IDM_FILE_NEW}, {STD_FILEOPEN, IDM_FILE_OPEN},
                 {STD_FILESAVE, IDM_FILE_SAVE}};
  ASSERT_EQ(::SendMessageA(tools, TB_BUTTONCOUNT, 0, 0), 3);
  for (int i = 0; i < 3; ++i) {
    TBBUTTON button{};
    ASSERT_TRUE(::SendMessageA(tools, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)));
    EXPECT_EQ(button.iBitmap, buttons[i].image);
    EXPECT_EQ(button.idCommand, buttons[i].command);
    EXPECT_TRUE(::SendMessageA(tools, TB_ISBUTTONENABLED, buttons[i].command, 0));
  }
}

TEST_F(SkeletonWindow, MenusAndKeysCarryTheCommands) {
  HMENU menu = ::GetMenu(window);
  const struct {
    int popup, position;
    UINT id;
    const char* text;
  } items[] = {
      {0, 0, IDM_FILE_NEW, "&New\tCtrl+N"},    {0, 1, IDM_FILE_OPEN, "&Open...\tCtrl+O"},
      {0, 2, IDM_FILE_SAVE, "&Save\tCtrl+S"},  {0, 3, IDM_FILE_SAVE_AS, "Save &As..."},
      {0, 5, IDM_FILE_EXIT, "E&xit"},          {1, 0, IDM_HELP_TOPICS, "&Help Topics"},
      {1, 2, IDM_HELP_ABOUT, "&About Skeleton"},
  };
  for (const auto& item : items) {
    HMENU popup = ::GetSubMenu(menu, item.popup);
    char text[64] = "";
    ::GetMenuStringA(popup, item.position, text, sizeof text, MF_BYPOSITION);
    EXPECT_EQ(::GetMenuItemID(popup, item.position), item.id) << item.text;
    EXPECT_STREQ(text, item.text);
  }

  HACCEL table = ::LoadAcceleratorsA(shell.instance, MAKEINTRESOURCEA(IDA_SKELETON));
  ACCEL keys[8];
  ASSERT_EQ(::CopyAcceleratorTableA(table, keys, 8), 3);
  const struct {
    WORD key, command;
  } expected[] = {{'N', IDM_FILE_NEW}, {'O', IDM_FILE_OPEN}, {'S', IDM_FILE_SAVE}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(keys[i].key, expected[i].key);
    EXPECT_EQ(keys[i].cmd, expected[i].command);
    EXPECT_EQ(keys[i].fVirt & ~FNOINVERT, FVIRTKEY | FCONTROL);
  }
}

TEST_F(SkeletonWindow, MenuHelpInTheSimpleStatusBar) {
  HMENU menu = ::GetMenu(window);
  HMENU system = ::GetSystemMenu(window, FALSE);
  const struct {
    UINT item, flags;
    HMENU menu;
    const char* help;
  } cases[] = {
      {0, MF_POPUP | MF_HILITE, menu, "Contains commands for working with documents."},
      {1, MF_POPUP | MF_HILITE, menu, "Contains commands for displaying Help."},
      {0, MF_POPUP | MF_HILITE | MF_SYSMENU, system, "Contains commands for manipulating this window."},
      {0, MF_SEPARATOR, menu, ""},
      {IDM_FILE_NEW, MF_HILITE, menu, "Creates a new document."},
      {IDM_FILE_OPEN, MF_HILITE, menu, "Opens an existing document."},
      {IDM_FILE_SAVE, MF_HILITE, menu, "Saves the document."},
      {IDM_FILE_SAVE_AS, MF_HILITE, menu, "Saves the document with a new name."},
      {IDM_FILE_EXIT, MF_HILITE, menu, "Quits Skeleton."},
      {IDM_HELP_TOPICS, MF_HILITE, menu, "Displays the Help Contents and Index."},
      {IDM_HELP_ABOUT, MF_HILITE, menu, "Displays program information, version number, and copyright."},
      {SC_SIZE, MF_HILITE | MF_SYSMENU, system, "Resizes this window."},
      {SC_MOVE, MF_HILITE | MF_SYSMENU, system, "Moves this window."},
      {SC_MINIMIZE, MF_HILITE | MF_SYSMENU, system, "Collapses this window to an icon."},
      {SC_MAXIMIZE, MF_HILITE | MF_SYSMENU, system, "Expands this window to fill the screen."},
      {SC_CLOSE, MF_HILITE | MF_SYSMENU, system, "Closes this window."},
      {SC_RESTORE, MF_HILITE | MF_SYSMENU, system, "Restores this window to normal size."},
  };
  for (const auto& c : cases) {
    ::SendMessageA(window, WM_MENUSELECT, MAKEWPARAM(c.item, c.flags),
                   reinterpret_cast<LPARAM>(c.menu));
    EXPECT_TRUE(StatusSimple()) << c.help;
    EXPECT_EQ(StatusText(), c.help);
  }
  // The menu closes: the status bar's parts are back.
  ::SendMessageA(window, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_FALSE(StatusSimple());
  EXPECT_FALSE(shell.statusSimple);
}

TEST_F(SkeletonWindow, ToolTipsNameTheButtons) {
  HWND tips = reinterpret_cast<HWND>(::SendMessageA(shell.toolBar, TB_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tips, nullptr);
  const struct {
    UINT command;
    const char* tip;
  } cases[] = {{IDM_FILE_NEW, "New"}, {IDM_FILE_OPEN, "Open"}, {IDM_FILE_SAVE, "Save"}};
  for (const auto& c : cases) {
    // The tool tip asks the tool bar, which asks the main window.
    char text[80] = "";
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = shell.toolBar;
    tool.uId = c.command;
    tool.lpszText = text;
    ::SendMessageA(tips, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(text, c.tip);

    NMTTDISPINFOW wide{};
    wide.hdr.hwndFrom = shell.toolBar;
    wide.hdr.idFrom = c.command;
    wide.hdr.code = TTN_NEEDTEXTW;
    ::SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
    char narrow[32] = "";
    ::WideCharToMultiByte(CP_ACP, 0, wide.lpszText, -1, narrow, sizeof narrow, nullptr, nullptr);
    EXPECT_STREQ(narrow, c.tip);
  }
}

// The file-name field of an open or save dialog.
std::string FileNameField(HWND dialog) {
  std::string text = DialogScript::ItemText(dialog, 0x480);
  return text.empty() ? DialogScript::ItemText(dialog, 0x47C) : text;
}

// The file-type filters of an open or save dialog, the chosen one first.
std::vector<std::string> Filters(HWND dialog) {
  HWND types = ::GetDlgItem(dialog, 0x470);
  std::vector<std::string> filters;
  LRESULT chosen = ::SendMessageA(types, CB_GETCURSEL, 0, 0);
  LRESULT count = ::SendMessageA(types, CB_GETCOUNT, 0, 0);
  for (LRESULT i = -1; i < count; ++i) {
    char text[128] = "";
    ::SendMessageA(types, CB_GETLBTEXT, i < 0 ? chosen : i, reinterpret_cast<LPARAM>(text));
    filters.push_back(text);
  }
  return filters;
}

const std::vector<std::string> kFilters = {"Text Files (*.TXT)", "Text Files (*.TXT)",
                                           "All Files (*.*)"};

TEST_F(SkeletonWindow, OpenNamesTheDocumentAndTitlesIt) {
  TestFolder folder("skel_open");
  for (const char* name : {"NOTES.TXT", "README", "NAME"}) WriteBytes(folder.path + "\\" + name, "x", 1);
  const struct {
    const char* shown;  // the dialog opens over the document's name
    const char* typed;
    const char* title;
  } cases[] = {
      {"Untitled", "NOTES.TXT", "NOTES - Skeleton"},
      {"NOTES.TXT", "README", "README - Skeleton"},
      {"README", "NAME.", "NAME - Skeleton"},
  };
  for (const auto& c : cases) {
    std::string shown;
    std::vector<std::string> filters;
    DialogScript script;
    script.Expect("Open", [&](HWND dialog) {
      shown = FileNameField(dialog);
      filters = Filters(dialog);
      DialogScript::ChooseFile(folder.path + "\\" + c.typed)(dialog);
    });
    Command(IDM_FILE_OPEN);
    ASSERT_TRUE(script.Done()) << c.typed;
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(filters, kFilters);
    EXPECT_EQ(shell.documentPath, folder.path + "\\" + c.typed);
    EXPECT_EQ(WindowText(window), c.title);
    EXPECT_EQ(shell.documentFlags, DOC_HAS_NAME);
  }
  // A cancelled Open changes nothing.
  DialogScript script;
  script.Expect("Open", DialogScript::Press(IDCANCEL));
  Command(IDM_FILE_OPEN);
  ASSERT_TRUE(script.Done());
  EXPECT_EQ(shell.documentPath, folder.path + "\\NAME.");
  EXPECT_EQ(shell.documentFlags, DOC_HAS_NAME);
  EXPECT_EQ(WindowText(window), "NAME - Skeleton");
}

TEST_F(SkeletonWindow, SaveAsksForANameOnceAndCancelledSaveAsLeavesItUnnamed) {
  TestFolder folder("skel_save");
  std::string saved = folder.path + "\\DRAFT.txt";
  {
    // Untitled: Save asks; the default extension is added.
    DialogScript script;
    script.Expect("Save As", DialogScript::ChooseFile(folder.path + "\\DRAFT"));
    Command(IDM_FILE_SAVE);
    ASSERT_TRUE(script.Done());
  }
  EXPECT_EQ(shell.documentPath, saved);
  EXPECT_EQ(shell.documentFlags, DOC_HAS_NAME);
  EXPECT_EQ(WindowText(window), "DRAFT - Skeleton");
  {
    // Named: Save asks nothing, and clears the modified bit.
    shell.documentFlags |= DOC_MODIFIED;
    DialogWatcher watcher([](HWND dialog) { PressButton(dialog, IDCANCEL); });
    Command(IDM_FILE_SAVE);
    EXPECT_TRUE(watcher.Captions().empty());
    EXPECT_EQ(shell.documentFlags, DOC_HAS_NAME);
  }
  {
    // Save As always asks; cancelled, the name stays but counts no more.
    DialogScript script;
    script.Expect("Save As", DialogScript::Press(IDCANCEL));
    Command(IDM_FILE_SAVE_AS);
    ASSERT_TRUE(script.Done());
  }
  EXPECT_EQ(shell.documentFlags, 0u);
  EXPECT_EQ(shell.documentPath, saved);
  EXPECT_EQ(WindowText(window), "DRAFT - Skeleton");
  {
    // A name too long for the path buffer fails the dialog as a cancel
    // would, and leaves the document's path alone (the dialog reports the
    // size it needed in the buffer it was given).
    DialogScript script;
    script.Expect("Save As", DialogScript::ChooseFile(folder.path + "\\" +
                                                      std::string(MAX_PATH - folder.path.size(), 'L')));
    Command(IDM_FILE_SAVE_AS);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(::CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  }
  EXPECT_EQ(shell.documentPath, saved);
  EXPECT_EQ(shell.documentFlags, 0u);
  {
    // So the next Save asks again, over the document's name.
    std::string shown;
    std::vector<std::string> filters;
    DialogScript script;
    script.Expect("Save As", [&](HWND dialog) {
      shown = FileNameField(dialog);
      filters = Filters(dialog);
      DialogScript::Click(dialog, IDCANCEL);
    });
    Command(IDM_FILE_SAVE);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(shown, "DRAFT.txt");
    EXPECT_EQ(filters, kFilters);
  }
  EXPECT_EQ(shell.documentFlags, 0u);

  Command(IDM_FILE_NEW);
  EXPECT_EQ(WindowText(window), "Untitled - Skeleton");
  EXPECT_STREQ(shell.documentPath, "Untitled");
  EXPECT_EQ(shell.fileNameOffset, 0);
  EXPECT_EQ(shell.extensionOffset, 9);
}

TEST_F(SkeletonWindow, SaveAsAsksBeforeReplacingAFile) {
  TestFolder folder("skel_replace");
  std::string existing = folder.path + "\\OLD.TXT";
  WriteBytes(existing, "x", 1);
  std::vector<std::string> questions;
  DialogWatcher watcher([&](HWND dialog) {
    if (::GetDlgItem(dialog, 0xFFFF)) {
      questions.push_back(MessageBoxText(dialog));
      PressButton(dialog, IDYES);
    } else {
      DialogScript::ChooseFile(existing)(dialog);
    }
  });
  Command(IDM_FILE_SAVE_AS);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("already exists"), std::string::npos) << questions[0];
  EXPECT_EQ(shell.documentPath, existing);
  EXPECT_EQ(WindowText(window), "OLD - Skeleton");
}

// What an application built on the shell does when its document changes;
// here the document is a file without extension.
void MarkModified(const std::string& path) {
  lstrcpynA(shell.documentPath, path.c_str(), MAX_PATH);
  shell.fileNameOffset = static_cast<WORD>(path.rfind('\\') + 1);
  shell.extensionOffset = static_cast<WORD>(path.size());
  shell.documentFlags |= DOC_MODIFIED;
  UpdateWindowTitle();
}

TEST_F(SkeletonWindow, ClosingAModifiedDocumentAsksFirst) {
  // The longest path, whole in the question.
  std::string path = "C:\\" + std::string(MAX_PATH - 4, 'P');
  MarkModified(path);
  EXPECT_EQ(WindowText(window), path.substr(3) + "* - Skeleton");
  {
    DialogScript script;
    script.Expect("Skeleton", DialogScript::Press(IDCANCEL));
    ::SendMessageA(window, WM_CLOSE, 0, 0);
    Pump();
    ASSERT_TRUE(script.Done());
    std::string text = script.Texts().at(0);
    EXPECT_EQ(text, "Save changes to the following file?\n\n" + path);
    // Cancel: the window stays, the document as it was.
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_EQ(shell.documentFlags, DOC_MODIFIED);
  }
  {
    // Yes saves first; a cancelled save keeps the window too.
    DialogScript script;
    script.Expect("Skeleton", DialogScript::Press(IDYES));
    script.Expect("Save As", DialogScript::Press(IDCANCEL));
    Command(IDM_FILE_EXIT);
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(::IsWindow(window));
  }
  {
    // New asks the same question.
    DialogScript script;
    script.Expect("Skeleton", DialogScript::Press(IDCANCEL));
    Command(IDM_FILE_NEW);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(shell.documentFlags, DOC_MODIFIED);
  }
  {
    DialogScript script;
    script.Expect("Skeleton", DialogScript::Press(IDNO));
    Command(IDM_FILE_EXIT);
    ASSERT_TRUE(script.Done());
  }
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_TRUE(quit);
  ASSERT_EQ(helpCalls.size(), 1u);
  EXPECT_EQ(helpCalls[0].file, "Skeleton.hlp");
  EXPECT_EQ(helpCalls[0].command, static_cast<UINT>(HELP_QUIT));
}

TEST_F(SkeletonWindow, ClosingASavedDocumentAsksNothing) {
  DialogWatcher watcher;
  ::SendMessageA(window, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_TRUE(watcher.Captions().empty());
}

std::vector<std::string> ChildTexts(HWND dialog) {
  std::vector<std::string> texts;
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    texts.push_back(WindowText(child));
  return texts;
}

TEST_F(SkeletonWindow, HelpTopicsAndAboutBox) {
  Command(IDM_HELP_TOPICS);
  ASSERT_EQ(helpCalls.size(), 1u);
  EXPECT_EQ(helpCalls[0].window, window);
  EXPECT_EQ(helpCalls[0].file, "Skeleton.hlp");
  EXPECT_EQ(helpCalls[0].command, static_cast<UINT>(HELP_FINDER));
  EXPECT_EQ(helpCalls[0].data, 0u);

  std::vector<std::string> texts;
  RECT about{}, main{};
  ::GetWindowRect(window, &main);
  DialogScript script;
  script.Expect("About Skeleton", [&](HWND dialog) {
    texts = ChildTexts(dialog);
    ::GetWindowRect(dialog, &about);
    DialogScript::Click(dialog, IDOK);
  });
  Command(IDM_HELP_ABOUT);
  ASSERT_TRUE(script.Done());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "SKELETON Version 2.0"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "1996-06-02"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "OK"), texts.end());
  // Centred over the main window.
  EXPECT_LE(std::abs((about.left + about.right) - (main.left + main.right)), 1);
  EXPECT_LE(std::abs((about.top + about.bottom) - (main.top + main.bottom)), 1);
}

// ---- The program, started as a process of its own ----

const std::string kProgram = std::string(TV_BIN_DIR) + "\\skeleton.exe";

// How long a started copy may take to end.
constexpr DWORD kExitWait = 30000;

class Process {
 public:
  explicit Process(const std::string& exe) {
    std::string command = "\"" + exe + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    started_ = ::CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, &startup, &info_) != FALSE;
  }
  ~Process() {
    if (!started_) return;
    if (WaitForExit(0) == STILL_ACTIVE) ::TerminateProcess(info_.hProcess, 99);
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return started_; }
  DWORD id() const { return info_.dwProcessId; }
  // The exit code, once the process has ended within `ms`; else STILL_ACTIVE.
  DWORD WaitForExit(DWORD ms) {
    ::WaitForSingleObject(info_.hProcess, ms);
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

// Polls, handling this thread's messages meanwhile; the bound is generous
// (a process start on a busy machine can take seconds) and costs time only
// when the condition never comes.
bool Eventually(const std::function<bool()>& condition) { return WaitFor(condition); }

// True once `window` is the foreground window and its thread has put the
// keyboard focus in it. The two are set one after the other by the window's
// own thread as it handles the activation: typed keys that come between go
// to the active window as system keys, and Ctrl+O would not reach the
// accelerators.
bool ReadyForKeys(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return ::GetForegroundWindow() == window &&
         ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) &&
         info.hwndActive == window && info.hwndFocus != nullptr;
}

BOOL CALLBACK CollectSkeleton(HWND window, LPARAM windows) {
  char cls[32] = "";
  ::GetClassNameA(window, cls, sizeof cls);
  if (std::string(cls) == "Skeleton") reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
  return TRUE;
}

std::vector<HWND> SkeletonWindows() {
  std::vector<HWND> windows;
  ::EnumWindows(CollectSkeleton, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

TEST(SkeletonProgram, ASecondStartBringsTheFirstWindowForwardAndEnds) {
  Process first(kProgram);
  ASSERT_TRUE(first.started()) << kProgram;
  HWND window = nullptr;
  ASSERT_TRUE(Eventually([&] {
    window = ::FindWindowA("Skeleton", nullptr);
    return window && ::IsWindowVisible(window);
  }));
  EXPECT_EQ(WindowText(window), "Untitled - Skeleton");

  // Minimised: restored, and forward again with the keyboard focus. Awaited
  // to the end: the first copy's activation after the restore, landing
  // late, would take the foreground from the window made next.
  ::ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(Eventually([&] { return ::IsIconic(window) != FALSE; }));
  {
    Process second(kProgram);
    EXPECT_EQ(second.WaitForExit(kExitWait), 0u);
  }
  EXPECT_TRUE(Eventually([&] { return !::IsIconic(window) && ReadyForKeys(window); }));

  // Behind a window of ours: brought to the foreground.
  HWND other = ::CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                 nullptr, nullptr, nullptr, nullptr);
  // Asked again while it does not hold (the first copy's focus request may
  // reach the X server only after ours), and seen to hold only after this
  // thread's messages were handled: our own focus request has then reached
  // the X server, and cannot land after the next start's.
  ASSERT_TRUE(Eventually([&] {
    if (ReadyForKeys(other)) return true;
    ::SetForegroundWindow(other);
    return false;
  }));
  {
    Process third(kProgram);
    EXPECT_EQ(third.WaitForExit(kExitWait), 0u);
  }
  EXPECT_TRUE(Eventually([&] { return ::GetForegroundWindow() == window; }));
  ::DestroyWindow(other);
  // The later starts made no window of their own.
  EXPECT_EQ(SkeletonWindows().size(), 1u);

  // Ctrl+O reaches the Open command through the accelerators.
  ::SetForegroundWindow(window);
  ASSERT_TRUE(Eventually([&] { return ReadyForKeys(window); }));
  ::keybd_event(VK_CONTROL, 0, 0, 0);
  ::keybd_event('O', 0, 0, 0);
  ::keybd_event('O', 0, KEYEVENTF_KEYUP, 0);
  ::keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
  HWND open = nullptr;
  EXPECT_TRUE(Eventually([&] {
    for (HWND dialog : VisibleDialogs(first.id()))
      if (WindowText(dialog) == "Open") open = dialog;
    return open != nullptr;
  }));
  if (open) {
    PressButton(open, IDCANCEL);
    EXPECT_TRUE(Eventually([&] { return !::IsWindow(open); }));
  }

  ::PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.WaitForExit(kExitWait), 0u);
}

TEST(SkeletonProgram, ASecondStartBeforeTheFirstHasAWindowEndsQuietly) {
  // This process holds the semaphore, as a first copy still starting would.
  ::SetLastError(0);
  HANDLE semaphore = ::CreateSemaphoreA(nullptr, 0, 1, "Skeleton");
  ASSERT_EQ(::GetLastError(), 0u);
  Process second(kProgram);
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.WaitForExit(kExitWait), 0u);
  EXPECT_TRUE(SkeletonWindows().empty());
  ::CloseHandle(semaphore);
}

}  // namespace
