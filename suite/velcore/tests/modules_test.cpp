// Module-dependency discovery over fixture files on disk, the module kinds,
// the name resolver and the loaded-module lookup.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "image_builder.h"
#include "test_util.h"
#include "velcore.h"
#include "win_dialog_watcher.h"

namespace {

using namespace imagebuilder;

// Brings a path to its short form in lower case, so that long, short and differently cased
// spellings of one file compare equal.
std::string SameFile(const std::string& path) { return Lower(ShortPath(path)); }

std::string CurrentFolder() {
  char folder[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, folder);
  return folder;
}

// A program importing two fixture libraries and a missing one, naming one of
// them and another missing library as ".DLL" texts too.
class Modules : public ::testing::Test {
 protected:
  // The folder is made once and shared by the suite's tests. Files that a test writes into it stay
  // for the tests that follow, so they need names of their own.
  static void SetUpTestSuite() {
    folder = new FixtureFolder("mods");
    CopyFileA(FixtureModule("vcfixa.dll").c_str(), (*folder / "VCFIXA.DLL").c_str(), FALSE);
    CopyFileA(FixtureModule("vcfixb.dll").c_str(), (*folder / "VCFIXB.DLL").c_str(), FALSE);
    PeOptions main = Imports({"VCFIXA.dll", "VCFIXB.dll", "VCMISS.dll"});
    // The spaces keep the first name apart from the bytes before it. "VCFIXA.DLL" repeats an
    // import, "VCOPT.DLL" occurs only as text, and "%s.DLL" is a format string that must not
    // become a row.
    main.tail = std::string(64, ' ') + "VCFIXA.DLL  VCOPT.DLL  %s.DLL ";
    WriteBytes(*folder / "VCMAIN.EXE", PeFile(main));
  }
  static void TearDownTestSuite() { delete folder; }
  static FixtureFolder* folder;
};
FixtureFolder* Modules::folder;

TEST_F(Modules, ProgramRowsKindsAndMarks) {
  ListBox list;
  std::string path = *folder / "VCMAIN.EXE";
  // Moves away from the fixture folder, so that the libraries must be found through the examined
  // file's path and the last check can show that the current folder changed.
  SetCurrentDirectoryA("C:\\");
  // The result counts the three imports only. The list has five rows: the program itself, the
  // imports and one optional module.
  EXPECT_EQ(VrmGetAllModules(list, path.c_str(), 1 | VRM_MODULES_OPTIONAL), 3);
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Text(0), path);  // as the caller gave it
  EXPECT_EQ(SameFile(list.Text(1)), SameFile(*folder / "VCFIXA.DLL"));
  EXPECT_EQ(SameFile(list.Text(2)), SameFile(*folder / "VCFIXB.DLL"));
  // A module that is not found keeps its bare name without the extension, while a found one is
  // shown with its path.
  EXPECT_EQ(list.Text(3), "VCMISS");
  EXPECT_EQ(list.Text(4), "VCOPT");
  // The item data joins the module's kind with flags. The program is 2, the libraries are 3 and
  // modules not found are 11; the first flag goes to the row after the program, not to the
  // program's own.
  EXPECT_EQ(list.Data(0), DWORD(2 | VRM_ITEM_COMPULSORY));
  EXPECT_EQ(list.Data(1), DWORD(3 | VRM_ITEM_COMPULSORY | VRM_ITEM_FIRST));
  EXPECT_EQ(list.Data(2), DWORD(3 | VRM_ITEM_COMPULSORY));
  EXPECT_EQ(list.Data(3), DWORD(11 | VRM_ITEM_COMPULSORY));
  EXPECT_EQ(list.Data(4), DWORD(11 | VRM_ITEM_LAST));  // optional, the last row
  // The examined file's folder stays current.
  EXPECT_EQ(SameFile(CurrentFolder()), SameFile(folder->path()));
}

TEST_F(Modules, WithoutOptionalModulesTheLastImportIsLast) {
  ListBox list;
  EXPECT_EQ(VrmGetAllModules(list, (*folder / "VCMAIN.EXE").c_str(), 1), 3);
  ASSERT_EQ(list.Count(), 4);
  // Without the optional row, the last flag falls on the missing import, next to its compulsory
  // flag.
  EXPECT_EQ(list.Data(3), DWORD(11 | VRM_ITEM_COMPULSORY | VRM_ITEM_LAST));
}

