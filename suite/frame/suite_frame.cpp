// The suite's main-window skeleton: start-up, the window class, the child
// windows, the layout, painting, the splitter, owner drawing, keys, tool
// tips, menu help, context menus, dropped files, the message loop and
// closing.
#include "suite_frame.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "suite_frame_ids.h"
#include "text_copy.h"
#include "velcore.h"

// The one state of the process, shared by the suite's frame code; there is a single main window.
SuiteFrameState frame;
// The help calls below go through this pointer, so another function can be put in WinHelp's place.
BOOL(WINAPI* frameWinHelp)(HWND, LPCSTR, UINT, ULONG_PTR) = WinHelpA;

namespace {

// Valid only once RunSuiteFrame has set the pointer.
const SuiteFrameParams& Params() { return *frame.params; }

bool PanelShown() { return frame.versionPanelShown || frame.keyPanelShown; }

HWND CreateList(HWND parent, int id, DWORD style) {
  return CreateWindowExA(0, "LISTBOX", "", style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), frame.instance, nullptr);
}

int TextHeight(HWND window) {
  HDC dc = GetDC(window);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);
  ReleaseDC(window, dc);
  return metrics.tmHeight;
}

// A very small window can give the layout negative sizes; they become 0 here.
void Move(HWND child, const suiteframe::Rect& r) {
  MoveWindow(child, r.x, r.y, r.width > 0 ? r.width : 0, r.height > 0 ? r.height : 0, TRUE);
}

// Keeps the status text while a menu is open (a file's status, not the
// idle text, is what the window shows again when the menu closes).
void SaveStatusText() {
  LRESULT length = SendMessageA(frame.statusBar, SB_GETTEXTLENGTHA, 0, 0);
  // The text is saved only if it fits with its terminator. A longer one is not kept, and MenuHelp
  // shows the idle text when the menu closes.
  frame.statusSaved = LOWORD(length) < sizeof frame.statusBeforeMenu;
  if (frame.statusSaved)
    SendMessageA(frame.statusBar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(frame.statusBeforeMenu));
}

// Follows WM_MENUSELECT. The id is remembered even when it has no text, because F1 in an open menu
// asks for help on it. Flags of 0xFFFF with no menu mean that the menu was closed.
void MenuHelp(int id, UINT flags, HMENU menu) {
  frame.menuHelpId = id;
  char text[150] = {};
  // A popup's "id" is its position, not a command: no help text for it.
  bool closed = flags == 0xFFFF && menu == nullptr;
  if (closed && frame.statusSaved) {
    SetStatusText(frame.statusBeforeMenu);
    frame.statusSaved = false;
  } else if (!closed && !(flags & MF_POPUP) && LoadProgramString(id, text, 149) > 0) {
    // The load is limited to 149 bytes with the terminator, that is 148 characters, so the full
    // stop and a terminator just fit into 150.
    std::strcat(text, ".");
    SetStatusText(text);
  } else {
    ShowIdleText();
  }
}

void ToolTipText(NMHDR* header) {
  // The tip control reads the text after this function has returned, so the buffers must be
  // static. Each request overwrites the one before.
  static char tip[64];
  static WCHAR wideTip[64];
  int id = static_cast<int>(header->idFrom);
  bool on = FramePreferenceOn("ToolTips");
  tip[0] = 0;
  wideTip[0] = 0;
  if (on) {
    LoadProgramString(id, tip, sizeof tip);
    MultiByteToWideChar(CP_ACP, 0, tip, -1, wideTip, 64);
  }
  // The control asks in either ANSI or Unicode form, and each form has its own structure. With
  // tips switched off the text pointer is left as it came.
  if (header->code == TTN_NEEDTEXTA) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    if (on) info->lpszText = tip;
  } else {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    if (on) info->lpszText = wideTip;
  }
}

