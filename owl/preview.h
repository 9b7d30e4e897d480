// TPreviewPage: one page of a printout as it will print, drawn scaled into
// the window (a white sheet with a border). The printout draws the page
// on a recording of the printer's device context (an enhanced metafile
// whose reference is the printer), which is then played into the window:
// the printout sees the printer's page size and resolution, as in a print
// job. A page number the printout does not have shows an empty sheet.
#pragma once

#include "geometry.h"
#include "window.h"

class TPrintout;

class TPreviewPage : public TWindow {
 public:
  // `printDC` and `printExtent` are the printer's device context and its
  // page size in device pixels; both must outlive the page.
  TPreviewPage(TWindow* parent, TPrintout& printout, HDC printDC, TSize printExtent,
               int pageNum = 1);
  const char* GetClassName() override { return "TvOwlPreviewPage"; }
  void GetWindowClass(WNDCLASSA& wc) override;
  void SetPageNumber(int pageNum);
  int GetPageNumber() const { return pageNum_; }
  void Paint(TDC& dc, bool erase, TRect& rect) override;

 private:
  TPrintout& printout_;
  HDC printDC_;
  TSize printExtent_;
  int pageNum_;
};