TEST_F(Modules, MissingFileAndRefusedFilesGiveMinusOne) {
  ListBox list;
  list.Add("old row");
  DialogWatcher watcher;  // answers any box, so that none can block
  EXPECT_EQ(VrmGetAllModules(list, (*folder / "NOSUCH.EXE").c_str(), 1), -1);
  // The old row is gone although the call failed, so the list is cleared before the file is
  // examined.
  EXPECT_EQ(list.Count(), 0);
  WriteBytes(*folder / "VXD.EXE", WithHeaderWord("LE"));
  EXPECT_EQ(VrmGetAllModules(list, (*folder / "VXD.EXE").c_str(), 1 | VRM_MODULES_QUIET), -1);
  // This also shows that the missing file above raised no box, although that call was not quiet.
  EXPECT_TRUE(watcher.Captions().empty());  // quiet: no message
  EXPECT_EQ(VrmGetAllModules(list, (*folder / "VXD.EXE").c_str(), 1), -1);
  Sleep(300);
  EXPECT_EQ(watcher.Captions(), std::vector<std::string>{"Information"});
}

// The module name KERNEL differs from its file name krnl386.exe, so the lookup has to translate
// it. USER is found in the system folder as well, and the unknown module keeps its name.
TEST_F(Modules, KernelIsTheSystemsKrnl386) {
  NeOptions ne;
  ne.modules = {"KERNEL", "USER", "NOSUCH16"};
  WriteBytes(*folder / "VC16.EXE", NeFile(ne));
  ListBox list;
  EXPECT_EQ(VrmGetAllModules(list, (*folder / "VC16.EXE").c_str(), 1), 3);
  ASSERT_EQ(list.Count(), 4);
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  EXPECT_EQ(list.Data(0), DWORD(0 | VRM_ITEM_COMPULSORY));
  EXPECT_EQ(SameFile(list.Text(1)), SameFile(std::string(system) + "\\krnl386.exe"));
  EXPECT_EQ(list.Data(1), DWORD(0 | VRM_ITEM_COMPULSORY | VRM_ITEM_FIRST));
  EXPECT_EQ(SameFile(list.Text(2)), SameFile(std::string(system) + "\\user.exe"));
  EXPECT_EQ(list.Text(3), "NOSUCH16");
  EXPECT_EQ(list.Data(3), DWORD(11 | VRM_ITEM_COMPULSORY | VRM_ITEM_LAST));
}

// Loads a second copy of VCFIXB from another folder. The loaded copy must win over the one beside
// the program, while VCFIXA, which is not loaded, still comes from the program's folder.
TEST_F(Modules, LoadedModuleIsFoundBeforeTheOneOnDisk) {
  FixtureFolder other("other");
  std::string loadedPath = other / "VCFIXB.DLL";
  CopyFileA(FixtureModule("vcfixb.dll").c_str(), loadedPath.c_str(), FALSE);
  HMODULE loaded = LoadLibraryA(loadedPath.c_str());
  ASSERT_NE(loaded, nullptr);
  char found[MAX_PATH] = {};
  // The system reports "vcfixb.dll"; the suite asks for "VCFIXB".
  EXPECT_EQ(VrmRAMGetModuleName("VCFIXB", found), 1);
  EXPECT_EQ(SameFile(found), SameFile(loadedPath));
  EXPECT_EQ(VrmRAMGetModuleName("vcfixb.dll", found), 1);
  // A name that only begins like a loaded module is no match.
  EXPECT_EQ(VrmRAMGetModuleName("VCFIX", found), 0);

  ListBox list;
  EXPECT_EQ(VrmGetAllModules(list, (*folder / "VCMAIN.EXE").c_str(), 1), 3);
  EXPECT_EQ(SameFile(list.Text(1)), SameFile(*folder / "VCFIXA.DLL"));
  EXPECT_EQ(SameFile(list.Text(2)), SameFile(loadedPath));
  // Unloaded again, so that this copy cannot win over the one on disk in later tests.
  FreeLibrary(loaded);
}

