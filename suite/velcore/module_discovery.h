// Module discovery with the loaded-module lookup in the caller's hands:
// velcore.dll's VrmGetAllModules and VrmGetFileFromModule are built on it,
// and velbar resolves every list of one command (all the expansions of
// Expand All and the in-memory marks) against one walk of the loaded
// modules, which takes tens of milliseconds. A static library linked into
// velcore.dll and into velbar; it calls velcore only through its exports.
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

// VrmGetAllModules, with every row resolved against `loaded`.
int ListAllModules(HWND list, const char* path, int flags, LoadedModules& loaded);

}  // namespace velcore
