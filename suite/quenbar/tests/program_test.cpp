// quenbar run as a program, the way a person uses it: started with a module
// on its command line, driven through its commands, read back through its
// windows and the files it writes; its rows checked against objdump's view
// of real modules.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "image_builder.h"
#include "quenbar_fixtures.h"
#include "velcore.h"
#include "win_dialog_watcher.h"
#include "win_program_run.h"
#include "win_test_printer.h"
#include "win_test_util.h"

namespace {

using namespace imagebuilder;
using namespace quenbar_fixtures;

// Runs quenbar as a separate process and compares what it shows and writes with independent
// readings of the same modules. The QuenbarProgram fixture builds a folder with the program and
// small made-up modules and clears the settings around each test; QuenbarRun starts the program,
// sends command ids and reads rows, item data, status and buttons. Preferences have to be written
// before the start, and a DialogWatcher has to exist before the command whose dialogs it answers.
// ReadObjdump, ResidentNames and FixtureReport supply the expected values.
const std::string kBin = Backslashes(TV_BIN_DIR);
const std::string kStub = Backslashes(QB_STUB_EXE);
const std::string kObjdump = Backslashes(QB_OBJDUMP_DIR);
const std::string kWineModules = Backslashes(QB_WINE_MODULES);
const char kQuenlit[] = "Software\\Tobrin Software Ltd\\Quenlit\\4.70";

// Flags in the high word of a row's item data; the low word is the ordinal. Ordinal 5 found by
// name is 0x20005, and a low word of zero means unresolved.
constexpr DWORD kByOrdinal = 0x10000, kByName = 0x20000;
// The status bar's child id, the 777 in quenbarFrame.
constexpr int kStatusBar = 777;

// CharLowerA works in place. Used where module names or paths may differ in case only.
std::string Lower(std::string text) {
  if (!text.empty()) CharLowerA(&text[0]);
  return text;
}

// Keeps settings from passing from one test to the next. The results are not looked at, since a
// key that does not exist is a normal case.
void ClearSettings() {
  for (const char* section : {"Preferences", "MRU_List", "Location"})
    RegDeleteTreeA(HKEY_CURRENT_USER, (std::string(kQuenlit) + "\\" + section).c_str());
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kQuenlit);
}

// Stores one binary byte, the form in which quenbar itself saves the value. It takes effect at the
// next start.
void SetImportsPreference(BYTE on) {
  HKEY key;
  RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kQuenlit) + "\\Preferences").c_str(), 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExA(key, "Imports", 0, REG_BINARY, &on, 1);
  RegCloseKey(key);
}

// What objdump -p says of a module's exports ("ordinal.name" in the name
// table's order) and imports (hint or ordinal, name, module).
struct ObjdumpImport {
  unsigned number;  // hint, or ordinal when byOrdinal
  bool byOrdinal;
  std::string name, module;
};
struct ObjdumpView {
  std::vector<std::string> exports;
  std::vector<ObjdumpImport> imports;
};

// Reads the listing line by line, with section telling which table a line belongs to. Headings
// inside a table need no special care, because they do not match the scan formats.
ObjdumpView ReadObjdump(const std::string& module) {
  ObjdumpView view;
  std::istringstream text(ReadWholeFile(kObjdump + "\\" + module + ".txt"));
  std::string line, dll;
  unsigned base = 0;
  enum { kNone, kNames, kImports } section = kNone;
  while (std::getline(text, line)) {
    // The ordinal base has to be read before the name table, whose indexes count from zero: base 1
    // and a line with index 0 give ordinal 1.
    if (std::sscanf(line.c_str(), "Export Address Table -- Ordinal Base %u", &base) == 1) continue;
    if (line == "[Ordinal/Name Pointer] Table") {
      section = kNames;
      continue;
    }
    if (line.rfind("\tDLL Name: ", 0) == 0) {
      // The heading with its tab and blanks is 11 characters long; the rest of the line is the
      // module's file name, which holds for the import lines after it.
      dll = line.substr(11);
      section = kImports;
      continue;
    }
    // A blank line closes the table, so later lines of numbers are not taken for entries.
    if (line.empty()) section = kNone;
    unsigned index, vma, number;
    char name[512];
    if (section == kNames && std::sscanf(line.c_str(), " [%u] %511s", &index, name) == 2) {
      view.exports.push_back(std::to_string(base + index) + "." + name);
    } else if (section == kImports && std::sscanf(line.c_str(), " %x %u %511s", &vma, &number, name) == 3) {
      // The top bit of a 32-bit import entry marks an import by ordinal. Such a line has no real
      // name in its last column, so the name is left empty.
      bool byOrdinal = (vma & 0x80000000u) != 0;
      // quenbar shows modules without their extension, so it is cut off here; a name without a dot
      // stays whole, since rfind then returns npos.
      std::string module = dll.substr(0, dll.rfind('.'));
      view.imports.push_back({number, byOrdinal, byOrdinal ? "" : name, module});
    }
  }
  return view;
}

