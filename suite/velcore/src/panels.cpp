// The version panel and the key panel of the programs' lower list, single
// version values, and a file's date, time, size and attributes.
#include <cstring>
#include <vector>

#include "names.h"
#include "text_copy.h"
#include "text_format.h"
#include "version_panel.h"
#include "velcore_internal.h"

using namespace velcore;

namespace {

// A file's version data in movable global memory.
class VersionData {
 public:
  // False when the data exists but cannot be read; empty() tells whether the
  // file has any.
  bool Load(const char* path) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    // A size of 0 is taken as "no version data": data_ stays null and Load still succeeds, so the
    // panel can be built for such a file.
    if (size == 0) return true;
    memory_ = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory_) return false;
    data_ = GlobalLock(memory_);
    // When only the last call fails, data_ is already set, so empty() has a meaning only after
    // Load returned true. The destructor releases the block in either case.
    if (!data_ || !GetFileVersionInfoA(path, 0, size, data_)) return false;
    return true;
  }
  bool empty() const { return data_ == nullptr; }
  // The returned callback captures this object and reads its locked block, so the object must
  // outlive the callback.
  VersionQuery Query() const {
    return [this](const std::string& subBlock, std::string* value) {
      void* text = nullptr;
      UINT length = 0;
      if (!VerQueryValueA(data_, subBlock.c_str(), &text, &length) || !text || length == 0)
        return false;
      // The reported length can include the terminating zero or padding; strnlen stops at the
      // first zero but never reads past length. Four bytes holding "1.0" and a zero give "1.0".
      value->assign(static_cast<const char*>(text),
                    strnlen(static_cast<const char*>(text), length));
      return true;
    };
  }
  ~VersionData() {
    if (data_) GlobalUnlock(memory_);
    if (memory_) GlobalFree(memory_);
  }

 private:
  HGLOBAL memory_ = nullptr;
  void* data_ = nullptr;
};

// Loads 13 consecutive strings, so 1200 covers 1200 to 1212. A missing string becomes an empty
// entry instead of being skipped, which keeps every later text at its position.
std::vector<std::string> LanguageTexts(UINT first) {
  std::vector<std::string> texts;
  for (UINT id = first; id < first + 13; ++id) texts.push_back(LoadText(id, 63));
  return texts;
}

// Measures the rows already in the box, so it has to run after the last AddRow. An empty list gets
// an extent of 24.
void SetListHorizontalExtent(HWND list) {
  HDC dc = GetDC(list);
  unsigned widest = 0;
  for (int i = 0, n = RowCount(list); i < n; ++i) {
    std::string text = RowText(list, i);
    SIZE size = {};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    unsigned width = static_cast<uint16_t>(size.cx);
    if (width > widest) widest = width;
  }
  ReleaseDC(list, dc);
  SendMessageA(list, LB_SETHORIZONTALEXTENT, widest + 24, 0);
}

// Owns the loaded bitmap until the destructor deletes it. When loading fails, info stays zeroed,
// so Draw does nothing and callers that add bmWidth to a position add 0.
struct Bitmap {
  HBITMAP handle;
  BITMAP info;
  explicit Bitmap(UINT id) : handle(LoadBitmapA(instance, MAKEINTRESOURCEA(id))), info() {
    if (handle) GetObjectA(handle, sizeof info, &info);
  }
  ~Bitmap() {
    if (handle) DeleteObject(handle);
  }
  void Draw(HDC dc, int x, const RECT& row) const {
    if (!handle) return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, handle);
    // Centres the bitmap in the row's height: a row 20 high and a bitmap 12 high leave 4 above it.
    // A bitmap taller than the row begins above the row's top.
    int y = row.top + ((row.bottom - row.top) - info.bmHeight) / 2;
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    // The handle must be out of the memory context before it is deleted, since GDI does not delete
    // a bitmap that is still selected.
    SelectObject(memory, old);
    DeleteDC(memory);
  }
};

// The area is a copy, so callers keep their own rectangle. DT_NOPREFIX keeps an "&" in the text as
// a character instead of turning it into an underline.
void DrawLine(HDC dc, RECT area, const std::string& text) {
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area,
            DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
}

}  // namespace

