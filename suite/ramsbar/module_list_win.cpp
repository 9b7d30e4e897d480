// ramsbar's module list: every module loaded in any process, one row per
// module name, filtered by extension, each row owning its ModuleRecord; the
// row drawing and the memory report.
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "memory_report.h"
#include "ramsbar.h"
#include "text_copy.h"
#include "velcore.h"

// Raised in AddProcessModules once a row has been added and lowered in FreeRowRecord; a record
// dropped because its row could not be added is never counted.
int moduleRecordCount;
HANDLE(WINAPI* takeSnapshot)(DWORD, DWORD) = CreateToolhelp32Snapshot;

namespace {

// The main list's rows; deleting a row frees its record (WM_DELETEITEM).
class ModuleRows : public velcore::RowList {
 public:
  explicit ModuleRows(HWND list) : list_(list) {}
  int Count() override {
    // LB_GETCOUNT answers LB_ERR, a negative value, on failure; that becomes 0 so that loops over
    // the rows do not run.
    LRESULT count = SendMessageA(list_, LB_GETCOUNT, 0, 0);
    return count > 0 ? static_cast<int>(count) : 0;
  }
  std::string Text(int row) override { return ListRowText(list_, row); }
  void Delete(int row) override { SendMessageA(list_, LB_DELETESTRING, static_cast<WPARAM>(row), 0); }

 private:
  HWND list_;
};

void ShowModuleCount(HWND list) {
  ModuleRows rows(list);
  SetDlgItemTextA(GetParent(list), kCaptionId, ramsbar::ModulesCaption(rows.Count()).c_str());
}

int TextWidth(HDC dc, const char* text) {
  SIZE size = {};
  GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
  return size.cx;
}

// Draws text from x to right (pixels from the row's left edge), vertically
// centred on one line.
void DrawRowText(HDC dc, const RECT& row, int x, int right, const char* text, UINT format = DT_LEFT) {
  RECT box = {row.left + x, row.top, row.left + right, row.bottom};
  // DT_NOPREFIX keeps an ampersand in a file name as a character instead of underlining the next
  // one.
  DrawTextA(dc, text, -1, &box, format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

std::string UsageText(const ModuleRecord& record) {
  char usage[16];
  std::snprintf(usage, sizeof usage, "(%d)", static_cast<int>(record.entry.GlblcntUsage));
  return usage;
}

// The width of the widest usage count of the list, measured once per
// rebuild (0: not yet).
int widestUsage;

// Measured at the first draw because it needs a device context. The rows share one width so that
// their columns line up; ListModulesInMemory sets it back to 0, and the next draw measures the new
// rows.
int WidestUsage(HDC dc, HWND list) {
  if (widestUsage == 0) {
    for (int i = 0; i < static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); ++i)
      if (const ModuleRecord* record = RowRecord(list, i))
        widestUsage = std::max(widestUsage, TextWidth(dc, UsageText(*record).c_str()));
  }
  return widestUsage;
}

}  // namespace

// Rebuilds the whole list. Returns 1 once the process walk has started, even if no module passes
// the filter, and 0 when the walk could not start, which leaves the list empty.
int ListModulesInMemory(HWND list) {
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);  // every row's record goes with it
  frame.widestRow = 0;
  widestUsage = 0;
  int listed = 0;
  HANDLE snapshot = takeSnapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    PROCESSENTRY32 process;
    // The toolhelp calls fail unless dwSize is set before the first one.
    process.dwSize = sizeof process;
    if (Process32First(snapshot, &process)) {
      do {
        // The result is ignored on purpose of the walk: a process whose modules cannot be read
        // adds nothing, and the others are still listed.
        AddProcessModules(list, process.th32ProcessID);
      } while (Process32Next(snapshot, &process));
      listed = 1;
    }
    CloseHandle(snapshot);
  }
  // Runs after the last process, since the same module can come from several of them, and before
  // the caption, which counts the remaining rows.
  if (listed) RemoveDuplicateModules(list);
  // The caption follows the list also when the walk could not start and
  // the list stays empty.
  ShowModuleCount(list);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  return listed;
}

// Adds a row for each module of one process that passes the filter. A return of 0 means the walk
// did not finish; rows added before that stay in the list with their records.
int AddProcessModules(HWND list, DWORD processId) {
  HANDLE snapshot = takeSnapshot(TH32CS_SNAPMODULE, processId);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  MODULEENTRY32 module;
  module.dwSize = sizeof module;
  if (!Module32First(snapshot, &module)) {
    CloseHandle(snapshot);
    return 0;
  }
  do {
    // In a do-while loop, continue goes to the condition, so Module32Next still moves on to the
    // next module.
    if (!ramsbar::PassesFilter(module.szExePath, moduleFilter)) continue;
    auto* record = new (std::nothrow) ModuleRecord;
    if (!record) {
      CloseHandle(snapshot);
      return 0;
    }
    record->entry = module;
    record->kind = VrmFindFileType(module.szExePath);
    // Only the record's copy loses the extension. The row text below keeps it, so MAIN.EXE and
    // MAIN.DLL remain different rows when duplicates are removed.
    CopyText(record->entry.szModule, sizeof record->entry.szModule,
             ramsbar::NameWithoutExtension(module.szModule).c_str());
    LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(module.szModule));
    if (at < 0) {  // the list is full
      delete record;
      CloseHandle(snapshot);
      return 0;
    }
    ++moduleRecordCount;
    // The index is the one LB_ADDSTRING returned, as a sorted list may insert the row anywhere.
    // From here on the row owns the record.
    SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(record));
  } while (Module32Next(snapshot, &module));
  CloseHandle(snapshot);
  return 1;
}

