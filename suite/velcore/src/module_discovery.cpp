// The rows of an executable and the modules it needs, resolved to paths on
// this machine (loaded modules first, then the platform's file search), with
// their kinds and group marks.
#include "module_discovery.h"

#include <direct.h>

#include <cctype>
#include <cstring>
#include <string>

#include "exe_type.h"
#include "module_kinds.h"
#include "names.h"
#include "text_copy.h"
#include "velcore.h"
#include "velcore_internal.h"

namespace velcore {

namespace {

// Walks the modules of one process, first to last, until visit returns
// true; true when it did.
template <typename Visit>
bool WalkProcessModules(DWORD processId, Visit&& visit) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  MODULEENTRY32 module;
  module.dwSize = sizeof module;
  bool stopped = false;
  for (BOOL more = Module32First(snapshot, &module); more && !stopped;
       more = Module32Next(snapshot, &module))
    stopped = visit(module);
  CloseHandle(snapshot);
  return stopped;
}

// Walks the modules of every process, process by process, until visit
// returns true; true when it did.
template <typename Visit>
bool WalkLoadedModules(Visit&& visit) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32 process;
  process.dwSize = sizeof process;
  bool stopped = false;
  for (BOOL more = Process32First(snapshot, &process); more && !stopped;
       more = Process32Next(snapshot, &process))
    stopped = WalkProcessModules(process.th32ProcessID, visit);
  CloseHandle(snapshot);
  return stopped;
}

// The loaded module, when its name matches: its path goes to out.
bool MatchLoadedModule(const MODULEENTRY32& module, const char* moduleName, char* out) {
  // The system reports names with their extension ("kernel32.dll"); the
  // suite asks with or without one.
  if (!ModuleNameMatches(module.szModule, moduleName)) return false;
  CopyText(out, MAX_PATH, module.szExePath);
  return true;
}

void SetRowData(HWND list, int row, DWORD data) {
  SendMessageA(list, LB_SETITEMDATA, row, static_cast<LPARAM>(data));
}

}  // namespace

bool LoadedModules::Find(const char* moduleName, char* path) {
  if (!taken_) {
    WalkLoadedModules([this](const MODULEENTRY32& module) {
      modules_.push_back(module);
      return false;
    });
    taken_ = true;
  }
  for (const MODULEENTRY32& module : modules_)
    if (MatchLoadedModule(module, moduleName, path)) return true;
  return false;
}

bool FindLoadedModuleNow(const char* moduleName, char* path) {
  return WalkLoadedModules([moduleName, path](const MODULEENTRY32& module) {
    return MatchLoadedModule(module, moduleName, path);
  });
}

int ResolveModule(char* name, int byExtension, LoadedModules* loadedModules) {
  if (EqualNoCase(name, "KERNEL")) std::strcpy(name, "KRNL386");
  std::string ext = SplitPath(name).ext;
  if (byExtension) {
    if (!ext.empty()) return ResolverExtensionIndex(ext.c_str());
  } else {
    char loaded[MAX_PATH];
    if (loadedModules ? loadedModules->Find(name, loaded) : FindLoadedModuleNow(name, loaded)) {
      CopyText(name, MAX_PATH, loaded);
      ext = SplitPath(loaded).ext;
      if (!ext.empty()) return ResolverExtensionIndex(ext.c_str());
    }
  }
  for (int i = 0; i < kResolverExtensionCount; ++i) {
    std::string candidate = std::string(name) + kResolverExtensions[i];
    if (candidate.size() >= OFS_MAXPATHNAME) continue;  // the search cannot take it
    OFSTRUCT found = {};
    HFILE file = OpenFile(candidate.c_str(), &found, OF_READ);
    if (file == HFILE_ERROR) continue;
    _lclose(file);
    CopyText(name, MAX_PATH, found.szPathName);
    return i;
  }
  return -1;
}

