// ramsbar run as a program, the way a person uses it: beside programs that
// hold fixture libraries loaded, driven through its commands and read back
// through its windows, its registry settings and the files it writes.
#include <gtest/gtest.h>
#include <windows.h>

#include <tlhelp32.h>

#include <string>
#include <vector>

#include "velcore.h"
#include "win_dialog_watcher.h"
#include "win_program_run.h"
#include "win_test_printer.h"
#include "win_test_util.h"

namespace {

const std::string kBin = Backslashes(TV_BIN_DIR);
const std::string kFixtures = Backslashes(RB_FIXTURE_DIR);
const std::string kStub = Backslashes(RB_STUB_EXE);

const char kRamsolt[] = "Software\\Tobrin Software Ltd\\Ramsolt\\4.70";
const std::string kPreferences = std::string(kRamsolt) + "\\Preferences";

void ClearSettings() {
  for (const char* product : {kRamsolt, "Software\\Tobrin Software Ltd\\Quenlit\\4.70",
                              "Software\\Tobrin Software Ltd\\Velmora\\4.70"})
    RegDeleteTreeA(HKEY_CURRENT_USER, product);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kRamsolt);
}

Value Preference(const char* name) { return ReadValue(HKEY_CURRENT_USER, kPreferences, name); }

// A module of a process as the platform's snapshot gives it.
bool FindModule(DWORD process, const std::string& name, MODULEENTRY32* found) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  MODULEENTRY32 module;
  module.dwSize = sizeof module;
  bool seen = false;
  for (BOOL more = Module32First(snapshot, &module); more && !seen; more = Module32Next(snapshot, &module))
    seen = lstrcmpiA(module.szModule, name.c_str()) == 0;
  CloseHandle(snapshot);
  if (seen && found) *found = module;
  return seen;
}

// A process of the fixture program that holds one library loaded.
class Holder {
 public:
  Holder(const std::string& library, const std::string& moduleName) {
    std::string line = "\"" + kFixtures + "\\rbhold.exe\" " + library;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    started = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process_) &&
              WaitFor([&] { return FindModule(process_.dwProcessId, moduleName, &module); });
  }
  ~Holder() {
    if (!process_.hProcess) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, 5000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  bool started = false;
  MODULEENTRY32 module = {};  // the held library in the holder's process

 private:
  PROCESS_INFORMATION process_ = {};
};

class RamsbarRun : public ProgramRun {
 public:
  RamsbarRun() : ProgramRun("RamsoltMemWndClass95") {}
  std::string Status() const { return TextOf(Child(663)); }
  // The row of a module name (any case), or -1.
  int Find(const std::string& name) const {
    for (int i = 0; i < Count(); ++i)
      if (lstrcmpiA(Row(i).c_str(), name.c_str()) == 0) return i;
    return -1;
  }
};

std::string Caption(int count) {
  return " " + std::to_string(count) + " Modules listed (with Usage Count and Full Path):";
}

class RamsbarProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    root = new std::string(std::string(temp) + "rbprog" + std::to_string(GetCurrentProcessId()));
    CreateDirectoryA(root->c_str(), nullptr);
    for (const char* sub : {"app", "held", "side"}) CreateDirectoryA((*root + "\\" + sub).c_str(), nullptr);
    for (const char* file : {"ramsbar.exe", "velcore.dll"}) {
      CopyFileA((kBin + "\\" + file).c_str(), App(file).c_str(), FALSE);
      CopyFileA((kBin + "\\" + file).c_str(), (*root + "\\side\\" + file).c_str(), FALSE);
    }
    CopyFileA((kBin + "\\velbar.exe").c_str(), (*root + "\\side\\velbar.exe").c_str(), FALSE);
    // The held library under an extension no filter names by chance, and
    // a second copy whose file goes away while it is held.
    CopyFileA((kFixtures + "\\rbfixa.dll").c_str(), Held("RBFIXA.QZX").c_str(), FALSE);
    CopyFileA((kFixtures + "\\rbfixa.dll").c_str(), Held("RBGONE.QZX").c_str(), FALSE);
    CopyFileA((kFixtures + "\\rbfixc.dll").c_str(), Held("RBFIXC.DLL").c_str(), FALSE);
    WriteBytes(Held("NOTLIB.DLL"), "not a library", 13);
  }
  static void TearDownTestSuite() {
    RemoveFolderTree(*root);
    delete root;
  }
  void SetUp() override {
    ClearSettings();
    for (std::string stub : {App("QUENBAR.EXE"), App("VELBAR.EXE"), App("NOTEPAD.EXE")}) {
      DeleteFileA(stub.c_str());
      DeleteFileA((stub + ".log").c_str());
    }
  }
  void TearDown() override { ClearSettings(); }

  static std::string App(const std::string& name) { return *root + "\\app\\" + name; }
  static std::string Held(const std::string& name) { return *root + "\\held\\" + name; }
  static std::string RamsbarExe() { return App("ramsbar.exe"); }

  static std::string* root;
};
std::string* RamsbarProgram::root;