// Returns 1 when the list was filled, also for a missing file, which gets a single row. It returns
// 0 when version data exists but cannot be read; Load runs before the list is cleared, so the old
// rows then stay.
int WINAPI VrmUpdateVerListbox(HWND listBox, const char* path) {
  if (!VrmFileExist(path)) {
    SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
    AddRow(listBox, (std::string("MISSING MODULE:\t") + path).c_str());
    // Takes away the scroll range that a previous file's longer rows may have left.
    SendMessageA(listBox, LB_SETHORIZONTALEXTENT, 0, 0);
    return 1;
  }
  VersionData data;
  if (!data.Load(path)) return 0;

  // Painting is off while the rows are replaced. It must be switched on again below, and the box
  // invalidated, because the changes made in between were not painted.
  SendMessageA(listBox, WM_SETREDRAW, FALSE, 0);
  SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
  PanelFacts facts;
  facts.path = path;
  char text[MAX_PATH] = {};
  VrmGetDOSFileName(path, text);
  facts.shortPath = text;
  char date[16] = {}, time[16] = {}, attributes[64] = {};
  DWORD size = 0;
  // The result is not tested: on failure the function writes to none of its outputs, so the facts
  // keep the empty texts and the size 0 set above.
  VrmGetDateTimeSize(path, date, time, &size, attributes);
  facts.date = date;
  facts.time = time;
  facts.size = size;
  facts.attributes = attributes;
  std::vector<std::string> rows = BuildVersionPanel(!data.empty(), LanguageTexts(1200),
                                                    LanguageTexts(1230), data.Query(), facts);
  for (const std::string& row : rows) AddRow(listBox, row.c_str());
  SetListHorizontalExtent(listBox);
  SendMessageA(listBox, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(listBox, nullptr, TRUE);
  return 1;
}

// Returns 0 alike for unreadable data, a file without version data and a key that is not found;
// value is written only on success. The key is looked up with the same texts from 1200 that the
// panel uses.
int WINAPI VrmGetVersionValue(const char* path, const char* key, char* value) {
  VersionData data;
  if (!data.Load(path) || data.empty()) return 0;
  VersionValue v = FindVersionValue(LanguageTexts(1200), key, data.Query());
  if (!v.found) return 0;
  // Callers hold 40 characters.
  CopyText(value, 40, v.value.c_str());
  return 1;
}

int WINAPI VrmDrawVerListBox(const DRAWITEMSTRUCT* item) {
  std::string text = RowText(item->hwndItem, static_cast<int>(item->itemID));
  if (text.empty()) return 0;
  HDC dc = item->hDC;
  const RECT& row = item->rcItem;
  FillRect(dc, &row, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  Bitmap bullet(VRM_BMP_BULLET);
  bullet.Draw(dc, row.left, row);
  // A tab divides the row into a black label and a dark blue value. Without one, find gives npos,
  // and substr(0, npos) draws the whole text as the label.
  size_t tab = text.find('\t');
  RECT area = row;
  area.left += bullet.info.bmWidth + 4;
  DrawLine(dc, area, text.substr(0, tab));
  if (tab != std::string::npos) {
    // The value column starts at a fixed distance from the label column, so values line up
    // whatever the length of their labels.
    area.left += 120;
    SetTextColor(dc, RGB(0, 0, 128));
    DrawLine(dc, area, text.substr(tab + 1));
  }
  // Inverting comes last because it flips the pixels already drawn, text and background together.
  // The rectangle starts after the bullet, which therefore keeps its colours.
  if (item->itemState & ODS_SELECTED) {
    RECT selected = row;
    selected.left += bullet.info.bmWidth;
    InvertRect(dc, &selected);
  }
  return 1;
}

int WINAPI VrmDrawKeyListBox(const DRAWITEMSTRUCT* item) {
  std::string text = RowText(item->hwndItem, static_cast<int>(item->itemID));
  if (text.empty()) return 0;
  HDC dc = item->hDC;
  const RECT& row = item->rcItem;
  // Each row's item data carries the resource id of its symbol in the low word; whoever fills the
  // list must set it.
  UINT id = LOWORD(SendMessageA(item->hwndItem, LB_GETITEMDATA, item->itemID, 0));
  Bitmap symbol(id);
  FillRect(dc, &row, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  // The row index alone decides the colour: index 12, the thirteenth row, is dark red, so
  // inserting a row above it moves the colour to another text.
  SetTextColor(dc, item->itemID == 12 ? RGB(160, 0, 0) : RGB(0, 0, 0));
  // The narrow memory marks sit in the middle of the symbol column.
  bool narrow = id == VRM_BMP_IN_MEMORY || id == VRM_BMP_NOT_IN_MEMORY;
  symbol.Draw(dc, row.left + (narrow ? 8 : 0), row);
  RECT area = row;
  // A fixed offset, not the bitmap's width, so texts line up under symbols of different widths and
  // also when a symbol fails to load.
  area.left += 26;
  DrawLine(dc, area, text);
  return 1;
}

// The caller supplies 16 characters each for date and time and 64 for attributes. Both failure
// returns come before the first write, so the caller's buffers are then unchanged.
int WINAPI VrmGetDateTimeSize(const char* path, char* date, char* time, DWORD* size,
                              char* attributes) {
  char dateSeparator[10], timeSeparator[10], country[512];
  GetProfileStringA("intl", "sDate", "/", dateSeparator, sizeof dateSeparator);
  GetProfileStringA("intl", "sTime", ":", timeSeparator, sizeof timeSeparator);
  GetProfileStringA("intl", "sCountry", "", country, sizeof country);
  bool dayFirst = DayFirstFor(country);

  WIN32_FIND_DATAA found;
  // The search reads the directory entry and does not open the file, so a file held by another
  // program can still be described. The record is filled at once, and the handle can be closed
  // before it is used.
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  SYSTEMTIME written;  // as stored, not turned into local time
  if (!FileTimeToSystemTime(&found.ftLastWriteTime, &written)) return 0;
  FormatFileTime(time, 16, written.wHour, written.wMinute, timeSeparator);
  *size = found.nFileSizeLow;
  FormatFileDate(date, 16, written.wDay, written.wMonth, written.wYear, dateSeparator, dayFirst);
  FormatAttributes(found.dwFileAttributes, attributes, 64);
  return 1;
}
