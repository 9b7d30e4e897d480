/*
 * Shows one page by running a small print job into an in-memory metafile and playing that into the
 * window. Each Paint() records the page anew, so nothing is cached between paints. The printout
 * gets the same calls as in a real job, with the recording as its device context.
 */
#include "preview.h"

#include "printer.h"

TPreviewPage::TPreviewPage(TWindow* parent, TPrintout& printout, HDC printDC, TSize printExtent,
                           int pageNum)
    : TWindow(parent, nullptr),
      printout_(printout),
      printDC_(printDC),
      printExtent_(printExtent),
      pageNum_(pageNum) {
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_BORDER;
}

void TPreviewPage::GetWindowClass(WNDCLASSA& wc) {
  TWindow::GetWindowClass(wc);
  wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
}

void TPreviewPage::SetPageNumber(int pageNum) {
  if (pageNum == pageNum_) return;
  pageNum_ = pageNum;
  Invalidate(true);
}

void TPreviewPage::Paint(TDC& dc, bool, TRect&) {
  if (!printDC_ || printExtent_.cx <= 0 || printExtent_.cy <= 0) return;
  if (!printout_.HasPage(pageNum_)) return;
  // The recording's frame is the page in hundredths of a millimetre.
  const int dpiX = ::GetDeviceCaps(printDC_, LOGPIXELSX), dpiY = ::GetDeviceCaps(printDC_, LOGPIXELSY);
  if (dpiX <= 0 || dpiY <= 0) return;
  // An inch is 2540 hundredths of a millimetre: 4800 pixels at 600 dpi give 20320, or 203.2 mm.
  RECT frame{0, 0, ::MulDiv(printExtent_.cx, 2540, dpiX), ::MulDiv(printExtent_.cy, 2540, dpiY)};
  HDC recording = ::CreateEnhMetaFileA(printDC_, nullptr, &frame, nullptr);
  if (!recording) return;
  {
    TDC pageDC(recording);
    printout_.SetPrintParams(&pageDC, printExtent_);
    printout_.BeginPrinting();
    printout_.BeginDocument(pageNum_, pageNum_, 0);
    TRect page(0, 0, printExtent_.cx, printExtent_.cy);
    printout_.PrintPage(pageNum_, page, 0);
    printout_.EndDocument();
    printout_.EndPrinting();
    // The printout must not keep a pointer to pageDC, which ends with this block, before the
    // recording is closed.
    printout_.SetPrintParams(nullptr, printExtent_);
  }
  HENHMETAFILE picture = ::CloseEnhMetaFile(recording);
  if (!picture) return;
  // The picture is stretched to fill the client area, so the window's proportions decide the
  // page's.
  TRect client = GetClientRect();
  ::PlayEnhMetaFile(dc, picture, &client);
  ::DeleteEnhMetaFile(picture);
}
