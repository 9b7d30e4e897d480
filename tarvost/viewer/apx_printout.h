// APXPrintOut: the listing as a printout. It sizes the listing window to
// the printed page and has the window's own Paint draw each page on the
// printer's device context (kesdrunWindow::Paint prints one page of the
// listing there: title, lines, footer). Printing and the print preview use
// it alike; in the preview it leaves the printer's setup data alone.
//
// With scaling on, the printer context's logical units are screen pixels:
// its window extent is the page converted to screen pixels, its viewport
// extent the page in printer pixels, so the listing prints as large as it
// shows on the screen.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app_state.h"  // kNoSelection
#include "printer.h"

class TWindow;

class APXPrintOut : public TPrintout {
 public:
  APXPrintOut(TPrinter* printer, const char* title, TWindow* window, bool scale = true,
              int mapMode = MM_ANISOTROPIC);
  ~APXPrintOut() override = default;

  // Before the print dialog: keeps the printer data's flags and pages (they
  // are put back after it), gives the dialog its page range and the pages
  // of the selection, when there is one.
  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;
  // After the dialog: the job prints the selection when the user chose it;
  // the lines of the printer's page are measured and give the page count.
  void BeginPrinting() override;
  bool HasPage(int page) override;
  // The printer data's from and to page are set to `page` while the
  // listing window paints it.
  void PrintPage(int page, TRect& rect, unsigned flags) override;

  // Sizes the window so that its client area is the page in screen pixels
  // (its redraw off meanwhile) and, with scaling, maps the printer context
  // to it; `rect` receives the client rectangle.
  void FitWindowToPage(TRect& rect);
  void RestoreWindowSize();

  void SetListingFont(HFONT font) { listingFont_ = font; }
  void SetLineCount(uint32_t lines) { lineCount_ = lines; }
  void SetSelection(uint32_t first, uint32_t last) {
    selectionFirst_ = first;
    selectionLast_ = last;
  }
  void SetLinesPerPage(uint32_t lines) { linesPerPage_ = lines; }
  // In the preview the printer data holds the previewed pages.
  void SetInPreview(bool on) { inPreview_ = on; }
  void SetPageRange(int highest, int lowest, int to, int from);

 private:
  TPrinter* printer_;
  TWindow* window_;
  bool scale_;
  int mapMode_;
  bool inPreview_ = false;
  HFONT listingFont_ = nullptr;
  uint32_t lineCount_ = 0;
  uint32_t selectionFirst_ = kNoSelection, selectionLast_ = kNoSelection;
  uint32_t linesPerPage_ = 0;
  // The printer data as it was before the print dialog.
  DWORD savedFlags_ = 0;
  int savedMin_ = 1, savedMax_ = 1, savedFrom_ = 1, savedTo_ = 1;
  // The window and the printer context before FitWindowToPage.
  TRect savedClient_, savedWindow_;
  int savedMapMode_ = 0;
  SIZE savedViewportExt_{}, savedWindowExt_{};
};
