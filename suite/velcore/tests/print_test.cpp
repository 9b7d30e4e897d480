// Printing a report through the prefix's test printer, whose jobs land as
// PostScript in a file of this test.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <fstream>
#include <mutex>
#include <set>
#include <string>

#include "test_util.h"
#include "velcore.h"
#include "win_dialog_watcher.h"
#include "win_test_printer.h"

namespace {

// TV_BINARY_DIR is "Z:/..."; the spooler wants the host's path.
const std::string kSpoolWindows =
    std::string(TV_BINARY_DIR) + "/velcore_print_" + std::to_string(GetCurrentProcessId()) + ".ps";
// Cuts off the two characters of the drive, so Z:/b/x.ps becomes /b/x.ps. Both names mean the same
// file. This constant must stay below kSpoolWindows, because constants of one source file are
// initialised in order.
const std::string kSpoolHost = kSpoolWindows.substr(2);

// The printer is installed once for the suite, while windows, status text, spool file and folder
// are new for each test.
class Printing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    // A failure here is only recorded. SetUp reports it in every test, with the reason.
    // InitCommonControls must run before the first SetUp, as it registers the status bar's window
    // class.
    installed = InstallTestPrinter(kSpoolHost, &error);
    installError = error;
    InitCommonControls();
  }
  static void TearDownTestSuite() { DeleteFileA(kSpoolWindows.c_str()); }
  void SetUp() override {
    // When this fails, the test body is skipped but TearDown still runs, and DestroyWindow then
    // merely fails on the null owner.
    ASSERT_TRUE(installed) << installError;
    owner = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    status = CreateWindowA(STATUSCLASSNAMEA, "", WS_CHILD, 0, 0, 0, 0, owner, nullptr, nullptr, nullptr);
    // A known text, so a test can tell an untouched status bar from one the print call has written
    // to.
    SendMessageA(status, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("before"));
    // Removes the previous test's job, so that pages and fonts are counted for this test alone.
    DeleteFileA(kSpoolWindows.c_str());
  }
  // Destroying the owner also destroys the status bar, which is its child.
  void TearDown() override { DestroyWindow(owner); }

  std::string StatusText() {
    char text[128] = {};
    SendMessageA(status, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    return text;
  }

  // Lines per page of the test printer with the report's font.
  static int LinesPerPage() {
    // The font must match the one the report is printed in, or the page tests would use the wrong
    // line count. A printable height of 3300 and a line of 48 would give 68 whole lines, less one,
    // so 67.
    HDC dc = CreateDCA(nullptr, kTestPrinterName, nullptr, nullptr);
    HFONT font = CreateFontA(48, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Courier");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    int lines = GetDeviceCaps(dc, VERTRES) / (metrics.tmHeight + metrics.tmExternalLeading) - 1;
    // The font has to be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return lines;
  }

  // The print dialog's range and file choices as the dialog showed them.
  struct Choices {
    // Everything starts as true, so the checks for false also fail when no dialog appeared.
    bool selectionEnabled = true, pagesEnabled = true, toFileVisible = true;
  };

  // Prints a report of the given lines, answering the print dialog with the
  // button; returns the result and the dialog's caption.
  int Print(const std::string& report, int button, std::string* caption = nullptr,
            Choices* choices = nullptr) {
    std::mutex mutex;
    std::string seen;
    Choices shown;
    // The job only borrows its strings, and report outlives the call.
    PrintJob job = {owner, status, report.c_str(), "Velmora Version Report"};
    int result;
    {
      DialogWatcher watcher([&](HWND dialog) {
        std::lock_guard<std::mutex> lock(mutex);
        seen = WindowText(dialog);
        shown.selectionEnabled = IsWindowEnabled(GetDlgItem(dialog, 0x421));  // "Selection"
        shown.pagesEnabled = IsWindowEnabled(GetDlgItem(dialog, 0x422));      // "Pages"
        shown.toFileVisible = IsWindowVisible(GetDlgItem(dialog, 0x410));     // "Print to file"
        // Comes last, because the button closes the dialog and its controls can no longer be read.
        PressButton(dialog, button);
      });
      // Blocks in the modal dialog until the handler presses the button. The watcher's life ends
      // with this block, before seen and shown are read without the lock.
      result = VrmPrintToPrinter(&job);
    }
    if (caption) *caption = seen;
    if (choices) *choices = shown;
    return result;
  }

  int SpooledPages() { return WaitForSpooledPages(kSpoolWindows); }
  // The fonts the spooled job draws in, by their PostScript names.
  std::set<std::string> SpooledFonts() {
    // The count is not needed here; the call is made for its wait, so that the file is not read
    // too early.
    WaitForSpooledPages(kSpoolWindows);
    std::ifstream in(kSpoolWindows, std::ios::binary);
    std::set<std::string> fonts;
    std::string line;
    while (std::getline(in, line)) {
      const size_t at = line.find("/FontName /");
      // The search text is 11 characters long, and the name runs from there to the next space.
      // "/FontName /LiberationMono-Bold def" yields LiberationMono-Bold. Without a space the rest
      // of the line is taken, and the set drops repeated names.
      if (at != std::string::npos) fonts.insert(line.substr(at + 11, line.find(' ', at + 11) - at - 11));
    }
    return fonts;
  }

  static bool installed;
  static std::string installError;
  HWND owner = nullptr, status = nullptr;
  FixtureFolder folder{"print"};
};
bool Printing::installed;
std::string Printing::installError;

// Every line ends in CR LF, the last one too, so n lines give n line ends.
std::string Lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "Report line " + std::to_string(i) + "\r\n";
  return text;
}

