/*
 * Draws the listing into an off-screen surface and works out how many rows fit the window and a
 * printed page. SetupScreenFont must run first: it makes the surface, the font and the text
 * metrics that the drawing measures by. RenderListingPage then reads the visible lines' bytes in
 * one block, cuts them into rows and hands each to DrawListingLine, which takes its position and
 * its bar and selection flags from the shared ViewerState. The printed page's line count, worked
 * out separately from the printer's page, places the dotted page breaks.
 */
#include "rendering.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "kesdrun_window.h"
#include "listing_store.h"
#include "printer.h"
#include "sdi_dec_frame.h"
#include "view_model.h"

namespace {

uint32_t CellWidth(const ViewerState& app) {
  return static_cast<uint32_t>(app.screenTextMetrics.tmMaxCharWidth +
                               app.screenTextMetrics.tmOverhang);
}

uint32_t RowStep(const ViewerState& app) {
  return static_cast<uint32_t>(app.screenTextMetrics.tmHeight +
                               app.screenTextMetrics.tmExternalLeading);
}

void FillSurface(ViewerState& app) {
  RECT all{0, 0, static_cast<LONG>(app.screenWidth), static_cast<LONG>(app.screenHeight)};
  ::FillRect(app.memoryDc, &all, app.backgroundBrush);
}

constexpr uint32_t kDefaultPageBuffer = 65535;

}  // namespace

namespace {

// Hands each field of the LOGFONT to `copy` with its font-settings twin;
// either side may be const.
template <typename LogFont, typename Settings, typename Copy>
void PairFontFields(LogFont& lf, Settings& f, Copy copy) {
  copy(lf.lfHeight, f.height);
  copy(lf.lfWidth, f.width);
  copy(lf.lfEscapement, f.escapement);
  copy(lf.lfOrientation, f.orientation);
  copy(lf.lfWeight, f.weight);
  copy(lf.lfItalic, f.italic);
  copy(lf.lfUnderline, f.underline);
  copy(lf.lfStrikeOut, f.strikeOut);
  copy(lf.lfCharSet, f.charSet);
  copy(lf.lfOutPrecision, f.outPrecision);
  copy(lf.lfClipPrecision, f.clipPrecision);
  copy(lf.lfQuality, f.quality);
  copy(lf.lfPitchAndFamily, f.pitchAndFamily);
}

// Both face names hold 32 characters with the terminating zero.
static_assert(sizeof(LOGFONTA::lfFaceName) == sizeof(FontSettings::faceName));
// A source name that fills all 32 characters loses its last one to the terminating zero.
void CopyFaceName(char (&to)[LF_FACESIZE], const char (&from)[LF_FACESIZE]) {
  std::memcpy(to, from, LF_FACESIZE);
  to[LF_FACESIZE - 1] = '\0';
}

}  // namespace

void FontSettingsToLogFont(const FontSettings& f, LOGFONTA& lf) {
  lf = LOGFONTA{};
  // The cast goes to the destination's own plain type, so one lambda serves both the LONG and the
  // BYTE fields.
  PairFontFields(lf, f, [](auto& to, const auto& from) { to = static_cast<std::decay_t<decltype(to)>>(from); });
  CopyFaceName(lf.lfFaceName, f.faceName);
}

void LogFontToFontSettings(const LOGFONTA& lf, FontSettings& f) {
  PairFontFields(lf, f, [](const auto& from, auto& to) { to = static_cast<std::decay_t<decltype(to)>>(from); });
  CopyFaceName(f.faceName, lf.lfFaceName);
}