// The results differ by how the name was settled: 1 for a name accepted by its extension, 2 for
// one searched with the flag set, 0 for one found with the flag clear, and -1 for no match.
TEST_F(Modules, ResolverBySearchAndByExtension) {
  SetCurrentDirectoryA(folder->path().c_str());
  char name[MAX_PATH] = "FOO.DRV";
  EXPECT_EQ(VrmGetFileFromModule(name, 1), 1);
  // The name comes back unchanged, and no file of that name was made for this test: the extension
  // alone decides.
  EXPECT_STREQ(name, "FOO.DRV");
  std::strcpy(name, "FOO.COM");
  EXPECT_EQ(VrmGetFileFromModule(name, 1), -1);
  std::strcpy(name, "kernel");
  EXPECT_EQ(VrmGetFileFromModule(name, 1), 2);  // no extension: searched, as KRNL386.EXE
  EXPECT_EQ(Lower(name).find("krnl386.exe") != std::string::npos, true) << name;
  std::strcpy(name, "KERNEL32");
  EXPECT_EQ(VrmGetFileFromModule(name, 0), 0);  // loaded
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  EXPECT_EQ(SameFile(name), SameFile(std::string(system) + "\\kernel32.dll"));
  std::strcpy(name, "VCFIXA");
  EXPECT_EQ(VrmGetFileFromModule(name, 0), 0);  // beside, in the current folder
  EXPECT_EQ(SameFile(name), SameFile(*folder / "VCFIXA.DLL"));
  std::strcpy(name, "NOSUCHMOD");
  EXPECT_EQ(VrmGetFileFromModule(name, 0), -1);
  // A failed lookup leaves the caller's name as it was.
  EXPECT_STREQ(name, "NOSUCHMOD");
  // A name too long for the search is not searched (and nothing overruns).
  std::string longName(250, 'L');
  // With its terminating zero the name takes 251 of the buffer's 260 characters, so it fits here
  // and only the lookup has to refuse it.
  std::strcpy(name, longName.c_str());
  EXPECT_EQ(VrmGetFileFromModule(name, 0), -1);
}

// Runs two functions over the same files: VrmFindFileType weighs the extension together with the
// header, while VrmGetExeType goes by the header. LE.DLL and LE.EXE have the same header and
// differ only in the first result.
TEST_F(Modules, KindsOfFilesOnDisk) {
  WriteBytes(*folder / "LE.DLL", WithHeaderWord("LE"));
  WriteBytes(*folder / "LE.EXE", WithHeaderWord("LE"));
  WriteBytes(*folder / "NOEXT", PeFile(Imports({"A.DLL"})));
  WriteBytes(*folder / "NE.DRV", NeFile(NeOptions{}));
  WriteText(*folder / "TEXT.EXE", "not a program");
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  struct Case {
    std::string path;
    int kind, exeType;
  } cases[] = {
      {*folder / "VCFIXA.DLL", VRM_KIND_PE_DLL, VRM_KIND_PE_EXE},
      {*folder / "VCMAIN.EXE", VRM_KIND_PE_EXE, VRM_KIND_PE_EXE},
      {*folder / "LE.DLL", VRM_KIND_NE_DLL, VRM_EXE_TYPE_LE},
      {*folder / "LE.EXE", VRM_KIND_MISSING, VRM_EXE_TYPE_LE},
      {*folder / "NOEXT", VRM_KIND_MISSING, VRM_KIND_PE_EXE},
      {*folder / "NE.DRV", VRM_KIND_NE_DRV, VRM_KIND_NE_EXE},
      {*folder / "TEXT.EXE", VRM_KIND_MISSING, VRM_KIND_MISSING},
      {*folder / "GONE.DLL", VRM_KIND_MISSING, VRM_KIND_MISSING},
      {*folder / "GONE.OCX", VRM_KIND_OCX, VRM_KIND_MISSING},
      {std::string(system) + "\\krnl386.exe", VRM_KIND_NE_EXE, VRM_KIND_NE_EXE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VrmFindFileType(c.path.c_str()), c.kind) << c.path;
    EXPECT_EQ(VrmGetExeType(c.path.c_str()), c.exeType) << c.path;
  }
  // Existence is independent of kind: NOEXT exists although its kind is the one for missing files.
  EXPECT_EQ(VrmFileExist((*folder / "NOEXT").c_str()), 1);
  EXPECT_EQ(VrmFileExist((*folder / "GONE.DLL").c_str()), 0);
}

