// The Font and Help menus: the listing font, help, memory statistics and
// the about box.
#include "about_dialog.h"
#include "info_texts.h"
#include "kesdrun_app.h"
#include "kesdrun_window.h"
#include "print_layout.h"
#include "rendering.h"
#include "scroller.h"
#include "sdi_dec_frame.h"
#include "settings.h"
#include "tarvost_res.h"

void kesdrunApp::CeSelectFont(TCommandEnabler& ce) { ce.Enable(listingLoaded != 0); }

void kesdrunApp::CmSelectFont() {
  // The dialog offers the screen's fonts (the printer takes them as they
  // are): it is given no printer context, so the printer-fonts flag of the
  // settings is left out for it.
  chooseFontData.hwndOwner = frame ? frame->Handle : nullptr;
  chooseFontData.hDC = nullptr;
  chooseFontData.lpLogFont = &logFont;
  chooseFontData.lpszStyle = fontStyleName;
  chooseFontData.Flags = fontDialogFlags & ~static_cast<DWORD>(CF_PRINTERFONTS);
  if (!::ChooseFontA(&chooseFontData)) return;
  fontType = chooseFontData.nFontType;
  LogFontToFontSettings(logFont, defaultLogFont);
  ApplyListingFont();
}

void kesdrunApp::ApplyListingFont() {
  SetupScreenFont(*this);
  // The scroller moves by rows.
  if (scroller) scroller->SetUnits(1, static_cast<int>(stripHeight));
  linesPerPrintPage = CalcPrintLinesPerPage(*this);
  printMaxPage = PrintedPageCount(lineCount, linesPerPrintPage);
  // The next paint lays the listing area out for the new rows: whole rows
  // (at least one), counted with the bar row and the scroll range from the
  // listing window's client area.
  if (client) client->Invalidate(true);
}

void kesdrunApp::CmSaveDefaultFont() { WriteFontSettings(*this); }

void kesdrunApp::CmHelpContents() { CallHelp(HELP_INDEX, 0); }

void kesdrunApp::CmHelpUsing() { CallHelp(HELP_HELPONHELP, 0); }

void kesdrunApp::CmContextHelp() { EnterContextHelp(); }

void kesdrunApp::EnterContextHelp() {
  contextHelpMode = true;
  if (!helpCursor) helpCursor = ::LoadCursorA(hInstance, MAKEINTRESOURCEA(IDC_HELPCURSOR));
  ::SetCursor(helpCursor);
}

void kesdrunApp::CmMemoryStatistics() {
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  ::GlobalMemoryStatus(&status);
  char text[256];
  FormatMemoryStatistics(text, sizeof text, status.dwTotalPhys, status.dwAvailPhys,
                         status.dwTotalPageFile, status.dwAvailPageFile);
  MessageBox(frame ? frame->Handle : nullptr, text, kMemoryStatisticsCaption, MB_OK);
}

void kesdrunApp::CmHelpAbout() { kesdrunAboutDlg(frame).Execute(); }
