// What the suite's programs do alike: reading the main list's rows, drawing
// a symbol in a row, the version and key panels, writing a report file with
// velcore's file facts, and the commands they all have.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "suite_frame.h"
#include "text_copy.h"
#include "velcore.h"

// Asks for the length first, makes room for the terminator, then cuts the string to what was
// really copied. A row of -1, which SelectedMainRow gives when nothing is selected, makes the list
// answer LB_ERR, and the result is an empty string, the same as for an empty row.
std::string ListRowText(HWND list, int row) {
  LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  if (length == LB_ERR || length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  LRESULT got = SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

// LB_ERR, which is -1, when no row is selected; ToggleVersionPanel tests for a negative row.
int SelectedMainRow() { return static_cast<int>(SendMessageA(frame.mainList, LB_GETCURSEL, 0, 0)); }

// Centres the bitmap between the row's top and bottom: a 12-pixel bitmap in a row from 40 to 58 is
// drawn at 40 + (18 - 12) / 2 = 43. The bitmap stays the caller's.
void DrawRowBitmap(HDC dc, HBITMAP bitmap, int x, const RECT& row) {
  if (!bitmap) return;
  BITMAP info = {};
  GetObjectA(bitmap, sizeof info, &info);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  int y = row.top + (row.bottom - row.top - info.bmHeight) / 2;
  BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  // The bitmap must be out of the memory DC before the DC is deleted, and free for the next row to
  // select.
  SelectObject(memory, old);
  DeleteDC(memory);
}

// The two panels share the lower list, so the other panel's flag is cleared before this one is
// flipped. With no row selected the user gets message 6003 and the flag goes back to off; the
// hiding and the relayout still run, as a key panel may have been open. The path is used only when
// a row is selected.
void ToggleVersionPanel(HWND window, int row, const char* path) {
  frame.keyPanelShown = false;
  frame.versionPanelShown = !frame.versionPanelShown;
  if (frame.versionPanelShown) {
    if (row < 0) {
      VrmInfo(6003);
      frame.versionPanelShown = false;
    } else {
      VrmUpdateVerListbox(frame.lowerList, path);
    }
  }
  ShowWindow(frame.lowerList, frame.versionPanelShown ? SW_SHOW : SW_HIDE);
  RelayoutFrame(window);
  // The relayout changes the main list's height, so the row is scrolled to the top to keep it in
  // view.
  if (row >= 0) SendMessageA(frame.mainList, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
  SetFocus(frame.mainList);
}

void ToggleKeyPanel(HWND window, const KeyPanelRow* rows, int count) {
  frame.versionPanelShown = false;
  frame.keyPanelShown = !frame.keyPanelShown;
  ShowWindow(frame.lowerList, frame.keyPanelShown ? SW_SHOW : SW_HIDE);
  if (frame.keyPanelShown) {
    HWND list = frame.lowerList;
    // Redrawing is off while the rows are replaced, so the list does not flicker through each
    // step.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) {
      LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rows[i].text));
      // The bitmap is tied to the index the list returned for the text, not to i, so the pair
      // holds wherever the list put the row.
      SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), rows[i].bitmap);
    }
    // Clears a scroll width left on the shared list.
    SendMessageA(list, LB_SETHORIZONTALEXTENT, 0, 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  }
  RelayoutFrame(window);
  SetFocus(frame.mainList);
}

// The caller's path buffer must hold MAX_PATH bytes and receives the name that was opened, which
// WriteReportFile later passes to Notepad. A null result means either a cancelled dialog or a file
// that could not be opened; the two look the same to the caller.
FILE* OpenReportFile(HWND window, const char* reportPath, bool ask, char* path) {
  if (ask) {
    std::strcpy(path, "*.rpt");
    if (!VrmSaveFileDlg(window, path, VRM_SAVE_REPORT)) return nullptr;
  } else {
    CopyText(path, MAX_PATH, reportPath);
  }
  return std::fopen(path, "w");
}

