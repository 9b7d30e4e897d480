// velbar run as a program, the way a person uses it: started with a file on
// its command line, driven through its commands, read back through its
// windows, its registry settings and the files it writes.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "image_builder.h"
#include "velcore.h"
#include "win_dialog_watcher.h"
#include "win_program_run.h"
#include "win_test_printer.h"
#include "win_test_util.h"

namespace {

using namespace imagebuilder;

const std::string kBin = Backslashes(TV_BIN_DIR);
const std::string kFixtures = Backslashes(VB_FIXTURE_DIR);

// Converts the copy in place through the system's ANSI case table; an empty text has nothing to
// convert and comes back as it is.
std::string Lower(std::string text) {
  if (!text.empty()) CharLowerA(&text[0]);
  return text;
}

// The zeroed buffer turns a failed call, such as one for a path that does not exist, into an empty
// string.
std::string ShortPath(const std::string& path) {
  char out[MAX_PATH] = {};
  GetShortPathNameA(path.c_str(), out, MAX_PATH);
  return out;
}

// Two names of one file compare equal.
std::string SameFile(const std::string& path) { return Lower(ShortPath(path)); }

// Registry: the suite's keys as velbar and velcore name them.
const char kVelmora[] = "Software\\Tobrin Software Ltd\\Velmora\\4.70";
const char kQuenlit[] = "Software\\Tobrin Software Ltd\\Quenlit\\4.70";
const char kRamsolt[] = "Software\\Tobrin Software Ltd\\Ramsolt\\4.70";

// Removes three sections for each of the three products, nine trees in all, so a test starts as if
// nothing had ever been stored. Results are ignored because a tree that was never created is the
// usual case.
void ClearSettings() {
  for (const char* product : {kVelmora, kQuenlit, kRamsolt})
    for (const char* section : {"Preferences", "MRU_List", "Location"})
      RegDeleteTreeA(HKEY_CURRENT_USER, (std::string(product) + "\\" + section).c_str());
  // Under the machine key the whole product key goes, since the settings test checks that a first
  // start creates it again.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kVelmora);
}

Value Preference(const char* name) { return ReadValue(HKEY_CURRENT_USER, std::string(kVelmora) + "\\Preferences", name); }

// Creates the key when it is absent and stores one REG_BINARY byte, the form in which the settings
// test expects velbar to keep its flags.
void WriteByte(const char* name, BYTE value) {
  HKEY handle;
  RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kVelmora) + "\\Preferences").c_str(), 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  RegSetValueExA(handle, name, 0, REG_BINARY, &value, 1);
  RegCloseKey(handle);
}

// One run of velbar.exe.
class VelbarRun : public ProgramRun {
 public:
  VelbarRun() : ProgramRun("VelmoraWndClass95") {}
  // The level sits in bits 5 to 12 of the item data, between the five low bits and the flags from
  // 0x2000 up. Row data 0xC023, for example, shifted right by 5 is 0x601, and the mask leaves
  // level 1.
  std::vector<int> Levels() const {
    std::vector<int> levels;
    for (int i = 0; i < Count(); ++i) levels.push_back(static_cast<int>((Data(i) >> 5) & 0xFF));
    return levels;
  }
  std::string Status() const { return TextOf(Child(589)); }
};

// Item-data bits.
constexpr DWORD kLast = 0x2000, kFirst = 0x4000, kCompulsory = 0x8000;

class VelbarProgram : public ::testing::Test {
 protected:
  // Copy and write results are not checked here, so a failed preparation shows up first as a
  // failing start or a wrong row count in the tests.
  static void SetUpTestSuite() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps simultaneous runs apart. The blanks and the length matter too: the name
    // does not fit 8.3, so the short path of a file below it can differ from the long one, which
    // the Collapse All check depends on.
    root = new std::string(std::string(temp) + "velbar test " + std::to_string(GetCurrentProcessId()));
    CreateDirectoryA(root->c_str(), nullptr);
    for (const char* sub : {"app", "files", "prog files", "located"})
      CreateDirectoryA((*root + "\\" + sub).c_str(), nullptr);
    // velbar and velcore in a folder of their own, where the stand-ins of
    // its sibling programs can lie beside it.
    CopyFileA((kBin + "\\velbar.exe").c_str(), App("velbar.exe").c_str(), FALSE);
    // The program loads the library from its own folder, so both have to be copied together.
    CopyFileA((kBin + "\\velcore.dll").c_str(), App("velcore.dll").c_str(), FALSE);
    // MAIN needs A, B and a missing module; A needs B and C; C needs A.
    PeOptions library;
    // The order of the names here is the order of the rows that the tests expect below VBMAIN.EXE.
    WriteBytes(File("VBMAIN.EXE"), PeFile(Imports({"VBA.DLL", "VBB.DLL", "VBMISS.DLL"})));
    PeOptions a = Imports({"VBB.DLL", "VBC.DLL"});
    a.library = true;
    WriteBytes(File("VBA.DLL"), PeFile(a));
    // VBC pointing back to VBA closes a cycle. It lets the tests show that a double-click opens
    // one level only and that Expand All comes to an end.
    PeOptions c = Imports({"VBA.DLL"});
    c.library = true;
    WriteBytes(File("VBC.DLL"), PeFile(c));
    CopyFileA((kFixtures + "\\vbfixver.dll").c_str(), File("VBB.DLL").c_str(), FALSE);
    CopyFileA(Stub().c_str(), File("VBSTUB.EXE").c_str(), FALSE);
    CopyFileA(Stub().c_str(), File("lower.exe").c_str(), FALSE);
  }
  static void TearDownTestSuite() {
    RemoveFolderTree(*root);
    delete root;
  }
  void SetUp() override {
    ClearSettings();
    // No stand-in from an earlier test: the file dialogs change the current
    // folder, where a start looks too.
    for (std::string stub : {App("QUENBAR.EXE"), App("RAMSBAR.EXE"), App("NOTEPAD.EXE"),
                             *root + "\\located\\QUENBAR.EXE", *root + "\\prog files\\QUENBAR.EXE"}) {
      // The log goes with the program: the tests count starts from it, so an entry left by an
      // earlier test would spoil a wait for exactly one start.
      DeleteFileA(stub.c_str());
      DeleteFileA((stub + ".log").c_str());
    }
  }
  // Clears again after the last test as well, so no test settings stay behind in the user's
  // registry.
  void TearDown() override { ClearSettings(); }

  static std::string Stub() { return kFixtures + "\\vbstub.exe"; }
  static std::string App(const std::string& name) { return *root + "\\app\\" + name; }
  static std::string File(const std::string& name) { return *root + "\\files\\" + name; }
  static std::string VelbarExe() { return App("velbar.exe"); }

  static std::string* root;
};
std::string* VelbarProgram::root;

