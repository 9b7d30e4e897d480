// The open and save dialogs for module and report paths, and the short
// (8.3) form of a path.
#include <windows.h>

#include <commdlg.h>

#include <cstring>

#include "names.h"
#include "text_copy.h"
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

// Runs the open or save dialog with the given filter, title (cut to 31
// characters), filter index and flags, starting from path; the chosen file
// goes back to path in the OEM character set. Returns 1 when one was chosen.
int RunDialog(HWND owner, const std::string& filter, const char* titleText, DWORD filterIndex, DWORD flags,
              bool save, char* path) {
  char title[32];
  CopyText(title, sizeof title, titleText);
  char file[kPathChars];
  CopyText(file, kPathChars, path);
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = filterIndex;
  ofn.lpstrTitle = title;
  ofn.Flags = flags;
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
  const char* title;
  switch (mode) {
    case 4: title = "Find WinZip 6.0"; break;
    case 5: title = "Load Executable"; break;
    case 6: title = "Find Ramsolt"; break;
    case 7: title = "Find Quenlit"; break;
    case 8: title = "Find Velmora"; break;
    default: title = "Open Executables"; break;
  }
  return RunDialog(owner, Filter(448, 459), title, mode == 5 ? 2 : 1, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, false,
                   path);
}

int WINAPI VrmSaveFileDlg(HWND owner, char* path, int mode) {
  // (The title's room holds the longest, "Backup to a Zip file".)
  const char* title;
  switch (mode) {
    case 1: title = "Backup to a Zip file"; break;
    case 2: title = "Save Batch file"; break;
    case 3: title = "Create Report"; break;
    default: title = "Save Scan list"; break;
  }
  return RunDialog(owner, Filter(459, 459), title, 1,
                   OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (mode == 1 ? 0 : OFN_OVERWRITEPROMPT), true, path);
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
  CopyText(shortPath, MAX_PATH, result.c_str());
  return 1;
}
