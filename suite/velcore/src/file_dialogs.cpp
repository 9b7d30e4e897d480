// The open and save dialogs for module and report paths, and the short
// (8.3) form of a path.
#include <windows.h>

#include <commdlg.h>

#include <cstring>

#include "names.h"
#include "velcore_internal.h"

using namespace velcore;

namespace {

const int kPathChars = 128;

// Filter strings joined, every "|" turned into a zero byte.
std::string Filter(UINT first, UINT last) {
  std::string filter;
  for (UINT id = first; id <= last; ++id) filter += LoadText(id, 39);
  for (char& c : filter)
    if (c == '|') c = '\0';
  filter += '\0';
  return filter;
}

int RunDialog(OPENFILENAMEA& ofn, bool save, char* path, char* file) {
  CopyBounded(file, kPathChars, path);
  ofn.lpstrFile = file;
  ofn.nMaxFile = kPathChars;
  BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  if (!ok) return 0;
  // The programs work with OEM paths.
  std::strcpy(path, file);
  CharToOemA(path, path);
  return 1;
}

}  // namespace

int WINAPI VrmOpenFileDlg(HWND owner, char* path, int mode) {
  std::string filter = Filter(448, 459);
  char title[32];
  const char* text;
  switch (mode) {
    case 4: text = "Find WinZip 6.0"; break;
    case 5: text = "Load Executable"; break;
    case 6: text = "Find Ramsolt"; break;
    case 7: text = "Find Quenlit"; break;
    case 8: text = "Find Velmora"; break;
    default: text = "Open Executables"; break;
  }
  CopyBounded(title, sizeof title, text);
  char file[kPathChars];
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = mode == 5 ? 2 : 1;
  ofn.lpstrTitle = title;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  return RunDialog(ofn, false, path, file);
}

int WINAPI VrmSaveFileDlg(HWND owner, char* path, int mode) {
  std::string filter = Filter(459, 459);
  // Room for the longest title, "Backup to a Zip file", and its terminator.
  char title[32];
  const char* text;
  switch (mode) {
    case 1: text = "Backup to a Zip file"; break;
    case 2: text = "Save Batch file"; break;
    case 3: text = "Create Report"; break;
    default: text = "Save Scan list"; break;
  }
  CopyBounded(title, sizeof title, text);
  char file[kPathChars];
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrTitle = title;
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (mode == 1 ? 0 : OFN_OVERWRITEPROMPT);
  return RunDialog(ofn, true, path, file);
}

int WINAPI VrmGetDOSFileName(const char* path, char* shortPath) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) return -1;
  FindClose(search);
  PathParts parts = SplitPath(path);
  std::string folder = parts.drive + parts.dir;
  char shortFolder[MAX_PATH];
  DWORD n = folder.empty() ? 0 : GetShortPathNameA(folder.c_str(), shortFolder, MAX_PATH);
  std::string result = (n > 0 && n < MAX_PATH) ? std::string(shortFolder) : folder;
  if (found.cAlternateFileName[0])
    result += found.cAlternateFileName;
  else
    result += parts.name + parts.ext;
  CopyBounded(shortPath, MAX_PATH, result.c_str());
  return 1;
}
