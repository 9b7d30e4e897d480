/*
 * Finds the default printer, runs the setup and print dialogs and drives a TPrintout through a
 * print job. Print() settles the page range and the device context, PrintDocument() runs the
 * pages, and ReportError() shows why a job failed. During a job the thread stays in the page loop,
 * and PumpForJob() keeps windows responsive and notices a cancel or a quit. The running dialog and
 * the quit state are file-wide because the abort callback receives no pointer of ours.
 */
#include "printer.h"

#include <cderr.h>
#include <winspool.h>

#include <cstdio>
#include <vector>

#include "applicat.h"
#include "dialog.h"
#include "printer_res.h"

namespace {

// Gives an empty string when the resource cannot be loaded; text beyond 255 characters is cut.
std::string LoadText(UINT id) {
  char text[256] = "";
  ::LoadStringA(TApplication::hInstance, id, text, sizeof text);
  return text;
}

// The "Printing" dialog of a running job. Its static texts are formats:
// the page number, the document's title, the printer and its port.
class TPrinterAbortDlg : public TDialog {
 public:
  TPrinterAbortDlg(TWindow* parent, const std::string& title, const std::string& device,
                   const std::string& port)
      : TDialog(parent, IDD_ABORTDIALOG), title_(title), device_(device), port_(port) {}

  void SetupWindow() override {
    TDialog::SetupWindow();
    // Kept because SetPage() overwrites the control's text, and each new page needs the format
    // again.
    pageFormat_ = ItemText(IDC_PRINTPAGE);
    // The title's format takes one string; the null second argument is there only to fill the
    // parameter.
    SetItem(IDC_PRINTTITLE, ItemText(IDC_PRINTTITLE).c_str(), title_.c_str(), nullptr);
    SetItem(IDC_PRINTDEVICE, ItemText(IDC_PRINTDEVICE).c_str(), device_.c_str(), port_.c_str());
    SetPage(1);
  }
  void SetPage(int page) {
    char text[256];
    std::snprintf(text, sizeof text, pageFormat_.c_str(), page);
    ::SetDlgItemTextA(Handle, IDC_PRINTPAGE, text);
  }
  // Only sets a flag and leaves the dialog open; the job stops when PumpForJob() next reports it.
  void CmCancel() override { cancelled = true; }

  bool cancelled = false;

