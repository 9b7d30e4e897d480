// Printing the listing: pages laid out on a recording of the printer's
// context, whole jobs through the test printer (the dialog's choice of
// all pages, a range or the selection), and screen paints while a job runs.
#include <windows.h>
#include <dlgs.h>

#include <map>
#include <string>
#include <vector>

#include "apx_printout.h"
#include "kesdrun_window.h"
#include "print_layout.h"
#include "printer.h"
#include "rendering.h"
#include "viewer_fixture.h"

namespace {

struct TextRecord {
  std::string text;
  int x, y;
};

int CALLBACK CollectText(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM param) {
  if (record->iType == EMR_EXTTEXTOUTW) {
    const auto* out = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
    const auto* chars = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) +
                                                         out->emrtext.offString);
    std::string text;
    for (DWORD i = 0; i < out->emrtext.nChars; ++i) text += static_cast<char>(chars[i]);
    reinterpret_cast<std::vector<TextRecord>*>(param)->push_back(
        {text, out->emrtext.ptlReference.x, out->emrtext.ptlReference.y});
  }
  return 1;
}

using Page = std::vector<TextRecord>;

class PrintTest : public PrinterTest {
 protected:
  // Prints every page of the job as the print command sets it up, each on
  // a recording whose reference is the printer, after a print dialog that
  // left `dialogFlags`; returns the texts of each page.
  std::vector<Page> RecordJob(DWORD dialogFlags) {
    TPrintDialog::TData& data = app->printer->GetSetup();
    APXPrintOut printout(app->printer, "job", app->client, true, MM_ANISOTROPIC);
    printout.SetListingFont(app->listingFont);
    printout.SetLineCount(app->lineCount);
    printout.SetSelection(app->selectionStart, app->selectionEnd);
    printout.SetLinesPerPage(app->linesPerPrintPage);
    ++app->printingCount;
    int minPage, maxPage, selFrom, selTo;
    printout.GetDialogInfo(minPage, maxPage, selFrom, selTo);
    data.Flags = dialogFlags;
    HDC printer = app->printer->CreateDC();
    TSize extent(::GetDeviceCaps(printer, HORZRES), ::GetDeviceCaps(printer, VERTRES));
    RECT frame{0, 0, ::MulDiv(extent.cx, 2540, ::GetDeviceCaps(printer, LOGPIXELSX)),
               ::MulDiv(extent.cy, 2540, ::GetDeviceCaps(printer, LOGPIXELSY))};
    std::vector<Page> pages;
    for (int page = 1; page < 1000; ++page) {
      HDC recording = ::CreateEnhMetaFileA(printer, nullptr, &frame, nullptr);
      TDC dc(recording);
      printout.SetPrintParams(&dc, extent);
      if (page == 1) printout.BeginPrinting();
      const bool has = printout.HasPage(page);
      if (has) {
        TRect rect(0, 0, extent.cx, extent.cy);
        printout.PrintPage(page, rect, 0);
      }
      HENHMETAFILE picture = ::CloseEnhMetaFile(recording);
      if (!has) {
        ::DeleteEnhMetaFile(picture);
        break;
      }
      pages.emplace_back();
      ::EnumEnhMetaFile(nullptr, picture, CollectText, &pages.back(), nullptr);
      ::DeleteEnhMetaFile(picture);
    }
    ::DeleteDC(printer);
    --app->printingCount;
    return pages;
  }

  // The listing line's text as it stands on a printed page.
  static std::string Printed(uint32_t line) { return LineText(line); }
  static std::string Footer(uint32_t page, uint32_t pages) {
    return "                              Page " + std::to_string(page) + " of " +
           std::to_string(pages);
  }
};

