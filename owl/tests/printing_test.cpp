// Print jobs through the prefix's test printer (PostScript into a file of
// this test): the order in which the printer asks the printout, the pages a
// choice in the print dialog prints, the "Printing" dialog and the report
// of a cancelled job; and a preview page drawing what the printout prints.
#include <gtest/gtest.h>
#include <windows.h>

#include <dlgs.h>

#include <mutex>
#include <string>
#include <vector>

#include "applicat.h"
#include "preview.h"
#include "printer.h"
#include "printer_res.h"
#include "win_dialog_script.h"
#include "win_dialog_watcher.h"
#include "win_test_printer.h"

namespace {

// TV_BINARY_DIR is "Z:/..."; the spooler wants the host's path.
const std::string kSpoolWindows =
    std::string(TV_BINARY_DIR) + "/owl_print_" + std::to_string(GetCurrentProcessId()) + ".ps";
// Cuts off the two characters of the drive, so "Z:/out/owl_print_7.ps" becomes
// "/out/owl_print_7.ps". Both names mean one file; the process id in it keeps test programs
// running side by side apart.
const std::string kSpoolHost = kSpoolWindows.substr(2);

// A document of `pages` pages that records what it is asked; each page is
// a black block with the page number written beside it.
class RecordingPrintout : public TPrintout {
 public:
  // A dialogMax of 0 stands for the page count. With (2, 4) the dialog offers pages 1 to 4, but
  // HasPage ends the document after page 2.
  explicit RecordingPrintout(int pages, int dialogMax = 0) : TPrintout("Sample Document"), pages_(pages),
        dialogMax_(dialogMax ? dialogMax : pages) {}
  void GetDialogInfo(int& minPage, int& maxPage, int& selFrom, int& selTo) override {
    Log("dialog info");
    minPage = 1;
    maxPage = dialogMax_;
    selFrom = dialogMax_ - 1;  // the last two pages are "the selection"
    selTo = dialogMax_;
  }
  void BeginPrinting() override { Log("begin printing"); }
  void BeginDocument(int start, int end, unsigned) override {
    Log("document " + std::to_string(start) + "-" + std::to_string(end));
  }
  // Not logged, so the expected call lists do not depend on how often the printer asks.
  bool HasPage(int page) override { return page >= 1 && page <= pages_; }
  void PrintPage(int page, TRect& rect, unsigned) override {
    Log("page " + std::to_string(page));
    pageRects.push_back(rect);
    // Fractions of the page keep the block in proportion at any resolution: on 1000 by 2000 pixels
    // it spans 100 to 500 across and 200 to 1000 down. The preview test samples points inside and
    // outside these bounds.
    RECT block{rect.right / 10, rect.bottom / 10, rect.right / 2, rect.bottom / 2};
    ::FillRect(*DC, &block, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    std::string text = "page " + std::to_string(page);
    DC->TextOut(rect.right / 10, rect.bottom * 6 / 10, text.c_str(), static_cast<int>(text.size()));
    // Slows a long job down so that a test can cancel it while it is still printing.
    if (pageDelay) ::Sleep(pageDelay);
  }
  void EndDocument() override { Log("end document"); }
  void EndPrinting() override { Log("end printing"); }

  std::vector<std::string> calls;
  std::vector<TRect> pageRects;
  DWORD pageDelay = 0;

 private:
  void Log(const std::string& what) { calls.push_back(what); }
  int pages_, dialogMax_;
};

// The calls expected of a job that prints every page from `from` to `to`. Job(2, 3) has seven
// entries: dialog info, begin printing, document 2-3, page 2, page 3, end document, end printing.
std::vector<std::string> Job(int from, int to) {
  std::vector<std::string> calls = {"dialog info", "begin printing",
                                    "document " + std::to_string(from) + "-" + std::to_string(to)};
  for (int p = from; p <= to; ++p) calls.push_back("page " + std::to_string(p));
  calls.push_back("end document");
  calls.push_back("end printing");
  return calls;
}

// Print dialog answers: a radio button of the range, the page fields, OK.
DialogScript::Action Choose(int radio, const char* from = nullptr, const char* to = nullptr) {
  // Captures the pointers, not the characters, so the strings must live until the dialog is
  // answered, as literals do. A null page leaves its field as the dialog filled it.
  return [=](HWND dialog) {
    ::SendMessageA(::GetDlgItem(dialog, radio), BM_CLICK, 0, 0);
    if (from) DialogScript::SetItemText(dialog, edt1, from);
    if (to) DialogScript::SetItemText(dialog, edt2, to);
    DialogScript::Click(dialog, IDOK);
  };
}

// The printer is installed once for the suite; each test starts with it as the default printer, no
// spool file and a new visible owner window.
class Printing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    // The outcome is kept rather than asserted here, so that SetUp fails each test with the
    // installer's message.
    installed = InstallTestPrinter(kSpoolHost, &error);
    installError = error;
  }
  static void TearDownTestSuite() { ::DeleteFileA(kSpoolWindows.c_str()); }
  void SetUp() override {
    ASSERT_TRUE(installed) << installError;
    ::SetDefaultPrinterA(kTestPrinterName);
    ::DeleteFileA(kSpoolWindows.c_str());
    owner = std::make_unique<TWindow>(nullptr, "owner");
    owner->Attr.Style = WS_POPUP | WS_VISIBLE;
    owner->Attr.X = owner->Attr.Y = 0;
    owner->Attr.W = 400;
    owner->Attr.H = 300;
    ASSERT_TRUE(owner->Create());
  }
  void TearDown() override {
    // Stopped first, so that the script is no longer answering dialogs while their owner is
    // destroyed.
    script.Stop();
    owner.reset();
  }