// The point is in client coordinates, as WM_PARENTNOTIFY delivered it. The main list gets the
// program's own menu, the lower list one of velcore's by the panel it shows; elsewhere nothing
// happens.
void ContextMenu(HWND window, LPARAM lParam) {
  if (Params().needsFile && !frame.fileLoaded) return;
  POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // Hidden children are skipped, so the lower list counts only while a panel is open. Over bare
  // background the call returns the window itself, which ends in the return below.
  HWND child = ChildWindowFromPointEx(window, point, CWP_SKIPINVISIBLE);
  HMENU menu = nullptr;
  if (child && child == frame.mainList)
    menu = LoadMenuA(frame.instance, MAKEINTRESOURCEA(Params().contextMenuId));
  else if (child && child == frame.lowerList)
    menu = LoadMenuA(VrmGetInstHandle(), MAKEINTRESOURCEA(frame.versionPanelShown
                                                              ? VRM_MENU_VERSION_PANEL
                                                              : VRM_MENU_KEY_PANEL));
  else
    return;
  POINT inList = point;
  MapWindowPoints(window, child, &inList, 1);
  if (child == frame.mainList) {
    // A click at the point selects the row under the cursor.
    SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inList.x, inList.y));
    SendMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(inList.x, inList.y));
  }
  // Tested only after the click, so the row is selected even when no menu could be loaded.
  if (!menu) return;
  POINT screen = point;
  ClientToScreen(window, &screen);
  TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTBUTTON, screen.x, screen.y, 0, window, nullptr);
  // A menu from LoadMenu that is not attached to a window has to be destroyed here. TrackPopupMenu
  // has returned by now, so the popup is closed.
  DestroyMenu(menu);
}

