// The listing window: keys, scroll bars, mouse, painting, colours, height
// snapping, context help, and the printed-page arithmetic.
#include <windows.h>
#include <cderr.h>

#include <cstring>
#include <set>
#include <string>

#include "kesdrun_window.h"
#include "listing_store.h"
#include "printer.h"
#include "rendering.h"
#include "scroller.h"
#include "sdi_dec_frame.h"
#include "viewer_fixture.h"
#include "win_test_printer.h"

namespace {

using ListingTest = ViewerTest;

constexpr uint32_t kCyan = PixelRgb(0, 255, 255);
constexpr uint32_t kLightGrey = PixelRgb(192, 192, 192);
constexpr uint32_t kRed = PixelRgb(255, 0, 0);
constexpr uint32_t kBlue = PixelRgb(0, 0, 255);
constexpr uint32_t kNavy = PixelRgb(0, 0, 128);
constexpr uint32_t kDarkGreen = PixelRgb(0, 128, 0);
constexpr uint32_t kWhite = PixelRgb(255, 255, 255);

// The colours found in a rectangle of the window.
std::set<uint32_t> ColoursIn(const WindowPixels& p, int x0, int y0, int x1, int y1) {
  std::set<uint32_t> seen;
  for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) seen.insert(p.At(x, y));
  }
  return seen;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

TEST_F(ListingTest, KeysPageTheListingAndMoveTheBar) {
  Start();
  OpenWithListing("prog.exe", 1000);
  const uint32_t rows = app->rowsOnScreen;
  ASSERT_GT(rows, 10u);
  Key(VK_DOWN);
  EXPECT_EQ(app->topLine, 1u);
  EXPECT_EQ(app->scroller->YPos, 1);
  EXPECT_TRUE(StartsWith(StatusText(), "Line:1 Pg 1 of ")) << StatusText();
  Key(VK_NEXT);
  EXPECT_EQ(app->topLine, rows);
  EXPECT_EQ(app->scroller->YPos, static_cast<long>(rows));
  Key(VK_PRIOR);
  EXPECT_EQ(app->topLine, 0u);  // within a screen of the top
  Key(VK_END);
  EXPECT_EQ(app->topLine, 1000 - rows - 100);
  EXPECT_EQ(app->scroller->YPos, static_cast<long>(1000 - rows - 100));
  Key(VK_HOME);
  EXPECT_EQ(app->topLine, 0u);

  Key(VK_DOWN, true);
  Key(VK_DOWN, true);
  EXPECT_EQ(app->barRow, 2u);
  EXPECT_TRUE(StartsWith(StatusText(), "Line:2 Pg 1 of ")) << StatusText();
  EXPECT_NE(StatusText().find("Code Data @: 00401002 @Offset 00000402h in File:prog.exe"),
            std::string::npos);
  WindowPixels p = ReadWindowPixels(Listing());
  EXPECT_EQ(p.At(p.width - 3, RowY(2)), kCyan);
  EXPECT_EQ(p.At(p.width - 3, RowY(0)), kLightGrey);
  Key(VK_UP, true);
  EXPECT_EQ(app->barRow, 1u);
  // The idle pass (Open's enabler) has caught up with the bar and the frame.
  EXPECT_EQ(app->lastBarRow, 1u);
  RECT frame;
  ::GetWindowRect(Frame(), &frame);
  EXPECT_EQ(app->lastFrameHeight, static_cast<uint32_t>(frame.bottom - frame.top));
}

TEST_F(ListingTest, ScrollBarsMoveTheListing) {
  Start();
  OpenWithListing("prog.exe", 1000);
  const uint32_t rows = app->rowsOnScreen;
  auto scroll = [&](UINT code) {
    ::SendMessageA(Listing(), WM_VSCROLL, code, 0);
    Pump();
  };
  scroll(SB_LINEDOWN);
  EXPECT_EQ(app->topLine, 1u);
  scroll(SB_LINEDOWN);
  scroll(SB_LINEUP);
  EXPECT_EQ(app->topLine, 1u);
  scroll(SB_PAGEDOWN);
  EXPECT_EQ(app->topLine, rows);
  scroll(SB_PAGEUP);
  EXPECT_EQ(app->topLine, 1u);
  scroll(SB_BOTTOM);
  EXPECT_EQ(app->topLine, 1000 - rows);
  EXPECT_TRUE(StartsWith(StatusText(), "Line:" + std::to_string(1000 - rows) + " ")) << StatusText();
  scroll(SB_TOP);
  EXPECT_EQ(app->topLine, 0u);

  ::SendMessageA(Listing(), WM_HSCROLL, SB_LINERIGHT, 0);
  Pump();
  EXPECT_EQ(app->scroller->XPos, app->screenTextMetrics.tmAveCharWidth);
  EXPECT_EQ(app->topLine, 0u);
}

