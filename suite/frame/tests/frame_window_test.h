// What the in-process window tests of the suite's programs share: running
// the queued messages, recording help calls in place of the help engine,
// drawing a main-list row into a bitmap to count its colours, and the
// program's window made afresh for each test.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "names.h"
#include "suite_frame.h"
#include "suite_frame_ids.h"

inline void Pump() {
  MSG message;
  for (int round = 0; round < 3; ++round) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(10);
  }
}

inline int ListCount(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); }

// Help calls, instead of the help engine (frameWinHelp = RecordHelp).
struct HelpCall {
  std::string file;
  UINT command;
  ULONG_PTR data;
};
inline std::vector<HelpCall> helpCalls;
inline BOOL WINAPI RecordHelp(HWND, LPCSTR file, UINT command, ULONG_PTR data) {
  helpCalls.push_back({file ? file : "", command, data});
  return TRUE;
}

// The draw-item record of a main-list row drawn into dc, width pixels wide
// and 20 high.
inline DRAWITEMSTRUCT MainListRowItem(int row, HDC dc, int width, UINT state = 0) {
  DRAWITEMSTRUCT item = {};
  item.CtlType = ODT_LISTBOX;
  item.CtlID = kMainListId;
  item.itemID = static_cast<UINT>(row);
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = state;
  item.hwndItem = frame.mainList;
  item.hDC = dc;
  SetRect(&item.rcItem, 0, 0, width, 20);
  item.itemData = static_cast<ULONG_PTR>(SendMessageA(frame.mainList, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
  return item;
}

// Draws one row of the main list with the program's row drawer into a
// bitmap width pixels wide and counts the pixels of a colour.
inline int CountRowPixels(int (*draw)(const DRAWITEMSTRUCT*), int row, COLORREF colour, int width,
                          UINT state = 0) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, 20);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SelectObject(dc, frame.boldFont);
  DRAWITEMSTRUCT item = MainListRowItem(row, dc, width, state);
  draw(&item);
  int count = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < width; ++x)
      if (GetPixel(dc, x, y) == colour) ++count;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return count;
}

// An entry of the program's accelerator table: the flags (without the
// table's end mark), the key and the command.
struct AcceleratorKey {
  BYTE flags;
  WORD key;
  WORD command;
  bool operator==(const AcceleratorKey& o) const { return flags == o.flags && key == o.key && command == o.command; }
};
inline std::vector<AcceleratorKey> ProgramAccelerators() {
  std::vector<AcceleratorKey> keys;
  HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDA_PROGRAM));
  if (!table) return keys;
  ACCEL entries[64] = {};
  int count = CopyAcceleratorTableA(table, entries, 64);
  DestroyAcceleratorTable(table);
  for (int i = 0; i < count; ++i)
    keys.push_back({static_cast<BYTE>(entries[i].fVirt & ~0x80), entries[i].key, entries[i].cmd});
  return keys;
}

// A program's settings, gone: its key under both roots.
inline void ClearProgramSettings() {
  const std::string key = velcore::ProductKeyPath(frame.params->productId);
  RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
}

// A program's main window made as its start-up makes it, in the test's own
// process, one for each test: the program's settings cleared before and
// after, help calls recorded. The suite's SetUpTestSuite calls StartFrame
// with the program's parameters.
class FrameWindowTest : public ::testing::Test {
 protected:
  static void StartFrame(const SuiteFrameParams* params) {
    frame.params = params;
    frame.instance = GetModuleHandleA(nullptr);
    RegisterFrameClass();
    InitCommonControls();
  }
  void SetUp() override {
    ClearProgramSettings();
    helpCalls.clear();
    frameWinHelp = RecordHelp;
    frame.split = {};
    ASSERT_TRUE(CreateFrameWindow());
    window = frame.mainWindow;
    ShowWindow(window, SW_SHOWNORMAL);
    Pump();
  }
  void TearDown() override {
    if (IsWindow(window)) SendMessageA(window, WM_CLOSE, 0, 0);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {  // the quit message too
    }
    ClearProgramSettings();
  }
  // A command, and the messages it queued.
  void Command(int id) {
    SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(id), 0);
    Pump();
  }
  // A notification of the main list.
  void Notify(int notification) {
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kMainListId, notification), reinterpret_cast<LPARAM>(frame.mainList));
    Pump();
  }

  HWND window = nullptr;
};