// Takes only the first of the dropped files.
void DroppedFiles(HWND window, HDROP drop) {
  // A path longer than the path buffer is not opened (it would be cut).
  UINT length = DragQueryFileA(drop, 0, nullptr, 0);
  bool fits = length > 0 && length < MAX_PATH;
  // Copied into the frame's state, not a local buffer, because the posted message is handled after
  // this function has returned.
  if (fits) DragQueryFileA(drop, 0, frame.dropPath, MAX_PATH);
  // Frees the drop's memory on both ways out, once the path has been copied.
  DragFinish(drop);
  if (!fits) return;
  PostMessageA(window, WM_COMMAND, CmdOpenPath, reinterpret_cast<LPARAM>(frame.dropPath));
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Splitter (only while a panel is shown); positions in screen coordinates.
void InvertBar() {
  if (IsRectEmpty(&frame.splitterBar)) return;
  HDC dc = GetDC(nullptr);
  InvertRect(dc, &frame.splitterBar);
  ReleaseDC(nullptr, dc);
}

// While dragging, moves the inverted bar and leaves the lists alone until the button is released.
// Otherwise it notes whether the cursor is in the gap between the lists, which decides if a press
// starts a drag.
void SplitterMouseMove(HWND window, POINT point) {
  RECT main, lower;
  GetWindowRect(frame.mainList, &main);
  GetWindowRect(frame.lowerList, &lower);
  if (frame.splitterDragging) {
    SetCursor(frame.splitterCursor);
    // Both lists keep at least 40 pixels. Beyond that range the bar stays where it last was.
    if (point.y >= main.top + 40 && point.y <= lower.bottom - 40) {
      // Erases the old bar; the second call below draws the new one.
      InvertBar();
      RECT box;
      GetWindowRect(window, &box);
      SetRect(&frame.splitterBar, box.left + GetSystemMetrics(SM_CXFRAME) + 8, point.y,
              box.right - GetSystemMetrics(SM_CYFRAME) - 8, point.y + 2);
      InvertBar();
    }
    return;
  }
  frame.splitterHot = point.y > main.bottom && point.y < lower.top;
  if (frame.splitterHot) SetCursor(frame.splitterCursor);
}

void SplitterButtonUp(HWND window, POINT point) {
  ReleaseCapture();
  // The bar must be erased while its rectangle is still known, before the next line empties it.
  InvertBar();
  SetRectEmpty(&frame.splitterBar);
  frame.splitterHot = false;
  frame.splitterDragging = false;
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  RECT main, lower;
  GetWindowRect(frame.mainList, &main);
  GetWindowRect(frame.lowerList, &lower);
  // The release may be outside the range the bar could follow, so the point is brought back to the
  // same 40-pixel limits. Point and list rectangles are both in screen coordinates here.
  if (point.y < main.top + 40)
    point.y = main.top + 40;
  else if (point.y > lower.bottom - 40)
    point.y = lower.bottom - 40;
  ScreenToClient(window, &point);
  RECT client;
  GetClientRect(window, &client);
  // The 2 puts the middle of the 4-pixel gap under the cursor. Released at 448 in a client area
  // 600 high, the split is 600 - 448 + 2 = 154; the main list then ends at 446 and the lower one
  // starts at 450.
  frame.split.splitHeight = client.bottom - point.y + 2;
  RelayoutFrame(window);
}

// Requests that concern only the focus are ignored, so no focus rectangle is drawn. The rows of
// the lower list are drawn by velcore, according to the panel that is open, those of the main list
// by the program.
void DrawItem(const DRAWITEMSTRUCT* item) {
  if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  if (item->CtlID == static_cast<UINT>(kLowerListId)) {
    if (frame.versionPanelShown)
      VrmDrawVerListBox(item);
    else if (frame.keyPanelShown)
      VrmDrawKeyListBox(item);
  } else if (item->CtlID == static_cast<UINT>(kMainListId) && Params().drawRow) {
    Params().drawRow(item);
  }
}

void ListKey(HWND window, int key) {
  if (key == VK_RETURN && Params().enterIsDoubleClick) {
    // Enter arrives as the same notification a double click sends, so the program needs just one
    // handler. It is posted, so the list finishes with the key first.
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(kMainListId, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(frame.mainList));
  } else if (key == VK_TAB) {
    // Tab changes between the two lists while a panel is open; without one the focus stays on the
    // main list.
    frame.mainListFocused = PanelShown() ? !frame.mainListFocused : true;
    SetFocus(frame.mainListFocused ? frame.mainList : frame.lowerList);
  } else if (key == VK_F1) {
    FrameHelpContents();
  }
}

// Help is told to quit and the settings are saved before the window is destroyed, as both use its
// handle.
void CloseFrame(HWND window) {
  frameWinHelp(window, Params().helpFile, HELP_QUIT, 0);
  if (Params().acceptDrops) DragAcceptFiles(window, FALSE);
  if (FramePreferenceOn("Settings")) SavePreferences(window);
  DestroyWindow(window);
  // The drawing objects go once nothing can draw with them any more.
  if (frame.patternBrush) DeleteObject(frame.patternBrush);
  if (frame.patternBitmap) DeleteObject(frame.patternBitmap);
  if (frame.boldFont) DeleteObject(frame.boldFont);
  frame.patternBrush = nullptr;
  frame.patternBitmap = nullptr;
  frame.boldFont = nullptr;
}

// Runs inside WM_CREATE, before CreateWindowExA has returned, so the handle is stored here for the
// calls that need it. The font comes before the children, which are given it, and the preferences
// are read once the bars they hide exist. A result of -1 makes the window creation fail, and
// RunSuiteFrame then returns 0.
LRESULT CreateFrame(HWND window) {
  frame.mainWindow = window;
  frame.boldFont = CreateFontA(15, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  if (!frame.boldFont)
    frame.boldFont = CreateFontA(-2, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
  if (!CreateFrameChildren(window)) {
    VrmError(VRM_MSG_NO_MAIN_WINDOW);
    return -1;
  }
  frame.patternBitmap = LoadBitmapA(frame.instance, MAKEINTRESOURCEA(IDB_PATTERN));
  // Without the bitmap there is no brush, and PaintFrame leaves the pattern out.
  frame.patternBrush = frame.patternBitmap ? CreatePatternBrush(frame.patternBitmap) : nullptr;
  frame.splitterCursor = LoadCursorA(VrmGetInstHandle(), MAKEINTRESOURCEA(VRM_CUR_SPLITTER));

  frame.versionPanelShown = frame.keyPanelShown = false;
  frame.mainListFocused = true;
  frame.splitterHot = frame.splitterDragging = false;
  SetRectEmpty(&frame.splitterBar);
  frame.widestRow = 0;
  frame.menuHelpId = 0;
  frame.fileLoaded = false;
  frame.recentCount = 0;
  if (Params().acceptDrops) DragAcceptFiles(window, TRUE);

  ReadPreferences();
  // Both bars are created visible, so a preference that is off has to hide them.
  if (!FramePreferenceOn("Toolbar")) ShowWindow(frame.toolbar, SW_HIDE);
  if (!FramePreferenceOn("StatusBar")) ShowWindow(frame.statusBar, SW_HIDE);
  // The program's own step comes last and finds the children, preferences and state ready; it can
  // stop the start by returning false.
  if (Params().createStep && !Params().createStep(window)) return -1;
  return 0;
}

}  // namespace

// Returns the number of characters loaded, 0 for an id outside 1 to 0xFFFF or a missing string.
// With a size above 0 the buffer is terminated in each case, so callers may use it without looking
// at the result.
int LoadProgramString(int id, char* text, int size) {
  if (size <= 0) return 0;
  text[0] = 0;
  if (id <= 0 || id > 0xFFFF) return 0;
  return LoadStringA(frame.instance, static_cast<UINT>(id), text, size);
}

void SetFrameTitle(const char* fileName) {
  // The program's name takes at most 63 characters and the " - " three more; the file name is cut
  // to the space that is left.
  char title[MAX_PATH + 80] = {};
  LoadProgramString(Params().titleStringId, title, 64);
  if (fileName) {
    std::strcat(title, " - ");
    size_t used = std::strlen(title);
    CopyText(title + used, sizeof title - used, fileName);
  }
  SetWindowTextA(frame.mainWindow, title);
}

void SetStatusText(const char* text) {
  SendMessageA(frame.statusBar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text));
}

void ShowIdleText() {
  char idle[160] = {};
  LoadProgramString(Params().idleTextId, idle, sizeof idle);
  SetStatusText(idle);
}

// Returns a pointer into the frame's own array, so a caller can change the value through it. A
// name the program does not list gives null, which FramePreferenceOn takes as off and
// FlipFramePreference ignores.
BYTE* FramePreference(const char* name) {
  for (int i = 0; i < Params().preferenceCount && i < 16; ++i)
    if (std::strcmp(Params().preferences[i].name, name) == 0) return &frame.preferences[i];
  return nullptr;
}

bool FramePreferenceOn(const char* name) {
  BYTE* value = FramePreference(name);
  return value && *value;
}

void FlipFramePreference(const char* name) {
  BYTE* value = FramePreference(name);
  // Changes only the value in memory; SavePreferences writes it.
  if (value) *value = *value ? 0 : 1;
}

// The layout goes by the preference, not by the window's visibility, so the preference must be
// changed before this is called.
void ShowFrameToolbar(bool shown) {
  ShowWindow(frame.toolbar, shown ? SW_SHOW : SW_HIDE);
  RelayoutFrame(frame.mainWindow);
}

void ShowFrameStatusBar(bool shown) {
  ShowWindow(frame.statusBar, shown ? SW_SHOW : SW_HIDE);
  RelayoutFrame(frame.mainWindow);
}

void FrameHelpContents() { frameWinHelp(frame.mainWindow, Params().helpFile, HELP_CONTENTS, 0); }
void FrameHelpSearch() {
  static const char empty[] = "";
  frameWinHelp(frame.mainWindow, Params().helpFile, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(empty));
}
void FrameHelpOnHelp() { frameWinHelp(frame.mainWindow, nullptr, HELP_HELPONHELP, 0); }
void FrameHelpContext(DWORD context) {
  frameWinHelp(frame.mainWindow, Params().helpFile, HELP_CONTEXT, context);
}

void FrameAbout(HWND window) {
  AboutInfo info = {};
  info.dialogOwner = window;
  info.iconControlId = Params().aboutIconId;
  CopyText(info.caption, sizeof info.caption, Params().aboutCaption);
  CopyText(info.versionLine, sizeof info.versionLine, Params().aboutVersion);
  VrmAboutBox(&info);
}

// If the extended registration fails, the same class is registered in the older form, which has no
// small icon.
BOOL RegisterFrameClass() {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.style = 0;
  wc.lpfnWndProc = Params().windowProc;
  wc.hInstance = frame.instance;
  wc.hIcon = LoadIconA(frame.instance, MAKEINTRESOURCEA(IDI_PROGRAM));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszMenuName = MAKEINTRESOURCEA(IDM_PROGRAM);
  wc.lpszClassName = Params().className;
  wc.hIconSm = static_cast<HICON>(
      LoadImageA(frame.instance, MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON, 16, 16, 0));
  if (RegisterClassExA(&wc)) return TRUE;
  WNDCLASSA old = {};
  old.lpfnWndProc = wc.lpfnWndProc;
  old.hInstance = wc.hInstance;
  old.hIcon = wc.hIcon;
  old.hCursor = wc.hCursor;
  old.hbrBackground = wc.hbrBackground;
  old.lpszMenuName = wc.lpszMenuName;
  old.lpszClassName = wc.lpszClassName;
  return RegisterClassA(&old) != 0;
}

// Position and size are fractions of the screen. With a width of 3/4 on a screen 1024 wide the
// result is 3 * 1024 / 4 = 768; multiplying first keeps the integer division from dropping the
// fraction to 0.
BOOL CreateFrameWindow() {
  const SuiteFrameParams& p = Params();
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  HWND window = CreateWindowExA(0, p.className, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                cx / p.xDivisor, cy / p.yDivisor, p.widthNum * cx / p.widthDen,
                                p.heightNum * cy / p.heightDen + p.heightExtra, nullptr, nullptr,
                                frame.instance, nullptr);
  if (!window) return FALSE;
  frame.mainWindow = window;
  SetFrameTitle(nullptr);
  return TRUE;
}

BOOL CreateFrameToolbar(HWND window) {
  const SuiteFrameParams& p = Params();
  TBBUTTON buttons[32] = {};
  // Buttons beyond the 32 the array holds are left out.
  int count = p.buttonCount < 32 ? p.buttonCount : 32;
  for (int i = 0; i < count; ++i) {
    const ToolbarButton& b = p.buttons[i];
    // A negative image number marks a separator, which needs no command or state.
    if (b.image < 0) {
      buttons[i].fsStyle = TBSTYLE_SEP;
    } else {
      buttons[i].iBitmap = b.image;
      buttons[i].idCommand = b.command;
      buttons[i].fsState = b.state;
      buttons[i].fsStyle = TBSTYLE_BUTTON;
    }
  }
  frame.toolbar = CreateToolbarEx(window, WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS, kToolbarId,
                                  p.toolbarImages, frame.instance, p.toolbarBitmapId, buttons, count,
                                  16, 16, 16, 16, sizeof(TBBUTTON));
  return frame.toolbar != nullptr;
}

BOOL CreateFrameStatusBar(HWND window) {
  char idle[160] = {};
  LoadProgramString(Params().idleTextId, idle, sizeof idle);
  frame.statusBar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | WS_BORDER, idle, window,
                                        static_cast<UINT>(Params().statusBarId));
  return frame.statusBar != nullptr;
}