// The columns of an import row: ordinal, hint, name, module.
struct ImportRow {
  unsigned ordinal = 0, hint = 0;
  std::string name, module;
};
// "5.3.Alpha", a tab and "QBLIB" has dots at 1 and 3 and the tab at 9, which gives ordinal 5, hint
// 3, the five characters of Alpha, and QBLIB. Only the first two dots divide columns, so a name
// may hold dots. Both numbers must be digits: stoul throws on the "-" and "?" that rows of NE
// files can show.
ImportRow SplitImportRow(const std::string& row) {
  ImportRow r;
  size_t first = row.find('.'), second = row.find('.', first + 1), tab = row.find('\t');
  r.ordinal = static_cast<unsigned>(std::stoul(row.substr(0, first)));
  r.hint = static_cast<unsigned>(std::stoul(row.substr(first + 1, second - first - 1)));
  r.name = row.substr(second + 1, tab - second - 1);
  r.module = row.substr(tab + 1);
  return r;
}

// The entries of an NE file's resident-name table after the module's own
// name, as "ordinal.name".
std::vector<std::string> ResidentNames(const std::string& path) {
  const std::string file = ReadWholeFile(path);
  // Reads a little-endian word: the bytes 34 12 give 0x1234. The casts to uint8_t stop bytes above
  // 0x7F from being widened as negative numbers, and at() throws instead of reading past the end.
  auto u16 = [&](size_t at) { return static_cast<unsigned>(static_cast<uint8_t>(file.at(at)) |
                                                          static_cast<uint8_t>(file.at(at + 1)) << 8); };
  // The DOS header keeps the 32-bit offset of the NE header at 0x3C, read here as two words.
  const size_t header = u16(0x3C) | static_cast<size_t>(u16(0x3E)) << 16;
  std::vector<std::string> names;
  // The word at 0x26 of the NE header is the table's offset from that header. An entry is a length
  // byte, the name and an ordinal word, and a zero length ends the table. For a 10-character name
  // the ordinal lies 11 bytes after the entry's start and the next entry 13 bytes after it.
  for (size_t at = header + u16(header + 0x26); file.at(at) != 0;) {
    const size_t length = static_cast<uint8_t>(file.at(at));
    names.push_back(std::to_string(u16(at + 1 + length)) + "." + file.substr(at + 1, length));
    at += 3 + length;
  }
  // The table must hold at least the module's own entry, or there would be nothing to erase.
  names.erase(names.begin());
  return names;
}

// The function report of the fixture program at path.
std::vector<std::string> FixtureReport(const std::string& path) {
  // The five imports cover the outcomes in turn: found by name, a name that differs from the
  // export in case only, found by ordinal, an ordinal the module lacks, and a module that cannot
  // be opened. An unresolved row repeats its hint or ordinal in the first column. Blank lines
  // count, since the whole report is compared line by line.
  const std::string rule(73, '=');
  return {rule, "                       Quenlit Report", rule, "", " For: " + path, "",
          " Ordinal   Exported Function Name", rule, "", " 0 Entries Listed.", "",
          " Ordinal     Hint  Module Name.Imported Function Name", rule,
          "       5        3  QBLIB.Alpha (2)", "       4        4  QBLIB.<< alpha not found >> (2)",
          "       7        7  QBLIB.beta (1)", "       6        6   QBLIB.<< Ordinal not found >> (1)",
          "       9        9  << Error opening module QBMISS >>.QBMISS (2)", "", " 5 Entries Listed.", "",
          " (1) = Imported by Ordinal", " (2) = Imported by Name"};
}

