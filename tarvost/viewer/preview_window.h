// PreviewWindow: Print Preview. A popup frame laid over the main window's
// client area (tool bar and status bar included) shows one or two printed
// pages of the listing side by side on the workspace colour, each drawn by
// the printout that printing uses; its control bar pages through the
// listing, switches between one and two pages, prints and closes. The
// pages shown are the printer data's from and to page.
#pragma once

#include <cstdint>
#include <memory>

#include "apx_printout.h"
#include "decframe.h"
#include "geometry.h"

class TControlBar;
class TLayoutWindow;
class TPreviewPage;
class TPrinter;
class TTextGadget;

class PreviewWindow : public TDecoratedFrame {
 public:
  PreviewWindow(TWindow* parent, TPrinter* printer, TWindow* windowToPrint, const char* title,
                TLayoutWindow* layout);
  ~PreviewWindow() override;
  const char* GetClassName() override { return "TarvostPreview"; }

  void SetMaxPage(int page) { maxPage_ = page; }
  void SetMinPage(int page) { minPage_ = page; }
  void SetToPage(int page) { toPage_ = page; }
  void SetFromPage(int page) { fromPage_ = page; }
  void SetLineCount(uint32_t lines) { lineCount_ = lines; }
  void SetListingFont(HFONT font) { listingFont_ = font; }
  void SetWindows9x(bool on) { isWindows9x_ = on; }
  void SetPrinterOrientation(int orientation) { orientation_ = orientation; }
  // False when the printer gives no context or a page without size: the
  // page layout divides by it.
  bool HasPrinterPage() const { return printDC_ && printExtent_.cx > 0 && printExtent_.cy > 0; }

  void SetupWindow() override;
  // "Page n", or "Page n - m" while two different pages are shown.
  void UpdatePageText();

  void CmPreviousPage();
  void CePreviousPage(TCommandEnabler& ce);
  void CmNextPage();
  void CeNextPage(TCommandEnabler& ce);
  void CmOnePage();
  void CmTwoPages();
  void CeTwoPages(TCommandEnabler& ce);
  void CmDone();

  TPreviewPage* FirstPage() const { return page1_; }
  TPreviewPage* SecondPage() const { return page2_; }

 protected:
  // However the window goes, the preview's modal loop ends.
  void CleanupWindow() override;

 private:
  TPrintDialog::TData& Data();
  void ShowPages();

  TPrinter* printer_;
  HDC printDC_ = nullptr;
  TSize printExtent_;
  std::unique_ptr<APXPrintOut> printout_;
  TPreviewPage* page1_ = nullptr;
  TPreviewPage* page2_ = nullptr;
  TLayoutWindow* layout_;
  TControlBar* controlBar_ = nullptr;
  TTextGadget* pageText_ = nullptr;
  int maxPage_ = 1, minPage_ = 1, toPage_ = 1, fromPage_ = 1;
  uint32_t lineCount_ = 0;
  HFONT listingFont_ = nullptr;
  bool isWindows9x_ = false;
  int orientation_ = 0;

  DECLARE_RESPONSE_TABLE(PreviewWindow);
};