void InitFrameStatusBar() {
  // One part; -1 lets it reach to the right edge.
  int parts[1] = {-1};
  SendMessageA(frame.statusBar, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(parts));
  ShowIdleText();
  SendMessageA(frame.statusBar, WM_SETFONT, reinterpret_cast<WPARAM>(frame.boldFont), TRUE);
}

// Creates the bars, then the lists and the caption. A failure returns at once; children already
// made go with the window when its creation fails.
BOOL CreateFrameChildren(HWND window) {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  if (!CreateFrameToolbar(window) || !CreateFrameStatusBar(window)) return FALSE;
  InitFrameStatusBar();
  // The styles carry the rest of the code: keyboard input brings WM_VKEYTOITEM to ListKey, owner
  // drawing brings DrawItem its rows, and the kept strings are what ListRowText reads.
  const DWORD listStyle = WS_CHILD | WS_HSCROLL | WS_VSCROLL | LBS_WANTKEYBOARDINPUT |
                          LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | LBS_NOTIFY;
  frame.mainList =
      CreateList(window, kMainListId, listStyle | WS_VISIBLE | (Params().mainListSorted ? LBS_SORT : 0));
  if (!frame.mainList) return FALSE;
  frame.lowerList = CreateList(window, kLowerListId, listStyle);
  if (!frame.lowerList) return FALSE;
  frame.workList = nullptr;
  // A work list is made only when the program asks for one by its id, plain or sorted. It is
  // created hidden.
  if (Params().workListId == kWorkListId) {
    frame.workList = CreateList(window, kWorkListId, WS_CHILD | WS_VSCROLL | LBS_NOTIFY);
    if (!frame.workList) return FALSE;
  } else if (Params().workListId == kSortedWorkListId) {
    frame.workList =
        CreateList(window, kSortedWorkListId, WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT);
    if (!frame.workList) return FALSE;
  }
  frame.caption = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, 0, 0,
                                  0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCaptionId)),
                                  frame.instance, nullptr);
  if (!frame.caption) return FALSE;
  for (HWND child : {frame.mainList, frame.lowerList, frame.caption})
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(frame.boldFont), FALSE);
  UpdateWindow(window);
  return TRUE;
}