// A visible quenbar window of another process than this one.
struct QuenbarSearch {
  // Zero excludes nobody, as no window belongs to process 0.
  DWORD excluded;
  HWND found;
};
// Returning FALSE ends the enumeration at the first match. EnumWindows then returns FALSE as well,
// so OtherQuenbar goes by found, which stays null when there is no match.
BOOL CALLBACK FindOtherQuenbar(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<QuenbarSearch*>(param);
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (std::string(name) != "QuenlitWndClass95" || !IsWindowVisible(window) || process == search->excluded)
    return TRUE;
  search->found = window;
  return FALSE;
}
HWND OtherQuenbar(DWORD notThisProcess) {
  QuenbarSearch search = {notThisProcess, nullptr};
  EnumWindows(FindOtherQuenbar, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Adds quenbar's status bar and tool bar to the general ProgramRun. The messages carry plain
// numbers and no pointers, so they work across the process border.
class QuenbarRun : public ProgramRun {
 public:
  QuenbarRun() : ProgramRun("QuenlitWndClass95") {}
  std::string Status() const { return TextOf(Child(kStatusBar)); }
  // 532 is the tool bar's child window id here, not the menu command that has the same number.
  bool Checked(int id) const { return SendMessageW(Child(532), TB_ISBUTTONCHECKED, id, 0) != 0; }
  bool Enabled(int id) const { return SendMessageW(Child(532), TB_ISBUTTONENABLED, id, 0) != 0; }
  // The tool-bar buttons follow the file at the idle pass, which comes when
  // the queue empties after a message (as a mouse move would bring it).
  bool EnabledAfterIdle(int id) const {
    // Posting does not wait, so the answer may still show the state before the idle pass; callers
    // therefore repeat the question inside WaitFor.
    PostMessageW(window, WM_NULL, 0, 0);
    return Enabled(id);
  }
};

class QuenbarProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps test runs that overlap in separate folders.
    root = new std::string(std::string(temp) + "quenbar test " + std::to_string(GetCurrentProcessId()));
    CreateDirectoryA(root->c_str(), nullptr);
    for (const char* sub : {"app x", "files"}) CreateDirectoryA((*root + "\\" + sub).c_str(), nullptr);
    // quenbar and velcore in a folder of their own (its name holds a
    // blank), where the stand-ins of velbar and Notepad can lie beside it.
    for (const char* name : {"quenbar.exe", "velcore.dll"})
      CopyFileA((kBin + "\\" + name).c_str(), App(name).c_str(), FALSE);
    WriteBytes(File("QBLIB.DLL"), FixtureLibrary());
    WriteBytes(File("QBMAIN.EXE"), FixtureProgram());
    WriteBytes(File("QBNELIB.DLL"), FixtureNeLibrary());
    WriteBytes(File("QBNE.EXE"), FixtureNeProgram());
    // The module search looks in the current folder, which the program
    // inherits.
    GetCurrentDirectoryA(MAX_PATH, previousFolder);
    SetCurrentDirectoryA((*root + "\\files").c_str());
  }
  static void TearDownTestSuite() {
    // The current folder lies inside the tree and could not be removed while it is current, so the
    // old one is restored first.
    SetCurrentDirectoryA(previousFolder);
    RemoveFolderTree(*root);
    delete root;
  }
  void SetUp() override {
    ClearSettings();
    // Starts counts the lines of a stub's log, so a stub or log left by an earlier test would
    // spoil the counts and the checks that nothing was started.
    for (const char* stub : {"VELBAR.EXE", "NOTEPAD.EXE"}) {
      DeleteFileA(App(stub).c_str());
      DeleteFileA((App(stub) + ".log").c_str());
    }
  }
  void TearDown() override {
    ClearSettings();
    // One test changes the current folder, and a failed ASSERT leaves a test body at once, so the
    // folder is put back here for the tests that follow.
    SetCurrentDirectoryA((*root + "\\files").c_str());
  }

  static std::string App(const std::string& name) { return *root + "\\app x\\" + name; }
  static std::string File(const std::string& name) { return *root + "\\files\\" + name; }
  static std::string QuenbarExe() { return App("quenbar.exe"); }

  // Made and deleted by the static suite functions, so App and File may be used only between the
  // two.
  static std::string* root;
  static char previousFolder[MAX_PATH];
};
std::string* QuenbarProgram::root;
char QuenbarProgram::previousFolder[MAX_PATH];

TEST_F(QuenbarProgram, SystemLibraryAgainstObjdump) {
  const std::string module = kWineModules + "\\version.dll";
  const ObjdumpView expected = ReadObjdump("version.dll");
  // A minimum count keeps a listing that could not be read from passing as two equal, empty lists.
  ASSERT_GT(expected.exports.size(), 10u);
  ASSERT_GT(expected.imports.size(), 5u);
  QuenbarRun quenbar;
  ASSERT_TRUE(quenbar.Start(QuenbarExe(), module));
  EXPECT_EQ(quenbar.Title(), "Quenlit - version.dll");
  EXPECT_EQ(quenbar.Caption(), "     Ordinal   Exported Function");
  EXPECT_EQ(quenbar.Status(), " " + std::to_string(expected.exports.size()) + " Exports for " + module);
  // The rows are compared in order too: quenbar has to list exports in the order of the name
  // table.
  EXPECT_EQ(quenbar.Rows(), expected.exports);
  for (int i = 0; i < quenbar.Count(); ++i) {
    // stoul stops at the dot, so it yields the ordinal in front of the name.
    unsigned ordinal = static_cast<unsigned>(std::stoul(quenbar.Row(i)));
    EXPECT_EQ(quenbar.Data(i), ordinal | kByName) << quenbar.Row(i);
  }
  EXPECT_TRUE(quenbar.Checked(521));
  EXPECT_FALSE(quenbar.Checked(520));

  quenbar.Command(520);  // its imports, each found in its module
  EXPECT_EQ(quenbar.Caption(), "     Ordinal       Hint  Module Name.Imported Function");
  EXPECT_EQ(quenbar.Status(), " " + std::to_string(expected.imports.size()) + " Imports for " + module);
  ASSERT_EQ(static_cast<size_t>(quenbar.Count()), expected.imports.size());
  for (int i = 0; i < quenbar.Count(); ++i) {
    SCOPED_TRACE(quenbar.Row(i));
    const ObjdumpImport& want = expected.imports[static_cast<size_t>(i)];
    ImportRow row = SplitImportRow(quenbar.Row(i));
    // A row by ordinal repeats the ordinal in its hint column, so one comparison serves both
    // kinds.
    EXPECT_EQ(row.hint, want.number);
    EXPECT_EQ(Lower(row.module), Lower(want.module));
    if (want.byOrdinal) {
      EXPECT_EQ(row.ordinal, want.number);
      EXPECT_EQ(quenbar.Data(i), want.number | kByOrdinal);
    } else {
      EXPECT_EQ(row.name, want.name);
      // The ordinal of an import by name is not in the importing file; it comes from the supplying
      // module, so a value other than zero shows that the name was found there.
      EXPECT_EQ(quenbar.Data(i), row.ordinal | kByName);
      EXPECT_NE(row.ordinal, 0u);
    }
  }
  EXPECT_TRUE(quenbar.Checked(520));
  EXPECT_FALSE(quenbar.Checked(521));
  EXPECT_EQ(quenbar.Close(), 0u);
}

