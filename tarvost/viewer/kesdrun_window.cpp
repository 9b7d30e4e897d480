#include "kesdrun_window.h"

#include "applicat.h"
#include "listing_status.h"
#include "print_layout.h"
#include "printer.h"
#include "rendering.h"
#include "scroller.h"
#include "sdi_dec_frame.h"
#include "statusba.h"
#include "tarvost_res.h"
#include "view_model.h"
#include "viewer_state.h"

DEFINE_RESPONSE_TABLE1(kesdrunWindow, TWindow)
  EV_WM_GETMINMAXINFO,
END_RESPONSE_TABLE;

kesdrunWindow::kesdrunWindow(TWindow* parent, const char* title, HINSTANCE)
    : TWindow(parent, title) {
  // The pass's progress bar and button live on this window.
  Attr.Style |= WS_CLIPCHILDREN;
}

// The application object holds the viewer's state.
ViewerState& kesdrunWindow::View() const { return dynamic_cast<ViewerState&>(*GetApplication()); }

void kesdrunWindow::EvGetMinMaxInfo(MINMAXINFO& info) {
  if (View().printingCount > 0) {
    // The window may take the size of a printed page.
    info.ptMaxSize = POINT{32000, 32000};
    info.ptMaxTrackSize = POINT{32000, 32000};
    return;
  }
  DefaultProcessing();
}

namespace {

// The page fields refreshed by every paint: the pages on the screen, as the
// print dialog and the preview offer them. While a page prints, the
// printer's data holds the job's pages and stays as it is.
void RefreshPageFields(ViewerState& app, bool printerData) {
  ListingPagesShown pages = PagesOnScreen(app);
  app.printFromPage = pages.first;
  app.printToPage = pages.second;
  app.printMinPage = 1;
  app.printMaxPage = pages.count;
  if (printerData && app.printer) {
    TPrintDialog::TData& data = app.printer->GetSetup();
    data.FromPage = static_cast<int>(app.printFromPage);
    data.ToPage = static_cast<int>(app.printToPage);
    data.MinPage = static_cast<int>(app.printMinPage);
    data.MaxPage = static_cast<int>(app.printMaxPage);
  }
}

// The texts of a printed page, row r at y = r x the line height.
class DcPageSink : public PageSink {
 public:
  DcPageSink(TDC& dc, int lineHeight) : dc_(dc), lineHeight_(lineHeight) {}
  void Text(int32_t x, uint32_t row, const char* text, uint32_t length) override {
    dc_.TextOut(x, static_cast<int>(row) * lineHeight_, text, static_cast<int>(length));
  }

 private:
  TDC& dc_;
  int lineHeight_;
};

}  // namespace

void kesdrunWindow::Paint(TDC& dc, bool, TRect& rect) {
  ViewerState& app = View();
  // Printing is decided by the context: a screen paint while a job runs
  // (behind the "Printing" box, say) still paints the screen.
  if (dc.IsPrintTarget()) {
    if (app.printingCount > 0 && app.printer && !rect.IsEmpty()) PaintPrintedPage(dc);
    return;
  }
  if (!app.listingLoaded) {
    PaintStartupPicture(dc);
    return;
  }
  // A minimised frame leaves no rows to show (and the bar row stays).
  if (app.inPaint || GetClientRect().Height() <= 0) return;
  PaintListing(rect);
}

void kesdrunWindow::PaintStartupPicture(TDC& dc) {
  TBitmap picture(TApplication::hInstance, IDB_STARTUP);
  if (!picture.IsValid()) return;
  TRect r = GetClientRect();
  TMemoryDC source(dc);
  source.SelectBitmap(picture);
  dc.BitBlt((r.Width() - 320) / 2, (r.Height() - 240) / 2, 320, 240, source, 0, 0);
}

void kesdrunWindow::PaintListing(const TRect& area) {
  ViewerState& app = View();
  TClientDC dc(Handle);
  app.inPaint = 1;
  HGDIOBJ oldFont = app.listingFont ? dc.SelectObject(app.listingFont) : nullptr;
  TEXTMETRICA tm{};
  dc.GetTextMetrics(tm);
  const int lineHeight = tm.tmHeight + tm.tmExternalLeading > 0 ? tm.tmHeight + tm.tmExternalLeading : 14;
  const int charStep = tm.tmAveCharWidth + tm.tmOverhang;
  auto finish = [&] {
    if (oldFont) dc.SelectObject(oldFont);
    app.inPaint = 0;
  };

  // Whole rows only: the frame gives up the part row at the bottom, but
  // never its only row. A frame that cannot take that height is not asked
  // twice for the same one.
  TRect client = GetClientRect();
  const int remainder = PartRowHeight(client.Height(), lineHeight);
  if (remainder == 0) {
    app.snapTriedHeight = -1;
  } else if (client.Height() != app.snapTriedHeight && app.frame && app.frame->Handle &&
             !::IsIconic(app.frame->Handle)) {
    app.snapTriedHeight = client.Height();
    TRect frameRect = app.frame->GetWindowRect();
    ::SetWindowPos(app.frame->Handle, nullptr, 0, 0, frameRect.Width(),
                   frameRect.Height() - remainder, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    app.frame->Invalidate(true);
    Invalidate(true);
    finish();
    return;
  }

  TScroller* scroller = app.scroller;
  PaintArea paintArea{client.Height(), lineHeight, area.top, area.Height()};
  PaintSync sync = SyncViewForPaint(app, scroller ? scroller->YPos : 0, paintArea);
  if (scroller) {
    scroller->SetRange(500, sync.verticalRange);
    if (sync.setScroller) scroller->SetPosition(scroller->XPos, sync.scrollerPos);
  }

  RenderListingPage(app, app.workFile.get());
  long x = 0;
  if (scroller) {
    scroller->XLine = charStep > 0 ? charStep : 1;
    x = scroller->XPos;
  }
  ::BitBlt(dc, static_cast<int>(-x), 0, client.Width() + static_cast<int>(x), client.Height(),
           app.memoryDc, 0, 0, SRCCOPY);

  RefreshPageFields(app, true);
  char text[400];
  FormatListingStatus(app, app.barLineText, text, sizeof text);
  if (app.statusBar) app.statusBar->SetText(text);
  finish();
}

void kesdrunWindow::PaintPrintedPage(TDC& dc) {
  ViewerState& app = View();
  HGDIOBJ oldFont = app.listingFont ? dc.SelectObject(app.listingFont) : nullptr;
  TEXTMETRICA tm{};
  int lineHeight = dc.GetTextMetrics(tm) ? tm.tmHeight + tm.tmExternalLeading : 10;
  if (lineHeight <= 0) lineHeight = 10;
  const int page = app.printer->GetSetup().FromPage;
  if (page > 0 && PreparePrintedPage(app, static_cast<uint32_t>(page))) {
    DcPageSink sink(dc, lineHeight);
    PrintListingPage(app, app.workFile.get(), sink, static_cast<uint32_t>(page));
  }
  if (oldFont) dc.SelectObject(oldFont);
  RefreshPageFields(app, false);
}