TEST_F(ListingTest, AListingShorterThanTheWindowPagesSafely) {
  Start();
  OpenWithListing("tiny.bin", 5);
  ASSERT_GT(app->rowsOnScreen, 5u);
  for (UINT key : {VK_DOWN, VK_NEXT, VK_END, VK_NEXT, VK_PRIOR, VK_DOWN}) {
    Key(key);
    EXPECT_EQ(app->topLine, 0u) << key;
  }
  for (UINT code : {SB_LINEDOWN, SB_PAGEDOWN, SB_BOTTOM}) {
    ::SendMessageA(Listing(), WM_VSCROLL, code, 0);
    Pump();
    EXPECT_EQ(app->topLine, 0u) << code;
  }
  EXPECT_TRUE(StartsWith(StatusText(), "Line:0 Pg 1 of 1 ")) << StatusText();
  // Rows below the listing are empty.
  WindowPixels p = ReadWindowPixels(Listing());
  EXPECT_EQ(ColoursIn(p, ColumnX(0), RowY(7) - 4, ColumnX(40), RowY(7) + 4),
            std::set<uint32_t>{kLightGrey});
}

TEST_F(ListingTest, TheStartUpPictureStandsInTheMiddleUntilAFileIsOpened) {
  Start();
  WindowPixels p = ReadWindowPixels(Listing());
  int left = (p.width - 320) / 2, top = (p.height - 240) / 2;
  const uint32_t border = PixelRgb(0, 128, 128);
  EXPECT_EQ(p.At(left, top), border);
  EXPECT_EQ(p.At(left + 319, top + 239), border);
  EXPECT_EQ(p.At(left + 319, top), border);
  EXPECT_EQ(p.At(left, top + 239), border);
  EXPECT_NE(p.At(left - 1, top), border);
  EXPECT_NE(p.At(left + 320, top + 239), border);
  EXPECT_NE(p.At(left, top - 1), border);
  EXPECT_NE(p.At(left, top + 240), border);
}

TEST_F(ListingTest, TheBarSpansTheWindowInCyanOnALightGreyPage) {
  Start();
  OpenWithListing("prog.exe", 1000);
  WindowPixels p = ReadWindowPixels(Listing());
  EXPECT_EQ(ColoursIn(p, p.width - 40, RowY(0) - 3, p.width, RowY(0) + 3), std::set<uint32_t>{kCyan});
  EXPECT_EQ(ColoursIn(p, p.width - 40, RowY(1) - 3, p.width, RowY(1) + 3),
            std::set<uint32_t>{kLightGrey});
  // The text itself is black.
  std::set<uint32_t> text = ColoursIn(p, ColumnX(0), RowY(1) - 6, ColumnX(9), RowY(1) + 6);
  EXPECT_TRUE(text.count(PixelRgb(0, 0, 0)));
}

// A listing of flagged lines, as the passes leave them.
int FlaggedListing(kesdrunApp& a) {
  WriteTestListing(a, 0);
  WriteListingLine(a, "plain line 0123456789");                 // 0
  a.markImportLine = 1;
  WriteListingLine(a, "* Reference To: KERNEL32.ExitProcess");  // 1
  WriteListingLine(a, "* Reference To: USER32.MessageBoxA");    // 2
  a.markImportLine = 0;
  a.markExportLine = 1;
  WriteListingLine(a, "Exported fn(): Start - Ord:0001h");      // 3
  a.markExportLine = 0;
  a.markReferenceLine = 1;
  WriteListingLine(a, "* Possible StringData Ref from Data Obj ->");  // 4
  WriteListingLine(a, "plain line 0123456789");                 // 5
  FlushListing(a);
  // A search hit on columns 5 to 9 of the second import note, and on
  // columns 0 to 3 of the last line.
  a.lineEntries[2] |= kLineFound;
  a.lineMarkers[2] = 5 | (9 << 8);
  a.lineEntries[5] |= kLineFound;
  a.lineMarkers[5] = 0 | (3 << 8);
  return 1;
}