TEST_F(QuenbarProgram, ProgramImportsWithoutFalseProblems) {
  const std::string program = kWineModules + "\\notepad.exe";
  const ObjdumpView expected = ReadObjdump("notepad.exe");
  ASSERT_GT(expected.imports.size(), 50u);
  // Set before the start, so that the program opens straight into the import list.
  SetImportsPreference(1);
  QuenbarRun quenbar;
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(quenbar.Start(QuenbarExe(), program));
  // Checking this many imports against their modules may outlast Start, so the test waits for the
  // final status text.
  ASSERT_TRUE(WaitFor([&] { return quenbar.Status().find(" Imports for ") != std::string::npos; }));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The time is printed for information; no limit is tested.
  std::printf("notepad.exe: %zu imports checked in %.2f s (with the start)\n", expected.imports.size(), seconds);
  ASSERT_EQ(static_cast<size_t>(quenbar.Count()), expected.imports.size());
  for (int i = 0; i < quenbar.Count(); ++i) EXPECT_NE(quenbar.Data(i) & 0xFFFF, 0u) << quenbar.Row(i);

  // The command deletes each resolved row, so a list without problems ends up empty.
  quenbar.Command(574);  // Highlight Possible Problems: none
  EXPECT_EQ(quenbar.Count(), 0);
  EXPECT_EQ(quenbar.Status(), " 0 possible problem area(s).");
  // The mode is already imports; the list is loaded again only because it was reduced.
  quenbar.Command(520);  // the full list again
  EXPECT_EQ(static_cast<size_t>(quenbar.Count()), expected.imports.size());
  EXPECT_EQ(quenbar.Close(), 0u);
}

TEST_F(QuenbarProgram, ModesHighlightAndOpen) {
  QuenbarRun quenbar;
  ASSERT_TRUE(quenbar.Start(QuenbarExe(), File("QBMAIN.EXE")));
  EXPECT_EQ(quenbar.Count(), 0);  // a program without exports
  EXPECT_EQ(quenbar.Status(), " 0 Exports for " + File("QBMAIN.EXE"));
  for (int id : {515, 516, 520, 521}) EXPECT_TRUE(WaitFor([&] { return quenbar.EnabledAfterIdle(id); })) << id;

  quenbar.Command(520);
  EXPECT_EQ(quenbar.Rows(), kFixtureImports);
  EXPECT_EQ(quenbar.Data(0), 5 | kByName);
  // An ordinal of zero with the flag kept: the row still tells that this import was by name,
  // though the name was not found.
  EXPECT_EQ(quenbar.Data(1), kByName);
  EXPECT_EQ(quenbar.Data(2), 7 | kByOrdinal);
  EXPECT_EQ(quenbar.Data(3), kByOrdinal);
  // Idle passes update the buttons: the mode stays checked.
  EXPECT_TRUE(WaitFor([&] { return quenbar.EnabledAfterIdle(520); }));
  // That something stays unchanged cannot be waited for, so further idle passes get time to run
  // before the mode buttons are read again.
  Sleep(100);
  EXPECT_TRUE(quenbar.Checked(520));
  EXPECT_FALSE(quenbar.Checked(521));

  quenbar.Command(574);
  // Rows 0 and 2 carry the ordinals 5 and 7 and go; the three rows with ordinal zero stay.
  EXPECT_EQ(quenbar.Rows(), (std::vector<std::string>{kFixtureImports[1], kFixtureImports[3],
                                                      kFixtureImports[4]}));
  EXPECT_EQ(quenbar.Status(), " 3 possible problem area(s).");
  quenbar.Command(574);  // once per load
  EXPECT_EQ(quenbar.Count(), 3);
  quenbar.Command(520);  // the full list again
  EXPECT_EQ(quenbar.Count(), 5);
  quenbar.Command(520);  // nothing to reload: the button stays pressed
  EXPECT_TRUE(quenbar.Checked(520));
  EXPECT_EQ(quenbar.Count(), 5);

  // Open starts with the exports, whatever was shown.
  DialogWatcher boxes([&](HWND dialog) { AnswerFileDialog(dialog, File("QBLIB.DLL"), IDOK); }, quenbar.id());
  quenbar.Command(510);
  EXPECT_EQ(quenbar.Rows(), (std::vector<std::string>{"5.Alpha", "7.beta"}));
  EXPECT_TRUE(quenbar.Checked(521));
  EXPECT_FALSE(quenbar.Checked(520));
  EXPECT_EQ(quenbar.Title(), "Quenlit - QBLIB.DLL");
  // The command is sent directly, past the greyed menu item, so this tests the handler's own
  // guard.
  quenbar.Command(574);  // refused in exports mode
  EXPECT_EQ(quenbar.Count(), 2);
  EXPECT_EQ(quenbar.Close(), 0u);
  // Read after closing, when the preferences have been saved. The expected value is built as one
  // zero byte, because a literal "" would have length 0.
  EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, std::string(kQuenlit) + "\\Preferences", "Imports").bytes,
            std::string(1, '\0'));
}