TEST_F(Modules, ImportReaderMessagesUnlessQuiet) {
  WriteBytes(*folder / "OS2.EXE", WithHeaderWord("LX"));
  WriteText(*folder / "SHORT.EXE", "MZ");
  ListBox list;
  std::mutex mutex;
  std::vector<std::string> texts;
  {
    DialogWatcher watcher([&](HWND box) {
      std::lock_guard<std::mutex> lock(mutex);
      texts.push_back(WindowText(box) + ": " + MessageBoxText(box));
      PressButton(box, IDOK);
    });
    // An OS/2 header gives -1, while a file cut off after its first two bytes and a file that
    // cannot be opened both give 0.
    EXPECT_EQ(VrmGetCompulsoryModuleNames(list, (*folder / "OS2.EXE").c_str(), 0), -1);
    EXPECT_EQ(VrmGetCompulsoryModuleNames(list, (*folder / "SHORT.EXE").c_str(), 0), 0);
    EXPECT_EQ(VrmGetCompulsoryModuleNames(list, (*folder / "GONE.EXE").c_str(), 0), 0);
    // This call and the next are quiet, so five calls must leave only the three texts compared
    // below.
    EXPECT_EQ(VrmGetCompulsoryModuleNames(list, (*folder / "OS2.EXE").c_str(), 1), -1);
    EXPECT_EQ(VrmGetOptionalModuleNames(list, (*folder / "GONE.EXE").c_str(), 1, 1, 0), 0);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Information: This is an OS/2 executable and can be examined by the 32-bit "
                       "version of Velmora.",
                       "Error: Cannot find a valid executable header.",
                       "Error: Module cannot be opened!"}));
  // No failed read may leave a row behind.
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(Modules, OptionalNamesAcrossABlockBoundary) {
  Bytes bytes(8000, ' ');
  // The twelve characters start at 3062 and end at 3073, so the name lies on both sides of offset
  // 3072 and a scan that treats blocks separately would lose it.
  PutText(bytes, 3072 - 10, "SPLITLIB.DLL");  // "." at 3070: ".DL" and "L" in two blocks
  PutText(bytes, 5000, "C:\\LIBS\\LONGLIBRARY.DLL");
  WriteBytes(*folder / "SCAN.BIN", bytes);
  ListBox shortNames, longNames;
  EXPECT_EQ(VrmGetOptionalModuleNames(shortNames, (*folder / "SCAN.BIN").c_str(), 1, 1, 0), 1);
  // Short names drop the folder and the extension and keep the last eight characters, so
  // LONGLIBRARY becomes GLIBRARY.
  EXPECT_EQ(shortNames.Texts(), (std::vector<std::string>{"SPLITLIB", "GLIBRARY"}));
  EXPECT_EQ(VrmGetOptionalModuleNames(longNames, (*folder / "SCAN.BIN").c_str(), 1, 0, 0), 1);
  // Long names keep everything that was found, including folder and extension.
  EXPECT_EQ(longNames.Texts(),
            (std::vector<std::string>{"SPLITLIB.DLL", "C:\\LIBS\\LONGLIBRARY.DLL"}));
}