FolderChange EnterFileFolder(const char* path) {
  PathParts parts = SplitPath(path);
  if (!parts.drive.empty()) {
    int drive = std::toupper(static_cast<unsigned char>(parts.drive[0])) - 'A' + 1;
    if (_chdrive(drive) != 0) return FolderChange::kDriveFailed;
  }
  std::string folder = parts.dir;
  if (folder.size() > 1) folder.pop_back();  // the trailing "\" (a root keeps its own)
  if (!folder.empty() && _chdir(folder.c_str()) != 0) return FolderChange::kFolderFailed;
  return FolderChange::kEntered;
}

int ResolveSupplier(const char* file, char* name) {
  EnterFileFolder(file);
  return ResolveModule(name, 0, nullptr);
}

int ListAllModules(HWND list, const char* path, int flags, LoadedModules& loaded) {
  const bool quiet = (flags & VRM_MODULES_QUIET) != 0;
  SendMessageA(list, LB_RESETCONTENT, 0, 0);

  char shortPath[MAX_PATH];
  if (VrmGetDOSFileName(path, shortPath) == -1) return -1;
  if ((flags & VRM_MODULES_RESOLVE_PATH) && ResolveModule(shortPath, 0, &loaded) == -1) {
    if (!quiet) VrmInfo(kMsgModuleNotFound);
    return -1;
  }

  // The examined file's drive and folder become current, so that the
  // search below finds the modules that lie beside it.
  PathParts parts = SplitPath(shortPath);
  FolderChange entered = EnterFileFolder(shortPath);
  if (entered != FolderChange::kEntered) {
    if (!quiet) {
      const bool drive = entered == FolderChange::kDriveFailed;
      MessageBoxA(GetParent(list), drive ? "Error switching drives." : "Error switching directories.",
                  drive ? "Drive Error" : "Directory Error", MB_OK | MB_ICONSTOP);
    }
    return -1;
  }
  char current[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(MAX_PATH, current);
  if (n == 0 || n >= MAX_PATH) return -1;
  std::string working = current;
  if (!(working.size() <= 3 && working.back() == '\\')) working += '\\';
  working += parts.name + parts.ext;
  if (working.size() >= MAX_PATH) return -1;  // no room for the file's name

  AddRow(list, path);
  SetRowData(list, 0, static_cast<DWORD>(VrmFindFileType(working.c_str()) - kKindNeExecutable) |
                          kCompulsory);

  HCURSOR previous = quiet ? nullptr : SetCursor(LoadCursor(nullptr, IDC_WAIT));
  int compulsory = VrmGetCompulsoryModuleNames(list, working.c_str(), quiet);
  if (compulsory == -1) {
    if (!quiet) SetCursor(previous);
    return -1;
  }
  for (int i = 1; i < RowCount(list); ++i)
    ReplaceRow(list, i, BaseName(RowText(list, i).c_str()).c_str());
  if (flags & VRM_MODULES_OPTIONAL) VrmGetOptionalModuleNames(list, working.c_str(), quiet, 1, 0);
  VrmRemoveConDups(list);

  // Only the module rows found so far can name the Visual Basic run-time:
  // a control whose name holds "VBRUN" must not start the control scan
  // again, or a crafted control table would add its names without end.
  const int moduleRows = RowCount(list);
  for (int i = 1; i < RowCount(list); ++i) {
    std::string text = RowText(list, i);
    if (i < moduleRows && text.find("VBRUN") != std::string::npos)
      VrmDumpVBXs(list, working.c_str());
    char name[MAX_PATH];
    CopyText(name, sizeof name, text.c_str());
    int kind;
    if (ResolveModule(name, 0, &loaded) == -1)
      kind = EqualNoCase(name, "KRNL386") ? kKindNeExecutable : kKindMissing;
    else
      kind = VrmFindFileType(name);
    ReplaceRow(list, i, name);
    DWORD data = static_cast<DWORD>(kind - kKindNeExecutable);
    if (i <= compulsory) data |= kCompulsory;
    if (i == 1) data |= kFirstOfGroup;
    if (i == RowCount(list) - 1) data |= kLastOfGroup;
    SetRowData(list, i, data);
  }
  if (!quiet) SetCursor(previous);
  return compulsory;
}

}  // namespace velcore