TEST_F(QuenbarProgram, NeModuleImportsAndExports) {
  SetImportsPreference(1);
  QuenbarRun quenbar;
  ASSERT_TRUE(quenbar.Start(QuenbarExe(), File("QBNE.EXE")));
  // An NE import has no hint, so that column shows "-".
  EXPECT_EQ(quenbar.Rows(), (std::vector<std::string>{"2.-.NeWork\tQBNELIB", "1.-.neinit\tQBNELIB",
                                                      "9.-.<< Not Found >>\tQBNELIB"}));
  EXPECT_EQ(quenbar.Data(0), 2 | kByOrdinal);
  EXPECT_EQ(quenbar.Data(1), 1 | kByName);
  // The row text keeps the wanted ordinal 9, while the item data holds zero, which marks it as
  // unresolved.
  EXPECT_EQ(quenbar.Data(2), kByOrdinal);
  quenbar.Command(521);
  EXPECT_EQ(quenbar.Rows(), (std::vector<std::string>{"1.Main"}));
  EXPECT_EQ(quenbar.Status(), " 1 Exports for " + File("QBNE.EXE"));
  // A file that is no module: the kind test refuses it.
  Seen seen;
  DialogWatcher boxes([&](HWND box) {
    seen.Add(box);
    PressButton(box, IDOK);
  }, quenbar.id());
  // The entry is written while quenbar runs, and command 511 reads entry 1 at the moment it is
  // chosen. The file does not exist.
  WriteString(std::string(kQuenlit) + "\\MRU_List", "File1", File("NOSUCH.DLL"));
  quenbar.Command(511);
  ASSERT_TRUE(WaitFor([&] { return !seen.Texts().empty(); }));
  EXPECT_EQ(seen.Texts()[0], "Missing Module!");
  // A refused file leaves no file open: the title loses its name, the list is emptied and the
  // report button goes grey.
  EXPECT_EQ(quenbar.Title(), "Quenlit");
  EXPECT_EQ(quenbar.Count(), 0);
  EXPECT_TRUE(WaitFor([&] { return !quenbar.EnabledAfterIdle(515); }));
  EXPECT_EQ(quenbar.Close(), 0u);
}

