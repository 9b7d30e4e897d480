/*
 * Runs a one-window document shell around the global `shell`, which the handlers read and change
 * instead of passing state along. WinMain checks for an earlier instance, creates the window and
 * pumps messages; MainWindowProc hands the work to small handlers. Menu, tool bar and accelerators
 * all arrive in OnCommand as the same command ids. New, Open and closing go through
 * QuerySaveChanges first, and FileNew and DocumentSaved finish by rebuilding the title from the
 * path, its offsets and the flags.
 */
#include "skeleton.h"

#include <commctrl.h>

#include "skeleton_ids.h"

ShellState shell;

static BOOL WINAPI SystemHelp(HWND window, LPCSTR file, UINT command, ULONG_PTR data) {
  return WinHelpA(window, file, command, data);
}

HelpEngine skeletonHelp = SystemHelp;

#define MAIN_WINDOW_WIDTH 416
#define MAIN_WINDOW_HEIGHT 384
#define UNTITLED "Untitled"
/* After New the extension offset is one past the name's end, as for
 * "Untitled." with an empty extension. */
#define UNTITLED_EXTENSION_OFFSET (sizeof UNTITLED)
/* Images of the common controls' small colour tool-bar bitmap. */
#define STANDARD_IMAGE_COUNT 11

/* Pairs of label and pattern, each ended by a zero; the last written zero and the literal's own
   make the empty string that closes the list. */
static const char kFileFilter[] = "Text Files (*.TXT)\0*.TXT\0All Files (*.*)\0*.*\0";
static const char kDefaultExtension[] = "txt";
static const char kSaveQuestion[] = "Save changes to the following file?\n\n";

static const TBBUTTON kToolButtons[] = {
    {STD_FILENEW, IDM_FILE_NEW, TBSTATE_ENABLED, BTNS_BUTTON, {0, 0}, 0, 0},
    {STD_FILEOPEN, IDM_FILE_OPEN, TBSTATE_ENABLED, BTNS_BUTTON, {0, 0}, 0, 0},
    {STD_FILESAVE, IDM_FILE_SAVE, TBSTATE_ENABLED, BTNS_BUTTON, {0, 0}, 0, 0},
};

