// kesdrunWindow: the listing window, the frame's client. It keeps no
// listing data: each screen is rendered off-screen from the work file and
// copied in; before a file is opened it shows the start-up picture. Asked
// to paint on a printer's context (or a recording of one) while a print
// job or the preview runs, it prints the page that the printer's setup
// data names.
#pragma once

#include "window.h"

struct ViewerState;

class kesdrunWindow : public TWindow {
 public:
  kesdrunWindow(TWindow* parent, const char* title, HINSTANCE module = nullptr);
  ~kesdrunWindow() override = default;
  const char* GetClassName() override { return "TarvostListing"; }
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  void EvGetMinMaxInfo(MINMAXINFO& info);

 private:
  ViewerState& View() const;
  void PaintStartupPicture(TDC& dc);
  void PaintListing(const TRect& area);
  void PaintPrintedPage(TDC& dc);

  DECLARE_RESPONSE_TABLE(kesdrunWindow);
};