// The system's own 16-bit modules keep all their names in the resident-name
// table: those are their exports, and a 16-bit program's imports from them
// are found there by ordinal and by name (in any case).
TEST_F(QuenbarProgram, SystemNeModulesWithResidentNamesOnly) {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  const std::string user = std::string(system) + "\\user.exe";
  const std::vector<std::string> names = ResidentNames(user);
  // The count and the first name confirm that ResidentNames read the table properly before
  // quenbar's rows are held against it.
  ASSERT_GT(names.size(), 400u);
  ASSERT_EQ(names[0], "1.MESSAGEBOX");
  QuenbarRun quenbar;
  ASSERT_TRUE(quenbar.Start(QuenbarExe(), user));
  EXPECT_EQ(quenbar.Rows(), names);
  // In the exports list this flag goes with a resident name, while the exports of version.dll
  // carry kByName.
  EXPECT_EQ(quenbar.Data(0), 1 | kByOrdinal);
  EXPECT_EQ(quenbar.Status(), " " + std::to_string(names.size()) + " Exports for " + user);
  EXPECT_EQ(quenbar.Close(), 0u);

  NeDef def;
  def.moduleName = "QBSYS";
  def.modules = {"USER", "KERNEL"};
  NeSegmentDef code;
  code.data = Bytes(16, 0x90);
  // Four imports at offsets 0, 4, 8 and 12 of the 16-byte segment, with modules counted from 1:
  // ordinal 1 of USER, GetVersion by name from KERNEL, ordinal 0 of USER, which is not found, and
  // the name USER from USER itself, which is shown with "?" for its ordinal.
  code.relocations = {{3, 1, 0, 1, 1, ""}, {3, 2, 4, 2, 0, "GetVersion"}, {3, 1, 8, 1, 0, ""},
                      {3, 2, 12, 1, 0, "USER"}};
  def.segments = {code};
  WriteBytes(File("QBSYS.EXE"), BuildNe(def));
  // Written only after the first run has closed, because closing saves that run's own preferences.
  SetImportsPreference(1);
  QuenbarRun program;
  ASSERT_TRUE(program.Start(QuenbarExe(), File("QBSYS.EXE")));
  EXPECT_EQ(program.Rows(), (std::vector<std::string>{"1.-.MESSAGEBOX\tUSER", "3.-.GetVersion\tKERNEL",
                                                      "0.-.<< Not Found >>\tUSER", "?.-.USER\tUSER"}));
  EXPECT_EQ(program.Data(0), 1 | kByOrdinal);
  EXPECT_EQ(program.Data(1), 3 | kByName);
  EXPECT_EQ(program.Close(), 0u);
}

TEST_F(QuenbarProgram, FunctionReportAndNotepad) {
  // The stub takes Notepad's place and logs its command line, so the test can see what was started
  // without a real editor opening.
  CopyFileA(kStub.c_str(), App("NOTEPAD.EXE").c_str(), FALSE);
  const std::string report = File("functions.rpt");
  DeleteFileA(report.c_str());
  QuenbarRun quenbar;
  ASSERT_TRUE(quenbar.Start(QuenbarExe(), File("QBMAIN.EXE")));
  Seen seen;
  std::vector<std::string> prefilled;
  DialogWatcher boxes([&](HWND dialog) {
    seen.Add(dialog);
    if (TextOf(dialog) == "Create Report") {
      // The name is read before AnswerFileDialog replaces it; the dialog should offer only the
      // pattern.
      prefilled.push_back(FileDialogName(dialog));
      AnswerFileDialog(dialog, report, IDOK);
    } else {
      PressButton(dialog, IDYES);
    }
  }, quenbar.id());
  quenbar.Command(515);
  // The stub runs on its own, so its log may appear some time after the command has returned.
  ASSERT_TRUE(WaitFor([&] { return Starts(App("NOTEPAD.EXE")).size() == 1; }));
  EXPECT_EQ(Starts(App("NOTEPAD.EXE"))[0], "NOTEPAD " + report);
  EXPECT_EQ(seen.Captions(), (std::vector<std::string>{"Create Report", "Function Report"}));
  EXPECT_EQ(seen.Texts()[1], "Would you like to see the report?");
  EXPECT_EQ(prefilled, std::vector<std::string>{"*.rpt"});
  EXPECT_EQ(Lines(ReadText(report)), FixtureReport(File("QBMAIN.EXE")));
  // Text-mode line ends.
  EXPECT_NE(ReadText(report).find("Quenlit Report\r\n"), std::string::npos);
  EXPECT_EQ(quenbar.Close(), 0u);
}