void SetToolbarButtonState(HWND window, int command, BYTE state) {
  (void)window;
  // A button held down or checked (quenbar's mode pair) stays so.
  LRESULT current = SendMessageA(frame.toolbar, TB_GETSTATE, static_cast<WPARAM>(command), 0);
  BYTE kept = current == -1 ? 0 : static_cast<BYTE>(current & (TBSTATE_PRESSED | TBSTATE_CHECKED));
  SendMessageA(frame.toolbar, TB_SETSTATE, static_cast<WPARAM>(command), MAKELPARAM(state | kept, 0));
}

int OnFrameIdle() {
  if (Params().idleHook) Params().idleHook();
  // 0 means no more idle work, so the message loop goes on to wait in GetMessageA.
  return 0;
}

// Collects the bars' preferences, the panel state and the caption's text height, lets the
// arithmetic in suiteframe place everything, and moves the windows. That call also updates
// frame.split, which is how the panel's height lasts from one layout to the next.
void LayoutFrame(HWND window, int width, int height) {
  (void)window;
  suiteframe::LayoutInput in;
  in.width = width;
  in.height = height;
  in.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  in.toolbarShown = FramePreferenceOn("Toolbar");
  in.statusShown = FramePreferenceOn("StatusBar");
  in.panelShown = PanelShown();
  in.captionTextHeight = TextHeight(frame.caption);
  suiteframe::Layout l = suiteframe::LayoutFrame(in, frame.split);
  Move(frame.toolbar, l.toolbar);
  Move(frame.statusBar, l.status);
  Move(frame.caption, l.caption);
  Move(frame.mainList, l.mainList);
  // A hidden lower list keeps its old place; opening a panel lays the frame out again.
  if (in.panelShown) Move(frame.lowerList, l.lowerList);
}