TEST_F(ListingTest, FlaggedLinesShowInTheirColours) {
  Start();
  OpenWith("prog.exe", FlaggedListing);
  ASSERT_EQ(app->listingLoaded, 1);
  WindowPixels p = ReadWindowPixels(Listing());
  auto cells = [&](uint32_t row, uint32_t from, uint32_t to) {
    return ColoursIn(p, ColumnX(from), RowY(row) - 6, ColumnX(to), RowY(row) + 6);
  };
  EXPECT_TRUE(cells(1, 0, 30).count(kBlue));
  EXPECT_FALSE(cells(1, 0, 30).count(kRed));
  // Found import note: the span red, the rest blue.
  EXPECT_TRUE(cells(2, 5, 10).count(kRed));
  EXPECT_FALSE(cells(2, 5, 10).count(kBlue));
  EXPECT_TRUE(cells(2, 10, 30).count(kBlue));
  EXPECT_FALSE(cells(2, 10, 30).count(kRed));
  EXPECT_TRUE(cells(2, 0, 5).count(kBlue));
  EXPECT_TRUE(cells(3, 0, 30).count(kNavy));
  EXPECT_TRUE(cells(4, 0, 30).count(kDarkGreen));
  // A found plain line: the span red, the rest black.
  EXPECT_TRUE(cells(5, 0, 4).count(kRed));
  EXPECT_FALSE(cells(5, 4, 20).count(kRed));
  EXPECT_TRUE(cells(5, 4, 20).count(PixelRgb(0, 0, 0)));
}