// The modules a program needs are searched from the program's own folder,
// whatever folder is current: when it is started from another folder (with
// its full path or a relative one), after a report was saved into another
// folder, on Refresh, in the printout and from the recent-file list.
TEST_F(QuenbarProgram, SuppliersAreFoundBesideTheFileFromAnyFolder) {
  // The printer gets this path without its first two characters, the drive letter and colon.
  const std::string spool =
      std::string(TV_BINARY_DIR) + "/quenbar_beside_" + std::to_string(GetCurrentProcessId()) + ".ps";
  std::string error;
  ASSERT_TRUE(InstallTestPrinter(spool.substr(2), &error)) << error;
  CopyFileA(kStub.c_str(), App("VELBAR.EXE").c_str(), FALSE);
  const std::string reports = *root + "\\reports";
  CreateDirectoryA(reports.c_str(), nullptr);
  const std::string report = reports + "\\functions.rpt";
  const std::string program = File("QBMAIN.EXE");
  SetCurrentDirectoryA(root->c_str());  // no module lies here
  // The second start is relative to the folder that quenbar inherits from this process; both must
  // end in the same full path in the status bar and the report.
  for (const std::string& start : {program, std::string("files\\QBMAIN.EXE")}) {
    SCOPED_TRACE(start);
    DeleteFileA(report.c_str());
    SetImportsPreference(1);
    QuenbarRun quenbar;
    ASSERT_TRUE(quenbar.Start(QuenbarExe(), start));
    EXPECT_EQ(quenbar.Rows(), kFixtureImports);
    EXPECT_EQ(quenbar.Status(), " 5 Imports for " + program);

    std::string printed;
    DialogWatcher boxes([&](HWND dialog) {
      const std::string caption = TextOf(dialog);
      if (caption == "Create Report") {
        AnswerFileDialog(dialog, report, IDOK);
      } else if (caption == "Print") {  // the report as it goes to the printer
        // The print file is removed once printing ends, so it is read while the Print dialog is
        // open. Cancelling then keeps anything from going to the printer.
        printed = ReadText("C:\\VZPRTFIL.TMP");
        PressButton(dialog, IDCANCEL);
      } else {
        PressButton(dialog, caption == "Function Report" ? IDNO : IDOK);
      }
    }, quenbar.id());
    quenbar.Command(515);
    EXPECT_EQ(Lines(ReadText(report)), FixtureReport(program));
    // Refresh comes after the report was saved into another folder, so it would miss the modules
    // if the listing relied on the current folder.
    quenbar.Command(527);
    EXPECT_EQ(quenbar.Rows(), kFixtureImports);
    quenbar.Command(516);
    EXPECT_EQ(Lines(printed), FixtureReport(program));
    quenbar.Select(0);  // velbar on QBLIB, found beside the program
    quenbar.Command(523);
    ASSERT_TRUE(WaitFor([&] { return Starts(App("VELBAR.EXE")).size() == 1; }));
    EXPECT_EQ(Lower(Starts(App("VELBAR.EXE"))[0]), Lower("VELBAR.EXE " + File("QBLIB.DLL")));
    quenbar.Command(511);  // the recent-file list
    EXPECT_EQ(quenbar.Rows(), kFixtureImports);
    // An exact list of captions also proves that no box about a missing module came up in any of
    // these steps.
    EXPECT_EQ(boxes.Captions(), (std::vector<std::string>{"Create Report", "Function Report", "Print"}));
    EXPECT_EQ(quenbar.Close(), 0u);
    SetCurrentDirectoryA(root->c_str());
    // The next pass expects exactly one logged start again.
    DeleteFileA((App("VELBAR.EXE") + ".log").c_str());
  }
  DeleteFileA(spool.c_str());
}

TEST_F(QuenbarProgram, PrintsTheReportAndLeavesNoPrintFile) {
  const std::string spool =
      std::string(TV_BINARY_DIR) + "/quenbar_print_" + std::to_string(GetCurrentProcessId()) + ".ps";
  std::string error;
  ASSERT_TRUE(InstallTestPrinter(spool.substr(2), &error)) << error;
  DeleteFileA(spool.c_str());
  // This test overwrites its program later on, so it works on a copy and leaves QBMAIN.EXE whole
  // for the others.
  const std::string main = File("QBPRINT.EXE");
  WriteBytes(main, FixtureProgram());
  QuenbarRun quenbar;
  ASSERT_TRUE(quenbar.Start(QuenbarExe(), main));
  Seen seen;
  DialogWatcher boxes([&](HWND dialog) {
    seen.Add(dialog);
    PressButton(dialog, IDOK);
  }, quenbar.id());
  quenbar.Command(516);
  EXPECT_EQ(seen.Captions(), std::vector<std::string>{"Print"});
  // Spooling goes on after the command has returned, so the test waits for the first page.
  EXPECT_TRUE(WaitFor([&] { return CountPostScriptPages(spool) >= 1; }));
  EXPECT_FALSE(Exists("C:\\VZPRTFIL.TMP"));
  EXPECT_EQ(quenbar.Status(), " Report spooled to printer.");

  // The file is no module any more when the report is written: the
  // partial report is not printed and not left behind.
  WriteBytes(main, Bytes{'M', 'Z', 0, 0});
  quenbar.Command(516);
  // Three texts in all: the first belongs to the Print dialog of the good report, the other two to
  // the failed one.
  ASSERT_TRUE(WaitFor([&] { return seen.Texts().size() == 3; }));
  EXPECT_EQ(seen.Texts()[1], "Bad file image pointer encountered!");
  EXPECT_EQ(seen.Texts()[2], "An error has occurred retrieving exported functions.");
  EXPECT_FALSE(Exists("C:\\VZPRTFIL.TMP"));
  EXPECT_EQ(quenbar.Close(), 0u);
  DeleteFileA(spool.c_str());
}