// May be called again after a font change: the surface, its bitmap and the font are each replaced,
// and the old ones are released in an order GDI accepts.
int SetupScreenFont(ViewerState& app) {
  TRect client = app.frame->GetClientRect();
  app.screenWidth = static_cast<uint32_t>(::GetSystemMetrics(SM_CXSCREEN));
  app.screenHeight = static_cast<uint32_t>(::GetSystemMetrics(SM_CYSCREEN));

  TClientDC dc(app.client->Handle);
  if (app.screenFontReady && app.memoryDc) {
    // Taking the listing font out of the old context lets it be deleted further down, as GDI
    // objects should not be deleted while selected.
    if (app.previousFont) ::SelectObject(app.memoryDc, app.previousFont);
    ::DeleteDC(app.memoryDc);
  }
  app.memoryDc = ::CreateCompatibleDC(dc);
  if (app.memoryBitmap) ::DeleteObject(app.memoryBitmap);
  app.memoryBitmap = ::CreateCompatibleBitmap(dc, static_cast<int>(app.screenWidth),
                                              static_cast<int>(app.screenHeight));
  ::SelectObject(app.memoryDc, app.memoryBitmap);
  app.backgroundBrush = static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH));
  ::SelectObject(app.memoryDc, app.backgroundBrush);
  FillSurface(app);
  app.screenFontReady = 1;

  LOGFONTA lf;
  FontSettingsToLogFont(app.defaultLogFont, lf);
  HFONT font = ::CreateFontIndirectA(&lf);
  HGDIOBJ replaced = font ? ::SelectObject(app.memoryDc, font) : nullptr;
  // If the font can't be made or selected, the new context keeps its default font, and the metrics
  // below are that font's.
  if (!replaced || replaced == HGDI_ERROR) {
    ::MessageBeep(0xFFFFFFFF);
  } else {
    app.previousFont = static_cast<HFONT>(replaced);
  }
  if (app.listingFont) ::DeleteObject(app.listingFont);
  app.listingFont = font;

  ::SetTextColor(app.memoryDc, kColourBlack);
  ::SetBkMode(app.memoryDc, TRANSPARENT);
  ::GetTextMetricsA(app.memoryDc, &app.screenTextMetrics);
  app.stripHeight = RowStep(app);
  // The row height is a divisor just below, so it must not be zero.
  if (app.stripHeight == 0) app.stripHeight = 14;
  // The frame's client area holds the tool bar and the status bar too; a
  // font too high for it still has one row.
  int32_t rows = RoundedMulDiv(client.Height(), 1, static_cast<int32_t>(app.stripHeight)) - 1;
  // A client height of 400 with rows of 16 gives 25 - 1 = 24 rows. With rows of 400 it gives 1 - 1
  // = 0, which is raised to 1; the limit is applied before the cast, so a negative count can't
  // turn into a huge unsigned one.
  app.rowsOnScreen = static_cast<uint32_t>(std::max(1, rows));
  return 1;
}

// Changes its text argument on the bar row by padding it with blanks, so a caller that needs the
// bare line must copy it beforehand.
void DrawListingLine(ViewerState& app, TDC& dc, char* text, uint32_t first, uint32_t last,
                     const RowColours& colours) {
  const int w = static_cast<int>(CellWidth(app));
  size_t len = std::strlen(text);
  if (app.drawingBarRow) {
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(app.barCallValid || app.barJumpValid ? kColourGreen : kColourCyan);
    // Blanks up to the client width (in pixels, as many characters) so the
    // bar spans the window.
    size_t width = static_cast<size_t>(std::max(0, app.client->GetClientRect().Width()));
    // The terminator lands at index 599 at the latest for a shorter line, so the buffer must hold
    // 600 characters. A client 500 pixels wide pads a 40-character line to 500.
    size_t padTo = std::min<size_t>(width, 599);
    while (len < padTo) text[len++] = ' ';
    text[len] = '\0';
  }
  if (first == 0 && last == 0 && colours.c == kColourBlack) {
    dc.SetTextColor(kColourBlack);
    dc.TextOut(app.textX, app.textY, text, static_cast<int>(len));
  } else {
    // Each character is placed by its index, not by the width of the text before it: with cells of
    // 7 and textX at 14, character 3 stands at 14 + 21 = 35. This relies on a fixed-pitch font.
    for (size_t k = 0; k < len; ++k) {
      dc.SetTextColor(CharacterColour(colours, static_cast<uint32_t>(k), first, last));
      dc.TextOut(app.textX + static_cast<int>(k) * w, app.textY, text + k, 1);
    }
  }
  if (app.drawingSelectedRow) {
    // The mark is 6 pixels square, centred one cell from the left edge. With cells of 7 it spans 4
    // to 10, clear of the text that starts at 14.
    const int half = app.screenTextMetrics.tmHeight / 2;
    TBrush red(TColor(255, 0, 0));
    TPen redPen(TColor(255, 0, 0));
    HGDIOBJ oldBrush = dc.SelectObject(red);
    HGDIOBJ oldPen = dc.SelectObject(redPen);
    dc.RoundRect(TRect(w - 3, app.textY + half - 2, w + 3, app.textY + half + 4), 2, 2);
    // The old pen and brush go back before redPen and red are destroyed at the end of this block.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
  }
  if (app.drawingBarRow) {
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(kColourLightGrey);
    // The flag holds for one row; RenderListingPage sets it anew before each call.
    app.drawingBarRow = 0;
  }
}

