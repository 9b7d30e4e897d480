/*
 * Shows a print preview as a popup over its parent, with one sheet or two side by side. The
 * printer's setup data holds the position: FromPage is the left sheet and ToPage the right, and
 * with a single sheet the page commands keep them equal. Commands change those numbers, then pass
 * them to the sheets and the page text. The constructor prepares the printer context, the printout
 * and the control bar; SetupWindow adds the first sheet, reading the page range, font and
 * orientation, so these must be set before it runs.
 */
#include "preview_window.h"

#include <algorithm>
#include <cstdio>

#include "applicat.h"
#include "gadgetwi.h"
#include "layoutwi.h"
#include "preview.h"
#include "printer.h"
#include "tarvost_res.h"

// One page has no enabler; its handler returns by itself when there is no second sheet.
DEFINE_RESPONSE_TABLE1(PreviewWindow, TDecoratedFrame)
  EV_COMMAND(CM_PREVIEWPREVIOUS, CmPreviousPage),
  EV_COMMAND_ENABLE(CM_PREVIEWPREVIOUS, CePreviousPage),
  EV_COMMAND(CM_PREVIEWNEXT, CmNextPage),
  EV_COMMAND_ENABLE(CM_PREVIEWNEXT, CeNextPage),
  EV_COMMAND(CM_PREVIEWONEPAGE, CmOnePage),
  EV_COMMAND(CM_PREVIEWTWOPAGES, CmTwoPages),
  EV_COMMAND_ENABLE(CM_PREVIEWTWOPAGES, CeTwoPages),
  EV_COMMAND(CM_PREVIEWDONE, CmDone),
END_RESPONSE_TABLE;

namespace {
// Space around and between the pages.
constexpr int kPageMargin = 5;
constexpr int kPageGap = 30;
}  // namespace

PreviewWindow::PreviewWindow(TWindow* parent, TPrinter* printer, TWindow* windowToPrint,
                             const char* title, TLayoutWindow* layout)
    : TDecoratedFrame(parent, title, layout), printer_(printer), layout_(layout) {
  printDC_ = printer_->CreateDC();
  if (printDC_) {
    printExtent_ = TSize(::GetDeviceCaps(printDC_, HORZRES), ::GetDeviceCaps(printDC_, VERTRES));
  }
  printout_ = std::make_unique<APXPrintOut>(printer_, title, windowToPrint, true, MM_ANISOTROPIC);

  // A popup over the parent's client area, from one pixel above it.
  Attr.Style = WS_POPUP | WS_VISIBLE;
  TRect client = parent->GetClientRect();
  // Starting one pixel higher and adding one to the height below leaves the bottom edge level with
  // the parent's client area.
  POINT origin{0, -1};
  ::ClientToScreen(parent->Handle, &origin);
  Attr.X = origin.x;
  Attr.Y = origin.y;
  Attr.W = client.Width();
  Attr.H = client.Height() + 1;

  controlBar_ = new TControlBar(this, TGadgetWindow::Horizontal, new TGadgetWindowFont(10));
  // The same number names the button's bitmap and the command it sends.
  controlBar_->Insert(*new TButtonGadget(CM_PREVIEWPREVIOUS, CM_PREVIEWPREVIOUS, TButtonGadget::Command, true));
  controlBar_->Insert(*new TButtonGadget(CM_PREVIEWNEXT, CM_PREVIEWNEXT, TButtonGadget::Command, true));
  controlBar_->Insert(*new TSeparatorGadget(6));
  // The two exclusive buttons work as a pair. One page starts down because SetupWindow creates a
  // single sheet.
  controlBar_->Insert(*new TButtonGadget(CM_PREVIEWONEPAGE, CM_PREVIEWONEPAGE, TButtonGadget::Exclusive,
                                         true, TButtonGadget::Down));
  controlBar_->Insert(*new TButtonGadget(CM_PREVIEWTWOPAGES, CM_PREVIEWTWOPAGES,
                                         TButtonGadget::Exclusive, true, TButtonGadget::Up));
  controlBar_->Insert(*new TSeparatorGadget(12));
  // Kept in a member because UpdatePageText rewrites it on page changes.
  pageText_ = new TTextGadget(IDC_PREVIEWPAGETEXT, TTextGadget::Recessed, TTextGadget::Left, 10, "Page 1");
  controlBar_->Insert(*pageText_);
  controlBar_->Insert(*new TSeparatorGadget(20));
  controlBar_->Insert(*new TButtonGadget(CM_FILEPRINT, CM_FILEPRINT, TButtonGadget::Command, true));
  controlBar_->Insert(*new TSeparatorGadget(20));
  controlBar_->Insert(*new TButtonGadget(CM_PREVIEWDONE, CM_PREVIEWDONE, TButtonGadget::Command, true));
  Insert(*controlBar_, Top);
}