/* ---- Start ---- */

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
  MSG message;
  (void)previous;
  shell.instance = instance;
  shell.commandLine = commandLine;
  shell.showCommand = showCommand;
  /* The instance check comes first, so a later start creates no window; either failure ends the
     program with 0. */
  if (!CheckPreviousInstance() || !CreateMainWindow()) return 0;
  shell.accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDA_SKELETON));
  if (!shell.accelerators) return 0;
  /* GetMessage gives 0 on WM_QUIT and -1 on an error; this comparison ends the loop on both. */
  while (GetMessageA(&message, NULL, 0, 0) > 0) {
    /* A key that matches an accelerator has already been sent as a command, so it must not be
       dispatched again as typing. */
    if (!TranslateAcceleratorA(message.hwnd, shell.accelerators, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return (int)message.wParam;
}

BOOL CheckPreviousInstance(void) {
  /* The first instance keeps its handle open until it ends. */
  HANDLE semaphore = CreateSemaphoreA(NULL, 0, 1, SKELETON_NAME);
  DWORD error = GetLastError();
  HWND previous;
  if (error == 0) return TRUE;
  if (error == ERROR_ALREADY_EXISTS) CloseHandle(semaphore);
  /* The first instance may still be starting and have no window yet; then this one just ends. */
  previous = FindWindowA(SKELETON_NAME, NULL);
  if (previous) {
    /* With a dialog open this is the dialog, which has to come forward; without one it is the main
       window itself. */
    HWND popup = GetLastActivePopup(previous);
    if (IsIconic(popup))
      ShowWindow(popup, SW_RESTORE);
    else
      SetForegroundWindow(popup);
  }
  return FALSE;
}

BOOL CreateMainWindow(void) {
  /* Not cleared beforehand, so each field has to be assigned below; one left out would reach
     RegisterClassExA with garbage. */
  WNDCLASSEXA windowClass;
  HWND window;
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = shell.instance;
  windowClass.hIcon = LoadIconA(shell.instance, MAKEINTRESOURCEA(IDI_SKELETON));
  windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
  windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  windowClass.lpszMenuName = MAKEINTRESOURCEA(IDM_SKELETON);
  windowClass.lpszClassName = SKELETON_NAME;
  windowClass.hIconSm = (HICON)LoadImageA(shell.instance, MAKEINTRESOURCEA(IDI_SKELETON),
                                          IMAGE_ICON, 16, 16, 0);
  if (!RegisterClassExA(&windowClass)) return FALSE;
  /* WM_CREATE is handled inside this call: OnCreate stores shell.mainWindow and centres the
     window, so 0, 0 is only a starting position. */
  window = CreateWindowExA(0, SKELETON_NAME, SKELETON_NAME, WS_OVERLAPPEDWINDOW, 0, 0,
                           MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT, NULL, NULL, shell.instance, NULL);
  if (!window) {
    shell.mainWindow = NULL;
    return FALSE;
  }
  ShowWindow(window, shell.showCommand);
  UpdateWindow(window);
  return TRUE;
}

/* ---- Main window ---- */

static BOOL CreateStatusBar(HWND window) {
  shell.statusBar =
      CreateStatusWindowA(WS_CHILD | WS_VISIBLE | WS_BORDER, "", window, IDC_STATUS_BAR);
  shell.statusSimple = FALSE;
  return shell.statusBar != NULL;
}

static BOOL CreateToolbar(HWND window) {
  shell.toolBar = CreateToolbarEx(window, WS_CHILD | WS_VISIBLE | WS_BORDER | TBSTYLE_TOOLTIPS,
                                  IDC_TOOL_BAR, STANDARD_IMAGE_COUNT, HINST_COMMCTRL,
                                  IDB_STD_SMALL_COLOR, kToolButtons,
                                  sizeof kToolButtons / sizeof kToolButtons[0], 16, 16, 16, 16,
                                  sizeof(TBBUTTON));
  return shell.toolBar != NULL;
}

static LRESULT OnCreate(HWND window) {
  /* Stored first because CreateWindowExA has not returned yet and FileNew below sets the title
     through it. */
  shell.mainWindow = window;
  CenterOverWindow(window, GetDesktopWindow());
  InitCommonControls();
  /* -1 makes the system destroy the window and CreateWindowExA return NULL, so CreateMainWindow
     fails. */
  if (!CreateStatusBar(window) || !CreateToolbar(window)) return -1;
  FileNew();
  return 0;
}

/* Serves both WM_CLOSE and the Exit command; the window stays when the question, or the save it
   leads to, is cancelled. */
static void OnClose(void) {
  if (QuerySaveChanges()) DestroyWindow(shell.mainWindow);
}

/* Both bars fit themselves to the parent when they get its WM_SIZE; without it they would keep
   their old width. */
static void OnSize(UINT message, WPARAM wParam, LPARAM lParam) {
  SendMessageA(shell.statusBar, message, wParam, lParam);
  SendMessageA(shell.toolBar, message, wParam, lParam);
}

/* Draws nothing, but the pair of calls is needed: BeginPaint validates the update region, and
   without that WM_PAINT would keep coming. */
static void OnPaint(HWND window) {
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  EndPaint(window, &paint);
}

static void OnCommand(UINT id) {
  switch (id) {
    case IDM_FILE_NEW:
      FileNew();
      break;
    case IDM_FILE_OPEN:
      FileOpen();
      break;
    case IDM_FILE_SAVE:
      FileSave();
      break;
    case IDM_FILE_SAVE_AS:
      /* Stays clear when the dialog is cancelled: the next Save asks again. */
      shell.documentFlags &= ~DOC_HAS_NAME;
      FileSave();
      break;
    case IDM_FILE_EXIT:
      OnClose();
      break;
    case IDM_HELP_TOPICS:
      skeletonHelp(shell.mainWindow, SKELETON_HELP_FILE, HELP_FINDER, 0);
      break;
    case IDM_HELP_ABOUT:
      DialogBoxParamA(shell.instance, MAKEINTRESOURCEA(IDD_ABOUT), shell.mainWindow,
                      AboutDlgProc, 0);
      break;
  }
}

static void OnToolTipText(NMHDR* header) {
  /* For a tool-bar button idFrom is the command id: New is 32, so its tip is string 32 + 128 =
     160. */
  UINT id = (UINT)header->idFrom + IDS_TOOLTIP_BASE;
  if (header->code == TTN_NEEDTEXTA) {
    /* Emptied first so that a missing string gives an empty tip and not the previous one. The
       buffer is in `shell` because the control reads it after this function returns. */
    shell.toolTipText[0] = 0;
    LoadStringA(shell.instance, id, shell.toolTipText, SKELETON_TOOLTIP_SIZE);
    ((NMTTDISPINFOA*)header)->lpszText = shell.toolTipText;
  } else {
    shell.wideToolTipText[0] = 0;
    LoadStringW(shell.instance, id, shell.wideToolTipText, SKELETON_TOOLTIP_SIZE);
    ((NMTTDISPINFOW*)header)->lpszText = shell.wideToolTipText;
  }
}

/* For a pop-up the item is its position: File is 0 and gives 17, Help is 1 and gives 18. Any other
   entry's id is its string id, so New gives 32. */
UINT MenuHelpStringId(UINT item, UINT flags) {
  if (flags & MF_SEPARATOR) return 0;
  if (flags & MF_POPUP) return (flags & MF_SYSMENU) ? IDS_SYSTEM_MENU : item + IDS_FIRST_POPUP;
  return item;
}

/* While a menu is open the status bar shows one simple part with the help
 * of the highlighted entry; closing the menu brings its parts back. */
static void OnMenuSelect(UINT item, UINT flags, HMENU menu) {
  UINT id;
  shell.menuHelpText[0] = 0;
  /* This pair means the menu has closed. It is tested before MenuHelpStringId because 0xFFFF has
     the separator and pop-up bits set too. */
  if (flags == 0xFFFF && !menu) {
    SendMessageA(shell.statusBar, SB_SIMPLE, FALSE, 0);
    shell.statusSimple = FALSE;
    return;
  }
  id = MenuHelpStringId(item, flags);
  if (id) LoadStringA(shell.instance, id, shell.menuHelpText, SKELETON_MENU_HELP_SIZE);
  if (!shell.statusSimple) {
    SendMessageA(shell.statusBar, SB_SIMPLE, TRUE, 0);
    shell.statusSimple = TRUE;
  }
  SendMessageA(shell.statusBar, SB_SETTEXTA, SB_SIMPLEID | SBT_NOBORDERS,
               (LPARAM)shell.menuHelpText);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(window);
    case WM_SIZE:
      OnSize(message, wParam, lParam);
      return 0;
    case WM_PAINT:
      OnPaint(window);
      return 0;
    /* Does not go on to DefWindowProc, which would destroy the window even after a cancelled
       question. */
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      skeletonHelp(window, SKELETON_HELP_FILE, HELP_QUIT, 0);
      PostQuitMessage(0);
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      NMHDR* header = (NMHDR*)lParam;
      if (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW) {
        OnToolTipText(header);
        return 0;
      }
      break;
    }
    case WM_MENUSELECT:
      OnMenuSelect(LOWORD(wParam), HIWORD(wParam), (HMENU)lParam);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

/* ---- Centring ---- */

/* One axis: centred over the reference (halves rounded down), then kept
 * on the screen, the near edge winning when the window is the larger. */
static int CenteredCoordinate(int referenceStart, int referenceSize, int size, int screenSize) {
  int gap = referenceSize - size;
  /* Division rounds towards zero, so a negative gap is turned round first: size 103 over 100 gives
     gap -3 and -((1 + 3) / 2) = -2, where gap / 2 would give -1. */
  int at = referenceStart + (gap >= 0 ? gap / 2 : -((1 - gap) / 2));
  if (at < 0) at = 0;
  if (screenSize - size >= 0 && at > screenSize - size) at = screenSize - size;
  return at;
}

POINT CenteredPosition(const RECT* window, const RECT* reference, int screenWidth,
                       int screenHeight) {
  POINT at;
  at.x = CenteredCoordinate(reference->left, reference->right - reference->left,
                            window->right - window->left, screenWidth);
  at.y = CenteredCoordinate(reference->top, reference->bottom - reference->top,
                            window->bottom - window->top, screenHeight);
  return at;
}

void CenterOverWindow(HWND window, HWND reference) {
  RECT windowRect, referenceRect;
  POINT at;
  /* If either rectangle cannot be read, the window stays where it is. */
  if (!GetWindowRect(window, &windowRect) || !GetWindowRect(reference, &referenceRect)) return;
  at = CenteredPosition(&windowRect, &referenceRect, GetSystemMetrics(SM_CXFULLSCREEN),
                        GetSystemMetrics(SM_CYFULLSCREEN));
  SetWindowPos(window, NULL, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

/* ---- About box ---- */

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG:
      CenterOverWindow(dialog, shell.mainWindow);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

/* ---- Document ---- */

/* Appends as much of `text` as fits. */
static void AppendText(char* out, int size, const char* text) {
  int used = lstrlenA(out);
  /* The limit counts the terminating zero, so text that does not fit is cut; a full buffer is left
     as it is. */
  if (used < size) lstrcpynA(out + used, text, size - used);
}

/* Where the file name stops: before the "." that starts its extension, at
 * its end when it has none, and before a final "." it ends with. */
static int FileNameEnd(const char* path, int length, WORD extensionOffset) {
  if (extensionOffset == 0) return length > 0 && path[length - 1] == '.' ? length - 1 : length;
  if (extensionOffset <= length && path[extensionOffset - 1] == '.') return extensionOffset - 1;
  return extensionOffset < length ? extensionOffset : length;
}

/* For "C:\DOCS\NOTES.TXT" with offsets 8 and 14 the name ends at 13, the dot, so 5 characters are
   copied and the title is "NOTES - Skeleton". After New, offset 9 lies past the 8 characters of
   "Untitled", so the name is taken whole. */
void FormatWindowTitle(char* title, int size, const char* path, WORD fileNameOffset,
                       WORD extensionOffset, BOOL modified) {
  int length = lstrlenA(path);
  int start = fileNameOffset <= length ? fileNameOffset : length;
  int end = FileNameEnd(path, length, extensionOffset);
  /* A file name that is only an extension, such as ".TXT", ends where it starts and adds no
     characters. */
  int count = end > start ? end - start : 0;
  if (size <= 0) return;
  /* lstrcpyn counts the terminating zero. */
  lstrcpynA(title, path + start, count + 1 < size ? count + 1 : size);
  if (modified) AppendText(title, size, "*");
  AppendText(title, size, SKELETON_TITLE_SUFFIX);
}

void UpdateWindowTitle(void) {
  FormatWindowTitle(shell.windowTitle, sizeof shell.windowTitle, shell.documentPath,
                    shell.fileNameOffset, shell.extensionOffset,
                    (shell.documentFlags & DOC_MODIFIED) != 0);
  SetWindowTextA(shell.mainWindow, shell.windowTitle);
}

/* The document has a name now and holds nothing unsaved. */
static void DocumentSaved(void) {
  shell.documentFlags = (shell.documentFlags | DOC_HAS_NAME) & ~DOC_MODIFIED;
  UpdateWindowTitle();
}

/* Shows an open or save dialog over the document path; on OK the path and
 * its offsets are the chosen file's. The dialog works on a copy: when it
 * fails it may leave the size it needed in the first bytes of its buffer. */
static BOOL ChooseFileName(BOOL(WINAPI* show)(LPOPENFILENAMEA), DWORD flags) {
  OPENFILENAMEA* dialog = &shell.fileDialog;
  lstrcpynA(shell.dialogPath, shell.documentPath, MAX_PATH);
  /* The fields not set here stay zero. */
  dialog->lStructSize = sizeof *dialog;
  dialog->hwndOwner = shell.mainWindow;
  dialog->lpstrFilter = kFileFilter;
  /* Set again for each use because the dialog writes the user's choice back; 1 is the first pair. */
  dialog->nFilterIndex = 1;
  dialog->lpstrFile = shell.dialogPath;
  dialog->nMaxFile = MAX_PATH;
  dialog->lpstrFileTitle = shell.fileTitle;
  dialog->nMaxFileTitle = MAX_PATH;
  dialog->lpstrDefExt = kDefaultExtension;
  dialog->Flags = flags;
  if (!show(dialog)) return FALSE;
  /* Reached only on OK, so a cancelled or failed dialog leaves the path and both offsets as they
     were. */
  lstrcpynA(shell.documentPath, shell.dialogPath, MAX_PATH);
  shell.fileNameOffset = dialog->nFileOffset;
  shell.extensionOffset = dialog->nFileExtension;
  return TRUE;
}

void FileNew(void) {
  if (!QuerySaveChanges()) return;
  /* The old path is replaced only now: the question above shows it, and answering Yes saves under
     it. */
  lstrcpyA(shell.documentPath, UNTITLED);
  shell.fileNameOffset = 0;
  shell.extensionOffset = UNTITLED_EXTENSION_OFFSET;
  shell.documentFlags &= ~(DOC_HAS_NAME | DOC_MODIFIED);
  UpdateWindowTitle();
}

BOOL FileOpen(void) {
  if (!QuerySaveChanges()) return FALSE;
  if (!ChooseFileName(GetOpenFileNameA, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) return FALSE;
  DocumentSaved();
  return TRUE;
}

BOOL FileSave(void) {
  if (!(shell.documentFlags & DOC_HAS_NAME) &&
      !ChooseFileName(GetSaveFileNameA, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT))
    return FALSE;
  DocumentSaved();
  return TRUE;
}

BOOL QuerySaveChanges(void) {
  /* The question and the longest path. */
  char question[sizeof kSaveQuestion + MAX_PATH - 1];
  if (!(shell.documentFlags & DOC_MODIFIED)) return TRUE;
  lstrcpyA(question, kSaveQuestion);
  /* Starts on the question's terminating zero, so the path follows directly; exactly MAX_PATH
     bytes are left, the new zero included. */
  lstrcpynA(question + sizeof kSaveQuestion - 1, shell.documentPath, MAX_PATH);
  switch (MessageBoxA(shell.mainWindow, question, SKELETON_NAME,
                      MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES:
      /* Cancelling the save gives 0 here, so the New, Open or close that asked is given up as
         well. */
      return FileSave();
    case IDNO:
      return TRUE;
    /* Cancel, and also a message box that could not be shown: nothing is discarded without an
       answer. */
    default:
      return FALSE;
  }
}