TEST_F(VelbarProgram, ShowsTheTreeOfTheFileOnItsCommandLine) {
  VelbarRun velbar;
  std::string main = File("VBMAIN.EXE");
  ASSERT_TRUE(velbar.Start(VelbarExe(), main));
  EXPECT_EQ(velbar.Title(), "Velmora - VBMAIN.EXE");
  EXPECT_EQ(velbar.Caption(), " Modules: (Double-click to Expand/Collapse)");
  // The count leaves out row 0, the examined file itself: four rows, three dependencies.
  EXPECT_EQ(velbar.Status(), " 3 module dependencies listed.");
  ASSERT_EQ(velbar.Count(), 4);
  EXPECT_EQ(velbar.Row(0), main);  // as it was given
  // Compared through the short lower-case form, because the program may spell the path differently
  // from the test.
  EXPECT_EQ(SameFile(velbar.Row(1)), SameFile(File("VBA.DLL")));
  EXPECT_EQ(SameFile(velbar.Row(2)), SameFile(File("VBB.DLL")));
  // With no file found there is no path to show, so the row holds the bare module name without its
  // extension.
  EXPECT_EQ(velbar.Row(3), "VBMISS");
  // Row 0 has neither group flag. The first dependency carries kFirst, giving 0xC003, the middle
  // one is plain 0x8003, and the last carries kLast, giving 0xA00B.
  EXPECT_EQ(velbar.Data(0), 2 | kCompulsory);
  EXPECT_EQ(velbar.Data(1), 3 | kCompulsory | kFirst);
  EXPECT_EQ(velbar.Data(2), 3 | kCompulsory);
  EXPECT_EQ(velbar.Data(3), 11 | kCompulsory | kLast);
  // The file-dependent tool-bar buttons come on at the program's next idle pass; the file is the
  // newest recent file.
  HWND toolbar = velbar.Child(532);
  for (int id : {215, 216, 232})
    EXPECT_TRUE(WaitFor([&] { return SendMessageW(toolbar, TB_ISBUTTONENABLED, id, 0) != 0; })) << id;
  // Compared as C strings, so a terminating null among the stored bytes makes no difference.
  EXPECT_STREQ(ReadValue(HKEY_CURRENT_USER, std::string(kVelmora) + "\\MRU_List", "File1").bytes.c_str(),
               main.c_str());
  // The window where the program puts it when nothing is stored.
  RECT box;
  GetWindowRect(velbar.window, &box);
  // On a 1920 by 1080 screen this gives left 384, top 135, width 1152 and height 810. The sizes
  // multiply before dividing so that the integer division rounds only once.
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(box.left, cx / 5);
  EXPECT_EQ(box.top, cy / 8);
  EXPECT_EQ(box.right - box.left, 3 * cx / 5);
  EXPECT_EQ(box.bottom - box.top, 3 * cy / 4);
  EXPECT_EQ(velbar.Close(), 0u);
}

TEST_F(VelbarProgram, FileThatCannotBeReadLeavesNoFile) {
  VelbarRun velbar;
  // A command line too long for a path is not opened (nor cut and opened).
  ASSERT_TRUE(velbar.Start(VelbarExe(), File(std::string(300, 'x') + ".EXE")));
  // The name alone has 300 characters, beyond the 260 of MAX_PATH. The program still starts, with
  // an empty list and its plain title.
  EXPECT_EQ(velbar.Count(), 0);
  EXPECT_EQ(velbar.Title(), "Velmora");
  // Kept for comparison: after the failed open below, the status bar has to return to exactly this
  // text.
  std::string idle = velbar.Status();
  EXPECT_FALSE(idle.empty());
  Seen seen;
  // Declared after the record it fills, so it is destroyed first and its handler never refers to
  // an object that is gone. The other tests keep the same order.
  DialogWatcher boxes([&](HWND box) {
    seen.Add(box);
    PressButton(box, IDOK);
  }, velbar.id());
  // A recent file that is gone by now.
  WriteString(std::string(kVelmora) + "\\MRU_List", "File1", File("NOSUCH.EXE"));
  // The entry was written after the program started, so this command has to take the name from the
  // registry at the time it runs.
  velbar.Command(211);
  ASSERT_TRUE(WaitFor([&] { return !seen.Texts().empty(); }));
  EXPECT_EQ(seen.Texts()[0], "An error has occurred retrieving imported functions.");
  EXPECT_EQ(seen.Captions()[0], "Error");
  EXPECT_EQ(velbar.Title(), "Velmora");
  EXPECT_EQ(velbar.Caption(), "");
  EXPECT_EQ(velbar.Status(), idle);
  EXPECT_EQ(velbar.Count(), 0);
  EXPECT_FALSE(SendMessageW(velbar.Child(532), TB_ISBUTTONENABLED, 215, 0));
  EXPECT_EQ(velbar.Close(), 0u);
}