TEST_F(QuenbarProgram, StartsVelbarAndASecondQuenbarOnAnImportedModule) {
  CopyFileA(kStub.c_str(), App("VELBAR.EXE").c_str(), FALSE);
  SetImportsPreference(1);
  QuenbarRun quenbar;
  ASSERT_TRUE(quenbar.Start(QuenbarExe(), File("QBMAIN.EXE")));
  Seen seen;
  DialogWatcher boxes([&](HWND box) {
    seen.Add(box);
    PressButton(box, IDOK);
  }, quenbar.id());
  // With no row selected the command must ask for a selection. Row 4 then fails in the module
  // search instead, once for velbar and once for the second quenbar.
  quenbar.Select(-1);
  quenbar.Command(523);
  quenbar.Select(4);  // QBMISS: nowhere
  quenbar.Command(523);
  quenbar.Command(536);
  ASSERT_TRUE(WaitFor([&] { return seen.Texts().size() == 3; }));
  EXPECT_EQ(seen.Texts(), (std::vector<std::string>{"Please select a module from the list.",
                                                    "Module cannot be found!", "Module cannot be found!"}));
  // None of the refused commands may have started velbar.
  EXPECT_FALSE(Exists(App("VELBAR.EXE") + ".log"));

  // The module's path, as the search found it, follows velbar's own.
  char library[MAX_PATH] = "QBLIB";
  // The search replaces the module name in library with a path. It runs in this process, whose
  // current folder is the one quenbar inherited, so both should find the same file; a negative
  // result means that nothing was found.
  ASSERT_GE(VrmGetFileFromModule(library, 0), 0);
  quenbar.Select(0);
  quenbar.Command(523);
  ASSERT_TRUE(WaitFor([&] { return Starts(App("VELBAR.EXE")).size() == 1; }));
  EXPECT_EQ(Starts(App("VELBAR.EXE"))[0], std::string("VELBAR.EXE ") + library);
  quenbar.Command(521);  // in exports mode: the open file
  quenbar.Command(523);
  // The log grows with each start, so the second one is entry 1.
  ASSERT_TRUE(WaitFor([&] { return Starts(App("VELBAR.EXE")).size() == 2; }));
  EXPECT_EQ(Starts(App("VELBAR.EXE"))[1], "VELBAR.EXE " + File("QBMAIN.EXE"));

  // A second quenbar from quenbar's own path, which holds a blank: unquoted,
  // the start would run "app.exe" beside the folder "app x".
  const std::string decoy = *root + "\\app.exe";
  // Lies exactly where a path cut at its first blank would point; its log must not exist
  // afterwards.
  CopyFileA(kStub.c_str(), decoy.c_str(), FALSE);
  quenbar.Command(520);
  quenbar.Select(2);
  quenbar.Command(536);
  HWND second = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    second = OtherQuenbar(quenbar.id());
    // The window can be seen before its file is loaded; a title with more than the program's name
    // shows that loading is done.
    return second && TextOf(second) != "Quenlit";
  }));
  EXPECT_EQ(Lower(TextOf(second)), "quenlit - qblib.dll");
  EXPECT_FALSE(Exists(decoy + ".log"));
  DWORD secondProcess = 0;
  GetWindowThreadProcessId(second, &secondProcess);
  EXPECT_NE(secondProcess, quenbar.id());
  PostMessageW(second, WM_CLOSE, 0, 0);
  // This process was started by quenbar and not by the test, so its end has to be awaited here:
  // until then it could still save settings or hold its files. If it has already ended,
  // OpenProcess may fail and there is nothing to wait for.
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, secondProcess);
  if (process) {
    WaitForSingleObject(process, 15000);
    CloseHandle(process);
  }
  // Still the three messages from the start, so none of the later commands complained.
  EXPECT_EQ(seen.Texts().size(), 3u);
  EXPECT_EQ(quenbar.Close(), 0u);
}

TEST_F(QuenbarProgram, VelbarFindsQuenbarBesideIt) {
  // The real velbar, not the stub, lies beside quenbar here, because its own search for quenbar is
  // under test.
  CopyFileA((kBin + "\\velbar.exe").c_str(), App("velbar.exe").c_str(), FALSE);
  ProgramRun velbar("VelmoraWndClass95");
  ASSERT_TRUE(velbar.Start(App("velbar.exe"), File("QBMAIN.EXE")));
  Seen seen;
  DialogWatcher boxes([&](HWND box) {
    seen.Add(box);
    // Cancels a box should one come up, so that the test does not hang; the check of the captions
    // below then reports it.
    PressButton(box, IDCANCEL);
  }, velbar.id());
  velbar.Select(1);  // QBLIB
  velbar.Command(232);
  HWND started = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    // This test runs no quenbar of its own, so no process is excluded.
    started = OtherQuenbar(0);
    return started && TextOf(started) != "Quenlit";
  }));
  EXPECT_EQ(Lower(TextOf(started)), "quenlit - qblib.dll");
  EXPECT_TRUE(seen.Captions().empty());  // found without asking
  PostMessageW(started, WM_CLOSE, 0, 0);
  EXPECT_EQ(velbar.Close(), 0u);
  DeleteFileA(App("velbar.exe").c_str());
}

}  // namespace