PreviewWindow::~PreviewWindow() {
  // The pages are the layout window's children and go with it; the
  // context they draw from goes after them.
  delete layout_;
  layout_ = nullptr;
  client_ = nullptr;
  // Both were deleted with the layout window, so the pointers would dangle.
  page1_ = page2_ = nullptr;
  if (printDC_) ::DeleteDC(printDC_);
}

// Returns a reference, so a change made through it changes the printer's own setup.
TPrintDialog::TData& PreviewWindow::Data() { return printer_->GetSetup(); }

void PreviewWindow::SetupWindow() {
  TDecoratedFrame::SetupWindow();
  page1_ = new TPreviewPage(layout_, *printout_, printDC_, printExtent_, 1);
  page1_->SetPageNumber(Data().FromPage);

  printout_->SetPageRange(maxPage_, minPage_, toPage_, fromPage_);
  printout_->SetListingFont(listingFont_);
  printout_->SetLineCount(lineCount_);
  printout_->SetInPreview(true);

  // The proportions below, CeTwoPages and any second sheet use the swapped size.
  if (isWindows9x_ && orientation_ == DMORIENT_LANDSCAPE) std::swap(printExtent_.cx, printExtent_.cy);

  // The page fills the height of a window that is wide for it (less high,
  // for its width, than the page), else the width, keeping the page's
  // proportions.
  TLayoutMetrics m;
  m.X.Set(lmLeft, lmRightOf, lmParent, lmLeft, kPageMargin);
  m.Y.Set(lmTop, lmBelow, lmParent, lmTop, kPageMargin);
  // Height as a percentage of width, in whole numbers: 2400 by 3200 gives 133. An 800 by 600 area
  // is lower than 133 * 800 / 100 = 1064, so the height is fixed and the width becomes 2400 * 95 /
  // 3200 = 71 percent of it.
  const int ratio = printExtent_.cy * 100 / printExtent_.cx;
  TRect area = layout_->GetClientRect();
  if (area.Height() < ratio * area.Width() / 100) {
    m.Height.Set(lmBottom, lmAbove, lmParent, lmBottom, kPageMargin);
    m.Width.PercentOf(page1_, lmHeight, printExtent_.cx * 95 / printExtent_.cy);
  } else {
    m.Width.Set(lmRight, lmLeftOf, lmParent, lmRight, kPageMargin);
    m.Height.PercentOf(page1_, lmWidth, printExtent_.cy * 95 / printExtent_.cx);
  }
  page1_->Create();
  layout_->SetChildLayoutMetrics(*page1_, m);
  layout_->Layout();
  UpdatePageText();
}

void PreviewWindow::UpdatePageText() {
  char text[40];
  const TPrintDialog::TData& data = printer_->GetSetup();
  // A one-page listing beside an empty sheet has equal numbers and so shows a single one.
  if (page2_ && data.FromPage != data.ToPage) {
    std::snprintf(text, sizeof text, "Page %d - %d", data.FromPage, data.ToPage);
  } else {
    std::snprintf(text, sizeof text, "Page %d", data.FromPage);
  }
  pageText_->SetText(text);
}