TEST_F(VelbarProgram, ExpandCollapseExpandAllAndCollapseAll) {
  VelbarRun velbar;
  std::string main = File("VBMAIN.EXE");
  ASSERT_TRUE(velbar.Start(VelbarExe(), main));
  DialogWatcher boxes(nullptr, velbar.id());  // answers any box with OK
  std::vector<std::string> names;
  // Reduces each row to a lower-case file name, so the comparisons hold for long and short paths
  // alike. A row without a backslash, such as VBMISS, is used whole.
  auto Names = [&] {
    std::vector<std::string> out;
    for (const std::string& row : velbar.Rows()) {
      size_t slash = row.find_last_of('\\');
      out.push_back(Lower(slash == std::string::npos ? row : row.substr(slash + 1)));
    }
    return out;
  };
  using Texts = std::vector<std::string>;
  using Levels = std::vector<int>;

  velbar.DoubleClick(1);  // VBA needs VBB and VBC
  EXPECT_EQ(Names(), (Texts{"vbmain.exe", "vba.dll", "vbb.dll", "vbc.dll", "vbb.dll", "vbmiss"}));
  // The examined file and its direct modules share level 0; VBA's own modules follow it at level
  // 1.
  EXPECT_EQ(velbar.Levels(), (Levels{0, 0, 1, 1, 0, 0}));
  // Each group has its own first and last flags: VBB opens VBA's group with 0xC023 and VBC closes
  // it with 0xA023.
  EXPECT_EQ(velbar.Data(2), 3 | kCompulsory | kFirst | (1 << 5));
  EXPECT_EQ(velbar.Data(3), 3 | kCompulsory | kLast | (1 << 5));
  velbar.DoubleClick(3);  // VBC needs VBA again
  // The new row is VBA again, at level 2 below VBC. Only one level opens, so the cycle does not
  // unroll.
  EXPECT_EQ(velbar.Levels(), (Levels{0, 0, 1, 1, 2, 0, 0}));
  velbar.DoubleClick(1);  // collapses VBA with everything below it
  EXPECT_EQ(Names(), (Texts{"vbmain.exe", "vba.dll", "vbb.dll", "vbmiss"}));
  velbar.DoubleClick(1);  // only the direct modules come back
  // VBC comes back closed: the expansion below it was dropped by the collapse and is not
  // remembered.
  EXPECT_EQ(velbar.Levels(), (Levels{0, 0, 1, 1, 0, 0}));
  // A missing module, a leaf and row 0 change nothing.
  for (int row : {5, 4, 0}) velbar.DoubleClick(row);
  // The rows tried were VBMISS, the second VBB and the file itself. None may add a row, and the
  // next check shows that none raises a message either.
  EXPECT_EQ(velbar.Count(), 6);
  EXPECT_TRUE(boxes.Captions().empty());

  velbar.Command(233);  // Expand All Levels: one flat group, every module once
  // The list was partly expanded with VBB shown twice; the flat group names it once and is not
  // stopped by the cycle between VBA and VBC.
  EXPECT_EQ(Names(), (Texts{"vbmain.exe", "vba.dll", "vbb.dll", "vbc.dll", "vbmiss"}));
  EXPECT_EQ(velbar.Levels(), (Levels{0, 0, 0, 0, 0}));
  EXPECT_EQ(velbar.Data(1), 3 | kCompulsory | kFirst);
  EXPECT_EQ(velbar.Data(2), 3 | kCompulsory);
  EXPECT_EQ(velbar.Data(3), 3 | kCompulsory);
  EXPECT_EQ(velbar.Data(4), 11 | kCompulsory | kLast);
  EXPECT_EQ(velbar.Status(), " 4 module dependencies listed.");

  velbar.Command(235);  // Collapse All: the file again, from its short path
  std::string shortMain = ShortPath(main);
  // This needs a volume that keeps 8.3 names. Without them both paths would be equal, and row 0
  // could not show that the file had been loaded again.
  ASSERT_NE(shortMain, main);  // the folder has a long name
  ASSERT_TRUE(WaitFor([&] { return velbar.Count() == 4 && velbar.Row(0) == shortMain; }));
  EXPECT_EQ(velbar.Title(), "Velmora - " + shortMain.substr(shortMain.find_last_of('\\') + 1));

  velbar.Select(1);
  velbar.Command(234);  // Expand One More Level from VBA
  EXPECT_EQ(velbar.Levels(), (Levels{0, 0, 1, 1, 0, 0}));
  EXPECT_TRUE(boxes.Captions().empty());
  EXPECT_EQ(velbar.Close(), 0u);
}