int RenderListingPage(ViewerState& app, HostFile* file) {
  if (!file || !app.screenFontReady) return 0;
  // The buffer is allocated on first use and kept for later pages; its size is recorded only once
  // the allocation has succeeded.
  if (!app.codeBuffer) {
    app.codeBuffer = static_cast<uint8_t*>(app.host->Allocate(kDefaultPageBuffer));
    if (!app.codeBuffer) return 0;
    app.codeBufferSize = kDefaultPageBuffer;
  }
  TDC dc(app.memoryDc);  // the off-screen surface (not owned)
  FillSurface(app);
  app.textY = 0;
  const int w = static_cast<int>(CellWidth(app));
  app.textX = 2 * w;

  // One block from the top line's offset: 16 KB, or what the visible rows
  // need, but never more than the buffer holds.
  const uint32_t top = app.topLine;
  const uint32_t rows = app.rowsOnScreen;
  const PageBlock block = ListingPageBlock(app, app.codeBufferSize);
  const uint32_t blockStart = block.start;
  const uint32_t got =
      block.length ? ReadListingBytes(app, block.start, app.codeBuffer, block.length) : 0;

  const uint32_t perPage = app.linesPerPrintPage > 4 ? app.linesPerPrintPage - 4 : 0;
  const bool selection = app.selectionStart != kNoSelection;
  for (uint32_t i = 0; i < rows; ++i) {
    const uint32_t line = top + i;
    app.drawingBarRow = i == app.barRow;
    app.drawingSelectedRow =
        selection && app.selectionStart <= line && line <= app.selectionEnd ? 1 : 0;
    uint32_t len = 0, first = 0, last = 0, entry = 0;
    // Rows past the end of the listing keep a length of 0 but are still drawn, so the bar can
    // stand on an empty row.
    if (line < app.lineCount) {
      entry = app.lineEntries[line];
      uint32_t at = (entry & kLineOffsetMask) - blockStart;
      len = app.lineLengths[line];
      // Only bytes that were read are shown. With 950 bytes read from offset 4096, a line of 80 at
      // offset 5000 starts at 904 and is cut to 46. An offset before the block wraps to a large
      // number and gives an empty row, as does a read that returns nothing.
      if (at >= got) {
        len = 0;
      } else if (at + len > got) {
        len = got - at;
      }
      std::memcpy(app.rowText, app.codeBuffer + at, len);
      // The low byte is the first marked position and the bits above it the last: 0x0C05 gives 5
      // and 12.
      first = app.lineMarkers[line] & 0xFF;
      last = app.lineMarkers[line] >> 8;
    }
    app.rowText[len] = '\0';
    // Copied before the drawing call, which would add the bar's blanks to the text.
    if (i == app.barRow) std::memcpy(app.barLineText, app.rowText, len + 1);
    if (i == 0) std::memcpy(app.topLineText, app.rowText, len + 1);
    // The first line of a printed page: a dotted line along the top of its
    // row, drawn before the row so that the text stands over it.
    if (perPage && line % perPage == 0) {
      TPen dots(TColor(255, 255, 255), 1, PS_DOT);
      HGDIOBJ old = dc.SelectObject(dots);
      dc.MoveTo(0, app.textY);
      dc.LineTo(2000, app.textY);
      dc.SelectObject(old);
    }
    DrawListingLine(app, dc, app.rowText, first, last, ColoursForEntry(entry));
    app.textY += static_cast<int32_t>(RowStep(app));
  }
  return 1;
}

namespace {

// Lines of a page `pageHeight` screen pixels high in rows of `lineHeight`.
uint32_t LinesOfPage(int pageHeight, int lineHeight) {
  if (lineHeight <= 0) lineHeight = 10;
  int lines = RoundedMulDiv(pageHeight, 1, lineHeight) - 1;
  // A page 1056 high in rows of 16 gives 66 - 1 = 65. The minimum of 5 leaves one listing line
  // once the 4 others are taken off.
  return static_cast<uint32_t>(std::max(lines, 5));
}

uint32_t LinesOfDefaultPage(ViewerState& app) {
  HDC screen = ::GetDC(nullptr);
  int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  int lineHeight = app.stripHeight ? static_cast<int>(app.stripHeight) : 14;
  return LinesOfPage(11 * dpi, lineHeight);
}

}  // namespace