TEST_F(PrintTest, EveryLineStandsOnExactlyOnePageAndTheLastPageCountsThemAll) {
  Start();
  OpenWithListing("prog.exe", 10);
  const uint32_t L = app->linesPerPrintPage;
  ASSERT_GT(L, 20u);
  // Two full pages and one line: the third page holds that line alone.
  const uint32_t lines = 2 * (L - 4) + 1;
  OpenWithListing("prog.exe", lines);
  std::vector<Page> pages = RecordJob(PD_ALLPAGES);
  ASSERT_EQ(pages.size(), 3u);
  std::map<std::string, int> seen;
  for (size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE(p + 1);
    const Page& page = pages[p];
    ASSERT_GE(page.size(), 3u);
    EXPECT_EQ(page.front().text, "Ondavi Tarvost Disassembler Listing of File: prog.exe");
    EXPECT_EQ(page.front().x, 40);
    EXPECT_EQ(page.front().y, 0);
    const int lineHeight = page[1].y / 2;  // the first line stands on row 2
    ASSERT_GT(lineHeight, 0);
    for (size_t i = 1; i + 1 < page.size(); ++i) {
      EXPECT_EQ(page[i].x, 45);
      EXPECT_EQ(page[i].y, static_cast<int>(i + 1) * lineHeight);
      ++seen[page[i].text];
    }
    EXPECT_EQ(page.back().text, Footer(static_cast<uint32_t>(p + 1), 3));
    EXPECT_EQ(page.back().y, static_cast<int>(L - 1) * lineHeight);
  }
  ASSERT_EQ(seen.size(), lines);
  for (uint32_t i = 0; i < lines; ++i) EXPECT_EQ(seen[Printed(i)], 1) << i;
  EXPECT_EQ(pages[2].size(), 3u);
}

TEST_F(PrintTest, ASelectionPrintsOnlyWhenTheDialogChoseIt) {
  Start();
  OpenWithListing("prog.exe", 300);
  app->selectionStart = 10;
  app->selectionEnd = 20;
  std::vector<Page> pages = RecordJob(PD_SELECTION);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].front().text, "Ondavi Tarvost PrintOut of File: prog.exe, Lines 10 to 20");
  ASSERT_EQ(pages[0].size(), 13u);
  EXPECT_EQ(pages[0][1].text, Printed(10));
  EXPECT_EQ(pages[0][11].text, Printed(20));
  EXPECT_EQ(pages[0].back().text, Footer(1, 1));
  // The same selection with All chosen: the whole listing.
  pages = RecordJob(PD_ALLPAGES);
  EXPECT_EQ(pages.size(), PrintedPageCount(300, app->linesPerPrintPage));
  EXPECT_EQ(pages[0].front().text, "Ondavi Tarvost Disassembler Listing of File: prog.exe");
}