TEST_F(ListingTest, MarginClicksMarkTheSelectionAndADoubleClickMovesTheBar) {
  Start();
  OpenWithListing("prog.exe", 1000);
  const int w = app->screenTextMetrics.tmMaxCharWidth + app->screenTextMetrics.tmOverhang;
  const int markY = [&](uint32_t row) {
    return static_cast<int>(row * app->stripHeight) + app->screenTextMetrics.tmHeight / 2 + 1;
  }(3);
  auto click = [&](UINT msg, int x, int y, WPARAM flags) {
    ::PostMessageA(Listing(), msg, flags, MAKELPARAM(x, y));
    Pump();
  };
  // Row 3 starts at 3 row heights: a click on its first pixel row selects it.
  click(WM_LBUTTONDOWN, 2, static_cast<int>(3 * app->stripHeight), MK_LBUTTON);
  EXPECT_EQ(app->selectionStart, 3u);
  EXPECT_EQ(app->selectionEnd, 3u);
  EXPECT_EQ(ReadWindowPixels(Listing()).At(w, markY), kRed);
  click(WM_LBUTTONDOWN, 2, RowY(6), MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(app->selectionEnd, 6u);
  click(WM_LBUTTONDOWN, 2, RowY(3), MK_LBUTTON);
  EXPECT_EQ(app->selectionStart, 0x80000000u);
  // The mark goes with the selection.
  EXPECT_NE(ReadWindowPixels(Listing()).At(w, markY), kRed);
  // Also when the selected line was the last row drawn: no row keeps a mark.
  const uint32_t bottom = app->rowsOnScreen - 1;
  click(WM_LBUTTONDOWN, 2, RowY(bottom), MK_LBUTTON);
  ASSERT_EQ(app->selectionStart, bottom);
  click(WM_LBUTTONDOWN, 2, RowY(bottom), MK_LBUTTON);
  ASSERT_EQ(app->selectionStart, 0x80000000u);
  WindowPixels margin = ReadWindowPixels(Listing());
  const int rowsBottom = static_cast<int>(app->rowsOnScreen * app->stripHeight);
  EXPECT_FALSE(ColoursIn(margin, w - 3, 0, w + 3, rowsBottom).count(kRed));

  click(WM_LBUTTONDBLCLK, 1, RowY(5), MK_LBUTTON);  // in the margin: no bar move
  EXPECT_EQ(app->barRow, 0u);
  click(WM_LBUTTONDBLCLK, ColumnX(10), RowY(5), MK_LBUTTON);
  EXPECT_EQ(app->barRow, 5u);
  WindowPixels p = ReadWindowPixels(Listing());
  EXPECT_EQ(p.At(p.width - 3, RowY(5)), kCyan);
}

TEST_F(ListingTest, ClicksCountRowsAtTheDrawnRowHeight) {
  Start();
  OpenWithListing("prog.exe", 1000);
  // A font with external leading: rows are drawn further apart than tmHeight.
  app->screenTextMetrics.tmExternalLeading = 6;
  app->stripHeight = static_cast<uint32_t>(app->screenTextMetrics.tmHeight + 6);
  const int y = static_cast<int>(10 * app->stripHeight) + 1;
  ::PostMessageA(Listing(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, y));
  Pump();
  EXPECT_EQ(app->selectionStart, 10u);
  ::PostMessageA(Listing(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(ColumnX(10), y));
  Pump();
  EXPECT_EQ(app->barRowSetting, 10u);
}

// A listing whose lines all read the same tall characters.
int SameLines(kesdrunApp& a) {
  WriteTestListing(a, 0);
  for (int i = 0; i < 1000; ++i) WriteListingLine(a, "|[]{}lidbhkfjg|||||lllll|||");
  FlushListing(a);
  return 1;
}

TEST_F(ListingTest, DottedLinesMarkThePrintedPagesWithoutCoveringText) {
  Start();
  OpenWith("same.exe", SameLines);
  ASSERT_EQ(app->listingLoaded, 1);
  const uint32_t perPage = app->linesPerPrintPage - 4;
  const int strip = static_cast<int>(app->stripHeight);
  // Rows 0 and 2 start printed pages (lines 0 and perPage); rows 1 and 3
  // are drawn alike without a mark. Every text pixel of those must be in
  // the marked rows too, and the marks show between the characters.
  for (uint32_t top : {0u, perPage - 2}) {
    SCOPED_TRACE(top);
    app->topLine = top;
    app->barRowSetting = app->barRow = 5;
    app->client->Invalidate(false);
    Pump();
    ASSERT_EQ(app->topLine, top);
    const int marked = top == 0 ? 0 : 2;
    WindowPixels p = ReadWindowPixels(Listing());
    int textPixels = 0;
    for (int dy = 0; dy < strip; ++dy) {
      for (int x = ColumnX(0); x < ColumnX(27); ++x) {
        if (p.At(x, (marked + 1) * strip + dy) != PixelRgb(0, 0, 0)) continue;
        ++textPixels;
        ASSERT_EQ(p.At(x, marked * strip + dy), PixelRgb(0, 0, 0)) << x << "," << dy;
      }
    }
    EXPECT_GT(textPixels, 100);
    EXPECT_TRUE(ColoursIn(p, 0, marked * strip, p.width, marked * strip + 1).count(kWhite));
    EXPECT_FALSE(ColoursIn(p, 0, (marked + 1) * strip, p.width, (marked + 1) * strip + strip).count(kWhite));
  }
}

TEST_F(ListingTest, TheFrameSnapsToWholeRows) {
  Start();
  OpenWithListing("prog.exe", 1000);
  RECT r;
  ::GetWindowRect(Frame(), &r);
  ::SetWindowPos(Frame(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top + 5,
                 SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  RECT client;
  ::GetClientRect(Listing(), &client);
  EXPECT_EQ(client.bottom % static_cast<LONG>(app->stripHeight), 0);
  EXPECT_EQ(app->rowsOnScreen, static_cast<uint32_t>(client.bottom) / app->stripHeight);
}

// A frame that keeps its size whatever it is asked.
WNDPROC frameProc = nullptr;
LRESULT CALLBACK StubbornFrame(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->flags |= SWP_NOSIZE;
  return ::CallWindowProcA(frameProc, h, msg, w, l);
}

TEST_F(ListingTest, AFrameThatCannotTakeTheSnappedHeightIsNotAskedAgain) {
  Start();
  OpenWithListing("prog.exe", 1000);
  RECT r;
  ::GetWindowRect(Frame(), &r);
  ::SetWindowPos(Frame(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top + 5,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
  frameProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(Frame(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StubbornFrame)));
  app->client->Invalidate(false);
  Pump();
  ::SetWindowLongPtrA(Frame(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frameProc));
  RECT client;
  ::GetClientRect(Listing(), &client);
  EXPECT_NE(client.bottom % static_cast<LONG>(app->stripHeight), 0);
  // The paint went on with the rows that fit and nothing waits to be painted.
  EXPECT_FALSE(::GetUpdateRect(Listing(), nullptr, FALSE));
  EXPECT_TRUE(StartsWith(StatusText(), "Line:0 Pg 1 of ")) << StatusText();
  EXPECT_EQ(app->inPaint, 0);
}

TEST_F(ListingTest, ThePageReadNeverPassesTheBuffer) {
  Start();
  OpenWithListing("prog.exe", 1000);
  // A buffer smaller than one screen of text, with a guard behind it.
  FreeHostBuffer(*app, app->codeBuffer);
  app->codeBuffer = static_cast<uint8_t*>(app->host->Allocate(300 + 64));
  std::memset(app->codeBuffer + 300, 0xAB, 64);
  app->codeBufferSize = 300;
  ASSERT_EQ(RenderListingPage(*app, app->workFile.get()), 1);
  for (int i = 300; i < 364; ++i) ASSERT_EQ(app->codeBuffer[i], 0xAB) << i;
  // The lines that fit are there.
  EXPECT_EQ(std::string(app->topLineText), LineText(0));
}

TEST_F(ListingTest, PrintedPagesHoldAtLeastOneLineWithoutAPrinter) {
  // Without a printer the page is a letter sheet at the screen's resolution.
  Start();
  app->printer->GetSetup().Error = PDERR_NODEFAULTPRN;
  OpenWithListing("prog.exe", 300);
  HDC screen = ::GetDC(nullptr);
  int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  int strip = static_cast<int>(app->stripHeight);
  EXPECT_EQ(app->linesPerPrintPage,
            static_cast<uint32_t>((11 * dpi + strip / 2) / strip - 1));
  // A font taller than a page still leaves five lines (one for the listing).
  app->stripHeight = 2000;
  EXPECT_EQ(CalcPrintLinesPerPage(*app), 5u);
}

TEST_F(ListingTest, WhilePrintingTheWindowMayGrowToAPrintedPage) {
  Start();
  MINMAXINFO info{};
  info.ptMaxTrackSize = POINT{1024, 768};
  ::SendMessageA(Listing(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMaxTrackSize.x, 1024);
  app->printingCount = 1;
  ::SendMessageA(Listing(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMaxSize.x, 32000);
  EXPECT_EQ(info.ptMaxSize.y, 32000);
  EXPECT_EQ(info.ptMaxTrackSize.x, 32000);
  EXPECT_EQ(info.ptMaxTrackSize.y, 32000);
  app->printingCount = 0;
}

TEST_F(ListingTest, F1ShowsTheHelpContentsAndTheHelpEngineQuitsAtExit) {
  Start();
  EXPECT_TRUE(app->CanClose());
  EXPECT_TRUE(helpCalls.empty());  // no help used: no call at all
  Key(VK_F1);
  ASSERT_EQ(helpCalls.size(), 1u);
  EXPECT_EQ(helpCalls[0].command, static_cast<UINT>(HELP_CONTENTS));
  EXPECT_TRUE(app->CanClose());
  ASSERT_EQ(helpCalls.size(), 2u);
  EXPECT_EQ(helpCalls[1].command, static_cast<UINT>(HELP_QUIT));
}

TEST_F(ListingTest, ShiftF1EntersContextHelpUntilEscapeOrARightClick) {
  Start();
  Key(VK_F1, true);
  EXPECT_TRUE(app->contextHelpMode);
  EXPECT_TRUE(app->helpCursor);
  Key(VK_ESCAPE);
  EXPECT_FALSE(app->contextHelpMode);
  EXPECT_FALSE(app->helpCursor);
  Key(VK_F1, true);
  ::PostMessageA(Listing(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
  Pump();
  EXPECT_FALSE(app->contextHelpMode);
  // In context-help mode a menu command shows its help instead of running.
  Key(VK_F1, true);
  ::PostMessageA(Frame(), WM_COMMAND, 24332, 0);
  Pump();
  ASSERT_EQ(helpCalls.size(), 1u);
  EXPECT_EQ(helpCalls[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(helpCalls[0].data, 24332u);
  EXPECT_FALSE(app->contextHelpMode);
}

TEST_F(ListingTest, F1OverAnOpenMenuChoosesTheItemForItsHelp) {
  Start();
  // The menu loop sends WM_ENTERIDLE to the frame; the frame hands it on.
  BYTE keys[256] = {};
  keys[VK_F1] = 0x80;
  ::SetKeyboardState(keys);
  ::SendMessageA(Frame(), WM_ENTERIDLE, MSGF_MENU, 0);
  BYTE none[256] = {};
  ::SetKeyboardState(none);
  EXPECT_TRUE(app->contextHelpMode);
  MSG m;
  ASSERT_TRUE(::PeekMessageA(&m, Frame(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(VK_RETURN));
  // The chosen item's command then shows its help.
  ::PostMessageA(Frame(), WM_COMMAND, 24353, 0);
  Pump();
  ASSERT_EQ(helpCalls.size(), 1u);
  EXPECT_EQ(helpCalls[0].data, 24353u);
}

TEST_F(PrinterTest, PrintedPagesFollowThePrintersPage) {
  Start();
  OpenWithListing("prog.exe", 300);
  ASSERT_TRUE(app->printer);  // made at the first idle moment
  ASSERT_EQ(app->printer->GetSetup().Error, 0u);
  EXPECT_EQ(app->printer->GetSetup().DeviceName, kTestPrinterName);
  RECT before;
  ::GetWindowRect(Frame(), &before);
  uint32_t lines = CalcPrintLinesPerPage(*app);
  // The page in screen pixels, in rows of about the screen's height.
  HDC printer = app->printer->CreateDC();
  ASSERT_TRUE(printer);
  HDC screen = ::GetDC(nullptr);
  int pageHeight = ::MulDiv(::GetDeviceCaps(printer, VERTRES), ::GetDeviceCaps(screen, LOGPIXELSY),
                            ::GetDeviceCaps(printer, LOGPIXELSY));
  ::ReleaseDC(nullptr, screen);
  ::DeleteDC(printer);
  int strip = static_cast<int>(app->stripHeight);
  EXPECT_NEAR(static_cast<int>(lines), pageHeight / strip - 1, 3);
  EXPECT_EQ(app->printOrientation, DMORIENT_PORTRAIT);
  // The frame is back as it was.
  RECT after;
  ::GetWindowRect(Frame(), &after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  // The page range goes to the printer's setup at each paint.
  Key(VK_DOWN);
  EXPECT_EQ(app->printer->GetSetup().FromPage, 1u);
  EXPECT_EQ(app->printer->GetSetup().MaxPage, app->printMaxPage);
}

TEST_F(PrinterTest, AChangedDefaultPrinterReplacesThePrinterObject) {
  Start();
  ASSERT_TRUE(app->printer);
  ASSERT_EQ(app->printer->GetSetup().Error, 0u);
  app->printer->GetSetup().FromPage = 77;  // marks this object
  // Another section, or the same default printer: the object stays.
  ::SendMessageA(Frame(), WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("intl"));
  ::SendMessageA(Frame(), WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("windows"));
  EXPECT_EQ(app->printer->GetSetup().FromPage, 77u);
  // Another default printer: a new object made for it.
  ::WriteProfileStringA("windows", "device", "Other Printer,winspool,LPT2:");
  ::SendMessageA(Frame(), WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("windows"));
  EXPECT_EQ(app->printer->GetSetup().FromPage, 1u);
  EXPECT_EQ(app->printer->GetSetup().DeviceName, "Other Printer");
  EXPECT_EQ(app->printer->GetSetup().OutputName, "LPT2:");
  EXPECT_NE(app->printer->GetSetup().Error, 0u);  // no such printer installed
}

}  // namespace