TEST_F(VelbarProgram, ExpandAllKeepsOtherLoadsOutAndEndsWithTheProgram) {
  VelbarRun velbar;
  ASSERT_TRUE(velbar.Start(VelbarExe(), File("VBMAIN.EXE")));
  Seen seen;
  // Cancelling instead of confirming means that an Open dialog appearing against expectation is
  // recorded and closed without loading anything.
  DialogWatcher boxes([&](HWND box) {
    seen.Add(box);
    PressButton(box, IDCANCEL);
  }, velbar.id());
  // Open, posted behind Expand All, arrives while the expansion walks the
  // list: it is refused, so no open dialog appears.
  velbar.Post(233);
  velbar.Post(210);
  velbar.Command(0);  // a round trip once both are handled
  ASSERT_TRUE(WaitFor([&] { return velbar.Status() == " 4 module dependencies listed."; }));
  // The absence of a dialog cannot be waited for, so it gets half a second in which to appear.
  Sleep(500);
  EXPECT_TRUE(seen.Captions().empty());
  // The quit message arriving during the expansion ends the program.
  velbar.Post(233);
  // The quit message goes to the thread and not to a window, hence the thread id. Its first
  // parameter, 7, is the exit code checked below, which tells this ending from an ordinary close
  // with 0.
  PostThreadMessageW(GetWindowThreadProcessId(velbar.window, nullptr), WM_QUIT, 7, 0);
  // If the expansion took the quit message off the queue without passing it on, the program would
  // keep running and this check would fail. No Close follows, as the process has already ended.
  EXPECT_EQ(velbar.WaitForExit(), 7u);
}

TEST_F(VelbarProgram, VersionAndKeyPanels) {
  VelbarRun velbar;
  std::string stub = File("VBSTUB.EXE");
  ASSERT_TRUE(velbar.Start(VelbarExe(), stub));
  Seen seen;
  DialogWatcher boxes([&](HWND box) {
    seen.Add(box);
    PressButton(box, IDOK);
  }, velbar.id());
  HWND lower = velbar.Child(353);
  velbar.Select(-1);
  velbar.Command(230);  // no row selected
  ASSERT_TRUE(WaitFor([&] { return !seen.Texts().empty(); }));
  EXPECT_EQ(seen.Texts()[0], "Please select a module from the list.");
  // A refused command leaves the lower list hidden.
  EXPECT_FALSE(IsWindowVisible(lower));

  velbar.Select(0);
  velbar.Command(230);
  EXPECT_TRUE(IsWindowVisible(lower));
  std::vector<std::string> rows = velbar.Rows(353);
  // Each row is a label, a tab and a value. The exact count matters again below, where 19 rows
  // tell the version panel from the key panel with its 13.
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows[0], "File Name:\t" + stub);
  EXPECT_EQ(rows[2], "Description:\tVelbar test stand-in");
  EXPECT_EQ(rows[3], "File Version:\t2.5.0.7");
  EXPECT_EQ(rows[4], "Product Version:\t2.5");
  EXPECT_EQ(rows[9], "Language:\tUS English, Windows Multi-Lingual");
  // The lower list sits 4 pixels below the main list and ends 8 pixels
  // above the status bar's place (24 pixels on a screen wider than 800).
  RECT mainBox, lowerBox, client;
  GetWindowRect(velbar.Child(351), &mainBox);
  GetWindowRect(lower, &lowerBox);
  GetClientRect(velbar.window, &client);
  MapWindowPoints(velbar.window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  EXPECT_EQ(lowerBox.top, mainBox.bottom + 4);
  EXPECT_EQ(lowerBox.bottom, client.bottom - 24 - 8);
  // The panel takes 192 pixels from the bottom of the main list to the bottom of the client area.
  // Less 24 for the status bar and 8 of margin, the lower list ends 160 pixels below the main
  // list.
  EXPECT_EQ(lowerBox.bottom - mainBox.bottom, 192 - 24 - 8);  // the first panel's height
  // The same command a second time closes the panel.
  velbar.Command(230);
  EXPECT_FALSE(IsWindowVisible(lower));

  velbar.Command(236);  // the key to the symbols
  EXPECT_TRUE(IsWindowVisible(lower));
  ASSERT_EQ(velbar.Count(353), 13);
  EXPECT_EQ(velbar.Row(0, 353), "32-bit PE Executable File Format");
  EXPECT_EQ(velbar.Data(0, 353), 5102u);
  EXPECT_EQ(velbar.Row(9, 353), "Module Currently In Memory");
  EXPECT_EQ(velbar.Data(9, 353), 5021u);
  EXPECT_EQ(velbar.Row(12, 353), "Optional Modules in Red");
  EXPECT_EQ(velbar.Data(12, 353), 5112u);
  velbar.Command(230);  // the version panel takes the key panel's place
  EXPECT_EQ(velbar.Count(353), 19);
  velbar.Command(279);  // velcore's "Hide"
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(lower); }));
  // Still only the first message, so none of the panel commands above raised another.
  EXPECT_EQ(seen.Texts().size(), 1u);
  EXPECT_EQ(velbar.Close(), 0u);
}

