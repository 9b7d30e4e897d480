// What the in-process window tests of the suite's programs share: running
// the queued messages, recording help calls in place of the help engine,
// and drawing a main-list row into a bitmap to count its colours.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "suite_frame.h"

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

// Draws one row of the main list with the program's row drawer into a
// bitmap width pixels wide and counts the pixels of a colour.
inline int CountRowPixels(int (*draw)(const DRAWITEMSTRUCT*), int row, COLORREF colour, int width,
                          UINT state = 0) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, 20);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SelectObject(dc, frame.boldFont);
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
