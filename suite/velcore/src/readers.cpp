// The readers behind the dependency rows, over the files on disk.
#include "import_names.h"
#include "module_scan.h"
#include "velcore_internal.h"

using namespace velcore;

namespace {

// Captures the list handle by value, so the sink stays usable after this function has returned.
// Each name it receives becomes one row.
NameSink RowsOf(HWND list) {
  return [list](const char* name) { AddRow(list, name); };
}

// Maps the whole file and lets the reader work on it in memory. Failing to open or map gives -1,
// and each exit releases exactly what was acquired so far.
int ReadPeImportModulesFromFile(HWND list, const char* path, bool quiet) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ShowMessage({kMsgCannotOpen, true}, quiet);
    return -1;
  }
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  // An empty file ends here too, since Windows cannot map a file of length 0.
  if (!mapping) {
    ShowMessage({kMsgNoMapping, true}, quiet);
    CloseHandle(file);
    return -1;
  }
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (!view) {
    ShowMessage({kMsgNoMapping, true}, quiet);
    CloseHandle(mapping);
    CloseHandle(file);
    return -1;
  }
  LARGE_INTEGER size;
  // With an unknown size the reader is told that the view holds 0 bytes, so it has no range to
  // read.
  if (!GetFileSizeEx(file, &size)) size.QuadPart = 0;
  ReaderResult r = ReadPeImportModules(static_cast<const uint8_t*>(view),
                                       static_cast<size_t>(size.QuadPart), RowsOf(list));
  ShowMessage(r.message, quiet);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  CloseHandle(file);
  return r.result;
}

}  // namespace

int WINAPI VrmGetCompulsoryModuleNames(HWND listBox, const char* path, int quiet) {
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) {
    ShowMessage({kMsgCannotOpen, true}, quiet);
    return 0;
  }
  HandleSource source(file);
  CompulsoryResult r = ReadCompulsoryModuleNames(source, RowsOf(listBox));
  CloseHandle(file);
  // The first pass over the source only found that the imports need the PE reader. That reader
  // opens the path itself, so the first handle is closed before, and its result and message
  // replace those of this pass.
  if (r.readPe) return ReadPeImportModulesFromFile(listBox, path, quiet);
  ShowMessage(r.message, quiet);
  return r.result;
}

int WINAPI VrmGetOptionalModuleNames(HWND listBox, const char* path, int quiet, int shortNames,
                                     int reserved) {
  (void)reserved;
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) {
    ShowMessage({kMsgCannotOpen, true}, quiet);
    return 0;
  }
  HandleSource source(file);
  int result = ScanOptionalModuleNames(source, shortNames != 0, RowsOf(listBox));
  CloseHandle(file);
  return result;
}

// The result is 0 in every case; names are reported only as rows.
int WINAPI VrmDumpVBXs(HWND listBox, const char* path) {
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return 0;
  HandleSource source(file);
  const NameSink rows = RowsOf(listBox);
  // The scan passes the offset of each signature to the callback, which reads the names through
  // the same source. Both share one file position, which works because each ReadAt seeks first.
  ScanVbxSignatures(source, [&](uint64_t at) { return ReadVbxNames(source, at, rows); });
  CloseHandle(file);
  return 0;
}

int WINAPI VrmGetVBXNames(HWND listBox, HANDLE file, DWORD offset) {
  // The caller's scan goes on from where it was.
  LARGE_INTEGER zero, position;
  zero.QuadPart = 0;
  // Moving by zero from the current position only reports that position. It is needed because
  // HandleSource moves the handle, and it is restored only if this query succeeded.
  BOOL kept = SetFilePointerEx(file, zero, &position, FILE_CURRENT);
  HandleSource source(file);
  ReadVbxNames(source, offset, RowsOf(listBox));
  if (kept) SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
  return 0;
}
