// ramsbar: the loaded-module viewer on the suite's main-window skeleton. Its
// main list holds one row per module loaded in any process; each row owns a
// ModuleRecord.
#pragma once

#include <windows.h>

#include <tlhelp32.h>

#include "module_list.h"
#include "suite_frame.h"

// The record behind a row of the main list: the snapshot's entry (its
// module name without the extension) and the module's kind, which is also
// the id of its symbol bitmap in velcore.
struct ModuleRecord {
  MODULEENTRY32 entry;
  int kind;
};
// Records alive (each row of the main list owns one).
extern int moduleRecordCount;

// The extension filter (the "Filter" preference), with its terminator.
extern char moduleFilter[ramsbar::kFilterLength + 1];

extern const SuiteFrameParams ramsbarFrame;

// The platform's snapshot call, replaceable by tests.
extern HANDLE(WINAPI* takeSnapshot)(DWORD flags, DWORD processId);

LRESULT CALLBACK ModuleListWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The module list (the main list).
int ListModulesInMemory(HWND mainList);
int AddProcessModules(HWND mainList, DWORD processId);
void RemoveDuplicateModules(HWND mainList);
int DrawModuleItem(const DRAWITEMSTRUCT* item);
const ModuleRecord* RowRecord(HWND mainList, int row);
void FreeRowRecord(const DELETEITEMSTRUCT* item);

// The memory report.
int WriteMemoryReport(HWND owner, const char* reportPath, bool ask);
int PrintReportRamsbar(HWND owner);

// Commands, panels and dialogs.
void UpdateMenuStatesRamsbar(HWND window, HMENU popup);
void HideLowerPanelRamsbar(HWND window);
int ShowFilterDialog(HWND owner);
void ShowMemoryStatus(HWND owner);
void FillMemoryStatus(HWND dialog);
