/* skeleton: a minimal windowed application shell. One main window with a
 * menu, a tool bar with tool tips, a status bar that shows menu help, the
 * File commands New, Open, Save and Save As over a document name and a
 * modified flag, a save prompt, help and an about box; one instance at a
 * time. It reads and writes no document data: an application built on the
 * shell puts its document code behind these commands.
 *
 * Built without a C runtime (samples/dllentry starts it), so nothing here
 * may make the compiler call memset, memcpy or the stack probe: structures
 * and buffers of any size live in `shell`, not on the stack. */
#ifndef SAMPLES_SKELETON_H
#define SAMPLES_SKELETON_H

#include <windows.h>
#include <commdlg.h>

#ifdef __cplusplus
extern "C" {
#endif

/* DocumentFlags bits. Only the document code of an application sets
 * DOC_MODIFIED; the shell itself only clears it. */
#define DOC_HAS_NAME 0x1
#define DOC_MODIFIED 0x2

#define SKELETON_NAME "Skeleton"
#define SKELETON_HELP_FILE "Skeleton.hlp"
#define SKELETON_TITLE_SUFFIX " - " SKELETON_NAME
/* The longest file name (a whole path of MAX_PATH - 1 characters), "*" and
 * the suffix. */
#define SKELETON_TITLE_SIZE (MAX_PATH - 1 + 1 + sizeof SKELETON_TITLE_SUFFIX)
#define SKELETON_MENU_HELP_SIZE 64
#define SKELETON_TOOLTIP_SIZE 16

typedef struct ShellState {
  HINSTANCE instance;
  LPSTR commandLine;
  int showCommand;
  HWND mainWindow;
  HACCEL accelerators;
  HWND statusBar;
  HWND toolBar;
  /* "Untitled" after New. */
  char documentPath[MAX_PATH];
  /* As the file dialogs report them: where the file name starts, and where
   * its extension starts (the terminating zero when it has none, 0 when the
   * name ends with "."). 0 and 9 after New. */
  WORD fileNameOffset;
  WORD extensionOffset;
  /* Filled by the file dialogs; not shown. */
  char fileTitle[MAX_PATH];
  DWORD documentFlags;
  char windowTitle[SKELETON_TITLE_SIZE];
  char menuHelpText[SKELETON_MENU_HELP_SIZE];
  char toolTipText[SKELETON_TOOLTIP_SIZE];
  WCHAR wideToolTipText[SKELETON_TOOLTIP_SIZE];
  /* The status bar shows one simple part while a menu is open. */
  BOOL statusSimple;
  /* The one file dialog, set up afresh for each use, and the path it
   * works on. */
  OPENFILENAMEA fileDialog;
  char dialogPath[MAX_PATH];
} ShellState;

extern ShellState shell;

/* The help engine (WinHelp); tests put a recorder in its place, since the
 * engine waits for an answer when the help file is missing. */
typedef BOOL(WINAPI* HelpEngine)(HWND window, LPCSTR file, UINT command, ULONG_PTR data);
extern HelpEngine skeletonHelp;

/* WinMain (declared by the system headers) starts the program: one
 * instance, the main window, the accelerators, the message loop. */

/* 1 for the first instance. A later one brings the first one's window
 * forward (restoring it when minimised) and gets 0. */
BOOL CheckPreviousInstance(void);
/* Registers the window class and creates and shows the main window with
 * shell.instance and shell.showCommand; 0 on any failure. */
BOOL CreateMainWindow(void);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

/* Document commands. FileOpen, FileSave and QuerySaveChanges give nonzero
 * to go on and 0 when the user cancelled. */
void FileNew(void);
BOOL FileOpen(void);
BOOL FileSave(void);
BOOL QuerySaveChanges(void);
void UpdateWindowTitle(void);

/* Moves `window` to the centre of `reference`, kept on the screen. */
void CenterOverWindow(HWND window, HWND reference);

/* The rules behind those, free of windows. */

/* The title for a document: its file name without the extension, "*" when
 * modified, then " - Skeleton". Offsets as in ShellState. */
void FormatWindowTitle(char* title, int size, const char* path, WORD fileNameOffset,
                       WORD extensionOffset, BOOL modified);
/* Where a window goes to stand centred over a reference rectangle, on a
 * screen whose full-screen client area is screenWidth x screenHeight. */
POINT CenteredPosition(const RECT* window, const RECT* reference, int screenWidth,
                       int screenHeight);
/* The string that describes a highlighted menu entry (the item and flags of
 * WM_MENUSELECT); 0 for none. */
UINT MenuHelpStringId(UINT item, UINT flags);

#ifdef __cplusplus
}
#endif

#endif
