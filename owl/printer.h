// Printing. TPrinter is the printer that printing uses, by default the
// system's default printer (the "device" entry of the "windows" profile
// section), with its setup data; it runs the print-setup dialog and print
// jobs. A TPrintout is the document: the printer asks it for its pages and
// has it draw each one on the printer's device context.
//
// A job (TPrinter::Print) goes:
//   1. GetDialogInfo: the page range the dialog offers (lowest and highest
//      page) and the pages a "Selection" choice prints;
//   2. the print dialog (when asked for), which may choose another printer;
//   3. the choice of pages: the dialog's page range, the selection's pages,
//      or every page from lowest to highest;
//   4. SetPrintParams and BeginPrinting. The dialog may have chosen another
//      printer or paper: BeginPrinting may count the pages again on it and
//      set the setup data's MaxPage, where a job of all pages then ends;
//   5. the document, with a "Printing" dialog whose Cancel stops the job:
//      BeginDocument, then StartPage, PrintPage, EndPage for each chosen
//      page while HasPage, then EndDocument;
//   6. EndPrinting. A job that failed or was cancelled is reported in a
//      message box "'<title>' not printed. <reason>." (caption "Print
//      Error").
#pragma once

#include <windows.h>

#include <string>

#include "dc.h"
#include "geometry.h"
#include "printdia.h"

class TWindow;

class TPrintout {
 public:
  explicit TPrintout(const char* title) : Title(title ? title : "") {}
  TPrintout(const TPrintout&) = delete;
  TPrintout& operator=(const TPrintout&) = delete;
  virtual ~TPrintout() = default;

  // The device context to draw on and its page size in device pixels.
  virtual void SetPrintParams(TDC* dc, TSize pageSize) {
    DC = dc;
    PageSize = pageSize;
  }
  // Before the dialog: the dialog's lowest and highest page, and the pages
  // that a "Selection" choice prints (0 and 0: none).
  virtual void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
    minPage = 1;
    maxPage = 1;
    selFromPage = selToPage = 0;
  }
  virtual void BeginPrinting() {}
  virtual void BeginDocument(int startPage, int endPage, unsigned flags) {
    (void)startPage;
    (void)endPage;
    (void)flags;
  }
  virtual bool HasPage(int page) { return page == 1; }
  // Draws page `page`; `rect` is the page in device pixels.
  virtual void PrintPage(int page, TRect& rect, unsigned flags) = 0;
  virtual void EndDocument() {}
  virtual void EndPrinting() {}

  const std::string& GetTitle() const { return Title; }
  TDC* GetDC() const { return DC; }
  TSize GetPageSize() const { return PageSize; }

 protected:
  std::string Title;
  TDC* DC = nullptr;
  TSize PageSize;
};

class TPrinter {
 public:
  TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;
  virtual ~TPrinter() = default;

  TPrintDialog::TData& GetSetup() { return data_; }
  // Reads the system's default printer ("name,driver,port") into the
  // names of `data`; the names stay empty where the entry has none.
  static void ReadDefaultDevice(TPrintDialog::TData& data);
  // A DC of the printer (the caller deletes it), or nullptr.
  HDC CreateDC();

  // The print-setup dialog: the printer and its settings chosen there
  // stay in the setup data.
  virtual void Setup(TWindow* parent);
  // Prints the printout (see above); `prompt` shows the print dialog
  // first. True when the job was printed to its end.
  virtual bool Print(TWindow* parent, TPrintout& printout, bool prompt);
  // The last job's error: 0, or an SP_... code (SP_APPABORT when the user
  // cancelled it).
  int GetJobError() const { return jobError_; }

 protected:
  // Shows the message of a failed job.
  virtual void ReportError(TWindow* parent, TPrintout& printout);

 private:
  // `toPage` -1: up to the setup data's MaxPage as BeginPrinting left it.
  int PrintDocument(TWindow* parent, TPrintout& printout, HDC dc, int fromPage, int toPage);
  TPrintDialog::TData data_;
  int jobError_ = 0;
};
