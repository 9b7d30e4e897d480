// Settings, numbered messages, dialogs, small services and resources of
// velcore.dll, called through its import library.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "names.h"
#include "test_util.h"
#include "velcore.h"
#include "win_dialog_watcher.h"

namespace {

// Registry sections of this test process only; removed afterwards.
class Settings : public ::testing::Test {
 protected:
  // The process number keeps test runs that overlap from seeing or deleting each other's keys.
  std::string section = "VcTest" + std::to_string(GetCurrentProcessId());
  // Runs after a failed test too. A product whose key was never created just makes the delete call
  // fail, which is ignored.
  void TearDown() override {
    for (int product : {6, 7, 8})
      RegDeleteKeyA(HKEY_CURRENT_USER, velcore::RegistryKeyPath(product, section.c_str()).c_str());
  }
  bool KeyExists(int product) {
    HKEY key;
    // Opening, unlike creating, never makes a key, so the check does not disturb what the tests
    // observe.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, velcore::RegistryKeyPath(product, section.c_str()).c_str(),
                      0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }
  // Type and size of a stored value.
  std::pair<DWORD, DWORD> Stored(int product, const char* name) {
    DWORD type = 0, size = 0;
    // With a null data pointer only type and size are returned. Every type is accepted, so a value
    // stored with the wrong type is reported and not refused. A missing value leaves both at zero.
    RegGetValueA(HKEY_CURRENT_USER, velcore::RegistryKeyPath(product, section.c_str()).c_str(), name,
                 RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size);
    return {type, size};
  }
};

TEST_F(Settings, ReadingFromAMissingKeyCreatesItAndKeepsTheDefault) {
  ASSERT_FALSE(KeyExists(8));
  // The 5 plays the caller's default, which has to survive a read that finds nothing.
  char flag[2] = {5, 'x'};
  EXPECT_EQ(VrmReadRegEntry(section.c_str(), "Toolbar", flag, 0, 8), 0);
  EXPECT_EQ(flag[0], 5);
  EXPECT_TRUE(KeyExists(8));
  // Now the key exists, but the value does not.
  EXPECT_EQ(VrmReadRegEntry(section.c_str(), "Toolbar", flag, 0, 8), 0);
  EXPECT_EQ(flag[0], 5);
}

TEST_F(Settings, OneByteFlagsAreBinaryValues) {
  // Size 0 means a single byte flag. The three further bytes are there to show that only the first
  // is stored.
  const char data[4] = {1, 2, 3, 4};
  EXPECT_EQ(VrmSaveRegEntry(section.c_str(), "Toolbar", data, 0, 8), 0);
  EXPECT_EQ(Stored(8, "Toolbar"), std::make_pair(DWORD(REG_BINARY), DWORD(1)));
  char flag[2] = {9, 'x'};
  EXPECT_EQ(VrmReadRegEntry(section.c_str(), "Toolbar", flag, 0, 8), 1);
  EXPECT_EQ(flag[0], 1);
  EXPECT_EQ(flag[1], 'x');  // no terminator after a one-byte value
}

TEST_F(Settings, StringsAreStoredWithoutTerminatorAndReadBackTerminated) {
  // The size is the string's length: nothing after it is stored (the system
  // itself adds a terminator when the byte after the length is zero).
  EXPECT_EQ(VrmSaveRegEntry(section.c_str(), "xy", "10 20 and more", 5, 6), 0);
  // Five characters of the longer text are stored. The byte after them is a space, so the system
  // has no reason to count a terminator in.
  EXPECT_EQ(Stored(6, "xy"), std::make_pair(DWORD(REG_SZ), DWORD(5)));
  char text[40];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(VrmReadRegEntry(section.c_str(), "xy", text, 40, 6), 1);
  EXPECT_STREQ(text, "10 20");
  // Product 6 was written and read, and neither call may have created the keys of the other two.
  EXPECT_FALSE(KeyExists(7));
  EXPECT_FALSE(KeyExists(8));
}

TEST_F(Settings, ValueOfExactlyTheBufferSizeComesBackTerminated) {
  // Eight characters are stored and the buffer is said to hold eight bytes. The terminator needs
  // one of them, so seven characters come back. The ninth byte of text is a guard.
  VrmSaveRegEntry(section.c_str(), "File1", "ABCDEFGHIJ", 8, 8);
  char text[9];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(VrmReadRegEntry(section.c_str(), "File1", text, 8, 8), 1);
  EXPECT_EQ(std::strlen(text), 7u);
  EXPECT_EQ(text[8], 'x');  // nothing written past the buffer
}

TEST_F(Settings, ValueLargerThanTheBufferIsNotRead) {
  // Eleven bytes do not fit into five. The read then fails as a whole and keeps the default, while
  // a value of exactly the buffer size is shortened and counts as read.
  VrmSaveRegEntry(section.c_str(), "Filter", "*.dll;*.exe", 11, 6);
  char text[8] = "default";
  EXPECT_EQ(VrmReadRegEntry(section.c_str(), "Filter", text, 5, 6), 0);
  EXPECT_STREQ(text, "default");
}

TEST_F(Settings, AnyOtherProductReadsTheQuenlitKey) {
  // Written as product 7 and read as 9: a number without a key of its own falls back to that of
  // product 7, so both see one value.
  VrmSaveRegEntry(section.c_str(), "Path", "C:\\Q.EXE", 8, 7);
  char text[40] = {};
  EXPECT_EQ(VrmReadRegEntry(section.c_str(), "Path", text, 40, 9), 1);
  EXPECT_STREQ(text, "C:\\Q.EXE");
  EXPECT_TRUE(KeyExists(7));
}

// Runs call() while a watcher answers its message box with OK, and returns
// the box's caption and text.
template <typename Call>
std::pair<std::string, std::string> WithMessageBox(Call call, int* result) {
  std::mutex mutex;
  std::string caption, text;
  {
    // The texts are read before the button is pressed, because the box is gone afterwards. The
    // call under test blocks until then.
    DialogWatcher watcher([&](HWND box) {
      std::lock_guard<std::mutex> lock(mutex);
      caption = WindowText(box);
      text = MessageBoxText(box);
      PressButton(box, IDOK);
    });
    *result = call();
  }
  return {caption, text};
}

TEST(Messages, InfoErrorAndDebugBoxes) {
  // Filled by each call inside the comparison, so it is checked in a statement of its own
  // afterwards.
  int result = 0;
  EXPECT_EQ(WithMessageBox([] { return VrmInfo(6002); }, &result),
            std::make_pair(std::string("Information"), std::string("Module cannot be found!")));
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(WithMessageBox([] { return VrmError(3004); }, &result),
            std::make_pair(std::string("Error"),
                           std::string("An error has occurred retrieving imported functions.")));
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(WithMessageBox([] { return VrmError(20); }, &result).second,
            "This is a Virtual Device Driver or an OS/2 executable and cannot be examined by "
            "Velmora.");
  // Takes the text itself, where the other two take a message number and look the text up.
  EXPECT_EQ(WithMessageBox([] { return VrmDebug("a debug text"); }, &result),
            std::make_pair(std::string("Debug"), std::string("a debug text")));
}

TEST(Services, CenterWindowOnItsOwner) {
  HWND owner = CreateWindowA("STATIC", "", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr, nullptr,
                             nullptr);
  // Sizes chosen to leave odd differences: 400 - 101 = 299 gives 149, and 300 - 51 = 249 gives
  // 124, both rounded down. The window must land at 249, 224.
  HWND window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 101, 51, owner, nullptr, nullptr, nullptr);
  EXPECT_EQ(VrmCenterWindow(window), 1);
  RECT r;
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 100 + (400 - 101) / 2);
  EXPECT_EQ(r.top, 100 + (300 - 51) / 2);
  // Centring may move the window but not resize it.
  EXPECT_EQ(r.right - r.left, 101);
  EXPECT_EQ(r.bottom - r.top, 51);
  DestroyWindow(window);
  DestroyWindow(owner);
}