  static int SpooledPages() { return WaitForSpooledPages(kSpoolWindows); }

  static bool installed;
  static std::string installError;
  TApplication application{"owl printing test"};
  std::unique_ptr<TWindow> owner;
  DialogScript script;
};
bool Printing::installed;
std::string Printing::installError;

TEST_F(Printing, AJobAsksForItsPagesInOrderAndPrintsEveryPageOfAllPages) {
  TPrinter printer;
  // No dialog has run yet: the setup must already hold the default printer, which SetUp made the
  // test printer.
  ASSERT_EQ(printer.GetSetup().Error, 0u);
  EXPECT_EQ(printer.GetSetup().DeviceName, kTestPrinterName);
  RecordingPrintout doc(3);
  script.Expect("Print", DialogScript::Press(IDOK));
  EXPECT_TRUE(printer.Print(owner.get(), doc, true));
  EXPECT_EQ(doc.calls, Job(1, 3));
  // Each page is the printer's whole page in device pixels.
  HDC dc = printer.CreateDC();
  ASSERT_TRUE(dc);
  // Ends the test here if no page was printed, since the next lines read the first element.
  ASSERT_FALSE(doc.pageRects.empty());
  EXPECT_EQ(doc.pageRects[0].right, ::GetDeviceCaps(dc, HORZRES));
  EXPECT_EQ(doc.pageRects[0].bottom, ::GetDeviceCaps(dc, VERTRES));
  ::DeleteDC(dc);
  EXPECT_EQ(SpooledPages(), 3);
  // The owner is usable again.
  EXPECT_TRUE(::IsWindowEnabled(owner->Handle));
}

