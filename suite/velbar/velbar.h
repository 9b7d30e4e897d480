// velbar: the dependency-tree program on the suite's main-window skeleton.
#pragma once

#include <windows.h>

#include "module_discovery.h"
#include "suite_frame.h"

// The file as opened and its 8.3 form.
extern char openPath[MAX_PATH];
extern char shortPath[MAX_PATH];
extern int compulsoryCount;
extern int loadFlags;
// Set while Expand All walks the list: commands that replace or reshape the
// list wait until it is done.
extern bool expandingAll;

extern const SuiteFrameParams velbarFrame;

LRESULT CALLBACK DependencyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The dependency tree (the main list).
int LoadDependencyTree(HWND window);
int ExpandTreeItem(HWND window, int row, bool quiet);
int CollapseTreeItem(HWND window, int row, bool quiet);
void ToggleSelectedTreeItem(HWND window);
void ExpandAllLevels(HWND window);
void ExpandOneMoreLevel(HWND window);
// Marks the rows whose modules are loaded in some process; the second form
// looks them up in the command's walk of the loaded modules.
int MarkModulesInMemory(HWND window);
int MarkModulesInMemory(HWND window, velcore::LoadedModules& loaded);
int DrawTreeItem(const DRAWITEMSTRUCT* item);

// Commands.
void OpenDependencyFile(HWND window, const char* path);
void UpdateMenuStates(HWND window, HMENU popup);
int UpdateToolbarButtons();
int ShowRunParametersDialog(HWND window, char* parameters);
int WriteVersionReport(HWND window, const char* fileArgument, const char* reportPath, bool ask);
