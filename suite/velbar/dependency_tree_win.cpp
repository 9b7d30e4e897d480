// velbar's dependency tree in its main list: loading a file, expanding and
// collapsing rows, Expand All, the in-memory marks and the row drawing.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dependency_tree.h"
#include "module_discovery.h"
#include "names.h"
#include "tree_row_geometry.h"
#include "velbar.h"
#include "velbar_ids.h"
#include "velcore.h"

// Must hold the file to examine before LoadDependencyTree runs; shortPath is derived from it
// there.
char openPath[MAX_PATH];
char shortPath[MAX_PATH];
// ListAllModules' result for the loaded file, or -1 after a failed load. ExpandAllLevels hands it
// on to the tree walk.
int compulsoryCount;
int loadFlags;
// True only during the walk in ExpandAllLevels, whose message pump can dispatch other commands
// while rows are still being inserted.
bool expandingAll;

namespace {

// The tree held by a list box.
class ListBoxRows : public velbar::TreeRows {
 public:
  explicit ListBoxRows(HWND list) : list_(list) {}
  int Count() override {
    // LB_GETCOUNT answers an error with a negative number; it becomes 0 so that loops over the
    // rows simply do not run.
    LRESULT count = SendMessageA(list_, LB_GETCOUNT, 0, 0);
    return count > 0 ? static_cast<int>(count) : 0;
  }
  std::string Text(int row) override { return ListRowText(list_, row); }
  uint32_t Data(int row) override {
    return static_cast<uint32_t>(SendMessageA(list_, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
  }
  void SetData(int row, uint32_t data) override {
    SendMessageA(list_, LB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(data));
  }
  void Insert(int row, const std::string& text, uint32_t data) override {
    // LB_INSERTSTRING puts the row exactly where asked, without sorting. A negative result means
    // that nothing was inserted, and then no other row's item data may be overwritten.
    LRESULT at = SendMessageA(list_, LB_INSERTSTRING, static_cast<WPARAM>(row),
                              reinterpret_cast<LPARAM>(text.c_str()));
    if (at >= 0) SendMessageA(list_, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(data));
  }
  void Delete(int row) override { SendMessageA(list_, LB_DELETESTRING, static_cast<WPARAM>(row), 0); }
  void RemoveDuplicates() override { VrmRemoveConDups(list_); }

 private:
  HWND list_;
};

// What the tree operations need from velbar: velcore's module discovery in
// the work list, the beep and message, the in-memory marks, the status bar
// and the message pump of Expand All. One host serves one command, and every
// list and mark of the command is resolved against one walk of the loaded
// modules.
class WindowTreeHost : public velbar::TreeHost {
 public:
  explicit WindowTreeHost(HWND window) : window_(window) {}
  int ListModules(const std::string& path, int flags, std::vector<velbar::ModuleRow>* rows) override {
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    int count = velcore::ListAllModules(frame.workList, name, flags, loaded);
    rows->clear();
    // The rows are already cleared here, so -1 is what tells a failed listing from a file without
    // modules.
    if (count == -1) return -1;
    ListBoxRows work(frame.workList);
    for (int i = 0; i < work.Count(); ++i) rows->push_back({work.Text(i), work.Data(i)});
    return count;
  }
  void Beep() override { MessageBeep(0xFFFFFFFF); }
  void NoSelection() override { VrmInfo(6003); }
  void RowsInserted() override {
    if (markRows && FramePreferenceOn("ViewMem")) MarkModulesInMemory(window_, loaded);
  }
  void Status(const std::string& text) override { SetStatusText(text.c_str()); }
  bool Pump() override {
    MSG message;
    // Handles at most one message per call. The look without removing comes first because
    // GetMessageA would block on an empty queue and stall the expansion.
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) return true;
    if (!GetMessageA(&message, nullptr, 0, 0)) {
      // The window is gone: leave the quit for the main loop and stop.
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return true;
  }

  // Expand All marks once, at its end: the list is not drawn meanwhile.
  bool markRows = true;
  velcore::LoadedModules loaded;

 private:
  HWND window_;
};

// DrawTreeItem only ever raises widestRow, so it has to go back to 0 when the rows change;
// otherwise an old wide row would keep the scroll range too large.
void ResetExtent() {
  frame.widestRow = 0;
  SendMessageA(frame.mainList, LB_SETHORIZONTALEXTENT, 0, 0);
}

// Row 0 is the examined file and is not counted: 3 rows give " 2 module dependencies listed." The
// list must therefore hold at least that row.
void ShowModuleCount() {
  ListBoxRows rows(frame.mainList);
  char status[64];
  std::snprintf(status, sizeof status, " %u module dependencies listed.",
                static_cast<unsigned>(rows.Count() - 1));
  SetStatusText(status);
}

}  // namespace

// Lists openPath's modules into the work list, then copies them to the main list, so the visible
// list is filled only after the listing has succeeded. Returns 1, or 0 when the file could not be
// listed.
int LoadDependencyTree(HWND window) {
  SendMessageA(frame.mainList, LB_RESETCONTENT, 0, 0);
  SendMessageA(frame.workList, LB_RESETCONTENT, 0, 0);
  if (frame.versionPanelShown || frame.keyPanelShown) HideLowerPanel(window);
  ResetExtent();  // the new rows set it as they are drawn
  std::string status = std::string(" Reading ") + openPath + "...";
  SetStatusText(status.c_str());
  VrmGetDOSFileName(openPath, shortPath);
  if (FramePreferenceOn("Optional")) loadFlags += velbar::kListOptional;
  velcore::LoadedModules loaded;
  compulsoryCount = velcore::ListAllModules(frame.workList, openPath, loadFlags, loaded);
  // A failed load leaves the window as if no file were open: title, caption and status are reset,
  // both lists emptied and fileLoaded cleared.
  if (compulsoryCount == -1) {
    VrmError(3004);
    SetFrameTitle(nullptr);
    SetWindowTextA(frame.caption, "");
    ShowIdleText();
    SendMessageA(frame.mainList, LB_RESETCONTENT, 0, 0);
    SendMessageA(frame.workList, LB_RESETCONTENT, 0, 0);
    frame.fileLoaded = false;
    return 0;
  }
  ListBoxRows work(frame.workList), rows(frame.mainList);
  for (int i = 0; i < work.Count(); ++i) rows.Insert(i, work.Text(i), work.Data(i));
  AddToRecentFiles(openPath);
  const char* slash = std::strrchr(openPath, '\\');
  SetFrameTitle(slash ? slash + 1 : openPath);
  SetWindowTextA(frame.caption, " Modules: (Double-click to Expand/Collapse)");
  frame.fileLoaded = true;
  // The walk of loaded modules used for the listing is used again for the marks.
  if (FramePreferenceOn("ViewMem")) MarkModulesInMemory(window, loaded);
  ShowModuleCount();
  return 1;
}

// This and the wrappers below bind the tree operation to the main list and a host made for the one
// call, so no walk of the loaded modules outlives its command.
int ExpandTreeItem(HWND window, int row, bool quiet) {
  ListBoxRows rows(frame.mainList);
  WindowTreeHost host(window);
  return velbar::ExpandTreeItem(rows, host, row, quiet, FramePreferenceOn("Optional"));
}

int CollapseTreeItem(HWND window, int row, bool quiet) {
  ListBoxRows rows(frame.mainList);
  WindowTreeHost host(window);
  return velbar::CollapseTreeItem(rows, host, row, quiet);
}

void ToggleSelectedTreeItem(HWND window) {
  ListBoxRows rows(frame.mainList);
  WindowTreeHost host(window);
  velbar::ToggleTreeItem(rows, host, SelectedMainRow(), FramePreferenceOn("Optional"));
  // The toggle may have taken the widest row away; the rows drawn next measure the extent afresh.
  ResetExtent();
}

// Expands with drawing switched off, then marks, repaints and counts once at the end. The walk
// pumps messages, so the window has to be treated as possibly gone when it returns.
void ExpandAllLevels(HWND window) {
  if (frame.versionPanelShown || frame.keyPanelShown) HideLowerPanel(window);
  HWND list = frame.mainList;
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  ListBoxRows rows(list);
  WindowTreeHost host(window);
  host.markRows = false;
  expandingAll = true;
  bool finished = velbar::ExpandAllLevels(rows, host, compulsoryCount, FramePreferenceOn("Optional"));
  expandingAll = false;
  // A close dispatched during the walk may have destroyed the list, so nothing below may run
  // without this test.
  if (!finished || !IsWindow(list)) return;
  if (FramePreferenceOn("ViewMem")) MarkModulesInMemory(window, host.loaded);
  // Switching drawing back on does not repaint what was missed, hence the invalidation that
  // follows.
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  ShowModuleCount();
}

void ExpandOneMoreLevel(HWND window) {
  ListBoxRows rows(frame.mainList);
  WindowTreeHost host(window);
  velbar::ExpandOneMoreLevel(rows, host, SelectedMainRow(), FramePreferenceOn("Optional"));
  ResetExtent();
}

int MarkModulesInMemory(HWND window) {
  velcore::LoadedModules loaded;
  return MarkModulesInMemory(window, loaded);
}

// Looks each row up by file name and extension, without its folder: C:\X\VBFA.DLL is sought as
// VBFA.DLL. Passing in an existing walk saves making another.
int MarkModulesInMemory(HWND window, velcore::LoadedModules& loaded) {
  (void)window;
  ListBoxRows rows(frame.mainList);
  for (int i = 0; i < rows.Count(); ++i) {
    uint32_t data = rows.Data(i);
    if (data & velbar::kInMemory) continue;  // marks are never cleared
    velcore::PathParts parts = velcore::SplitPath(rows.Text(i).c_str());
    std::string name = parts.name + parts.ext;
    char found[MAX_PATH] = {};
    if (loaded.Find(name.c_str(), found)) rows.SetData(i, data | velbar::kInMemory);
  }
  InvalidateRect(frame.mainList, nullptr, TRUE);
  return 1;
}

int DrawTreeItem(const DRAWITEMSTRUCT* item) {
  // Windows sends item -1 when an empty list gets the focus; there is no row to draw.
  if (item->itemID == static_cast<UINT>(-1)) return 0;
  int row = static_cast<int>(item->itemID);
  std::string text = ListRowText(item->hwndItem, row);
  if (text.empty()) return 0;
  ListBoxRows rows(item->hwndItem);
  uint32_t data = static_cast<uint32_t>(item->itemData);
  HDC dc = item->hDC;
  const RECT& r = item->rcItem;
  HINSTANCE velcore = VrmGetInstHandle();
  // The kind is added to the first kind's resource number, so the kind bitmaps must be numbered
  // consecutively in KindIndex order: kind 8 loads VRM_KIND_NE_EXE + 8.
  HBITMAP kind = LoadBitmapA(velcore, MAKEINTRESOURCEA(VRM_KIND_NE_EXE + velbar::KindIndex(data)));

  bool viewMem = FramePreferenceOn("ViewMem");
  velbar::TreeRowGeometry g = velbar::LayoutTreeRow(rows, row, viewMem);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, g.red ? RGB(160, 0, 0) : RGB(0, 0, 0));
  DrawRowBitmap(dc, kind, r.left + g.symbolX, r);
  if (g.memoryMark) {
    HBITMAP mark = LoadBitmapA(velcore, MAKEINTRESOURCEA(g.inMemory ? VRM_BMP_IN_MEMORY : VRM_BMP_NOT_IN_MEMORY));
    DrawRowBitmap(dc, mark, r.left + g.memoryMarkX, r);
    if (mark) DeleteObject(mark);
  }
  if (kind) DeleteObject(kind);
  // Only this copy is lowered; the list keeps its text. It happens before measuring, so the width
  // belongs to the letters really drawn.
  if (FramePreferenceOn("Lower")) CharLowerA(&text[0]);
  RECT textBox = {r.left + g.textX, r.top, r.right, r.bottom};
  DrawTextA(dc, text.c_str(), -1, &textBox, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // Inversion works on pixels already there, so it has to follow the text.
  if (item->itemState & ODS_SELECTED) {
    RECT selected = {r.left + g.invertX, r.top, r.right, r.bottom};
    InvertRect(dc, &selected);
  }
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  int width = velbar::TreeRowWidth(row, data, size.cx);
  if (width >= frame.widestRow) frame.widestRow = width;
  // Posted, not sent, so that the list's extent is not changed in the middle of painting one of
  // its rows.
  if (r.right - r.left < frame.widestRow) PostMessageA(frame.mainWindow, WM_COMMAND, CmdUpdateExtent, 0);
  if (!g.lines) return 1;

  HPEN pen = CreatePen(PS_SOLID, FramePreferenceOn("Thick") ? 2 : 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  int middle = r.top + (r.bottom - r.top) / 2;
  int c = r.left + g.connectorX;
  // LineTo leaves out its end point, but each line starts where the last one stopped, so the
  // corner at the middle is drawn by the line across.
  MoveToEx(dc, c, r.top, nullptr);
  LineTo(dc, c, middle);
  LineTo(dc, c + 8, middle);
  if (g.continuesDown) {
    MoveToEx(dc, c, middle, nullptr);
    LineTo(dc, c, r.bottom);
  }
  for (int x : g.ancestorXs) {
    MoveToEx(dc, r.left + x, r.top, nullptr);
    LineTo(dc, r.left + x, r.bottom);
  }
  // A pen still selected into a device context cannot be deleted, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(pen);
  return 1;
}