TEST_F(Printing, TheDialogsChoiceOfPagesIsWhatPrints) {
  // Of five pages, the selection is 4 to 5 because GetDialogInfo reports the last two, and "all"
  // runs from its minimum 1 to its maximum 5.
  const struct {
    const char* what;
    DialogScript::Action answer;
    int from, to;
  } cases[] = {
      {"pages 2 to 3", Choose(rad3, "2", "3"), 2, 3},
      {"the selection", Choose(rad2), 4, 5},
      {"all", Choose(rad1), 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::DeleteFileA(kSpoolWindows.c_str());
    // A new printer and document for each case, so that neither an earlier choice of pages nor
    // earlier calls carry over. The spool file was deleted for the same reason: pages 2 to 3 must
    // count as 3 - 2 + 1 = 2.
    TPrinter printer;
    RecordingPrintout doc(5);
    script.Expect("Print", c.answer);
    EXPECT_TRUE(printer.Print(owner.get(), doc, true));
    EXPECT_EQ(doc.calls, Job(c.from, c.to));
    EXPECT_EQ(SpooledPages(), c.to - c.from + 1);
  }
}

TEST_F(Printing, ThePagesStopWhereThePrintoutHasNoMore) {
  TPrinter printer;
  RecordingPrintout doc(2, 4);  // the dialog offers four, the document has two
  script.Expect("Print", DialogScript::Press(IDOK));
  EXPECT_TRUE(printer.Print(owner.get(), doc, true));
  // BeginDocument still gets the chosen range 1-4. The missing page 3 ends the pages, not the job,
  // so both end calls follow.
  std::vector<std::string> want = {"dialog info", "begin printing", "document 1-4", "page 1",
                                   "page 2", "end document", "end printing"};
  EXPECT_EQ(doc.calls, want);
}

TEST_F(Printing, CancellingTheDialogPrintsNothing) {
  TPrinter printer;
  RecordingPrintout doc(2);
  script.Expect("Print", DialogScript::Press(IDCANCEL));
  EXPECT_FALSE(printer.Print(owner.get(), doc, true));
  // The printout is asked for its page range before the dialog opens, so that one call remains.
  // Cancelling here is not a job error, unlike cancelling a running job, which gives SP_APPABORT.
  EXPECT_EQ(doc.calls, std::vector<std::string>{"dialog info"});
  EXPECT_EQ(printer.GetJobError(), 0);
}

TEST_F(Printing, ThePrintingBoxNamesTheJobAndItsCancelStopsIt) {
  TPrinter printer;
  // At 20 ms or more a page, 2000 pages take at least 40 seconds, which leaves ample time to press
  // Cancel.
  RecordingPrintout doc(2000);
  doc.pageDelay = 20;
  std::mutex mutex;
  std::vector<std::string> shown;
  script.Expect("Print", DialogScript::Press(IDOK));
  // The second of three dialogs, expected in the order they appear. Its answer fills `shown` under
  // the mutex, and the test body takes the same lock to read it.
  script.Expect("Printing", [&](HWND box) {
    std::lock_guard<std::mutex> lock(mutex);
    for (int id : {IDC_PRINTTITLE, IDC_PRINTDEVICE}) shown.push_back(DialogScript::ItemText(box, id));
    // The first 18 characters are "Now printing Page " with its last blank; the number after it
    // depends on timing and is cut off.
    shown.push_back(DialogScript::ItemText(box, IDC_PRINTPAGE).substr(0, 18));
    PressButton(box, IDCANCEL);
  });
  script.Expect("Print Error", DialogScript::Press(IDOK));
  EXPECT_FALSE(printer.Print(owner.get(), doc, true));
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(printer.GetJobError(), SP_APPABORT);
  std::vector<std::string> want = {"'Sample Document' on the", "TV Test Printer on LPT1:",
                                   "Now printing Page "};
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(shown, want);
  ASSERT_EQ(script.Texts().size(), 3u);
  // The format "'%s' not printed. %s." filled with the document's title and the reason "Printing
  // canceled".
  EXPECT_EQ(script.Texts()[2], "'Sample Document' not printed. Printing canceled.");
  // A full job would log 2005 calls, 2000 pages and five others. Stopping early must still end
  // with EndPrinting.
  EXPECT_LT(doc.calls.size(), 2000u);
  EXPECT_EQ(doc.calls.back(), "end printing");
  EXPECT_TRUE(::IsWindowEnabled(owner->Handle));
}

TEST_F(Printing, ThePrintErrorTextsAreTheLibrarysOwn) {
  const struct {
    UINT id;
    const char* text;
  } texts[] = {
      {32590, "'%s' not printed. %s."},
      {32591, "Out of memory"},
      {32592, "Out of disk space"},
      {32593, "Printing canceled"},
      {32594, "Printing aborted in Print Manager"},
      {32595, "Error encountered during print"},
      {32596, "Print Error"},
  };
  for (const auto& t : texts) {
    // Empty on each turn, so an id without a string compares as empty and not as the text before
    // it.
    char text[128] = "";
    ::LoadStringA(::GetModuleHandleA(nullptr), t.id, text, sizeof text);
    EXPECT_STREQ(text, t.text) << t.id;
  }
}

TEST_F(Printing, SetupKeepsThePrinterChosenInItsDialog) {
  TPrinter printer;
  script.Expect("Print Setup", DialogScript::Press(IDOK));
  printer.Setup(owner.get());
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(printer.GetSetup().Error, 0u);
  EXPECT_EQ(printer.GetSetup().DeviceName, kTestPrinterName);
  // The flag turns the common print dialog into its setup form; it must not stay in the setup that
  // is kept.
  EXPECT_FALSE(printer.GetSetup().Flags & PD_PRINTSETUP);
  ASSERT_TRUE(printer.GetSetup().GetDevMode());
}

TEST_F(Printing, APreviewPageShowsThePrintedPageScaledAndNothingForAMissingPage) {
  TPrinter printer;
  HDC printDC = printer.CreateDC();
  ASSERT_TRUE(printDC);
  TSize extent(::GetDeviceCaps(printDC, HORZRES), ::GetDeviceCaps(printDC, VERTRES));
  RecordingPrintout doc(1);
  // The page is a child of the owner, which deletes it, so the test does not.
  auto* page = new TPreviewPage(owner.get(), doc, printDC, extent, 1);
  page->Attr.X = page->Attr.Y = 10;
  page->Attr.W = 200;
  page->Attr.H = 280;
  ASSERT_TRUE(page->Create());
  ::UpdateWindow(page->Handle);
  // A preview makes the calls of a one-page job except for the dialog info, as no print dialog
  // asks for a range.
  EXPECT_EQ(doc.calls, (std::vector<std::string>{"begin printing", "document 1-1", "page 1",
                                                 "end document", "end printing"}));
  WindowPixels pixels = ReadWindowPixels(page->Handle);
  ASSERT_GT(pixels.width, 100);
  // The block covers a tenth to a half of the page in both directions.
  const int w = pixels.width, h = pixels.height;
  // On a client area of 200 by 280 the samples are (60, 84) in the block, (160, 224) beyond block
  // and text, and (10, 14) in the margin.
  EXPECT_EQ(pixels.At(w * 3 / 10, h * 3 / 10), 0u);
  EXPECT_EQ(pixels.At(w * 8 / 10, h * 8 / 10), 0xFFFFFFu);
  EXPECT_EQ(pixels.At(w / 20, h / 20), 0xFFFFFFu);

  // A page number the printout does not have: an empty sheet, no printing.
  doc.calls.clear();
  // HasPage(2) is false for this one-page document. The calls were cleared just before, so any
  // printing would show up in the list.
  page->SetPageNumber(2);
  ::UpdateWindow(page->Handle);
  EXPECT_TRUE(doc.calls.empty());
  pixels = ReadWindowPixels(page->Handle);
  EXPECT_EQ(pixels.At(w * 3 / 10, h * 3 / 10), 0xFFFFFFu);
  // Destroys the preview page along with its owner before the printer DC it was given is deleted.
  owner.reset();
  ::DeleteDC(printDC);
}

}  // namespace