TEST_F(Modules, VisualBasicProgramAddsItsControls) {
  NeOptions ne;
  ne.modules = {"VBRUN300"};
  Bytes program = NeFile(ne);
  // Makes room for the control table, which is written at offset 1000; the same offset is given to
  // VrmGetVBXNames below.
  program.resize(4096, 0);
  Bytes table = VbxTable({"GRID.VBX", "SPIN.VBX"});
  std::copy(table.begin(), table.end(), program.begin() + 1000);
  WriteBytes(*folder / "VB.EXE", program);
  // Only one of the two controls exists on disk, so one row gets a path and the other a bare name
  // with the kind for modules not found.
  WriteText(*folder / "GRID.VBX", "a control");

  ListBox list;
  // The result counts the imported module alone; its two controls are added as rows without the
  // compulsory flag.
  EXPECT_EQ(VrmGetAllModules(list, (*folder / "VB.EXE").c_str(), 1), 1);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Text(1), "VBRUN300");
  EXPECT_EQ(list.Data(1), DWORD(11 | VRM_ITEM_COMPULSORY | VRM_ITEM_FIRST));
  EXPECT_EQ(SameFile(list.Text(2)), SameFile(*folder / "GRID.VBX"));
  EXPECT_EQ(list.Data(2), DWORD(8));
  EXPECT_EQ(list.Text(3), "SPIN");
  EXPECT_EQ(list.Data(3), DWORD(11 | VRM_ITEM_LAST));

  // The control reader leaves the caller's file position where it was.
  ListBox names;
  HANDLE file = CreateFileA((*folder / "VB.EXE").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Any position other than the table's offset will do, because the reader moves the handle to
  // 1000 and beyond.
  SetFilePointer(file, 1234, nullptr, FILE_BEGIN);
  VrmGetVBXNames(names, file, 1000);
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 1234u);
  CloseHandle(file);
  EXPECT_EQ(names.Texts(), (std::vector<std::string>{"GRID", "SPIN"}));
  ListBox dumped;
  // Here the table has to be found by its signature, while the call above was given its offset;
  // both must yield the same names.
  EXPECT_EQ(VrmDumpVBXs(dumped, (*folder / "VB.EXE").c_str()), 0);
  EXPECT_EQ(dumped.Texts(), (std::vector<std::string>{"GRID", "SPIN"}));
}

// Each module row naming the Visual Basic run-time adds the controls; a
// control whose own name holds "VBRUN" does not start the scan again.
struct ModulesRun {
  std::string path;
  int result = 0;
  std::vector<std::string> rows;  // after the program's own row
};

// Creates the list box inside the thread, because a window belongs to the thread that made it and
// messages from another thread would wait on that one.
DWORD WINAPI RunGetAllModules(void* param) {
  ModulesRun* run = static_cast<ModulesRun*>(param);
  ListBox list;
  run->result = VrmGetAllModules(list, run->path.c_str(), 1 | VRM_MODULES_QUIET);
  for (int i = 1; i < list.Count(); ++i) run->rows.push_back(list.Text(i));
  return 0;
}

TEST_F(Modules, ControlNamedLikeTheRunTimeEndsTheScan) {
  NeOptions ne;
  // Two run-time modules, so the two controls must be added twice: 2 + 2 * 2 gives the six rows
  // expected below. VBRUNX holds "VBRUN" as well and would restart a scan that also looked at
  // control rows.
  ne.modules = {"VBRUN300", "VBRUN100"};
  Bytes program = NeFile(ne);
  program.resize(4096, 0);
  Bytes table = VbxTable({"KNOB.VBX", "VBRUNX.VBX"});
  std::copy(table.begin(), table.end(), program.begin() + 1000);
  WriteBytes(*folder / "VBLOOP.EXE", program);

  ModulesRun run;
  run.path = *folder / "VBLOOP.EXE";
  // On a thread of its own (with its own list box), so that a scan that
  // never ends fails the test instead of blocking it.
  HANDLE thread = CreateThread(nullptr, 0, RunGetAllModules, &run, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  bool ended = WaitForSingleObject(thread, 20000) == WAIT_OBJECT_0;
  // The thread must be stopped before the assertion below can leave the test, since it writes to
  // run, which lives on this function's stack.
  if (!ended) TerminateThread(thread, 1);
  CloseHandle(thread);
  ASSERT_TRUE(ended) << "the control scan does not end";
  EXPECT_EQ(run.result, 2);
  EXPECT_EQ(run.rows,
            (std::vector<std::string>{"VBRUN300", "VBRUN100", "KNOB", "VBRUNX", "KNOB", "VBRUNX"}));
}

TEST(RemoveConDups, ListBoxRows) {
  ListBox list;
  for (const char* row : {"C:\\A\\MAIN.EXE", "KERNEL32", "main", "USER32", "kernel32", "User32"})
    list.Add(row);
  // Rows are compared by base name without regard to case, so "main" repeats the path in the first
  // row. Three of the six rows go and the first spelling of each stays; the result 2 is not the
  // number removed.
  EXPECT_EQ(VrmRemoveConDups(list), 2);
  EXPECT_EQ(list.Texts(), (std::vector<std::string>{"C:\\A\\MAIN.EXE", "KERNEL32", "USER32"}));
}

}  // namespace
