// Print Preview: its place over the main window, the pages it opens on,
// paging, one and two pages, its buttons, and every way it closes.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "kesdrun_window.h"
#include "preview.h"
#include "preview_window.h"
#include "print_layout.h"
#include "printer.h"
#include "sdi_dec_frame.h"
#include "tarvost_res.h"
#include "viewer_fixture.h"

namespace {

// Steps run inside the modal loop of the preview, at its first timer tick;
// the loop ends after them whatever they did.
std::function<void()> pendingSteps;
void CALLBACK RunSteps(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  std::function<void()> steps = std::move(pendingSteps);
  pendingSteps = nullptr;
  if (steps) steps();
  if (TApplication::Current()->InModal()) TApplication::Current()->EndModal(IDCANCEL);
}

class PreviewTest : public PrinterTest {
 protected:
  // Runs Print Preview with `steps` inside it.
  void Preview(std::function<void()> steps) {
    pendingSteps = std::move(steps);
    ::SetTimer(nullptr, 0, 1, RunSteps);
    app->CmFilePrintPreview();
    Pump();
  }
  static PreviewWindow* Window() {
    return dynamic_cast<PreviewWindow*>(TWindow::FromHandle(::FindWindowA("TarvostPreview", nullptr)));
  }
  static HWND Bar(PreviewWindow* preview) {
    return ::FindWindowExA(preview->Handle, nullptr, "ToolbarWindow32", nullptr);
  }
  std::string PageText(PreviewWindow* preview) {
    char text[40] = "";
    ::GetWindowTextA(::GetDlgItem(Bar(preview), IDC_PREVIEWPAGETEXT), text, sizeof text);
    return text;
  }
  // Runs the enablers, then tells whether the button is available.
  bool Enabled(PreviewWindow* preview, int id) {
    app->IdleAction(0);
    return ::SendMessageA(Bar(preview), TB_ISBUTTONENABLED, id, 0) != 0;
  }
  static TRect PlaceOf(TWindow* page) {
    TRect r = page->GetWindowRect();
    ::MapWindowPoints(nullptr, page->Parent->Handle, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // Shows the screen's page `page` (its top line), as the user would.
  void ScreenOnPage(uint32_t page) {
    app->topLine = (page - 1) * ListingLinesPerPage(app->linesPerPrintPage) + 1;
    app->client->Invalidate(false);
    Pump();
  }
};

TEST_F(PreviewTest, OpensOnTheScreensPageOverTheWholeClientAreaAndPagesThroughTheListing) {
  Start();
  OpenWithListing("prog.exe", 400);
  const int pages = static_cast<int>(PrintedPageCount(400, app->linesPerPrintPage));
  ASSERT_GE(pages, 4);
  ScreenOnPage(3);
  ASSERT_EQ(app->printFromPage, 3u);
  bool ran = false;
  Preview([&] {
    ran = true;
    PreviewWindow* preview = Window();
    ASSERT_TRUE(preview);
    EXPECT_EQ(app->printingCount, 1);
    EXPECT_FALSE(::IsWindowEnabled(Frame()));
    // One pixel higher than the frame's client area, tool and status bar
    // included.
    RECT client;
    ::GetClientRect(Frame(), &client);
    POINT origin{0, 0};
    ::ClientToScreen(Frame(), &origin);
    TRect place = preview->GetWindowRect();
    EXPECT_EQ(place, TRect(origin.x, origin.y - 1, origin.x + client.right, origin.y + client.bottom));
    EXPECT_EQ(::GetWindowLongA(preview->Handle, GWL_STYLE) & ~WS_CLIPSIBLINGS & 0xFFFF0000, 0x90000000);

    EXPECT_EQ(PageText(preview), "Page 3");
    EXPECT_EQ(preview->FirstPage()->GetPageNumber(), 3);
    EXPECT_TRUE(Enabled(preview, CM_PREVIEWPREVIOUS));
    EXPECT_TRUE(Enabled(preview, CM_PREVIEWNEXT));
    EXPECT_TRUE(Enabled(preview, CM_PREVIEWTWOPAGES));
    EXPECT_TRUE(Enabled(preview, CM_FILEPRINT));  // the application's command
    preview->CmPreviousPage();
    preview->CmPreviousPage();
    EXPECT_EQ(PageText(preview), "Page 1");
    EXPECT_FALSE(Enabled(preview, CM_PREVIEWPREVIOUS));
    for (int i = 1; i < pages + 2; ++i) preview->CmNextPage();
    EXPECT_EQ(PageText(preview), "Page " + std::to_string(pages));
    EXPECT_FALSE(Enabled(preview, CM_PREVIEWNEXT));
    EXPECT_TRUE(Enabled(preview, CM_PREVIEWPREVIOUS));

    // Two pages on the last page: the last two, side by side.
    preview->CmTwoPages();
    ASSERT_TRUE(preview->SecondPage());
    EXPECT_EQ(PageText(preview), "Page " + std::to_string(pages - 1) + " - " + std::to_string(pages));
    EXPECT_EQ(preview->FirstPage()->GetPageNumber(), pages - 1);
    EXPECT_EQ(preview->SecondPage()->GetPageNumber(), pages);
    TRect first = PlaceOf(preview->FirstPage()), second = PlaceOf(preview->SecondPage());
    EXPECT_EQ(first.left, 5);
    EXPECT_EQ(first.top, 5);
    EXPECT_EQ(second.left, first.right + 30);
    EXPECT_EQ(second.top, first.top);
    EXPECT_EQ(second.Width(), first.Width());
    EXPECT_EQ(second.bottom, first.bottom);
    // A page keeps the printer page's proportions.
    TPrintDialog::TData& data = app->printer->GetSetup();
    EXPECT_EQ(data.FromPage, pages - 1);
    EXPECT_EQ(data.ToPage, pages);

    // The sheets are white with the listing's text in them, on the
    // workspace colour.
    ::UpdateWindow(preview->Handle);
    WindowPixels sheet = ReadWindowPixels(preview->FirstPage()->Handle);
    // (The page is drawn small: its text is grey, not black.)
    auto inked = [&](int top, int bottom) {
      int n = 0;
      for (int y = top; y < bottom; ++y)
        for (int x = 0; x < sheet.width; ++x) n += sheet.At(x, y) != 0xFFFFFF;
      return n;
    };
    const int h = sheet.height;
    EXPECT_GT(inked(0, h / 20), 20);              // the title
    EXPECT_GT(inked(h / 20, h * 9 / 10), 2000);   // the lines
    EXPECT_GT(inked(h * 9 / 10, h), 20);          // the footer
    EXPECT_EQ(sheet.At(sheet.width - 3, h / 2), 0xFFFFFFu);  // the right margin
    HWND layout = ::GetParent(preview->FirstPage()->Handle);
    WindowPixels around = ReadWindowPixels(layout);
    const COLORREF workspace = ::GetSysColor(COLOR_APPWORKSPACE);
    EXPECT_EQ(around.At(around.width - 2, 2),
              PixelRgb(GetRValue(workspace), GetGValue(workspace), GetBValue(workspace)));

    preview->CmOnePage();
    EXPECT_FALSE(preview->SecondPage());
    EXPECT_EQ(PageText(preview), "Page " + std::to_string(pages - 1));
    preview->CmDone();
  });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(Window());
  EXPECT_EQ(app->printingCount, 0);
  EXPECT_TRUE(::IsWindowEnabled(Frame()));
  EXPECT_TRUE(::GetWindowLongA(Frame(), GWL_STYLE) & WS_VISIBLE);  // drawing again
}

TEST_F(PreviewTest, ItsPrintButtonPrintsTheListingAndThePreviewStaysModal) {
  Start();
  OpenWithListing("prog.exe", 300);
  const int pages = static_cast<int>(PrintedPageCount(300, app->linesPerPrintPage));
  watcher.Expect("Print", DialogScript::Press(IDOK));
  Preview([&] {
    PreviewWindow* preview = Window();
    ASSERT_TRUE(preview);
    preview->CmNextPage();
    // The button's command comes through the message loop.
    ::SendMessageA(preview->Handle, WM_COMMAND, CM_FILEPRINT, reinterpret_cast<LPARAM>(Bar(preview)));
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
    EXPECT_TRUE(watcher.Done());
    // The main window stays disabled until the preview closes, and the
    // preview keeps its page.
    EXPECT_FALSE(::IsWindowEnabled(Frame()));
    EXPECT_EQ(PageText(preview), "Page 2");
  });
  EXPECT_EQ(SpooledPages(), pages);
  EXPECT_TRUE(::IsWindowEnabled(Frame()));
}

TEST_F(PreviewTest, ADefaultPrinterChangedWhileItRunsReplacesThePrinterOnlyAfterIt) {
  Start();
  OpenWithListing("prog.exe", 300);
  TPrinter* before = app->printer;
  bool kept = false;
  Preview([&] {
    PreviewWindow* preview = Window();
    ASSERT_TRUE(preview);
    ::WriteProfileStringA("windows", "device", "Other Printer,winspool,LPT2:");
    ::SendMessageA(Frame(), WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("windows"));
    // The preview pages on with the printer it was opened with.
    kept = app->printer == before;
    preview->CmNextPage();
    EXPECT_EQ(PageText(preview), "Page 2");
  });
  EXPECT_TRUE(kept);
  EXPECT_EQ(app->printer->GetSetup().DeviceName, "Other Printer");
}

TEST_F(PreviewTest, TwoPagesOfAOnePageListingShowAnEmptySecondSheet) {
  Start();
  OpenWithListing("prog.exe", 10);
  Preview([&] {
    PreviewWindow* preview = Window();
    ASSERT_TRUE(preview);
    EXPECT_FALSE(Enabled(preview, CM_PREVIEWNEXT));
    preview->CmTwoPages();
    ASSERT_TRUE(preview->SecondPage());
    EXPECT_EQ(preview->SecondPage()->GetPageNumber(), 0);
    EXPECT_EQ(PageText(preview), "Page 1");
    ::UpdateWindow(preview->Handle);
    WindowPixels sheet = ReadWindowPixels(preview->SecondPage()->Handle);
    for (uint32_t p : sheet.pixels) ASSERT_EQ(p, 0xFFFFFFu);
  });
  EXPECT_EQ(app->printingCount, 0);
}

TEST_F(PreviewTest, APortraitPageFitsAWindowThatIsNotMuchWiderThanHigh) {
  Start();
  ::SetWindowPos(Frame(), nullptr, 0, 0, 600, 560, SWP_NOMOVE | SWP_NOZORDER);
  OpenWithListing("prog.exe", 300);
  Preview([&] {
    PreviewWindow* preview = Window();
    ASSERT_TRUE(preview);
    RECT area;
    ::GetClientRect(::GetParent(preview->FirstPage()->Handle), &area);
    // Wider for the page than the page is (but less than 10:7): the page
    // takes the height, its footer in view.
    ASSERT_LT(area.bottom * 100, area.right * 141);
    ASSERT_GE(area.bottom * 100, area.right * 70);
    TRect page = PlaceOf(preview->FirstPage());
    EXPECT_EQ(page.top, 5);
    EXPECT_EQ(page.bottom, area.bottom - 5);
    EXPECT_LT(page.Width(), page.Height());
    EXPECT_LE(page.right, area.right - 5);
  });
}

TEST_F(PreviewTest, ALandscapePageHasNoTwoPageView) {
  Start();
  OpenWithListing("prog.exe", 100);
  DEVMODEA* mode = app->printer->GetSetup().GetDevMode();
  ASSERT_TRUE(mode);
  mode->dmOrientation = DMORIENT_LANDSCAPE;
  mode->dmFields |= DM_ORIENTATION;
  Preview([&] {
    PreviewWindow* preview = Window();
    ASSERT_TRUE(preview);
    EXPECT_FALSE(Enabled(preview, CM_PREVIEWTWOPAGES));
    // The page fills the height of the window, as wide as the page is.
    TRect page = PlaceOf(preview->FirstPage());
    EXPECT_GT(page.Width(), page.Height());
  });
}

TEST_F(PreviewTest, APreviewClosedWithoutDoneStillEndsAndShowsTheWholeListing) {
  Start();
  OpenWithListing("prog.exe", 300);
  // What the last print job left.
  app->selectionStart = 10;
  app->selectionEnd = 20;
  app->printSelectionMode = 1;
  Preview([&] {
    PreviewWindow* preview = Window();
    ASSERT_TRUE(preview);
    EXPECT_EQ(app->printSelectionMode, 0);
    EXPECT_EQ(app->printer->GetSetup().MaxPage,
              static_cast<int>(PrintedPageCount(300, app->linesPerPrintPage)));
    ::SendMessageA(Frame(), WM_SETREDRAW, FALSE, 0);
    ::DestroyWindow(preview->Handle);
    // Whatever ran after this, the loop is over.
    EXPECT_FALSE(TApplication::Current()->InModal());
  });
  EXPECT_FALSE(Window());
  EXPECT_EQ(app->printingCount, 0);
  EXPECT_TRUE(::IsWindowEnabled(Frame()));
  EXPECT_TRUE(::GetWindowLongA(Frame(), GWL_STYLE) & WS_VISIBLE);
}

TEST_F(PreviewTest, WithoutAPrinterContextThePreviewIsRefusedWithAMessage) {
  Start();
  OpenWithListing("prog.exe", 100);
  app->printer->GetSetup().DeviceName = "No Such Printer";
  watcher.Expect("Print Preview", DialogScript::Press(IDOK));
  app->CmFilePrintPreview();
  EXPECT_TRUE(watcher.Done());
  EXPECT_EQ(watcher.Texts().back(),
            "Print Preview needs a printer: the printer cannot be opened or reports no page size.");
  EXPECT_FALSE(Window());
  EXPECT_EQ(app->printingCount, 0);
}

TEST_F(PreviewTest, WithoutAListingPreviewAndPrintOnlyBeep) {
  Start();
  app->CmFilePrintPreview();
  app->CmFilePrint();
  EXPECT_FALSE(Window());
  EXPECT_EQ(app->printingCount, 0);
}

}  // namespace
