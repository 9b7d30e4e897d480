/*
 * Prints a window's listing by resizing the window to the page and having it paint itself on the
 * printer's device context. GetDialogInfo saves the printer setup and offers page ranges,
 * BeginPrinting puts that setup back and counts the pages, HasPage ends the job by that count, and
 * PrintPage paints one page. FitWindowToPage and RestoreWindowSize must be called as a pair, since
 * the window size and mapping to be undone are held in a single set of members.
 */
#include "apx_printout.h"

#include <algorithm>

#include "applicat.h"
#include "print_layout.h"
#include "view_model.h"
#include "viewer_state.h"
#include "window.h"

namespace {
// The application object holds the viewer's state.
ViewerState& AppOf(TWindow* window) { return dynamic_cast<ViewerState&>(*window->GetApplication()); }
}  // namespace

APXPrintOut::APXPrintOut(TPrinter* printer, const char* title, TWindow* window, bool scale,
                         int mapMode)
    : TPrintout(title), printer_(printer), window_(window), scale_(scale), mapMode_(mapMode) {}

// The order is maximum, minimum, to, from; all four are ints, so swapped arguments would still
// compile.
void APXPrintOut::SetPageRange(int highest, int lowest, int to, int from) {
  savedMax_ = highest;
  savedMin_ = lowest;
  savedTo_ = to;
  savedFrom_ = from;
}

void APXPrintOut::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  TPrintDialog::TData& data = printer_->GetSetup();
  savedFlags_ = data.Flags;
  SetPageRange(data.MaxPage, data.MinPage, data.ToPage, data.FromPage);
  ViewerState& app = AppOf(window_);
  app.printSelectionMode = 0;

  // What a "Selection" choice prints; whether it was chosen is known only
  // after the dialog.
  PrintSelection selection;
  // Both stay 0 when there is no selection within the listing.
  selFromPage = selToPage = 0;
  if (SelectionWithin(selectionFirst_, selectionLast_, lineCount_, &selection)) {
    app.printSelectionPage = 1;
    app.printSelectionPages = PrintedPageCount(selection.Count(), linesPerPage_);
    // The printer chosen in the dialog may need more pages for it (at most
    // one per line): BeginPrinting counts them there and HasPage ends the
    // job.
    selFromPage = 1;
    selToPage = static_cast<int>(selection.Count());
  }
  if (data.Flags & PD_PAGENUMS) {
    minPage = data.FromPage;
    maxPage = data.ToPage;
  } else {
    minPage = data.MinPage;
    maxPage = data.MaxPage;
  }
}

void APXPrintOut::BeginPrinting() {
  TPrintDialog::TData& data = printer_->GetSetup();
  ViewerState& app = AppOf(window_);
  PrintSelection selection;
  const bool hasSelection = SelectionWithin(selectionFirst_, selectionLast_, lineCount_, &selection);
  if (inPreview_) {
    app.printSelectionMode = 0;
  } else {
    // PD_SELECTION has to be read before the saved flags overwrite it on the next line. Mode 1
    // also needs a selection that was found, so selection.Count() is used below only when
    // SelectionWithin succeeded.
    app.printSelectionMode = (data.Flags & PD_SELECTION) && hasSelection ? 1 : 0;
    data.Flags = savedFlags_;
    data.MinPage = savedMin_;
    data.MaxPage = savedMax_;
    data.FromPage = savedFrom_;
    data.ToPage = savedTo_;
  }

  // The lines of the page in the listing font, as the page's line count is
  // measured for the screen's page marks; the printer may be another than
  // the one measured then, so the job takes the lines of this one.
  TRect page;
  FitWindowToPage(page);
  HFONT font = reinterpret_cast<HFONT>(window_->SendMessage(WM_GETFONT));
  if (!font) font = listingFont_;
  HGDIOBJ oldFont = font ? DC->SelectObject(font) : nullptr;
  TEXTMETRICA tm;
  int lineHeight = DC->GetTextMetrics(tm) ? tm.tmHeight + tm.tmExternalLeading : 10;
  // Keeps the divisor below from being zero or negative.
  if (lineHeight <= 0) lineHeight = 10;
  // Measured before RestoreWindowSize, while the height and the font metrics are still in the same
  // logical units.
  const int lines = RoundedMulDiv(page.Height(), 1, lineHeight);
  if (oldFont) DC->SelectObject(oldFont);
  RestoreWindowSize();

  // One line fewer than fits, but at least 5: a height of 1056 with lines of 16 gives 66, so 65
  // are kept.
  linesPerPage_ = static_cast<uint32_t>(std::max(lines - 1, 5));
  app.linesPerPrintPage = linesPerPage_;
  const uint32_t pageLines = app.printSelectionMode ? selection.Count() : lineCount_;
  // Replaces the saved maximum restored above, so it must come after that step; HasPage stops at
  // this value.
  data.MaxPage = static_cast<int>(PrintedPageCount(pageLines, linesPerPage_));
  if (app.printSelectionMode) app.printSelectionPages = static_cast<uint32_t>(data.MaxPage);
  TPrintout::BeginPrinting();
}