// Measures the font on the printer's context, scaled so that one unit is one screen pixel; page
// height and row height can then be divided directly. The early returns come before the frame is
// resized, so they have only the printer context to release.
uint32_t CalcPrintLinesPerPage(ViewerState& app) {
  if (!app.printer || app.printer->GetSetup().Error != 0 || !app.frame || !app.frame->Handle) {
    return LinesOfDefaultPage(app);
  }
  TPrintDialog::TData& setup = app.printer->GetSetup();
  HDC printerDc = app.printer->CreateDC();
  if (!printerDc) return LinesOfDefaultPage(app);
  app.printOrientation = setup.GetDevMode() ? setup.GetDevMode()->dmOrientation : DMORIENT_PORTRAIT;

  HDC screen = ::GetDC(nullptr);
  int screenX = ::GetDeviceCaps(screen, LOGPIXELSX), screenY = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  int printerX = ::GetDeviceCaps(printerDc, LOGPIXELSX);
  int printerY = ::GetDeviceCaps(printerDc, LOGPIXELSY);
  app.printerPageWidth = static_cast<uint32_t>(::GetDeviceCaps(printerDc, HORZRES));
  app.printerPageHeight = static_cast<uint32_t>(::GetDeviceCaps(printerDc, VERTRES));
  if (app.printOrientation == DMORIENT_LANDSCAPE && app.isWindows9x) {
    std::swap(app.printerPageWidth, app.printerPageHeight);
  }
  if (printerX <= 0 || printerY <= 0) {
    ::DeleteDC(printerDc);
    return LinesOfDefaultPage(app);
  }
  // Converts printer dots to screen pixels by the two resolutions: 6600 dots at 600 per inch are
  // 11 inches, or 1056 pixels at 96 per inch.
  const int pageW = ::MulDiv(static_cast<int>(app.printerPageWidth), screenX, printerX);
  const int pageH = ::MulDiv(static_cast<int>(app.printerPageHeight), screenY, printerY);

  // The frame takes, for a moment and without redrawing, the size whose
  // client area is the page in screen pixels.
  HWND frame = app.frame->Handle;
  RECT before;
  ::GetWindowRect(frame, &before);
  RECT client;
  ::GetClientRect(frame, &client);
  ::SendMessageA(frame, WM_SETREDRAW, FALSE, 0);
  ::SetWindowPos(frame, nullptr, 0, 0, (before.right - before.left) - client.right + pageW,
                 (before.bottom - before.top) - client.bottom + pageH,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The default mapping mode ignores changes to the extents, so this mode must be set before them.
  // The old extents are kept for putting back at the end.
  int oldMode = ::SetMapMode(printerDc, MM_ANISOTROPIC);
  SIZE oldViewport, oldWindow;
  ::SetViewportExtEx(printerDc, static_cast<int>(app.printerPageWidth),
                     static_cast<int>(app.printerPageHeight), &oldViewport);
  ::SetWindowExtEx(printerDc, pageW, pageH, &oldWindow);

  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(frame, WM_GETFONT, 0, 0));
  // A window that was never given a font answers WM_GETFONT with null.
  if (!font) font = app.listingFont;
  HGDIOBJ oldFont = font ? ::SelectObject(printerDc, font) : nullptr;
  TEXTMETRICA tm;
  int lineHeight = ::GetTextMetricsA(printerDc, &tm) ? tm.tmHeight + tm.tmExternalLeading : 10;
  uint32_t lines = LinesOfPage(pageH, lineHeight);

  // The extents are put back while the mode still accepts them, then the mode itself. The frame
  // regains its size before redrawing is turned on, so the temporary size is not painted, and the
  // full redraw makes up for what was held back.
  if (oldFont) ::SelectObject(printerDc, oldFont);
  ::SetWindowExtEx(printerDc, oldWindow.cx, oldWindow.cy, nullptr);
  ::SetViewportExtEx(printerDc, oldViewport.cx, oldViewport.cy, nullptr);
  ::SetMapMode(printerDc, oldMode);
  ::SetWindowPos(frame, nullptr, 0, 0, before.right - before.left, before.bottom - before.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SendMessageA(frame, WM_SETREDRAW, TRUE, 0);
  ::RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  ::DeleteDC(printerDc);
  return lines;
}