TEST_F(PrintTest, BeforeAnOpenTheEnablerRepaintsTheListingWindowWhenItsSizeChanged) {
  Start();
  auto repaintAsked = [this] {
    RECT update;
    return ::GetUpdateRect(Listing(), &update, FALSE) != FALSE;
  };
  app->IdleAction(0);
  ::ValidateRect(Listing(), nullptr);
  app->IdleAction(0);
  EXPECT_FALSE(repaintAsked());  // the same size
  ::SetWindowPos(Frame(), nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
  ::ValidateRect(Listing(), nullptr);
  app->IdleAction(0);
  EXPECT_TRUE(repaintAsked());  // so the start-up picture is centred again
}

TEST_F(PrintTest, AScreenPaintWhileAJobRunsPaintsTheScreen) {
  Start();
  OpenWithListing("prog.exe", 300);
  ++app->printingCount;
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(std::string(app->topLineText), LineText(2));
  --app->printingCount;
}

// Answers the print dialog: the range radio button, the page fields, OK;
// notes whether "Selection" could be chosen.
DialogScript::Action Choose(int radio, bool* selectionOffered = nullptr, const char* from = nullptr,
                            const char* to = nullptr) {
  return [=](HWND dialog) {
    if (selectionOffered) *selectionOffered = ::IsWindowEnabled(::GetDlgItem(dialog, rad2)) != FALSE;
    ::SendMessageA(::GetDlgItem(dialog, radio), BM_CLICK, 0, 0);
    if (from) DialogScript::SetItemText(dialog, edt1, from);
    if (to) DialogScript::SetItemText(dialog, edt2, to);
    DialogScript::Click(dialog, IDOK);
  };
}

TEST_F(PrintTest, PrintJobsPrintAllPagesARangeOrTheSelectionAsChosen) {
  Start();
  OpenWithListing("prog.exe", 300);
  const uint32_t all = PrintedPageCount(300, app->linesPerPrintPage);
  ASSERT_GE(all, 4u);
  bool selectionOffered = true;
  watcher.Expect("Print", Choose(rad1, &selectionOffered));
  app->CmFilePrint();
  EXPECT_TRUE(watcher.Done());
  EXPECT_FALSE(selectionOffered);  // nothing is selected
  EXPECT_EQ(SpooledPages(), static_cast<int>(all));

  watcher.Expect("Print", Choose(rad3, nullptr, "2", "3"));
  app->CmFilePrint();
  EXPECT_TRUE(watcher.Done());
  EXPECT_EQ(SpooledPages(), 2);

  // Lines 10 to 20 selected in the margin: the first job prints them, the
  // next one, with All chosen, the whole listing.
  app->selectionStart = 10;
  app->selectionEnd = 20;
  watcher.Expect("Print", Choose(rad2, &selectionOffered));
  app->CmFilePrint();
  EXPECT_TRUE(watcher.Done());
  EXPECT_TRUE(selectionOffered);
  EXPECT_EQ(SpooledPages(), 1);
  watcher.Expect("Print", Choose(rad1));
  app->CmFilePrint();
  EXPECT_TRUE(watcher.Done());
  EXPECT_EQ(SpooledPages(), static_cast<int>(all));
  EXPECT_EQ(app->printingCount, 0);
}

TEST_F(PrintTest, APageChangedInThePrintDialogStillPrintsEveryLine) {
  Start();
  OpenWithListing("prog.exe", 300);
  const uint32_t portrait = app->linesPerPrintPage;
  // Landscape chosen in the dialog (through the printer's properties): the
  // dialog offered the pages of a portrait page, the job has more.
  DEVMODEA* mode = app->printer->GetSetup().GetDevMode();
  ASSERT_TRUE(mode);
  mode->dmOrientation = DMORIENT_LANDSCAPE;
  mode->dmFields |= DM_ORIENTATION;
  const uint32_t landscape = CalcPrintLinesPerPage(*app);
  ASSERT_GT(PrintedPageCount(300, landscape), PrintedPageCount(300, portrait));
  watcher.Expect("Print", Choose(rad1));
  app->CmFilePrint();
  EXPECT_TRUE(watcher.Done());
  EXPECT_EQ(app->linesPerPrintPage, landscape);
  EXPECT_EQ(SpooledPages(), static_cast<int>(PrintedPageCount(300, landscape)));

  // A selection that fills two portrait pages needs three landscape ones.
  mode = app->printer->GetSetup().GetDevMode();
  mode->dmOrientation = DMORIENT_PORTRAIT;
  app->linesPerPrintPage = CalcPrintLinesPerPage(*app);
  ASSERT_EQ(app->linesPerPrintPage, portrait);
  app->selectionStart = 10;
  app->selectionEnd = 10 + 2 * (portrait - 4) - 1;
  mode = app->printer->GetSetup().GetDevMode();
  mode->dmOrientation = DMORIENT_LANDSCAPE;
  ASSERT_EQ(PrintedPageCount(2 * (portrait - 4), landscape), 3u);
  watcher.Expect("Print", Choose(rad2));
  app->CmFilePrint();
  EXPECT_TRUE(watcher.Done());
  EXPECT_EQ(SpooledPages(), 3);
}

TEST_F(PrintTest, PrintSetupMeasuresThePageAgain) {
  Start();
  OpenWithListing("prog.exe", 300);
  const uint32_t portrait = app->linesPerPrintPage;
  // The setup dialog's landscape choice: a shorter page.
  watcher.Expect("Print Setup", [](HWND dialog) {
    ::SendMessageA(::GetDlgItem(dialog, rad2), BM_CLICK, 0, 0);
    DialogScript::Click(dialog, IDOK);
  });
  app->CmFilePrintSetup();
  EXPECT_TRUE(watcher.Done());
  ASSERT_TRUE(app->printer->GetSetup().GetDevMode());
  EXPECT_EQ(app->printer->GetSetup().GetDevMode()->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_LT(app->linesPerPrintPage, portrait);
}

}  // namespace
