// quenbar: the import and export checker on the suite's main-window
// skeleton. Its main list shows the open file's exports or its imports (the
// "Imports" preference chooses), each import checked against the module
// that supplies it.
#pragma once

#include <windows.h>

#include "suite_frame.h"

// The open file (empty when none is loaded), whether the import list was
// reduced to its possible problems, and whether the NE readers serve the
// file.
extern char examinedPath[MAX_PATH];
extern bool listReduced;
extern bool neFile;

extern const SuiteFrameParams quenbarFrame;

// The list's mode: the "Imports" preference (imports, else exports).
bool ImportsMode();

LRESULT CALLBACK ImportExportWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The main list.
void LoadFunctionList(HWND window);
void ClearFunctionList(HWND window);
// The full path of the module after the tab of an import row: 1, or 0
// after message 6002. path holds MAX_PATH characters.
int GetSelectedImportModule(int row, char* path);
int DrawFunctionItem(const DRAWITEMSTRUCT* item);
// The function report of the examined file: 1 when written.
int WriteFunctionReport(HWND window, const char* fileArgument, const char* reportPath, bool ask);

// Tool-bar and menu states.
// release 0 checks the button, any other value clears its checked state.
void SetToolbarButtonPressed(HWND window, int command, int release);
// The mode pair (Display Imported and Exported Functions) shows the mode.
void PressModeButtons(HWND window);
int UpdateToolbarButtonsQuenbar();
void UpdateMenuStatesQuenbar(HWND window, HMENU popup);
