// Print, Print Setup and Print Preview, and their enabler.
#include "apx_printout.h"
#include "kesdrun_app.h"
#include "kesdrun_window.h"
#include "layoutwi.h"
#include "preview_window.h"
#include "print_layout.h"
#include "printer.h"
#include "rendering.h"
#include "sdi_dec_frame.h"

// Runs printing, printer setup and preview over one TPrinter, created by whichever handler needs
// it first and kept in printer for the others. Setup recomputes linesPerPrintPage, which a print
// job then uses both for its page count and for its printout. Print and preview raise
// printingCount around their work and leave through EndPrintingRun, which delivers a printer
// change still pending when the last run ends. The print enabler also repaints the listing window
// when its size changes before a listing is loaded.
void kesdrunApp::CeFilePrint(TCommandEnabler& ce) {
  // Before a file is opened the start-up picture stays centred.
  if (!listingLoaded && frameReady && client && client->Handle) {
    TRect r = client->GetClientRect();
    // The last size is remembered, so the window is invalidated once for each change of size and
    // not at every enabling pass.
    if (r.Width() != trackedClientWidth || r.Height() != trackedClientHeight) {
      trackedClientWidth = r.Width();
      trackedClientHeight = r.Height();
      client->Invalidate(true);
    }
  }
  if (!printer) printer = new TPrinter;
  ce.Enable(printer->GetSetup().Error == 0);
}

void kesdrunApp::CmFilePrintSetup() {
  if (!printer) printer = new TPrinter;
  printer->Setup(frame);
  if (screenFontReady) {
    linesPerPrintPage = CalcPrintLinesPerPage(*this);
    if (client) client->Invalidate(true);
  }
}

void kesdrunApp::CmFilePrint() {
  if (!listingLoaded || !client) {
    host->Beep();
    return;
  }
  if (!printer) printer = new TPrinter;
  // The dialog offers every page, the screen's pages as the range, and the
  // selection when lines are selected.
  TPrintDialog::TData& data = printer->GetSetup();
  // The setup data is kept between jobs, and the preview leaves PD_PAGENUMS and PD_NOSELECTION set
  // in it, so the range flags are cleared before this job sets its own.
  data.Flags &= ~(PD_PAGENUMS | PD_SELECTION | PD_NOSELECTION);
  PrintSelection selection;
  if (!SelectedPrintLines(*this, &selection)) data.Flags |= PD_NOSELECTION;
  data.MinPage = 1;
  data.MaxPage = static_cast<int>(PrintedPageCount(lineCount, linesPerPrintPage));

  APXPrintOut printout(printer, displayFileName, client, true, MM_ANISOTROPIC);
  printout.SetListingFont(listingFont);
  printout.SetLineCount(lineCount);
  printout.SetSelection(selectionStart, selectionEnd);
  printout.SetLinesPerPage(linesPerPrintPage);
  ++printingCount;
  printer->Print(frame, printout, true);
  EndPrintingRun();
}

void kesdrunApp::EndPrintingRun() {
  // The count drops even when no change is pending. With two runs under way it goes from 2 to 1
  // and a pending change waits; the second end takes it to 0 and delivers the change.
  if (--printingCount > 0 || !printerChangePending) return;
  printerChangePending = false;
  EvWinIniChange("windows");
}

void kesdrunApp::CmFilePrintPreview() {
  if (!listingLoaded || !client || !frame) {
    host->Beep();
    return;
  }
  if (!printer) printer = new TPrinter;
  ++printingCount;
  TPrintDialog::TData& data = printer->GetSetup();
  data.Flags = PD_PAGENUMS | PD_NOSELECTION;
  data.MaxPage = static_cast<int>(printMaxPage);
  data.FromPage = static_cast<int>(printFromPage);
  data.ToPage = static_cast<int>(printToPage);
  data.MinPage = static_cast<int>(printMinPage);
  // The preview shows the whole listing, whatever the last job printed.
  printSelectionMode = 0;

  auto* preview = new PreviewWindow(frame, printer, client, "Print Preview", new TLayoutWindow(nullptr));
  if (!preview->HasPrinterPage()) {
    delete preview;
    // The run is ended before the message box, because the box's message loop can run other
    // handlers, which would otherwise find a print run still counted.
    EndPrintingRun();
    MessageBox(frame->Handle,
               "Print Preview needs a printer: the printer cannot be opened or reports no page size.",
               "Print Preview", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  preview->SetMaxPage(static_cast<int>(printMaxPage));
  preview->SetMinPage(static_cast<int>(printMinPage));
  preview->SetToPage(static_cast<int>(printToPage));
  preview->SetFromPage(static_cast<int>(printFromPage));
  preview->SetLineCount(lineCount);
  preview->SetListingFont(listingFont);
  preview->SetWindows9x(isWindows9x != 0);
  preview->SetPrinterOrientation(printOrientation);
  // The preview is deleted below whether or not its window was created, so the window must be
  // finished with when BeginModal returns.
  if (preview->Create()) BeginModal(frame);

  frame->SetRedraw(true);
  ::RedrawWindow(frame->Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  delete preview;
  EndPrintingRun();
}