TEST(Services, AddCommas) {
  char text[200];
  // The largest value a DWORD can hold would come out negative if it were treated as signed. 999
  // is the largest value that needs no comma.
  VrmAddCommas(4294967295u, text);
  EXPECT_STREQ(text, "4,294,967,295");
  VrmAddCommas(999, text);
  EXPECT_STREQ(text, "999");
}

TEST(Services, DosFileNames) {
  FixtureFolder folder("Long Folder Name");
  std::string shortName = folder / "short.txt";
  std::string longName = folder / "A long file name.text";
  // Both files must exist first, as a short name can only be looked up for a real file.
  WriteText(shortName, "x");
  WriteText(longName, "x");
  char out[MAX_PATH];
  ASSERT_NE(VrmGetDOSFileName(shortName.c_str(), out), -1);
  // The folder part is shortened, while a name that already fits 8.3 is kept with its case. The
  // second name is compared without regard to case.
  EXPECT_EQ(std::string(out), ShortPath(folder.path()) + "\\short.txt");
  ASSERT_NE(VrmGetDOSFileName(longName.c_str(), out), -1);
  EXPECT_EQ(Lower(out), Lower(ShortPath(longName)));
  std::strcpy(out, "untouched");
  // A missing file is reported as -1, not 0, and the buffer keeps its old content.
  EXPECT_EQ(VrmGetDOSFileName((folder / "missing.txt").c_str(), out), -1);
  EXPECT_STREQ(out, "untouched");
}