void RemoveDuplicateModules(HWND list) {
  ModuleRows rows(list);
  ramsbar::RemoveDuplicateModules(rows);
}

// Gives null for a negative row, such as no selection, and for a row past the end. The pointer is
// borrowed: it dangles once the row is deleted or the list rebuilt, so callers copy what they need
// before anything that can refresh the list.
const ModuleRecord* RowRecord(HWND list, int row) {
  if (row < 0) return nullptr;
  LRESULT data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
  if (data == LB_ERR) return nullptr;
  return reinterpret_cast<const ModuleRecord*>(data);
}

void FreeRowRecord(const DELETEITEMSTRUCT* item) {
  // Item data of another control is not a ModuleRecord and must not be deleted as one.
  if (item->CtlID != static_cast<UINT>(kMainListId) || !item->itemData) return;
  delete reinterpret_cast<ModuleRecord*>(item->itemData);
  --moduleRecordCount;
}

int DrawModuleItem(const DRAWITEMSTRUCT* item) {
  // An empty list draws a row -1, which has no record.
  if (item->itemID == static_cast<UINT>(-1) || !item->itemData) return 0;
  const auto* record = reinterpret_cast<const ModuleRecord*>(item->itemData);
  HDC dc = item->hDC;
  const RECT& r = item->rcItem;
  HBITMAP symbol = LoadBitmapA(VrmGetInstHandle(), MAKEINTRESOURCEA(record->kind));
  BITMAP info = {};
  // Without a bitmap info stays zero, so the symbol's width is 0 and the name starts 4 pixels from
  // the left edge.
  if (symbol) GetObjectA(symbol, sizeof info, &info);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  DrawRowBitmap(dc, symbol, r.left, r);
  if (symbol) DeleteObject(symbol);

  const ramsbar::ModuleRowLayout at = ramsbar::LayoutModuleRow(
      info.bmWidth, TextWidth(dc, "WWWWWWW"), TextWidth(dc, "WWW"), WidestUsage(dc, item->hwndItem));
  DrawRowText(dc, r, at.nameX, at.countX, record->entry.szModule, DT_END_ELLIPSIS);
  SetTextColor(dc, RGB(0, 0, 128));
  DrawRowText(dc, r, at.countX, at.countRight, UsageText(*record).c_str(), DT_RIGHT);
  std::string path = record->entry.szExePath;
  // Lowers a copy, so the record and the report made from it keep the path's own case.
  if (FramePreferenceOn("Lower") && !path.empty()) CharLowerA(&path[0]);
  SetTextColor(dc, RGB(0, 0, 0));
  DrawRowText(dc, r, at.pathX, r.right - r.left, path.c_str());
  const int x = at.pathX + TextWidth(dc, path.c_str());

  if (item->itemState & ODS_SELECTED) {
    // Inverted last, over the finished texts, and starting right of the symbol so that its colours
    // stay.
    RECT selected = {r.left + info.bmWidth, r.top, r.right, r.bottom};
    InvertRect(dc, &selected);
  }
  if (x >= frame.widestRow) frame.widestRow = x;
  // x is the path's full right end even where the row cuts it off. A path ending at 446 in a row
  // 400 wide sets widestRow to 446 and asks for a new extent; posting lets this drawing finish
  // first.
  if (r.right - r.left < frame.widestRow) PostMessageA(frame.mainWindow, WM_COMMAND, CmdUpdateExtent, 0);
  return 1;
}

int WriteMemoryReport(HWND owner, const char* reportPath, bool ask) {
  return WriteReportFile(owner, reportPath, ask, "Memory Report", [] {
    std::vector<ramsbar::ReportModule> modules;
    ModuleRows rows(frame.mainList);
    for (int i = 0; i < rows.Count(); ++i) {
      const ModuleRecord* record = RowRecord(frame.mainList, i);
      ramsbar::ReportModule module;
      // The strings are copied out of the record, so the report lines do not depend on the row
      // staying alive.
      if (record) module = {record->entry.szModule, record->entry.szExePath, record->entry.GlblcntUsage};
      modules.push_back(module);  // a row without a record is counted, not printed
    }
    return ramsbar::MemoryReportLines(modules, VelcoreReportFacts());
  });
}

int PrintReportRamsbar(HWND owner) { return PrintReport(owner, nullptr); }
