// Module discovery with the loaded-module lookup in the caller's hands:
// velcore.dll's VrmGetAllModules and VrmGetFileFromModule are built on it,
// and velbar resolves every list of one command (all the expansions of
// Expand All and the in-memory marks) against one walk of the loaded
// modules, which takes tens of milliseconds. The modules a file needs are
// searched from the file's own folder (EnterFileFolder, ResolveSupplier),
// whatever a file dialog or the program's start made current. A static
// library linked into velcore.dll, velbar and quenbar; it calls velcore only
// through its exports.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <vector>

namespace velcore {

// The modules loaded in every process, walked (process by process, first
// to last) when first asked and kept from then on.
class LoadedModules {
 public:
  // The first loaded module whose name matches, with or without its
  // extension; its full path (MAX_PATH characters) into path.
  bool Find(const char* moduleName, char* path);

 private:
  bool taken_ = false;
  std::vector<MODULEENTRY32> modules_;
};

// The first module of that name loaded in any process, looked up now (the
// walk stops at the first process that has it).
bool FindLoadedModuleNow(const char* moduleName, char* path);

// VrmGetFileFromModule, with loaded modules looked up in `loaded` (null:
// looked up now).
int ResolveModule(char* name, int byExtension, LoadedModules* loaded);

// Makes the drive and the folder of a file's path current, so that the
// module search finds the modules that lie beside the file (a path without
// a drive or a folder keeps the current one). kDriveFailed or kFolderFailed
// when that drive or folder cannot be entered.
enum class FolderChange { kEntered, kDriveFailed, kFolderFailed };
FolderChange EnterFileFolder(const char* path);

// The module search for a module that `file` needs: ResolveModule (switch
// 0) from the folder of `file`, which stays current. file is a full path.
int ResolveSupplier(const char* file, char* name);

// VrmGetAllModules, with every row resolved against `loaded`.
int ListAllModules(HWND list, const char* path, int flags, LoadedModules& loaded);

}  // namespace velcore
