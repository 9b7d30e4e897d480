// quenbar's main list: loading a file's exports or imports through the
// listers, the row drawing, the module of an import row and the function
// report.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "function_lists.h"
#include "function_rows.h"
#include "module_discovery.h"
#include "quenbar.h"
#include "quenbar_ids.h"
#include "text_copy.h"
#include "velcore.h"

// Shows one examined file's functions in the main list and writes them to a report.
// LoadFunctionList classifies the file, picks the NE or PE lister and gives it a host, which opens
// files and finds modules, and a sink, which turns each result into a list box row. Drawing and
// module lookup later work from that row's text and item data alone. The path and the NE flag are
// shared state: a load sets the flag, and the report relies on it to choose its lister, so a load
// must come first.
char examinedPath[MAX_PATH];
bool listReduced;
bool neFile;

namespace {

// A file mapped whole, read-only, as it lies on disk.
class MappedFile : public quenbar::FileImage {
 public:
  // Takes over both handles and the view, which the destructor releases. Pointers from Data() are
  // valid only while this object lives.
  MappedFile(HANDLE file, HANDLE mapping, const void* view, size_t size)
      : file_(file), mapping_(mapping), view_(view), size_(size) {}
  ~MappedFile() override {
    UnmapViewOfFile(view_);
    CloseHandle(mapping_);
    CloseHandle(file_);
  }
  const uint8_t* Data() const override { return static_cast<const uint8_t*>(view_); }
  size_t Size() const override { return size_; }

 private:
  HANDLE file_, mapping_;
  const void* view_;
  size_t size_;
};

// A file read through the C library's buffered binary stream.
class StreamSource : public velcore::ByteSource {
 public:
  // Owns the stream and measures it once. If the seek to the end fails the size stays 0, and every
  // ReadAt then returns 0.
  explicit StreamSource(FILE* file) : file_(file) {
    if (_fseeki64(file_, 0, SEEK_END) == 0) size_ = static_cast<uint64_t>(_ftelli64(file_));
  }
  ~StreamSource() override { std::fclose(file_); }
  // Returns the bytes actually read, which may be fewer than asked: with a size of 100, 8 bytes at
  // offset 96 give 4. An offset at or past the end gives 0.
  size_t ReadAt(uint64_t offset, void* buffer, size_t length) override {
    if (offset >= size_ || _fseeki64(file_, static_cast<__int64>(offset), SEEK_SET) != 0) return 0;
    return std::fread(buffer, 1, length, file_);
  }
  uint64_t Size() override { return size_; }

 private:
  FILE* file_;
  uint64_t size_ = 0;
};

// The listers' surroundings: files, velcore's module search from the
// examined file's folder, and messages.
class WindowsListerHost : public quenbar::ListerHost {
 public:
  // Keeps the pointer, not a copy, so the path must outlive the host and stay unchanged while a
  // lister runs.
  explicit WindowsListerHost(const char* examinedFile) : examinedFile_(examinedFile) {}

  // The message id is set ahead of each stage, so a null result leaves the id of the stage that
  // failed. After success it still holds kMsgNoMapping, so it means something only with a null
  // result. An empty file ends there too, because Windows refuses to map zero bytes.
  std::unique_ptr<quenbar::FileImage> MapFile(const char* path, int* message) override {
    *message = quenbar::kMsgCannotOpen;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    *message = quenbar::kMsgNoMapping;
    LARGE_INTEGER size;
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (!view || !GetFileSizeEx(file, &size)) {
      if (view) UnmapViewOfFile(view);
      if (mapping) CloseHandle(mapping);
      CloseHandle(file);
      return nullptr;
    }
    return std::unique_ptr<quenbar::FileImage>(
        new MappedFile(file, mapping, view, static_cast<size_t>(size.QuadPart)));
  }

  std::unique_ptr<velcore::ByteSource> OpenStream(const char* path) override {
    FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    return std::unique_ptr<velcore::ByteSource>(new StreamSource(file));
  }

  // The search replaces the name with a path in place, so it works in a MAX_PATH buffer of its
  // own. The result is copied back whether or not the search succeeded, and the caller's buffer
  // must hold kNameBuffer characters.
  int ResolveModule(char* name) override {
    char path[MAX_PATH];
    CopyText(path, sizeof path, name);
    int result = velcore::ResolveSupplier(examinedFile_, path);
    CopyText(name, quenbar::kNameBuffer, path);
    return result;
  }