// Sends the window a WM_SIZE with its present size, so a relayout takes the same way as a real
// resize, repainting included.
void RelayoutFrame(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

// Clears both flags before the relayout, which gives the main list the room back. The rows are
// removed as well.
void HideLowerPanel(HWND window) {
  frame.versionPanelShown = frame.keyPanelShown = false;
  SendMessageA(frame.lowerList, LB_RESETCONTENT, 0, 0);
  SendMessageA(frame.lowerList, LB_SETHORIZONTALEXTENT, 0, 0);
  ShowWindow(frame.lowerList, SW_HIDE);
  RelayoutFrame(window);
}

// Draws one pixel outside the rectangle, black at the left and top and white at the right and
// bottom, so the child looks sunk into the background.
void DrawSunkenFrame(HDC dc, const RECT& r) {
  HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(dc, black);
  MoveToEx(dc, r.left - 1, r.bottom, nullptr);
  LineTo(dc, r.left - 1, r.top - 1);
  LineTo(dc, r.right + 1, r.top - 1);
  SelectObject(dc, white);
  MoveToEx(dc, r.right + 1, r.top, nullptr);
  LineTo(dc, r.right + 1, r.bottom + 1);
  LineTo(dc, r.left - 1, r.bottom + 1);
  // A pen that is still selected cannot be deleted, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(black);
  DeleteObject(white);
}

void DrawChildFrames(HWND window, HDC dc) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    char name[32] = {};
    GetClassNameA(child, name, sizeof name);
    // Windows returns the class name as it was registered, "ListBox" for one, so it is put in
    // upper case before comparing.
    CharUpperA(name);
    if (std::strcmp(name, "LISTBOX") != 0 && std::strcmp(name, "STATIC") != 0) continue;
    RECT r;
    GetWindowRect(child, &r);
    // Converts the rectangle's two corners from screen to client coordinates in one call.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    DrawSunkenFrame(dc, r);
  }
}

