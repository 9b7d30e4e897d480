// Printing a report file and the suite's about box.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include <cstring>

#include "report_print.h"
#include "text_copy.h"
#include "velcore_internal.h"

using namespace velcore;

namespace {

// The print-dialog record, cleared and filled anew by every print.
PRINTDLGA printDialog;

// Carries out the print steps on a device context and a status bar that it only borrows:
// VrmPrintToPrinter deletes the context after the last use of this object.
class PrinterDevice : public PrintDevice {
 public:
  PrinterDevice(HDC dc, HWND statusBar) : dc_(dc), statusBar_(statusBar) {}
  bool StartDocument(const char* title) override {
    DOCINFOA info = {};
    info.cbSize = sizeof info;
    info.lpszDocName = title;
    // GDI's document and page calls report failure as zero or a negative value, hence the test for
    // more than 0 here and in the methods below.
    return StartDocA(dc_, &info) > 0;
  }
  // The leading "::" picks the Windows function; without it the name would refer to this method.
  bool StartPage() override { return ::StartPage(dc_) > 0; }
  void TextLine(int y, const char* text) override {
    // Reports are written in the OEM character set.
    char ansi[256];
    // The text is const, so it is converted in a copy. The copy is limited to the buffer, and
    // OemToCharA may work in place because it maps byte to byte.
    CopyText(ansi, sizeof ansi, text);
    OemToCharA(ansi, ansi);
    TextOutA(dc_, 0, y, ansi, static_cast<int>(std::strlen(ansi)));
  }
  bool EndPage() override { return ::EndPage(dc_) > 0; }
  bool EndDocument() override { return EndDoc(dc_) > 0; }
  void AbortDocument() override { AbortDoc(dc_); }
  int LineHeight() override {
    TEXTMETRICA metrics;
    // 0 stands for a failed measurement. Otherwise the distance between lines is the character
    // height plus the font's extra leading.
    if (!GetTextMetricsA(dc_, &metrics)) return 0;
    return metrics.tmHeight + metrics.tmExternalLeading;
  }
  int PageHeight() override { return GetDeviceCaps(dc_, VERTRES); }
  void Status(const char* text) override {
    SendMessageA(statusBar_, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text));
  }

 private:
  HDC dc_;
  HWND statusBar_;
};

// The print dialog leaves these two global blocks to its caller. Clearing the handles afterwards
// keeps a second call from freeing them twice.
void ReleaseDialogMemory() {
  if (printDialog.hDevMode) GlobalFree(printDialog.hDevMode);
  if (printDialog.hDevNames) GlobalFree(printDialog.hDevNames);
  printDialog.hDevMode = printDialog.hDevNames = nullptr;
}

void CloseAndDelete(HANDLE file, const char* path) {
  // Closing has to come first: OpenForReading does not share delete access, so deleting would fail
  // while the handle is open.
  CloseHandle(file);
  DeleteFileA(path);
}

}  // namespace

// Uses up the report file: once it has been opened, it is deleted whether the user cancels,
// printing fails or printing succeeds. Only a file that cannot be opened is left alone.
int WINAPI VrmPrintToPrinter(const PrintJob* job) {
  HANDLE file = OpenForReading(job->reportFile);
  if (file == INVALID_HANDLE_VALUE) return 0;

  std::memset(&printDialog, 0, sizeof printDialog);
  printDialog.lStructSize = sizeof printDialog;
  printDialog.hwndOwner = job->ownerWindow;
  printDialog.nCopies = 1;
  // PD_RETURNDC makes the dialog hand back a device context for the chosen printer, which this
  // function then has to delete on every path.
  printDialog.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE;
  if (!PrintDlgA(&printDialog) || !printDialog.hDC) {
    if (printDialog.hDC) DeleteDC(printDialog.hDC);
    ReleaseDialogMemory();
    CloseAndDelete(file, job->reportFile);
    return 0;
  }

  HDC dc = printDialog.hDC;
  // A report is columns of characters: where "Courier" is missing, the font
  // mapper is to take another fixed-pitch face, not just any.
  HFONT font = CreateFontA(48, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Courier");
  // The font must be selected before PrintReport runs, because LineHeight measures the font that
  // is current in the context.
  HGDIOBJ oldFont = SelectObject(dc, font);
  HandleSource source(file);
  PrinterDevice device(dc, job->statusBarWindow);
  bool spooled = PrintReport(source, job->documentTitle, device);
  // The old font goes back first, so that the new one is no longer selected when it is deleted.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  DeleteDC(dc);
  ReleaseDialogMemory();
  CloseAndDelete(file, job->reportFile);
  if (!spooled) return 0;
  SendMessageA(job->statusBarWindow, SB_SETTEXTA, 0,
               reinterpret_cast<LPARAM>(" Report spooled to printer."));
  return 1;
}

namespace {

INT_PTR CALLBACK AboutBoxDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const AboutInfo* info = reinterpret_cast<const AboutInfo*>(lParam);
      char caption[81], version[81];
      CopyText(caption, sizeof caption, info->caption);
      CopyText(version, sizeof version, info->versionLine);
      SetWindowTextA(dialog, caption);
      SetDlgItemTextA(dialog, 1000, version);
      // The icon controls have the consecutive ids of this range, and only the one equal to
      // iconControlId is shown. An id outside the range hides them all.
      for (int id = VRM_ICON_VELBAR; id <= VRM_ICON_SPARE; ++id)
        ShowWindow(GetDlgItem(dialog, id), id == info->iconControlId ? SW_SHOW : SW_HIDE);
      SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
      VrmCenterWindow(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      // Escape and the close box arrive as IDCANCEL, so each way of closing the box ends it with
      // the result 1.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    case WM_CTLCOLORSTATIC:
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 160));
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      // For this message a dialog procedure returns the brush itself. A stock brush needs no
      // deleting, so returning it for every control leaks nothing.
      return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
    default:
      return FALSE;
  }
}

}  // namespace

// The dialog is modal, so info has to stay valid only until this call returns. The result is 1
// after a normal close, and 0 or -1 when Windows cannot create the dialog.
int WINAPI VrmAboutBox(const AboutInfo* info) {
  return static_cast<int>(DialogBoxParamA(instance, MAKEINTRESOURCEA(130), info->dialogOwner,
                                          AboutBoxDlgProc, reinterpret_cast<LPARAM>(info)));
}