  void Show(int messageId, bool error) override {
    if (error)
      VrmError(messageId);
    else
      VrmInfo(messageId);
  }

 private:
  const char* examinedFile_;
};

// The main list's rows.
class MainListRows : public quenbar::FunctionSink {
 public:
  bool IsReport() const override { return false; }
  void Row(const char* text, uint32_t itemData) override {
    LRESULT at = SendMessageA(frame.mainList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // The data goes to the index the list box returned, as a sorted list need not add at the end.
    // A negative index means the row was not added.
    if (at >= 0) SendMessageA(frame.mainList, LB_SETITEMDATA, static_cast<WPARAM>(at), itemData);
  }
  void Line(const char*) override {}
};

int RowCount() { return static_cast<int>(SendMessageA(frame.mainList, LB_GETCOUNT, 0, 0)); }

// Draws text in a box of the row, vertically centred on one line.
void DrawColumn(HDC dc, const std::string& text, int left, int right, const RECT& row, UINT align,
                COLORREF colour) {
  RECT box = {left, row.top, right, row.bottom};
  SetTextColor(dc, colour);
  // DT_NOPREFIX keeps an ampersand in a name as a character instead of underlining the next one.
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &box,
            align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

int TextWidth(HDC dc, const std::string& text) {
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

void LowerCase(std::string* text) {
  if (!text->empty()) CharLowerBuffA(&(*text)[0], static_cast<DWORD>(text->size()));
}

}  // namespace

void LoadFunctionList(HWND window) {
  const int kind = VrmGetExeType(examinedPath);
  if (kind == VRM_KIND_MISSING) {
    ClearFunctionList(window);
    VrmError(VRM_KIND_MISSING);
    return;
  }
  // Everything that is not NE goes to the PE lister, whose header checks turn down what it cannot
  // read.
  neFile = kind == VRM_KIND_NE_EXE;
  const bool imports = ImportsMode();
  HWND list = frame.mainList;
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  listReduced = false;
  if (frame.versionPanelShown) HideLowerPanel(window);
  frame.widestRow = 0;
  SendMessageA(list, LB_SETHORIZONTALEXTENT, 0, 0);
  SetWindowTextA(frame.caption, "");
  SetStatusText((std::string(" Reading ") + examinedPath + "...").c_str());
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Redrawing is off while rows are added, so a long table does not repaint row by row. It must be
  // turned on again before the result is tested, or the failure path would leave the list frozen.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);

  WindowsListerHost host(examinedPath);
  MainListRows rows;
  int result;
  if (neFile)
    result = imports ? quenbar::ListNeImports(host, rows, examinedPath, false)
                     : quenbar::ListNeExports(host, rows, examinedPath, false);
  else
    result = quenbar::ListPeTable(host, rows, examinedPath, false,
                                  imports ? quenbar::kListImports : quenbar::kListExports);

  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  SetCursor(cursor);
  if (result < 0) {
    ClearFunctionList(window);
    VrmError(imports ? 3004 : 3005);
    return;
  }
  // The 40 extra characters cover the wording and the count: at most 25 characters, a path of 259
  // and the terminator make 285 of 300.
  char status[MAX_PATH + 40];
  // Counts the rows in the list box rather than using the lister's result, so a row that could not
  // be added is not counted.
  std::snprintf(status, sizeof status, imports ? " %d Imports for %s" : " %d Exports for %s", RowCount(),
                examinedPath);
  SetStatusText(status);
  SetWindowTextA(frame.caption, imports ? "     Ordinal       Hint  Module Name.Imported Function"
                                        : "     Ordinal   Exported Function");
  AddToRecentFiles(examinedPath);
  const char* slash = std::strrchr(examinedPath, '\\');
  SetFrameTitle(slash ? slash + 1 : examinedPath);
  frame.fileLoaded = true;
  PressModeButtons(window);
}

void ClearFunctionList(HWND window) {
  SendMessageA(frame.mainList, LB_RESETCONTENT, 0, 0);
  if (frame.versionPanelShown || frame.keyPanelShown) HideLowerPanel(window);
  // Emptying the path forgets the file, so callers must finish using it before they clear.
  examinedPath[0] = '\0';
  SetFrameTitle(nullptr);
  SetWindowTextA(frame.caption, "");
  ShowIdleText();
  frame.fileLoaded = false;
  PressModeButtons(window);
}

// Takes the text behind the tab, so "5.3.Alpha\tEXPA" gives EXPA, and resolves it in place to a
// path. The buffer must hold MAX_PATH characters. Returns 1 when found, otherwise 0 after a
// message.
int GetSelectedImportModule(int row, char* path) {
  std::string text = ListRowText(frame.mainList, row);
  size_t tab = text.find('\t');
  CopyText(path, MAX_PATH, tab == std::string::npos ? "" : text.c_str() + tab + 1);
  if (velcore::ResolveSupplier(examinedPath, path) < 0) {
    VrmInfo(6002);
    return 0;
  }
  return 1;
}

int DrawFunctionItem(const DRAWITEMSTRUCT* item) {
  // Windows sends item -1 for an empty list box, where there is no row to draw.
  if (item->itemID == static_cast<UINT>(-1)) return 0;
  std::string text = ListRowText(item->hwndItem, static_cast<int>(item->itemID));
  if (text.empty()) return 0;
  const bool imports = ImportsMode();
  const uint32_t data = static_cast<uint32_t>(item->itemData);
  HDC dc = item->hDC;
  const RECT& r = item->rcItem;
  // The whole row is repainted each time, which the inversion for a selected row depends on: it
  // must start from uninverted pixels.
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  SetBkMode(dc, TRANSPARENT);

  HBITMAP symbol = LoadBitmapA(VrmGetInstHandle(), MAKEINTRESOURCEA(quenbar::FunctionSymbol(data, imports)));
  BITMAP info = {};
  if (symbol) GetObjectA(symbol, sizeof info, &info);
  DrawRowBitmap(dc, symbol, r.left, r);
  if (symbol) DeleteObject(symbol);

  quenbar::FunctionRowColumns columns = quenbar::SplitFunctionRow(text, imports);
  std::string module = columns.module + ".";
  // Lower case affects only the drawn copies. The stored row keeps its spelling for the module
  // lookup.
  if (FramePreferenceOn("LowerMod")) LowerCase(&module);
  if (FramePreferenceOn("Lower")) LowerCase(&columns.name);
  const COLORREF darkBlue = RGB(0, 0, 128), darkRed = RGB(128, 0, 0), black = RGB(0, 0, 0);
  // With a symbol 16 pixels wide, the ordinal ends 52 pixels from the row's left edge, the hint at
  // 92 and the module starts at 100. Export rows have no hint, so their name starts at 60.
  int x = r.left + info.bmWidth + 4;
  DrawColumn(dc, columns.ordinal, x, x + 32, r, DT_RIGHT, darkBlue);
  x += 32;
  if (imports) {
    DrawColumn(dc, columns.hint, x, x + 40, r, DT_RIGHT, darkBlue);
    x += 40;
  }
  x += 8;
  if (imports) {
    DrawColumn(dc, module, x, r.right, r, DT_LEFT, darkRed);
    x += TextWidth(dc, module);
  }
  DrawColumn(dc, columns.name, x, r.right, r, DT_LEFT, black);
  if (!imports) return 1;  // export rows show no selection and never widen the list

  if (item->itemState & ODS_SELECTED) {
    RECT selected = {r.left + info.bmWidth + 2, r.top, r.right, r.bottom};
    InvertRect(dc, &selected);
  }
  // Measured from the row's own left edge, so the row's position does not count. The maximum only
  // grows until the next load resets it.
  int width = x + TextWidth(dc, columns.name) - r.left;
  if (width >= frame.widestRow) frame.widestRow = width;
  // Posted rather than sent, so the extent is updated after this drawing call has returned.
  if (r.right - r.left < frame.widestRow) PostMessageA(frame.mainWindow, WM_COMMAND, CmdUpdateExtent, 0);
  return 1;
}

// Returns 1 only if the body succeeded and the file closed properly. The body returns 0 or the id
// of the message to show, and the file is closed in either case.
int WriteFunctionReport(HWND window, const char* fileArgument, const char* reportPath, bool ask) {
  char path[MAX_PATH] = {};
  FILE* file = OpenReportFile(window, reportPath, ask, path);
  if (!file) return 0;
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  WindowsListerHost host(fileArgument);
  int failed = quenbar::WriteFunctionReportBody(host, file, fileArgument, neFile);
  SetCursor(cursor);
  if (failed) VrmError(failed);
  bool written = CloseReportFile(file);
  if (failed || !written) return 0;
  if (ask) OfferReportInNotepad(window, path, "Function Report");
  return 1;
}