TEST_F(Printing, ReportSpillsOntoASecondPage) {
  int perPage = LinesPerPage();
  // Guards the arithmetic: a printer without usable metrics would give a tiny or negative count
  // and make the page tests meaningless.
  ASSERT_GT(perPage, 10);
  std::string report = folder / "report.txt";
  // One line more than a page holds is the smallest report that needs a second one.
  WriteText(report, Lines(perPage + 1));
  std::string caption;
  Choices choices;
  EXPECT_EQ(Print(report, IDOK, &caption, &choices), 1);
  EXPECT_EQ(caption, "Print");
  // The whole report only, and never to a file.
  EXPECT_FALSE(choices.selectionEnabled);
  EXPECT_FALSE(choices.pagesEnabled);
  EXPECT_FALSE(choices.toFileVisible);
  EXPECT_EQ(GetFileAttributesA(report.c_str()), INVALID_FILE_ATTRIBUTES);  // deleted
  // The status bar is written to only on success; the cancelled and missing cases below still find
  // the old text.
  EXPECT_EQ(StatusText(), " Report spooled to printer.");
  EXPECT_EQ(SpooledPages(), 2);
}

TEST_F(Printing, AReportPrintsInABoldFixedPitchFace) {
  // The prefix's fixed-pitch face is Liberation Mono (fonts-liberation).
  std::string report = folder / "report.txt";
  WriteText(report, "iiiiiiii\r\nWWWWWWWW\r\n");
  EXPECT_EQ(Print(report, IDOK), 1);
  // Comparing the whole set also rules out a second font in the job, such as a substitute for part
  // of the text.
  EXPECT_EQ(SpooledFonts(), std::set<std::string>{"LiberationMono-Bold"});
}

TEST_F(Printing, ReportThatFitsOnePage) {
  std::string report = folder / "report.txt";
  // Stays a line below the computed page, so the one-page case does not hang on the exact limit.
  WriteText(report, Lines(LinesPerPage() - 1));
  EXPECT_EQ(Print(report, IDOK), 1);
  EXPECT_EQ(SpooledPages(), 1);
}

TEST_F(Printing, CancelledDialogDeletesTheReport) {
  std::string report = folder / "report.txt";
  WriteText(report, Lines(3));
  // The print call takes over the report file: it is deleted after a cancel just as after
  // printing, so a caller cannot use it for another attempt.
  EXPECT_EQ(Print(report, IDCANCEL), 0);
  EXPECT_EQ(GetFileAttributesA(report.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(StatusText(), "before");
}

TEST_F(Printing, MissingReportShowsNothing) {
  std::string caption;
  // The empty caption shows that no dialog came up at all. The handler would have filled it.
  EXPECT_EQ(Print(folder / "none.txt", IDOK, &caption), 0);
  EXPECT_EQ(caption, "");
  EXPECT_EQ(StatusText(), "before");
}

}  // namespace

namespace {

// Runs only in a prefix without any printer (noprinter_test.sh).
TEST(NoPrinter, ReportIsDeletedAndNothingPrinted) {
  // The runner sets this variable. With a printer present the call would open the print dialog
  // instead, so the test skips itself.
  if (!getenv("VC_NO_PRINTER_PREFIX")) GTEST_SKIP() << "needs a prefix without a printer";
  FixtureFolder folder("noprn");
  std::string report = folder / "report.txt";
  WriteText(report, "one line\r\n");
  // This test has no fixture, so it registers the status bar class itself before creating one.
  InitCommonControls();
  HWND owner = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND status = CreateWindowA(STATUSCLASSNAMEA, "", WS_CHILD, 0, 0, 0, 0, owner, nullptr, nullptr, nullptr);
  SendMessageA(status, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("before"));
  PrintJob job = {owner, status, report.c_str(), "Quenlit Report"};
  int result;
  {
    DialogWatcher watcher;  // answers the system's "no printer" box
    result = VrmPrintToPrinter(&job);
  }
  // The result is the same 0 as for a cancelled dialog, and the report is deleted here as well.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(GetFileAttributesA(report.c_str()), INVALID_FILE_ATTRIBUTES);
  char text[64] = {};
  SendMessageA(status, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "before");
  DestroyWindow(owner);
}

}  // namespace