void PreviewWindow::ShowPages() {
  page1_->SetPageNumber(Data().FromPage);
  if (page2_) page2_->SetPageNumber(Data().ToPage);
  UpdatePageText();
}

void PreviewWindow::CePreviousPage(TCommandEnabler& ce) {
  // Paints what is still pending on the left sheet before the button's state is decided.
  if (page1_) page1_->UpdateWindow();
  ce.Enable(Data().FromPage != 1);
}

// ToPage is the right-hand sheet, so with pages 4 and 5 of 5 showing, Next is already off.
void PreviewWindow::CeNextPage(TCommandEnabler& ce) { ce.Enable(Data().ToPage != Data().MaxPage); }

// Sheets wider than they are high are shown singly.
void PreviewWindow::CeTwoPages(TCommandEnabler& ce) { ce.Enable(printExtent_.cy >= printExtent_.cx); }

void PreviewWindow::CmPreviousPage() {
  TPrintDialog::TData& data = Data();
  if (data.MinPage < data.FromPage) {
    // Both numbers move together, so two sheets stay neighbours: 3 and 4 become 2 and 3.
    --data.FromPage;
    --data.ToPage;
  }
  ShowPages();
}

void PreviewWindow::CmNextPage() {
  TPrintDialog::TData& data = Data();
  if (data.ToPage < data.MaxPage) {
    ++data.FromPage;
    ++data.ToPage;
  }
  ShowPages();
}

void PreviewWindow::CmOnePage() {
  if (!page2_) return;
  // The layout entry refers to the sheet, so it goes before the sheet is deleted.
  layout_->RemoveChildLayoutMetrics(*page2_);
  delete page2_;
  page2_ = nullptr;
  layout_->Layout();
  // With one sheet the numbers must be equal again, or Next would stop a page early.
  Data().ToPage = Data().FromPage;
  UpdatePageText();
}

void PreviewWindow::CmTwoPages() {
  if (page2_) return;
  TPrintDialog::TData& data = Data();
  int secondPage;
  // On the last page there is nothing to put on the right, so the view steps back: page 5 of 5
  // becomes 4 and 5. Elsewhere the current page stays on the left, and 2 becomes 2 and 3.
  if (data.FromPage == data.MaxPage && data.FromPage >= 2) {
    data.ToPage = data.FromPage;
    --data.FromPage;
    page1_->SetPageNumber(data.FromPage);
    secondPage = data.ToPage;
  } else if (data.FromPage == data.MaxPage) {
    secondPage = 0;  // a one-page listing: an empty sheet beside it
  } else {
    data.ToPage = data.FromPage + 1;
    secondPage = data.ToPage;
  }
  page2_ = new TPreviewPage(layout_, *printout_, printDC_, printExtent_, secondPage);
  TLayoutMetrics m;
  // The second sheet is tied to the first one's right edge, top, width and bottom, so it follows
  // when the window is resized.
  m.X.Set(lmLeft, lmRightOf, page1_, lmRight, kPageGap);
  m.Y.Set(lmTop, lmSameAs, page1_, lmTop);
  m.Width.SameAs(page1_, lmWidth);
  m.Height.Set(lmBottom, lmSameAs, page1_, lmBottom);
  page2_->Create();
  layout_->SetChildLayoutMetrics(*page2_, m);
  layout_->Layout();
  UpdatePageText();
}

void PreviewWindow::CmDone() {
  // Painting of the parent is switched off before the modal loop ends; this method does not switch
  // it on again.
  if (Parent) Parent->SetRedraw(false);
  GetApplication()->EndModal(IDCANCEL);
}

void PreviewWindow::CleanupWindow() {
  // The window can also close without CmDone, and the modal loop must then be ended here. InModal
  // skips this when no loop is running.
  if (TApplication* app = GetApplication(); app && app->InModal()) app->EndModal(IDCANCEL);
  TDecoratedFrame::CleanupWindow();
}