void PaintFrame(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT r;
  GetClientRect(window, &r);
  if (frame.patternBrush) FillRect(dc, &r, frame.patternBrush);
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  HGDIOBJ old = SelectObject(dc, white);
  MoveToEx(dc, r.left + 1, r.bottom - 1, nullptr);
  LineTo(dc, r.left + 1, r.top);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, grey);
  // Goes on from the top right corner, where the white line ended.
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.left + 1, r.bottom - 1);
  SelectObject(dc, old);
  DeleteObject(white);
  DeleteObject(grey);
  // The frames lie in the window's own area around the children, so they must come after the
  // pattern or it would cover them.
  DrawChildFrames(window, dc);
  EndPaint(window, &paint);
}

// The shared part of a program's window procedure. True means the message is dealt with and
// *result is the answer; false leaves it to the caller, also in cases where something was done
// here first, such as WM_ENTERMENULOOP.
bool HandleFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_CREATE:
      *result = CreateFrame(window);
      return true;

    case WM_SIZE:
      // A minimised window has no client area: keep the split as it is.
      if (wParam == SIZE_MINIMIZED) return true;
      LayoutFrame(window, LOWORD(lParam), HIWORD(lParam));
      // The frames and the pattern depend on the children's places, so the children and the window
      // are repainted whole.
      for (HWND child : {frame.mainList, frame.caption, frame.lowerList}) InvalidateRect(child, nullptr, TRUE);
      InvalidateRect(window, nullptr, TRUE);
      return true;

    case WM_PAINT:
      PaintFrame(window);
      return true;

    case WM_CTLCOLORLISTBOX:
      *result = reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
      return true;

    case WM_CTLCOLORSTATIC:
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 160));
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      *result = reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
      return true;

    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      if (!PanelShown()) return false;
      POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The splitter compares with rectangles from GetWindowRect, so the point is needed in screen
      // coordinates.
      ClientToScreen(window, &point);
      if (message == WM_MOUSEMOVE) {
        SplitterMouseMove(window, point);
      } else if (message == WM_LBUTTONDOWN) {
        // A press starts a drag only if the last move found the cursor in the gap.
        frame.splitterDragging = frame.splitterHot;
        if (frame.splitterHot) {
          // With the capture, moves and the release reach this window even when the cursor is over
          // a list or outside.
          SetCapture(window);
          SetCursor(frame.splitterCursor);
        }
      } else if (frame.splitterDragging) {
        SplitterButtonUp(window, point);
      }
      return true;
    }

    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // Windows sends this while an owner-drawn list is being created, before its handle is in
      // frame.mainList, so the list is looked up by id. Both lists get the same row height.
      HWND list = GetDlgItem(window, kMainListId);
      measure->itemHeight = static_cast<UINT>(TextHeight(list) + 2);
      *result = TRUE;
      return true;
    }

    case WM_DRAWITEM:
      DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      *result = TRUE;
      return true;

    case WM_VKEYTOITEM:
      ListKey(window, LOWORD(wParam));
      *result = DefWindowProcA(window, message, wParam, lParam);
      return true;

    case WM_SETFOCUS:
      if (wParam) SetFocus(frame.mainList);
      return true;

    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW) {
        ToolTipText(header);
        return true;
      }
      return false;
    }

    case WM_ENTERMENULOOP:
      SaveStatusText();
      return false;

    case WM_MENUSELECT:
      MenuHelp(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
      return true;

    case WM_ENTERIDLE:
      // The high bit says that F1 is down while a menu waits for input; the entry last highlighted
      // serves as the help context number.
      if (wParam == MSGF_MENU && (GetKeyState(VK_F1) & 0x8000))
        FrameHelpContext(static_cast<DWORD>(frame.menuHelpId));
      return false;

    case WM_PARENTNOTIFY:
      // Right clicks on the children reach the parent only through this message. lParam already
      // holds the point in client coordinates and is passed on unchanged.
      if (LOWORD(wParam) == WM_RBUTTONDOWN) PostMessageA(window, WM_COMMAND, CmdContextMenu, lParam);
      return false;

    case WM_INITMENU:
      // The list is read again each time the menu is opened, so files added since then appear.
      if (Params().firstRecentId) RebuildRecentFilesMenu(window);
      return true;

    case WM_INITMENUPOPUP:
      // A set high word means the system menu, which has no states of the program's.
      if (!HIWORD(lParam) && Params().updateMenuStates)
        Params().updateMenuStates(window, reinterpret_cast<HMENU>(wParam));
      return true;

    case WM_DROPFILES:
      if (!Params().acceptDrops) return false;
      DroppedFiles(window, reinterpret_cast<HDROP>(wParam));
      return true;

    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case CmdUpdateExtent:
          SendMessageA(frame.mainList, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(frame.widestRow), 0);
          return true;
        // lParam is a pointer, so the sender must keep the path alive until the message is
        // handled; the drop path and the command line path both outlive the call that sends them.
        case CmdOpenPath: {
          const char* path = reinterpret_cast<const char*>(lParam);
          if (Params().openPath && path && *path) Params().openPath(window, path);
          return true;
        }
        case CmdContextMenu:
          ContextMenu(window, lParam);
          return true;
        case VRM_CMD_HIDE_VERSION_PANEL:
          // The flag is set first so that a handler which flips it, as ToggleVersionPanel does,
          // ends with the panel hidden. The key panel below works the same way.
          frame.versionPanelShown = true;
          PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(Params().versionPanelCommand), 0);
          return true;
        case VRM_CMD_HIDE_KEY_PANEL:
          frame.keyPanelShown = true;
          PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(Params().keyPanelCommand), 0);
          return true;
      }
      return false;

    case WM_CLOSE:
      CloseFrame(window);
      return true;

    case WM_DESTROY:
      PostQuitMessage(0);
      return true;
  }
  return false;
}