 private:
  std::string ItemText(int id) {
    char text[256] = "";
    ::GetDlgItemTextA(Handle, id, text, sizeof text);
    return text;
  }
  void SetItem(int id, const char* format, const char* a, const char* b) {
    char text[512];
    std::snprintf(text, sizeof text, format, a, b);
    ::SetDlgItemTextA(Handle, id, text);
  }
  std::string title_, device_, port_, pageFormat_;
};

// The dialog of the job that prints now (one at a time: printing keeps
// the thread), and a WM_QUIT that came while it ran.
TPrinterAbortDlg* runningJob = nullptr;
// PrintDocument() posts the quit again after the job, so that the program's own message loop still
// receives it.
bool quitDuringJob = false;
int quitCode = 0;

// Lets the dialog and the program's windows have their messages while the
// job runs. False once the user cancelled.
bool PumpForJob() {
  MSG msg;
  while (!quitDuringJob && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The message has been removed from the queue, so its exit code must be saved here. Pumping
    // stops from then on.
    if (msg.message == WM_QUIT) {
      quitDuringJob = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    // Gives the dialog its keyboard handling; a message it has processed must not be dispatched a
    // second time.
    if (runningJob && runningJob->Handle && ::IsDialogMessageA(runningJob->Handle, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return !quitDuringJob && !(runningJob && runningJob->cancelled);
}

// GDI calls this while it prints; FALSE cancels the job.
BOOL CALLBACK AbortProc(HDC, int) { return PumpForJob() ? TRUE : FALSE; }

}  // namespace

void TPrinter::ReadDefaultDevice(TPrintDialog::TData& data) {
  char device[512] = "";
  ::GetProfileStringA("windows", "device", "", device, sizeof device);
  std::string entry(device);
  size_t c1 = entry.find(',');
  // For "Office,winspool,Ne00:" the commas are at 6 and 15, giving the driver 8 characters from 7
  // and the port the rest from 16. Without a second comma the driver takes everything after the
  // first.
  size_t c2 = c1 == std::string::npos ? c1 : entry.find(',', c1 + 1);
  data.DeviceName = entry.substr(0, c1);
  if (c1 != std::string::npos) data.DriverName = entry.substr(c1 + 1, c2 - c1 - 1);
  if (c2 != std::string::npos) data.OutputName = entry.substr(c2 + 1);
}

TPrinter::TPrinter() {
  ReadDefaultDevice(data_);
  if (data_.DeviceName.empty()) {
    data_.Error = PDERR_NODEFAULTPRN;
    return;
  }
  HANDLE printer = nullptr;
  // OpenPrinterA takes a non-const name, hence the writable copy with its own terminating zero.
  std::vector<char> name(data_.DeviceName.begin(), data_.DeviceName.end());
  name.push_back('\0');
  if (!::OpenPrinterA(name.data(), &printer, nullptr)) {
    data_.Error = PDERR_PRINTERNOTFOUND;
    return;
  }
  // With size 0 the call returns the bytes needed, including the driver's private part; the second
  // call fills the buffer. If either fails, no device mode is stored and CreateDC() passes null.
  LONG size = ::DocumentPropertiesA(nullptr, printer, name.data(), nullptr, nullptr, 0);
  if (size > 0) {
    std::vector<char> devMode(static_cast<size_t>(size), 0);
    auto* dm = reinterpret_cast<DEVMODEA*>(devMode.data());
    if (::DocumentPropertiesA(nullptr, printer, name.data(), dm, nullptr, DM_OUT_BUFFER) == IDOK) {
      data_.SetDevMode(dm);
    }
  }
  ::ClosePrinter(printer);
}

HDC TPrinter::CreateDC() {
  if (data_.Error) return nullptr;
  return ::CreateDCA(nullptr, data_.DeviceName.c_str(), nullptr, data_.GetDevMode());
}

void TPrinter::Setup(TWindow* parent) {
  data_.Flags |= PD_PRINTSETUP;
  TPrintDialog(parent, data_).Execute();
  // Execute() copies the flags back, so the setup flag must be cleared or the next print dialog
  // would be the setup dialog.
  data_.Flags &= ~PD_PRINTSETUP;
}

bool TPrinter::Print(TWindow* parent, TPrintout& printout, bool prompt) {
  jobError_ = 0;
  int minPage = 1, maxPage = 1, selFrom = 0, selTo = 0;
  printout.GetDialogInfo(minPage, maxPage, selFrom, selTo);
  data_.MinPage = minPage;
  data_.MaxPage = maxPage;
  // The range left by an earlier job may not fit this document. A stored 5 to 8 with pages 1 to 3
  // becomes 1 to 1; a stored 2 to 8 becomes 2 to 2.
  if (data_.FromPage < minPage || data_.FromPage > maxPage) data_.FromPage = minPage;
  if (data_.ToPage < data_.FromPage || data_.ToPage > maxPage) data_.ToPage = data_.FromPage;

  HDC dc = nullptr;
  if (prompt) {
    // Copies and collation are left to the device mode, so the page loop goes through the range
    // once.
    data_.Flags |= PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE;
    const int answer = TPrintDialog(parent, data_).Execute();
    data_.Flags &= ~PD_RETURNDC;
    // Closing the dialog is not an error: jobError_ stays 0 and no message appears.
    if (answer != IDOK) return false;
    dc = data_.TransferDC();
  } else {
    dc = CreateDC();
  }
  if (!dc) {
    jobError_ = SP_ERROR;
    ReportError(parent, printout);
    return false;
  }

  int fromPage = minPage, toPage = maxPage;
  // The flags remain from the last dialog, so a job without a prompt follows that choice too.
  const bool allPages = !(data_.Flags & (PD_PAGENUMS | PD_SELECTION));
  if (data_.Flags & PD_PAGENUMS) {
    fromPage = data_.FromPage < minPage ? minPage : data_.FromPage;
    toPage = data_.ToPage > maxPage ? maxPage : data_.ToPage;
  } else if (data_.Flags & PD_SELECTION) {
    fromPage = selFrom;
    toPage = selTo;
  }
  // -1 postpones the last page until BeginPrinting() has had its chance to change MaxPage: if it
  // raises 3 to 5, the job runs to page 5.
  jobError_ = PrintDocument(parent, printout, dc, fromPage, allPages ? -1 : toPage);
  ::DeleteDC(dc);
  if (jobError_) ReportError(parent, printout);
  return jobError_ == 0;
}

int TPrinter::PrintDocument(TWindow* parent, TPrintout& printout, HDC dc, int fromPage,
                            int toPage) {
  TDC printDC(dc);
  TSize pageSize(::GetDeviceCaps(dc, HORZRES), ::GetDeviceCaps(dc, VERTRES));
  printout.SetPrintParams(&printDC, pageSize);
  printout.BeginPrinting();
  // All pages: as many as the printout counted on the chosen printer.
  if (toPage < 0) toPage = data_.MaxPage;

  TPrinterAbortDlg abortDialog(parent, printout.GetTitle(), data_.DeviceName, data_.OutputName);
  abortDialog.Create();
  HWND parentHandle = parent ? parent->Handle : nullptr;
  // EnableWindow returns nonzero if the window was already disabled. Only a parent disabled here
  // is enabled again at the end.
  const bool disabled = parentHandle && !::EnableWindow(parentHandle, FALSE);
  // Set before the abort procedure is installed, since PumpForJob() reads it, and cleared again
  // before abortDialog goes out of scope.
  runningJob = &abortDialog;
  quitDuringJob = false;
  ::SetAbortProc(dc, AbortProc);

  int error = 0;
  DOCINFOA info{};
  info.cbSize = sizeof info;
  info.lpszDocName = printout.GetTitle().c_str();
  if (::StartDocA(dc, &info) <= 0) {
    error = SP_ERROR;
  } else {
    printout.BeginDocument(fromPage, toPage, 0);
    for (int page = fromPage; page <= toPage && !error && printout.HasPage(page); ++page) {
      abortDialog.SetPage(page);
      if (!PumpForJob()) {
        error = SP_APPABORT;
        break;
      }
      if (::StartPage(dc) <= 0) {
        error = SP_ERROR;
        break;
      }
      TRect rect(0, 0, pageSize.cx, pageSize.cy);
      printout.PrintPage(page, rect, 0);
      int ended = ::EndPage(dc);
      // Negative codes are kept because ReportError() picks its text by them; a plain 0 becomes
      // SP_ERROR.
      if (ended <= 0) error = ended < 0 ? ended : SP_ERROR;
      // Checked after the page as well, so a cancel during the last page still aborts the
      // document.
      if (!error && !PumpForJob()) error = SP_APPABORT;
    }
    // Reached after an error too, so each BeginDocument() is paired with an EndDocument().
    printout.EndDocument();
    if (error) {
      ::AbortDoc(dc);
    } else if (::EndDoc(dc) <= 0) {
      error = SP_ERROR;
    }
  }
  printout.EndPrinting();

  runningJob = nullptr;
  if (disabled && ::IsWindow(parentHandle)) ::EnableWindow(parentHandle, TRUE);
  if (quitDuringJob) ::PostQuitMessage(quitCode);
  return error;
}

void TPrinter::ReportError(TWindow* parent, TPrintout& printout) {
  UINT reason;
  switch (jobError_) {
    case SP_APPABORT: reason = IDS_PRNCANCEL; break;
    case SP_USERABORT: reason = IDS_PRNMGRABORT; break;
    case SP_OUTOFDISK: reason = IDS_PRNOUTOFDISK; break;
    case SP_OUTOFMEMORY: reason = IDS_PRNOUTOFMEMORY; break;
    default: reason = IDS_PRNGENERROR; break;
  }
  char text[512];
  // The format takes the title, then the reason. The temporary strings live until the call has
  // finished.
  std::snprintf(text, sizeof text, LoadText(IDS_PRNNOTPRINTED).c_str(), printout.GetTitle().c_str(),
                LoadText(reason).c_str());
  ::MessageBoxA(parent ? parent->Handle : nullptr, text, LoadText(IDS_PRNERRORCAPTION).c_str(),
                MB_OK | MB_ICONSTOP);
}
