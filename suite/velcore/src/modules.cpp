// Module-dependency discovery's exports: the rows of an executable and the
// modules it needs, module kinds, the name resolver, the loaded-module
// lookup and the duplicate remover (module_discovery.cpp does the work).
#include <windows.h>

#include <string>

#include "exe_type.h"
#include "module_discovery.h"
#include "module_rows.h"
#include "velcore_internal.h"

using namespace velcore;

namespace {

// Lets RemoveDuplicateRows work on a list box. Only the window handle is kept, so each call asks
// the control anew and sees earlier deletions.
class ListBoxRows : public RowList {
 public:
  explicit ListBoxRows(HWND list) : list_(list) {}
  int Count() override { return RowCount(list_); }
  std::string Text(int row) override { return RowText(list_, row); }
  void Delete(int row) override { SendMessageA(list_, LB_DELETESTRING, row, 0); }

 private:
  HWND list_;
};

}  // namespace

int WINAPI VrmRAMGetModuleName(const char* moduleName, char* path) {
  return FindLoadedModuleNow(moduleName, path);
}

// The result overwrites name, which therefore needs room for MAX_PATH characters.
int WINAPI VrmGetFileFromModule(char* name, int byExtension) {
  return ResolveModule(name, byExtension, nullptr);
}

int WINAPI VrmGetExeType(const char* path) {
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return kKindMissing;
  HandleSource source(file);
  int kind = ClassifyExecutable(source);
  CloseHandle(file);
  return kind;
}

int WINAPI VrmFindFileType(const char* path) {
  // The file is opened only if KindFromPath calls the function passed here.
  return KindFromPath(path, [path] { return VrmGetExeType(path); });
}

// Tests whether the file can be opened for reading, so one that exists but cannot be opened gives
// 0 as well.
int WINAPI VrmFileExist(const char* path) {
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

int WINAPI VrmRemoveConDups(HWND listBox) {
  ListBoxRows rows(listBox);
  return RemoveDuplicateRows(rows);
}

int WINAPI VrmGetAllModules(HWND list, const char* path, int flags) {
  // Lives for this one call: its rows share one walk of the loaded modules, and the next call sees
  // modules loaded since.
  LoadedModules loaded;
  return ListAllModules(list, path, flags, loaded);
}