bool APXPrintOut::HasPage(int page) {
  const TPrintDialog::TData& data = printer_->GetSetup();
  return data.MinPage <= page && page <= data.MaxPage;
}

void APXPrintOut::PrintPage(int page, TRect& rect, unsigned) {
  TRect fitted;
  FitWindowToPage(fitted);
  if (scale_) ::DPtoLP(*DC, reinterpret_cast<POINT*>(&rect), 2);
  TPrintDialog::TData& data = printer_->GetSetup();
  const int from = data.FromPage, to = data.ToPage;
  // Paint runs with both ends of the range set to this page; the real range is put back right
  // after it.
  data.FromPage = data.ToPage = page;
  window_->Paint(*DC, false, rect);
  data.FromPage = from;
  data.ToPage = to;
  // Converts the caller's rectangle back while the page mapping is still set, so this must precede
  // RestoreWindowSize.
  if (scale_) ::LPtoDP(*DC, reinterpret_cast<POINT*>(&rect), 2);
  RestoreWindowSize();
}

void APXPrintOut::FitWindowToPage(TRect& rect) {
  HWND window = window_->Handle;
  // Only the width and height of the saved rectangles are used later, to work out the border size.
  savedClient_ = window_->GetClientRect();
  ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&savedClient_), 2);
  savedWindow_ = window_->GetWindowRect();
  rect = window_->GetClientRect();
  if (scale_) {
    ViewerState& app = AppOf(window_);
    int pageWidth = PageSize.cx, pageHeight = PageSize.cy;
    if (app.printOrientation == DMORIENT_LANDSCAPE && app.isWindows9x) std::swap(pageWidth, pageHeight);
    HDC screen = ::GetDC(nullptr);
    const int screenX = ::GetDeviceCaps(screen, LOGPIXELSX), screenY = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    // A resolution of 0 would make MulDiv fail and return -1.
    const int printerX = std::max(DC->GetDeviceCaps(LOGPIXELSX), 1);
    const int printerY = std::max(DC->GetDeviceCaps(LOGPIXELSY), 1);
    // The page at screen resolution: 4800 by 6600 dots at 600 dpi become 768 by 1056 on a 96 dpi
    // screen.
    rect = TRect(0, 0, ::MulDiv(pageWidth, screenX, printerX), ::MulDiv(pageHeight, screenY, printerY));
    // The mode is set first because extents are ignored in the fixed mapping modes.
    savedMapMode_ = ::SetMapMode(*DC, mapMode_);
    ::SetViewportExtEx(*DC, PageSize.cx, PageSize.cy, &savedViewportExt_);
    ::SetWindowExtEx(*DC, rect.Width(), rect.Height(), &savedWindowExt_);
  }
  // Redrawing is off while the window has its page size. The borders are added to the new size: an
  // outer width of 660 around a client width of 640 becomes 788 for a page of 768.
  window_->SetRedraw(false);
  ::SetWindowPos(window, nullptr, 0, 0, savedWindow_.Width() - savedClient_.Width() + rect.Width(),
                 savedWindow_.Height() - savedClient_.Height() + rect.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

// Resizes the window before redrawing is turned on again, and restores the extents before the
// mapping mode, since a fixed mode such as MM_TEXT would ignore them.
void APXPrintOut::RestoreWindowSize() {
  ::SetWindowPos(window_->Handle, nullptr, 0, 0, savedWindow_.Width(), savedWindow_.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
  window_->SetRedraw(true);
  if (scale_) {
    ::SetWindowExtEx(*DC, savedWindowExt_.cx, savedWindowExt_.cy, nullptr);
    ::SetViewportExtEx(*DC, savedViewportExt_.cx, savedViewportExt_.cy, nullptr);
    ::SetMapMode(*DC, savedMapMode_);
  }
}