TEST_F(VelbarProgram, SettingsAndPlacementAcrossStarts) {
  const std::string prefs = std::string(kVelmora) + "\\Preferences";
  {
    // Each run has a block of its own, so one program has ended and stored its settings before the
    // next one starts and reads them.
    VelbarRun velbar;
    ASSERT_TRUE(velbar.Start(VelbarExe(), ""));
    // A first start creates the keys and stores nothing yet.
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVelmora, 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(ValueCount(HKEY_LOCAL_MACHINE, kVelmora), 0u);
    EXPECT_EQ(ValueCount(HKEY_CURRENT_USER, prefs), 0u);
    velbar.Command(251);  // lower case
    velbar.Command(252);  // thick lines
    // Chosen so that the stored texts are easy to trace: position "50 60" and size "500 400",
    // which the next run turns into right edge 550 and bottom edge 460.
    SetWindowPos(velbar.window, nullptr, 50, 60, 500, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(velbar.Close(), 0u);
  }
  // Thick and Lower are 1 because of the two commands above; the other values are what an
  // untouched first run stores. MaxMin holds a window show command, 1 for normal and 3 for
  // maximised.
  struct Flag {
    const char* name;
    char value;
  } flags[] = {{"Toolbar", 1}, {"StatusBar", 1}, {"Settings", 1}, {"Thick", 1}, {"Lower", 1},
               {"ViewMem", 0}, {"Optional", 0},  {"ToolTips", 1}, {"MaxMin", 1}};
  for (const Flag& f : flags) {
    Value v = Preference(f.name);
    EXPECT_EQ(v.type, DWORD(REG_BINARY)) << f.name;
    // The comparison includes the length, so a flag that is off must be stored as one zero byte
    // and not as an empty value.
    EXPECT_EQ(v.bytes, std::string(1, f.value)) << f.name;
  }
  EXPECT_STREQ(Preference("xy").bytes.c_str(), "50 60");
  EXPECT_STREQ(Preference("cxy").bytes.c_str(), "500 400");
  EXPECT_EQ(Preference("xy").type, DWORD(REG_SZ));
  // Only the form is checked, a whole number that may be negative.
  EXPECT_TRUE(std::regex_match(Preference("Split").bytes.c_str(), std::regex("-?[0-9]+")));

  {
    // Where it was left; closed maximised.
    VelbarRun velbar;
    ASSERT_TRUE(velbar.Start(VelbarExe(), ""));
    RECT box;
    GetWindowRect(velbar.window, &box);
    EXPECT_EQ(box.left, 50);
    EXPECT_EQ(box.top, 60);
    EXPECT_EQ(box.right, 550);
    EXPECT_EQ(box.bottom, 460);
    ShowWindow(velbar.window, SW_MAXIMIZE);
    EXPECT_EQ(velbar.Close(), 0u);
  }
  EXPECT_EQ(Preference("MaxMin").bytes, std::string(1, 3));
  // Closing while maximised must not replace the stored position with that of the maximised
  // window; the normal placement is kept.
  EXPECT_STREQ(Preference("xy").bytes.c_str(), "50 60");
  {
    VelbarRun velbar;
    ASSERT_TRUE(velbar.Start(VelbarExe(), ""));
    EXPECT_TRUE(IsZoomed(velbar.window));
    EXPECT_EQ(velbar.Close(), 0u);
  }

  // A stored 0 would start the program hidden, and unreadable placement
  // texts would move it anywhere: both are left aside. The split height is
  // the panel's.
  WriteByte("MaxMin", 0);
  // The size stored by the earlier runs is still there; only the position and the split height are
  // replaced.
  WriteString(prefs, "xy", "garbage");
  WriteString(prefs, "Split", "150");
  {
    VelbarRun velbar;
    ASSERT_TRUE(velbar.Start(VelbarExe(), File("VBSTUB.EXE")));  // waits for a visible window
    EXPECT_FALSE(IsZoomed(velbar.window));
    EXPECT_FALSE(IsIconic(velbar.window));
    RECT box;
    GetWindowRect(velbar.window, &box);
    // The default left edge, as on a first start, shows that the unreadable text was dropped and
    // not read as 0.
    EXPECT_EQ(box.left, GetSystemMetrics(SM_CXSCREEN) / 5);
    velbar.Command(236);
    RECT lower, client;
    GetWindowRect(velbar.Child(353), &lower);
    GetClientRect(velbar.window, &client);
    MapWindowPoints(velbar.window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // With a stored height of 150 the panel starts 150 pixels above the client bottom, and the
    // list begins after the 4-pixel gap that serves as the splitter.
    EXPECT_EQ(lower.top, client.bottom - 150 + 4);

    // The splitter: dragged far up, the main list keeps 40 pixels.
    RECT mainBox;
    GetWindowRect(velbar.Child(351), &mainBox);
    // Mouse messages carry client coordinates, so the screen height is paired with the middle of
    // the main list, converted and packed.
    auto At = [&](int screenY) {
      POINT p = {(mainBox.left + mainBox.right) / 2, screenY};
      ScreenToClient(velbar.window, &p);
      return MAKELPARAM(p.x, p.y);
    };
    // Two pixels below the main list is the middle of the gap. The messages follow a real drag:
    // move there, press, move with the button held, release.
    SendMessageW(velbar.window, WM_MOUSEMOVE, 0, At(mainBox.bottom + 2));
    SendMessageW(velbar.window, WM_LBUTTONDOWN, MK_LBUTTON, At(mainBox.bottom + 2));
    // Taken literally, this target would leave the main list 10 pixels high, well under the
    // minimum of 40.
    SendMessageW(velbar.window, WM_MOUSEMOVE, MK_LBUTTON, At(mainBox.top + 10));
    SendMessageW(velbar.window, WM_LBUTTONUP, 0, At(mainBox.top + 10));
    RECT after;
    GetWindowRect(velbar.Child(351), &after);
    EXPECT_EQ(after.top, mainBox.top);
    EXPECT_EQ(after.bottom - after.top, 40);

    velbar.Command(256);  // no saving on exit
    SetWindowPos(velbar.window, nullptr, 70, 80, 500, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(velbar.Close(), 0u);
  }
  // The window was moved and the splitter dragged in this run, yet the old text is still there, so
  // nothing was written on exit.
  EXPECT_STREQ(Preference("xy").bytes.c_str(), "garbage");
  // Switching the saving off is not stored either: the flag keeps the 1 from an earlier run, and
  // the next start would save again.
  EXPECT_EQ(Preference("Settings").bytes, std::string(1, 1));
}

// Answers the locate dialog and message boxes of one program.
struct Answers {
  std::vector<std::string> locatePaths;  // one per locate dialog; "" cancels
  std::vector<std::string> prefilled;
  Seen seen;
  // The returned handler points at this object, so the object has to outlive the watcher and must
  // not be moved meanwhile.
  DialogWatcher::Handler Handler() {
    return [this](HWND dialog) {
      seen.Add(dialog);
      if (TextOf(dialog) == "Find Quenlit") {
        prefilled.push_back(FileDialogName(dialog));
        // Takes the answers in order and cancels once they run out. With an empty entry followed
        // by a path, the first dialog is cancelled and the second gets the path.
        std::string path = locatePaths.empty() ? "" : locatePaths.front();
        if (!locatePaths.empty()) locatePaths.erase(locatePaths.begin());
        AnswerFileDialog(dialog, path, path.empty() ? IDCANCEL : IDOK);
      } else {
        PressButton(dialog, IDOK);
      }
    };
  }
};

TEST_F(VelbarProgram, StartsQuenbarOnTheSelectedModuleAndRamsbar) {
  CopyFileA(Stub().c_str(), App("QUENBAR.EXE").c_str(), FALSE);
  CopyFileA(Stub().c_str(), App("RAMSBAR.EXE").c_str(), FALSE);
  VelbarRun velbar;
  ASSERT_TRUE(velbar.Start(VelbarExe(), File("VBMAIN.EXE")));
  Answers answers;
  DialogWatcher boxes(answers.Handler(), velbar.id());
  velbar.Select(-1);
  velbar.Command(232);
  ASSERT_TRUE(WaitFor([&] { return !answers.seen.Texts().empty(); }));
  EXPECT_EQ(answers.seen.Texts()[0], "Please select a module from the list.");
  velbar.Select(1);
  velbar.Command(232);
  ASSERT_TRUE(WaitFor([&] { return Starts(App("QUENBAR.EXE")).size() == 1; }));
  EXPECT_EQ(Starts(App("QUENBAR.EXE"))[0], "QUENBAR.EXE " + velbar.Row(1));
  velbar.Command(231);
  ASSERT_TRUE(WaitFor([&] { return Starts(App("RAMSBAR.EXE")).size() == 1; }));
  // No module is passed here, although a row is still selected.
  EXPECT_EQ(Starts(App("RAMSBAR.EXE"))[0], "RAMSBAR.EXE");
  EXPECT_EQ(answers.seen.Captions().size(), 1u);  // no locate dialog
  EXPECT_EQ(velbar.Close(), 0u);
}

TEST_F(VelbarProgram, StoredProgramPathWithBlanksIsQuoted) {
  std::string program = *root + "\\prog files\\QUENBAR.EXE";
  CopyFileA(Stub().c_str(), program.c_str(), FALSE);
  DeleteFileA((program + ".log").c_str());
  // Stored before the start, as if an earlier run had located the program.
  WriteString(std::string(kQuenlit) + "\\Location", "Path", program);
  VelbarRun velbar;
  ASSERT_TRUE(velbar.Start(VelbarExe(), File("VBMAIN.EXE")));
  velbar.Select(2);
  velbar.Command(232);
  ASSERT_TRUE(WaitFor([&] { return Starts(program).size() == 1; }));
  // The program's path contains blanks, so without the quotes the command line could be split at
  // the first of them.
  EXPECT_EQ(Starts(program)[0], "\"" + program + "\" " + velbar.Row(2));
  EXPECT_EQ(velbar.Close(), 0u);
}

TEST_F(VelbarProgram, LocatedProgramIsStoredAndStartedFromThenOn) {
  std::string program = *root + "\\located\\QUENBAR.EXE";
  // This folder is neither velbar's own nor a stored location, so the program has to ask for it.
  CopyFileA(Stub().c_str(), program.c_str(), FALSE);
  DeleteFileA((program + ".log").c_str());
  VelbarRun velbar;
  ASSERT_TRUE(velbar.Start(VelbarExe(), File("VBMAIN.EXE")));
  Answers answers;
  answers.locatePaths = {program};
  DialogWatcher boxes(answers.Handler(), velbar.id());
  velbar.Select(1);
  velbar.Command(232);
  ASSERT_TRUE(WaitFor([&] { return Starts(program).size() == 1; }));
  EXPECT_EQ(answers.seen.Captions(), std::vector<std::string>{"Find Quenlit"});
  EXPECT_EQ(answers.prefilled, std::vector<std::string>{"quenbar.exe"});
  EXPECT_STREQ(ReadValue(HKEY_CURRENT_USER, std::string(kQuenlit) + "\\Location", "Path").bytes.c_str(),
               program.c_str());
  EXPECT_EQ(Starts(program)[0], "\"" + program + "\" " + velbar.Row(1));
  velbar.Command(232);  // straight from the stored path
  ASSERT_TRUE(WaitFor([&] { return Starts(program).size() == 2; }));
  // Still one dialog in total. The list of answers is empty by now, so a second dialog would have
  // been recorded and cancelled.
  EXPECT_EQ(answers.seen.Captions().size(), 1u);
  EXPECT_EQ(velbar.Close(), 0u);
}

TEST_F(VelbarProgram, CancelledLocateIsSilentAndASecondFailureIsReported) {
  VelbarRun velbar;
  ASSERT_TRUE(velbar.Start(VelbarExe(), File("VBMAIN.EXE")));
  Answers answers;
  answers.locatePaths = {"", File("VBMAIN.EXE")};  // a program that does not start
  DialogWatcher boxes(answers.Handler(), velbar.id());
  velbar.Select(1);
  velbar.Command(232);
  // Gives an error box time to appear, so that the single caption below really means silence after
  // the cancel.
  Sleep(500);
  EXPECT_EQ(answers.seen.Captions(), std::vector<std::string>{"Find Quenlit"});
  velbar.Command(232);
  // The captions add up over both attempts: the cancelled dialog, the second dialog, then the
  // error. A located program that fails to start is reported without asking again.
  ASSERT_TRUE(WaitFor([&] { return answers.seen.Captions().size() == 3; }));
  EXPECT_EQ(answers.seen.Captions()[2], "Error");
  EXPECT_EQ(answers.seen.Texts()[2], "Cannot find Quenlit (QUENBAR.EXE).");
  EXPECT_EQ(velbar.Close(), 0u);
}

TEST_F(VelbarProgram, RunsTheExaminedProgram) {
  std::string stub = File("VBSTUB.EXE");
  DeleteFileA((stub + ".log").c_str());
  char shortStub[MAX_PATH] = {};
  ASSERT_NE(VrmGetDOSFileName(stub.c_str(), shortStub), -1);
  // Shared by all four runs below, so the indices go on counting: run 1 leaves one dialog, run 2 a
  // second, run 3 a third and run 4 a fourth.
  Seen seen;
  auto answer = [&](HWND dialog) {
    seen.Add(dialog);
    if (TextOf(dialog) == "Run Module with Parameters")
      SendMessageA(GetDlgItem(dialog, 2029), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("one two"));
    PressButton(dialog, IDOK);
  };
  {
    VelbarRun velbar;
    ASSERT_TRUE(velbar.Start(VelbarExe(), stub));
    DialogWatcher boxes(answer, velbar.id());
    velbar.Command(217);
    ASSERT_TRUE(WaitFor([&] { return Starts(stub).size() == 1; }));
    // The program is started under its short path, which contains no blanks that would need
    // quotes.
    EXPECT_EQ(Starts(stub)[0], shortStub);
    velbar.Command(218);
    ASSERT_TRUE(WaitFor([&] { return Starts(stub).size() == 2; }));
    EXPECT_EQ(Starts(stub)[1], std::string(shortStub) + " one two");
    EXPECT_EQ(seen.Captions(), std::vector<std::string>{"Run Module with Parameters"});
    EXPECT_EQ(velbar.Close(), 0u);
  }
  {
    // A file that is no program.
    VelbarRun velbar;
    ASSERT_TRUE(velbar.Start(VelbarExe(), File("VBMAIN.EXE")));
    DialogWatcher boxes(answer, velbar.id());
    velbar.Command(217);
    ASSERT_TRUE(WaitFor([&] { return seen.Texts().size() == 2; }));
    char shortMain[MAX_PATH] = {};
    VrmGetDOSFileName(File("VBMAIN.EXE").c_str(), shortMain);
    EXPECT_EQ(seen.Captions()[1], "Information");
    // The path has to match literally, so each special character in the message gets a backslash
    // first, turning a.b into a\.b. Only the return code is left open, as one or more digits.
    EXPECT_TRUE(std::regex_match(seen.Texts()[1], std::regex(std::regex_replace(
                    std::string("Cannot run ") + shortMain + ".\nReturn code = ", std::regex(R"([\\.^$|()\[\]{}*+?])"),
                    R"(\$&)") + "[0-9]+")))
        << seen.Texts()[1];
    EXPECT_EQ(velbar.Close(), 0u);
  }
  {
    // A name already 8.3 and written in lower case keeps its case in the
    // short path: it runs with parameters all the same.
    std::string lower = File("lower.exe");
    DeleteFileA((lower + ".log").c_str());
    VelbarRun velbar;
    ASSERT_TRUE(velbar.Start(VelbarExe(), lower));
    DialogWatcher boxes(answer, velbar.id());
    char shortLower[MAX_PATH] = {};
    VrmGetDOSFileName(lower.c_str(), shortLower);
    // A precondition of this case: if the short path came back in capitals, the run below would
    // prove nothing about lower-case names.
    ASSERT_NE(std::string(shortLower).find("lower.exe"), std::string::npos) << shortLower;
    velbar.Command(218);
    ASSERT_TRUE(WaitFor([&] { return Starts(lower).size() == 1; }));
    EXPECT_EQ(Starts(lower)[0], std::string(shortLower) + " one two");
    EXPECT_EQ(seen.Captions()[2], "Run Module with Parameters");
    EXPECT_EQ(velbar.Close(), 0u);
  }
  {
    // A module that is no program is refused before the dialog.
    VelbarRun velbar;
    ASSERT_TRUE(velbar.Start(VelbarExe(), File("VBA.DLL")));
    DialogWatcher boxes(answer, velbar.id());
    velbar.Command(218);
    // The fourth dialog must be the refusal itself. Had the parameter dialog come first, it would
    // stand at index 3 and the text check would fail.
    ASSERT_TRUE(WaitFor([&] { return seen.Texts().size() == 4; }));
    EXPECT_EQ(seen.Texts()[3], "Cannot run this module.");
    EXPECT_EQ(velbar.Close(), 0u);
  }
}

// A report's module line as the report's format gives it.
std::string ModuleLine(const std::string& row, DWORD data) {
  // Rebuilds the line from the row text and its item data by asking velcore for the same facts. A
  // file whose date and size cannot be read gives an empty string, which then fails the comparison
  // with the report.
  char line[1024];
  // The five low bits hold the kind of row, and 11 marks a missing module. It has no file to
  // query, so only its name is printed, padded on the left to eight characters.
  if ((data & 0x1F) == 11) {
    std::snprintf(line, sizeof line, " %8s ** Missing module **", row.c_str());
    return line;
  }
  char date[16] = {}, time[16] = {}, attributes[64] = {}, fileVersion[40] = "-", productVersion[40] = "-";
  DWORD size = 0;
  if (!VrmGetDateTimeSize(row.c_str(), date, time, &size, attributes)) return std::string();
  // Writes the dash again because the failed call may have changed the buffer.
  if (!VrmGetVersionValue(row.c_str(), "FileVersion", fileVersion)) std::strcpy(fileVersion, "-");
  if (!VrmGetVersionValue(row.c_str(), "ProductVersion", productVersion)) std::strcpy(productVersion, "-");
  char drive[MAX_PATH], folder[MAX_PATH], name[MAX_PATH], extension[MAX_PATH];
  _splitpath(row.c_str(), drive, folder, name, extension);
  size_t length = std::strlen(folder);
  if (length && folder[length - 1] == '\\') folder[length - 1] = 0;
  std::snprintf(line, sizeof line, " %8s%4s  %s  %s  %9lu  %11s  %11s  %s%s", name, extension, date, time,
                static_cast<unsigned long>(size), fileVersion, productVersion, drive, folder);
  return line;
}

TEST_F(VelbarProgram, VersionReportAndNotepad) {
  CopyFileA(Stub().c_str(), App("NOTEPAD.EXE").c_str(), FALSE);
  std::string main = File("VBMAIN.EXE"), report = File("tree.rpt");
  DeleteFileA(report.c_str());
  VelbarRun velbar;
  ASSERT_TRUE(velbar.Start(VelbarExe(), main));
  velbar.DoubleClick(1);  // the same modules at two levels are reported once
  Seen seen;
  std::vector<std::string> prefilled;
  // The watcher's handler reads this by reference, so changing it later also changes the reply to
  // the second report's question.
  int answer = IDNO;
  DialogWatcher boxes([&](HWND dialog) {
    seen.Add(dialog);
    std::string caption = TextOf(dialog);
    if (caption == "Create Report") {
      prefilled.push_back(FileDialogName(dialog));
      AnswerFileDialog(dialog, report, IDOK);
    } else {
      PressButton(dialog, caption == "Version Report" ? answer : IDOK);
    }
  }, velbar.id());
  velbar.Command(215);
  ASSERT_TRUE(WaitFor([&] { return seen.Captions().size() == 2; }));
  EXPECT_EQ(seen.Captions()[1], "Version Report");
  EXPECT_EQ(seen.Texts()[1], "Would you like to see the report?");
  EXPECT_EQ(prefilled, std::vector<std::string>{"*.rpt"});

  char shortMain[MAX_PATH] = {};
  VrmGetDOSFileName(main.c_str(), shortMain);
  std::vector<std::string> expected = {
      std::string(73, '='),
      "                       Velmora Version Report",
      std::string(73, '='),
      "",
      std::string(" For: ") + shortMain,
      "",
      "     Filename    Date     Time       Size     File Ver     Prod Ver  Path",
      std::string(73, '-'),
  };
  // Rows 0, 1 (VBA), 2 (VBB), 3 (VBC) and 5 (VBMISS); row 4 repeats VBB.
  for (int row : {0, 1, 2, 3, 5}) expected.push_back(ModuleLine(velbar.Row(row), velbar.Data(row)));
  // The missing module is included in the five. The last empty entry stands for the line end that
  // closes the report.
  expected.insert(expected.end(), {std::string(73, '-'), "", " 5 files listed.", ""});
  std::vector<std::string> lines = Lines(ReadText(report));
  EXPECT_EQ(lines, expected);
  // Eight heading lines come first, so index 8 is VBMAIN, 9 is VBA and 10 is VBB. The literal
  // version backs up the comparison above, whose expected values come from velcore itself.
  EXPECT_NE(lines.at(10).find("3.1.4.1"), std::string::npos) << "VBB's version";
  Sleep(300);
  EXPECT_FALSE(Exists(App("NOTEPAD.EXE") + ".log"));  // "No" starts nothing

  answer = IDYES;
  velbar.Command(215);
  ASSERT_TRUE(WaitFor([&] { return Starts(App("NOTEPAD.EXE")).size() == 1; }));
  EXPECT_EQ(Starts(App("NOTEPAD.EXE"))[0], "NOTEPAD " + report);
  EXPECT_EQ(velbar.Close(), 0u);
}

TEST_F(VelbarProgram, PrintsTheReportOnTheTestPrinter) {
  const std::string spool =
      std::string(TV_BINARY_DIR) + "/velbar_print_" + std::to_string(GetCurrentProcessId()) + ".ps";
  std::string error;
  // Drops the first two characters, the drive part of a path such as C:/build, for the printer's
  // port; the checks below open the same file by its full path.
  ASSERT_TRUE(InstallTestPrinter(spool.substr(2), &error)) << error;
  DeleteFileA(spool.c_str());
  VelbarRun velbar;
  ASSERT_TRUE(velbar.Start(VelbarExe(), File("VBMAIN.EXE")));
  Seen seen;
  DialogWatcher boxes([&](HWND dialog) {
    seen.Add(dialog);
    PressButton(dialog, IDOK);
  }, velbar.id());
  velbar.Command(216);
  EXPECT_EQ(seen.Captions(), std::vector<std::string>{"Print"});
  // The spooler writes the file on its own time, after the command has returned, so the page count
  // is waited for.
  EXPECT_TRUE(WaitFor([&] { return CountPostScriptPages(spool) >= 1; }));
  // The intermediate print file must not be left behind.
  EXPECT_FALSE(Exists("C:\\VZPRTFIL.TMP"));
  EXPECT_EQ(velbar.Status(), " Report spooled to printer.");
  EXPECT_EQ(velbar.Close(), 0u);
  DeleteFileA(spool.c_str());
}

}  // namespace