TEST_F(RamsbarProgram, ListsFiltersReportsAndPrintsTheModulesOfEveryProcess) {
  Holder held(Held("RBFIXA.QZX"), "rbfixa.qzx");
  ASSERT_TRUE(held.started);
  // A module whose file is no longer where it was loaded from.
  Holder gone(Held("RBGONE.QZX"), "rbgone.qzx");
  ASSERT_TRUE(gone.started);
  ASSERT_TRUE(MoveFileA(Held("RBGONE.QZX").c_str(), Held("RBGONE.OLD").c_str()));

  RamsbarRun ramsbar;
  ASSERT_TRUE(ramsbar.Start(RamsbarExe(), "ignored.dll"));
  EXPECT_EQ(ramsbar.Title(), "Ramsolt");
  std::vector<std::string> rows = ramsbar.Rows();
  ASSERT_GT(rows.size(), 10u);
  EXPECT_EQ(ramsbar.Caption(), Caption(static_cast<int>(rows.size())));
  for (size_t i = 1; i < rows.size(); ++i)  // sorted, every name once
    EXPECT_LT(lstrcmpiA(rows[i - 1].c_str(), rows[i].c_str()), 0) << rows[i - 1] << " " << rows[i];
  EXPECT_GE(ramsbar.Find("rbfixa.qzx"), 0);
  EXPECT_GE(ramsbar.Find("kernel32.dll"), 0);
  EXPECT_GE(ramsbar.Find("ramsbar.exe"), 0);

  // The filter keeps the odd extension and drops the rest.
  Seen seen;
  std::string reportPath = *root + "\\held\\memory.rpt";
  DialogWatcher boxes([&](HWND dialog) {
    seen.Add(dialog);
    std::string caption = TextOf(dialog);
    if (caption == "Filter Modules") {
      SendMessageW(GetDlgItem(dialog, 2010), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"qzx"));
      PressButton(dialog, IDOK);
    } else if (caption == "Create Report") {
      AnswerFileDialog(dialog, reportPath, IDOK);
    } else if (caption == "Memory Report") {
      PressButton(dialog, IDNO);
    } else {
      PressButton(dialog, IDOK);
    }
  }, ramsbar.id());
  ramsbar.Command(431);
  EXPECT_EQ(ramsbar.Rows(), (std::vector<std::string>{held.module.szModule, gone.module.szModule}));
  EXPECT_EQ(ramsbar.Caption(), Caption(2));

  // The report: the held library with its file's date, size and versions;
  // the module whose file is gone is counted but not listed.
  ramsbar.Command(427);
  ASSERT_TRUE(WaitFor([&] { return seen.Captions().size() == 3; }));
  EXPECT_EQ(seen.Captions()[2], "Memory Report");
  EXPECT_EQ(seen.Texts()[2], "Would you like to see the report?");
  const MODULEENTRY32& module = held.module;
  char date[16] = {}, time[16] = {}, attributes[64] = {};
  DWORD size = 0;
  ASSERT_TRUE(VrmGetDateTimeSize(module.szExePath, date, time, &size, attributes));
  WIN32_FILE_ATTRIBUTE_DATA file;
  ASSERT_TRUE(GetFileAttributesExA(Held("RBFIXA.QZX").c_str(), GetFileExInfoStandard, &file));
  EXPECT_EQ(size, file.nFileSizeLow);
  char line[1024];
  std::string name = module.szModule;
  name.erase(name.find_last_of('.'));  // the extension
  std::snprintf(line, sizeof line, " %12s  %s  %s  %9lu  %11s  %11s  %s (%d)", name.c_str(), date, time,
                static_cast<unsigned long>(size), "5.6.7.8 built on a long afternoon in la", "5.6",
                module.szExePath, static_cast<int>(module.GlblcntUsage));
  const std::string equals(87, '='), dashes(87, '-');
  std::vector<std::string> expected = {
      equals,
      "                       Ramsolt Report",
      equals,
      "",
      "     Module      Date     Time       Size     File Ver     Prod Ver  Filename (Usage Count)",
      dashes,
      line,
      dashes,
      "",
      " 2 modules listed.",
      "",
  };
  EXPECT_EQ(Lines(ReadText(reportPath)), expected);

  // Printed on the test printer, by its own command.
  const std::string spool =
      std::string(TV_BINARY_DIR) + "/ramsbar_print_" + std::to_string(GetCurrentProcessId()) + ".ps";
  std::string error;
  ASSERT_TRUE(InstallTestPrinter(spool.substr(2), &error)) << error;
  DeleteFileA(spool.c_str());
  ramsbar.Command(428);
  EXPECT_EQ(seen.Captions().back(), "Print");
  EXPECT_TRUE(WaitFor([&] { return CountPostScriptPages(spool) >= 1; }));
  EXPECT_FALSE(Exists("C:\\VZPRTFIL.TMP"));
  EXPECT_EQ(ramsbar.Status(), " Report spooled to printer.");
  DeleteFileA(spool.c_str());

  // The stored filter keeps the case it was typed in.
  EXPECT_EQ(ramsbar.Close(), 0u);
  EXPECT_STREQ(Preference("Filter").bytes.c_str(), "qzx");
  EXPECT_EQ(Preference("Filter").type, DWORD(REG_SZ));
}