// Runs the program from start to end and returns the quit code, or 0 when no window could be made.
// The params are kept by pointer, so they must stay valid until this returns. They are set first,
// because the window class and the messages sent during creation already use them.
int RunSuiteFrame(HINSTANCE instance, const char* commandLine, int showCommand,
                  const SuiteFrameParams* params) {
  frame.params = params;
  frame.instance = instance;
  RegisterFrameClass();
  if (!CreateFrameWindow()) return 0;
  HWND window = frame.mainWindow;
  // Done while the window is still hidden, so it appears at its stored place at once.
  int show = RestorePlacement(window, showCommand);

  // The command line is one path; one too long for the path buffer is not
  // opened.
  static char commandPath[MAX_PATH];
  bool openCommand = params->commandLine != CommandLineUse::kIgnore && commandLine && *commandLine &&
                     std::strlen(commandLine) < MAX_PATH;
  if (openCommand) CopyText(commandPath, sizeof commandPath, commandLine);
  // Sent, not posted, so the file has been opened before the window is shown.
  if (openCommand && params->commandLine == CommandLineUse::kOpenBeforeShow)
    SendMessageA(window, WM_COMMAND, CmdOpenPath, reinterpret_cast<LPARAM>(commandPath));
  ShowWindow(window, show);
  ReadSplitHeight();
  // Here the window is already on the screen and the stored split is known when the file is
  // opened.
  if (openCommand && params->commandLine == CommandLineUse::kOpenAfterSplit)
    SendMessageA(window, WM_COMMAND, CmdOpenPath, reinterpret_cast<LPARAM>(commandPath));

  HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDA_PROGRAM));
  // Only reported; the loop below runs without shortcut keys.
  if (!accelerators) VrmError(5);

  MSG message = {};
  for (;;) {
    // Idle work is done only when the queue is empty, and the peek leaves a waiting message for
    // GetMessageA.
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) && OnFrameIdle()) continue;
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0) break;
    // An error, not a message: the loop ends with exit code 0 instead of dispatching what is in
    // the buffer.
    if (got == -1) {
      message.wParam = 0;
      break;
    }
    // A key that was turned into a command must not be dispatched as a key as well.
    if (!accelerators || !TranslateAcceleratorA(frame.mainWindow, accelerators, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return static_cast<int>(message.wParam);
}