// The error flag is read before fclose, since the stream is gone afterwards. fclose writes out
// what is still buffered, so a full disk may show only in its result.
bool CloseReportFile(FILE* file) {
  bool written = !std::ferror(file);
  if (std::fclose(file) != 0) written = false;
  return written;
}

// Returns 1 only when the whole file was written. makeLines is called after the file is open, so a
// cancelled dialog costs no work. With ask false nothing is shown to the user, which suits a
// report that goes on to the printer.
int WriteReportFile(HWND window, const char* reportPath, bool ask, const char* notepadCaption,
                    const std::function<std::vector<std::string>()>& makeLines) {
  char path[MAX_PATH] = {};
  FILE* file = OpenReportFile(window, reportPath, ask, path);
  if (!file) return 0;
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  for (const std::string& line : makeLines()) std::fprintf(file, "%s\n", line.c_str());
  // The file has to be closed before Notepad is offered, or the last lines could still be in the
  // buffer.
  bool written = CloseReportFile(file);
  SetCursor(cursor);
  if (!written) return 0;
  if (ask) OfferReportInNotepad(window, path, notepadCaption);
  return 1;
}

namespace {

// Lets the report code ask for file facts through an interface while velcore's C functions fill
// local buffers. The out values are set only when the call succeeds; the attributes text is needed
// for the call and dropped.
class VelcoreFacts : public velcore::ReportFacts {
 public:
  bool DateTimeSize(const std::string& path, std::string* date, std::string* time,
                    uint32_t* size) override {
    char dateText[16] = {}, timeText[16] = {}, attributes[64] = {};
    DWORD bytes = 0;
    if (!VrmGetDateTimeSize(path.c_str(), dateText, timeText, &bytes, attributes)) return false;
    *date = dateText;
    *time = timeText;
    *size = bytes;
    return true;
  }
  bool Version(const std::string& path, const char* key, std::string* value) override {
    char text[40] = {};
    if (!VrmGetVersionValue(path.c_str(), key, text)) return false;
    *value = text;
    return true;
  }
};

}  // namespace

velcore::ReportFacts& VelcoreReportFacts() {
  // Made on the first call and kept until the program ends, so callers may hold the reference. The
  // object has no state of its own.
  static VelcoreFacts facts;
  return facts;
}

void CheckMenuItems(HMENU popup, std::initializer_list<MenuCheck> checks) {
  for (const MenuCheck& c : checks)
    CheckMenuItem(popup, static_cast<UINT>(c.id), MF_BYCOMMAND | (c.on ? MF_CHECKED : MF_UNCHECKED));
}

// Returns false for an id that is not among the shared ones, so the caller can go on with its own
// commands. A bar's preference is flipped before the bar is shown or hidden, because the relayout
// that follows reads the preference.
bool HandleSharedCommand(HWND window, int id, const SharedCommandIds& ids) {
  if (id == ids.exit) {
    // Posted, so closing runs through WM_CLOSE, where the settings are saved, after this command
    // has returned.
    PostMessageA(window, WM_CLOSE, 0, 0);
  } else if (id == ids.toolTips) {
    // Nothing else to update: ToolTipText looks at the preference each time a tip is asked for.
    FlipFramePreference("ToolTips");
  } else if (id == ids.toolbar) {
    FlipFramePreference("Toolbar");
    ShowFrameToolbar(FramePreferenceOn("Toolbar"));
  } else if (id == ids.statusBar) {
    FlipFramePreference("StatusBar");
    ShowFrameStatusBar(FramePreferenceOn("StatusBar"));
  } else if (id == ids.saveNow) {
    SavePreferences(window);
  } else if (id == ids.saveOnExit) {
    FlipFramePreference("Settings");
  } else if (id == ids.helpContents) {
    FrameHelpContents();
  } else if (id == ids.helpSearch) {
    FrameHelpSearch();
  } else if (id == ids.helpOnHelp) {
    FrameHelpOnHelp();
  } else if (id == ids.about) {
    FrameAbout(window);
  } else {
    return false;
  }
  return true;
}