TEST_F(RamsbarProgram, LoadAndUnload) {
  // Another process holds one library at the address where ramsbar loads
  // the other: the same handle value names a different module in each.
  Holder held(Held("RBFIXA.QZX"), "rbfixa.qzx");
  ASSERT_TRUE(held.started);
  RamsbarRun ramsbar;
  ASSERT_TRUE(ramsbar.Start(RamsbarExe(), ""));
  Seen seen;
  std::vector<std::string> prefilled;
  std::vector<std::string> load = {Held("RBFIXC.DLL"), Held("NOTLIB.DLL")};
  int answer = IDNO;
  bool noIsDefault = false;
  DialogWatcher boxes([&](HWND dialog) {
    seen.Add(dialog);
    std::string caption = TextOf(dialog);
    if (caption == "Load Executable") {
      prefilled.push_back(FileDialogName(dialog));
      AnswerFileDialog(dialog, load.front(), IDOK);
      load.erase(load.begin());
    } else if (caption == "Warning") {
      noIsDefault = (GetWindowLongW(GetDlgItem(dialog, IDNO), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
      PressButton(dialog, answer);
    } else {
      PressButton(dialog, IDOK);
    }
  }, ramsbar.id());

  ramsbar.Select(-1);
  ramsbar.Command(426);
  ASSERT_TRUE(WaitFor([&] { return seen.Texts().size() == 1; }));
  EXPECT_EQ(seen.Texts()[0], "Please select a module from the list.");

  ramsbar.Command(425);
  ASSERT_TRUE(WaitFor([&] { return ramsbar.Find("rbfixc.dll") >= 0; }));
  EXPECT_EQ(prefilled, std::vector<std::string>{"*.dll"});
  MODULEENTRY32 loaded;
  ASSERT_TRUE(FindModule(ramsbar.id(), "rbfixc.dll", &loaded));
  ASSERT_EQ(loaded.hModule, held.module.hModule);
  ramsbar.Command(425);  // a file that is no library
  ASSERT_TRUE(WaitFor([&] { return seen.Texts().size() == 4; }));
  EXPECT_EQ(seen.Captions()[3], "Error");
  EXPECT_EQ(seen.Texts()[3], "Load failed!");

  // Modules that only the holder holds are not ramsbar's to release: the
  // held library's row carries the holder's handle, which in ramsbar names
  // the library ramsbar loaded (that one stays loaded), and the holder's
  // program sits where ramsbar's own does. A module that ramsbar imports
  // stays loaded however often it is released. Each time ramsbar says that
  // the unload failed.
  answer = IDYES;
  for (const char* module : {"rbfixa.qzx", "rbhold.exe", "kernel32.dll"}) {
    SCOPED_TRACE(module);
    const size_t before = seen.Captions().size();
    ramsbar.Select(ramsbar.Find(module));
    ramsbar.Command(426);
    ASSERT_TRUE(WaitFor([&] { return seen.Captions().size() == before + 2; }));
    EXPECT_EQ(seen.Captions()[before], "Warning");
    EXPECT_EQ(seen.Captions()[before + 1], "Error");
    EXPECT_EQ(seen.Texts()[before + 1], "Unload failed!");
    EXPECT_GE(ramsbar.Find(module), 0);
  }
  EXPECT_TRUE(FindModule(ramsbar.id(), "rbfixc.dll", nullptr));
  EXPECT_GE(ramsbar.Find("rbfixc.dll"), 0);

  // No changes nothing; Yes unloads it, however high its usage count reads,
  // without a word.
  answer = IDNO;
  ramsbar.Select(ramsbar.Find("rbfixc.dll"));
  ramsbar.Command(426);
  ASSERT_EQ(seen.Captions().size(), 11u);
  EXPECT_TRUE(FindModule(ramsbar.id(), "rbfixc.dll", nullptr));
  answer = IDYES;
  ramsbar.Select(ramsbar.Find("rbfixc.dll"));
  ramsbar.Command(426);
  ASSERT_TRUE(WaitFor([&] { return ramsbar.Find("rbfixc.dll") < 0; }));
  EXPECT_FALSE(FindModule(ramsbar.id(), "rbfixc.dll", nullptr));
  EXPECT_TRUE(FindModule(ramsbar.id(), "kernel32.dll", nullptr));
  Sleep(200);
  EXPECT_EQ(seen.Captions().size(), 12u);

  EXPECT_EQ(seen.Captions()[4], "Warning");
  EXPECT_EQ(seen.Texts()[4],
            "Warning: Unloading modules can be dangerous and can cause crashes and/or data loss.\n\n"
            "Tobrin Software Ltd. cannot be held responsible for any damage incurred by this action.\n\n"
            "Continue to unload?");
  EXPECT_TRUE(noIsDefault);
  EXPECT_EQ(ramsbar.Close(), 0u);
}

TEST_F(RamsbarProgram, FilterIsStoredWhateverTheWindowState) {
  // The longest filter the dialog takes comes back whole.
  const std::string longest = "DLL;" + std::string(195, 'X') + "E";
  ASSERT_EQ(longest.size(), 200u);
  struct State {
    int show;
    BYTE maxMin;
    std::string filter;
  } states[] = {{SW_SHOWNORMAL, 1, longest}, {SW_MINIMIZE, 2, "exe;Dll"}, {SW_MAXIMIZE, 3, "OCX"}};
  for (const State& state : states) {
    SCOPED_TRACE(state.filter);
    WriteString(kPreferences, "Filter", state.filter);
    RamsbarRun ramsbar;
    ASSERT_TRUE(ramsbar.Start(RamsbarExe(), ""));
    // Whatever is stored now comes from the close.
    RegDeleteKeyValueA(HKEY_CURRENT_USER, kPreferences.c_str(), "Filter");
    ShowWindow(ramsbar.window, state.show);
    ramsbar.Command(0);
    EXPECT_EQ(ramsbar.Close(), 0u);
    EXPECT_STREQ(Preference("Filter").bytes.c_str(), state.filter.c_str());
    EXPECT_EQ(Preference("MaxMin").bytes, std::string(1, static_cast<char>(state.maxMin)));
  }
  // No filter: the one-byte form, read back as empty (every module).
  RegDeleteTreeA(HKEY_CURRENT_USER, kPreferences.c_str());
  {
    RamsbarRun ramsbar;
    ASSERT_TRUE(ramsbar.Start(RamsbarExe(), ""));
    EXPECT_EQ(ramsbar.Close(), 0u);
  }
  EXPECT_EQ(Preference("Filter").type, DWORD(REG_BINARY));
  EXPECT_EQ(Preference("Filter").bytes, std::string(1, '\0'));
  RamsbarRun ramsbar;
  ASSERT_TRUE(ramsbar.Start(RamsbarExe(), ""));
  EXPECT_GE(ramsbar.Find("kernel32.dll"), 0);
  EXPECT_GE(ramsbar.Find("ramsbar.exe"), 0);
  EXPECT_EQ(ramsbar.Close(), 0u);
}

TEST_F(RamsbarProgram, StartsQuenbarAndVelbarOnTheSelectedModule) {
  CopyFileA(kStub.c_str(), App("QUENBAR.EXE").c_str(), FALSE);
  CopyFileA(kStub.c_str(), App("VELBAR.EXE").c_str(), FALSE);
  Holder held(Held("RBFIXA.QZX"), "rbfixa.qzx");
  ASSERT_TRUE(held.started);
  RamsbarRun ramsbar;
  ASSERT_TRUE(ramsbar.Start(RamsbarExe(), ""));
  Seen seen;
  DialogWatcher boxes([&](HWND dialog) {
    seen.Add(dialog);
    PressButton(dialog, IDOK);
  }, ramsbar.id());
  ramsbar.Select(-1);
  ramsbar.Command(440);
  ASSERT_TRUE(WaitFor([&] { return seen.Texts().size() == 1; }));
  EXPECT_EQ(seen.Texts()[0], "Please select a module from the list.");

  ramsbar.Select(ramsbar.Find("rbfixa.qzx"));
  ramsbar.Command(438);
  ramsbar.Command(440);
  ASSERT_TRUE(WaitFor([&] { return Starts(App("QUENBAR.EXE")).size() == 1 && Starts(App("VELBAR.EXE")).size() == 1; }));
  EXPECT_EQ(Starts(App("QUENBAR.EXE"))[0], std::string("QUENBAR.EXE ") + held.module.szExePath);
  EXPECT_EQ(Starts(App("VELBAR.EXE"))[0], std::string("VELBAR.EXE ") + held.module.szExePath);
  EXPECT_EQ(seen.Captions().size(), 1u);  // no locate dialog
  EXPECT_EQ(ramsbar.Close(), 0u);
}

TEST_F(RamsbarProgram, VelbarStartsRamsbarLyingBesideIt) {
  ProgramRun velbar("VelmoraWndClass95");
  ASSERT_TRUE(velbar.Start(*root + "\\side\\velbar.exe", ""));
  DialogWatcher boxes(nullptr, velbar.id());  // no locate dialog is expected
  velbar.Command(231);
  HWND ramsbar = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (ramsbar = ProgramRun::FindMain(0, "RamsoltMemWndClass95")) != nullptr; }));
  EXPECT_TRUE(boxes.Captions().empty());
  DWORD process = 0;
  GetWindowThreadProcessId(ramsbar, &process);
  HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process);
  PostMessageW(ramsbar, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(handle, 30000), WAIT_OBJECT_0);
  CloseHandle(handle);
  EXPECT_EQ(velbar.Close(), 0u);
}

}  // namespace