TEST(Resources, BitmapsCursorIconsAndMenus) {
  HINSTANCE lib = VrmGetInstHandle();
  ASSERT_EQ(lib, GetModuleHandleA("velcore.dll"));
  // The expected size of each bitmap by resource number. Most measure 22 by 14; 5021 and 5113 are
  // narrow marks, and 150 is a small square.
  struct Size {
    int id, width, height;
  } bitmaps[] = {{5016, 22, 14}, {5017, 22, 14}, {5018, 22, 14}, {5019, 22, 14}, {5021, 6, 14},
                 {5100, 22, 14}, {5101, 22, 14}, {5102, 22, 14}, {5103, 22, 14}, {5104, 22, 14},
                 {5105, 22, 14}, {5106, 22, 14}, {5107, 22, 14}, {5108, 22, 14}, {5109, 22, 14},
                 {5110, 22, 14}, {5111, 22, 14}, {5112, 22, 14}, {5113, 6, 14},  {5114, 22, 14},
                 {5115, 22, 14}, {150, 8, 8}};
  for (const auto& b : bitmaps) {
    // Loading as a DIB section keeps the colour depth of the resource. A plain load would convert
    // it to that of the display, and the 4-bit check would be meaningless.
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(lib, MAKEINTRESOURCEA(b.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr) << b.id;
    DIBSECTION dib;
    // GetObject returns the full structure size only for a DIB section, so this also confirms that
    // the header fields are filled.
    ASSERT_EQ(GetObjectA(bitmap, sizeof dib, &dib), int(sizeof dib)) << b.id;
    EXPECT_EQ(dib.dsBm.bmWidth, b.width) << b.id;
    EXPECT_EQ(dib.dsBm.bmHeight, b.height) << b.id;
    EXPECT_EQ(dib.dsBmih.biBitCount, 4) << b.id;
    DeleteObject(bitmap);
  }
  // Cursors and icons loaded this way are shared and belong to the system, so they are not
  // destroyed here, unlike the bitmaps and menus.
  EXPECT_NE(LoadCursorA(lib, MAKEINTRESOURCEA(105)), nullptr);
  for (int id : {100, 101, 102, 103, 2028}) EXPECT_NE(LoadIconA(lib, MAKEINTRESOURCEA(id)), nullptr) << id;
  // Each pair is a menu number and the command number of its single entry.
  for (auto menu : {std::make_pair(228, 279), std::make_pair(277, 280)}) {
    HMENU bar = LoadMenuA(lib, MAKEINTRESOURCEA(menu.first));
    ASSERT_NE(bar, nullptr);
    char text[32] = {};
    GetMenuStringA(bar, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Dummy");
    HMENU popup = GetSubMenu(bar, 0);
    EXPECT_EQ(GetMenuItemCount(popup), 1);
    EXPECT_EQ(GetMenuItemID(popup, 0), UINT(menu.second));
    GetMenuStringA(popup, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Hide");
    // Destroying the bar takes its popup with it.
    DestroyMenu(bar);
  }
}

TEST(Resources, StringTable) {
  HINSTANCE lib = VrmGetInstHandle();
  auto text = [&](UINT id) {
    // Zeroed first, so a number without a string yields an empty text.
    char out[256] = {};
    LoadStringA(lib, id, out, sizeof out);
    return std::string(out);
  };
  EXPECT_EQ(text(2), "Information");
  EXPECT_EQ(text(3), "Error");
  EXPECT_EQ(text(3000), "Cannot find Ramsolt (RAMSCAN.EXE).");
  EXPECT_EQ(text(5111), "Missing Module!");
  EXPECT_EQ(text(6017), "Could not create main window!");
  // A filter string holds a name and its patterns, each closed by a bar. The part before the first
  // bar is what the dialog's type list shows.
  EXPECT_EQ(text(448), "Executables (*.exe)|*.exe|");
  EXPECT_EQ(text(458), "Converters (*.cnv, *.equ)|*.cnv;*.equ|");
  EXPECT_EQ(text(1204), "040C");
  EXPECT_EQ(text(1242), "US English");
  EXPECT_EQ(text(5104), "");  // those two kinds have no name
  EXPECT_EQ(text(5105), "");
}

// What a file dialog showed, and what the watcher typed into it.
struct DialogSeen {
  std::mutex mutex;
  std::string caption, filter;
  std::vector<std::string> filters;  // every entry of the type list
};

// The returned handler copies path and button but keeps only a pointer to seen, so seen must
// outlive the watcher that uses the handler.
DialogWatcher::Handler AnswerFileDialog(DialogSeen* seen, const std::string& path, int button) {
  return [seen, path, button](HWND dialog) {
    char filter[128] = {};
    // The common file dialog's list of file types. The selected entry is stored apart from the
    // full list, because modes differ in what they preselect.
    HWND types = GetDlgItem(dialog, 0x470);
    LRESULT current = SendMessageA(types, CB_GETCURSEL, 0, 0);
    SendMessageA(types, CB_GETLBTEXT, current, reinterpret_cast<LPARAM>(filter));
    std::vector<std::string> filters;
    for (LRESULT i = 0, n = SendMessageA(types, CB_GETCOUNT, 0, 0); i < n; ++i) {
      char entry[128] = {};
      SendMessageA(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
      filters.push_back(entry);
    }
    {
      // The texts are collected first and the lock is held just for the copying.
      std::lock_guard<std::mutex> lock(seen->mutex);
      seen->caption = WindowText(dialog);
      seen->filter = filter;
      seen->filters = filters;
    }
    // An empty path leaves the name field as the dialog filled it, which is what the cancel tests
    // use.
    if (!path.empty()) {
      HWND name = GetDlgItem(dialog, 0x47C);
      // Depending on its layout the dialog has a combo box or a plain edit field for the name.
      // WM_SETTEXT works on both.
      if (!name) name = GetDlgItem(dialog, 0x480);
      SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    }
    PressButton(dialog, button);
  };
}

TEST(FileDialogs, OpenDialogModesTitlesAndFilters) {
  FixtureFolder folder("dlg");
  std::string chosen = folder / "chosen.dll";
  WriteText(chosen, "x");
  // The title and the preselected type for each mode. Mode 9 has no title of its own and behaves
  // like 0.
  struct Case {
    int mode;
    const char* title;
    const char* filter;
  } cases[] = {{0, "Open Executables", "Executables (*.exe)"}, {4, "Find WinZip 6.0", "Executables (*.exe)"},
               {5, "Load Executable", "Libraries (*.dll)"},   {6, "Find Ramsolt", "Executables (*.exe)"},
               {7, "Find Quenlit", "Executables (*.exe)"},    {8, "Find Velmora", "Executables (*.exe)"},
               {9, "Open Executables", "Executables (*.exe)"}};
  for (const auto& c : cases) {
    DialogSeen seen;
    // Goes in as a pattern and comes back as the chosen path. The same pattern is passed for every
    // mode, so the preselected type is shown to depend on the mode alone.
    char path[MAX_PATH] = "*.dll";
    int result;
    {
      DialogWatcher watcher(AnswerFileDialog(&seen, chosen, IDOK));
      result = VrmOpenFileDlg(nullptr, path, c.mode);
    }
    EXPECT_EQ(result, 1) << c.mode;
    EXPECT_EQ(seen.caption, c.title) << c.mode;
    EXPECT_EQ(seen.filter, c.filter) << c.mode;
    // All modes offer the same twelve types in the same order; only the selection varies.
    EXPECT_EQ(seen.filters,
              (std::vector<std::string>{
                  "Executables (*.exe)", "Libraries (*.dll)", "Windows Drivers (*.drv)",
                  "OLE Custom Controls (*.ocx)", "Graphics Filters (*.flt)",
                  "Device Drivers (*.sys)", "Visual Basic (*.vbx)", "VGA Components (*.3gr)",
                  "Screen Savers (*.scr)", "Control Panel (*.cpl)", "Converters (*.cnv, *.equ)",
                  "All files (*.*)"}))
        << c.mode;
    char oem[MAX_PATH];
    // The open dialog returns its path in the OEM character set, so the expected path is converted
    // before comparing. Case is ignored.
    CharToOemA(chosen.c_str(), oem);
    EXPECT_EQ(Lower(path), Lower(oem)) << c.mode;
  }
}

TEST(FileDialogs, CancelLeavesTheBufferAlone) {
  DialogSeen seen;
  char path[MAX_PATH] = "*.exe";
  {
    DialogWatcher watcher(AnswerFileDialog(&seen, "", IDCANCEL));
    EXPECT_EQ(VrmOpenFileDlg(nullptr, path, 0), 0);
  }
  // The pattern is still there, so a caller has to go by the return value and not by a changed
  // buffer.
  EXPECT_STREQ(path, "*.exe");
  {
    DialogWatcher watcher(AnswerFileDialog(&seen, "", IDCANCEL));
    EXPECT_EQ(VrmSaveFileDlg(nullptr, path, 2), 0);
  }
  EXPECT_STREQ(path, "*.exe");
  // The second dialog has overwritten what the first one left in seen, so this is the caption of
  // the save dialog.
  EXPECT_EQ(seen.caption, "Save Batch file");
}

// The chosen file exists already: every mode but the zip backup asks before
// overwriting it.
TEST(FileDialogs, SaveDialogTitlesPromptsAndThePathChosen) {
  FixtureFolder folder("save");
  struct Case {
    int mode;
    const char* title;
    bool prompts;
  } cases[] = {{1, "Backup to a Zip file", false}, {2, "Save Batch file", true},
               {3, "Create Report", true}, {0, "Save Scan list", true}};
  for (const auto& c : cases) {
    DialogSeen seen;
    char path[MAX_PATH] = "*.rpt";
    std::string chosen = folder / ("report" + std::to_string(c.mode) + ".rpt");
    // Without an existing file no mode would ask, and the prompt count would prove nothing.
    WriteText(chosen, "old report");
    std::atomic<int> prompts{0};
    DialogWatcher::Handler answer = AnswerFileDialog(&seen, chosen, IDOK);
    int result;
    {
      // Both the file dialog and the question after it reach this handler. The list of file types
      // tells them apart, as only the file dialog has one.
      DialogWatcher watcher([&](HWND dialog) {
        if (GetDlgItem(dialog, 0x470)) {
          answer(dialog);
        } else {  // the question whether to replace the file
          ++prompts;
          PressButton(dialog, IDYES);
        }
      });
      result = VrmSaveFileDlg(nullptr, path, c.mode);
    }
    EXPECT_EQ(result, 1) << c.mode;
    EXPECT_EQ(seen.caption, c.title) << c.mode;
    EXPECT_EQ(seen.filter, "All files (*.*)") << c.mode;
    EXPECT_EQ(seen.filters, std::vector<std::string>{"All files (*.*)"}) << c.mode;
    // Exactly one question is expected, not just some. Mode 1 must accept the existing file
    // silently and still return its path.
    EXPECT_EQ(prompts, c.prompts ? 1 : 0) << c.mode;
    EXPECT_EQ(Lower(path), Lower(chosen)) << c.mode;
  }
}

}  // namespace
