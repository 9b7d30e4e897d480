/*
 * Runs the two modeless hex windows and keeps them in step with the listing. The menu commands
 * create a window once, open it and fill it; after that the command enablers refill it when the
 * application's state has changed. The data window's buttons only move the application's page or
 * segment, and its enabler compares these with the values last shown. Row contents come from the
 * hex_rows functions, while the code here handles windows, buttons and fonts.
 */
#include "hex_displays.h"

#include <string>
#include <vector>

#include "hex_rows.h"
#include "kesdrun_app.h"
#include "sdi_dec_frame.h"
#include "tarvost_res.h"

namespace {

void EnableItem(HWND dialog, int id, bool enable) { ::EnableWindow(::GetDlgItem(dialog, id), enable); }

// The cast to a reference throws std::bad_cast if the window belongs to another kind of
// application.
kesdrunApp& App(const TWindow& w) { return dynamic_cast<kesdrunApp&>(*w.GetApplication()); }

}  // namespace

HexDisplay::HexDisplay(TWindow* parent, int resourceId, int listId, int32_t* openFlag)
    : ModelessDisplay(parent, resourceId, openFlag), listId_(listId) {}

HexDisplay::~HexDisplay() {
  if (rowFont_) ::DeleteObject(rowFont_);
}

void HexDisplay::SetupWindow() {
  ModelessDisplay::SetupWindow();
  LOGFONTA face = {};
  HGDIOBJ dialogFont = reinterpret_cast<HGDIOBJ>(::SendMessageA(Handle, WM_GETFONT, 0, 0));
  // WM_GETFONT gives null when the dialog uses the system font; the list then keeps the font it
  // has.
  if (!dialogFont || !::GetObjectA(dialogFont, sizeof face, &face)) return;
  face.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  // The window that drew with the font of an earlier opening is gone.
  if (rowFont_) ::DeleteObject(rowFont_);
  rowFont_ = ::CreateFontIndirectA(&face);
  if (rowFont_) ::SendDlgItemMessageA(Handle, listId_, WM_SETFONT, reinterpret_cast<WPARAM>(rowFont_), FALSE);
}

HexDialog::HexDialog(TWindow* parent, int32_t* openFlag) : HexDisplay(parent, IDD_HEXCODE, IDC_HEXCODELIST, openFlag) {}

bool HexDialog::DialogFunction(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && LOWORD(wParam) == IDC_HEXCODELIST) {
    switch (HIWORD(wParam)) {
      case LBN_DBLCLK:
        ::MessageBeep(0xFFFFFFFF);
        // True marks the notification as handled, so the base class does not see it.
        return true;
      case LBN_SELCHANGE:
      case LBN_SETFOCUS:
      case LBN_KILLFOCUS:
        return true;
    }
  }
  return HexDisplay::DialogFunction(msg, wParam, lParam);
}

DatahDialog::DatahDialog(TWindow* parent, int32_t* openFlag)
    : HexDisplay(parent, IDD_HEXDATA, IDC_HEXDATALIST, openFlag) {}

bool DatahDialog::DialogFunction(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    bool moved;
    switch (LOWORD(wParam)) {
      case IDC_HEXNEXTSEGMENT: moved = StepDataSegment(App(*this), +1); break;
      case IDC_HEXPREVSEGMENT: moved = StepDataSegment(App(*this), -1); break;
      case IDC_HEXNEXTPAGE: moved = StepDataPage(App(*this), +1); break;
      case IDC_HEXPREVPAGE: moved = StepDataPage(App(*this), -1); break;
      default: return HexDisplay::DialogFunction(msg, wParam, lParam);
    }
    // The enabler shows the new page at the next idle moment.
    if (!moved) ::MessageBeep(0xFFFFFFFF);
    return true;
  }
  return HexDisplay::DialogFunction(msg, wParam, lParam);
}

void kesdrunApp::CmHexCodeData() {
  if (!hexDialog) hexDialog = new HexDialog(frame, &hexDialogOpen);
  // When Open returns true the last address is forgotten before the fill, so an address left from
  // an earlier opening plays no part in it.
  if (static_cast<ModelessDisplay*>(hexDialog)->Open()) lastHexAddress = 0xFFFFFFFFu;
  FillCodeDataHex();
}

void kesdrunApp::CeHexCodeData(TCommandEnabler& ce) {
  // Only a top line that starts with a colon carries a code address to show; on other lines the
  // window keeps its rows.
  const bool available = listingLoaded && topLineText[0] == ':';
  ce.Enable(available);
  if (available && hexDialogOpen) FillCodeDataHex();
}

void kesdrunApp::FillCodeDataHex() {
  // hexBusy stops a second fill from starting inside a running one. No return may be added between
  // setting and clearing it, or the window would never be filled again.
  if (hexBusy || !hexDialog || !hexDialog->Handle) return;
  hexBusy = 1;
  CodeHexUpdate update = CodeHexForTopLine(*this, topLineText);
  if (!update.rows.empty()) FillListBox(::GetDlgItem(hexDialog->Handle, IDC_HEXCODELIST), update.rows);
  hexBusy = 0;
}

void kesdrunApp::CmHexDataObject() {
  if (!datahDialog) datahDialog = new DatahDialog(frame, &datahDialogOpen);
  if (static_cast<ModelessDisplay*>(datahDialog)->Open()) {
    if (!isNeFile) {
      EnableItem(datahDialog->Handle, IDC_HEXPREVSEGMENT, false);
      EnableItem(datahDialog->Handle, IDC_HEXNEXTSEGMENT, false);
    }
    // Pages count from 1. Setting the shown values to match here keeps the enabler from repeating
    // the fill made below.
    datahPage = datahShownPage = 1;
    datahShownSegment = datahSegment;
  }
  FillDataObjectHex();
}

void kesdrunApp::CeHexDataObject(TCommandEnabler& ce) {
  ce.Enable(listingLoaded != 0);
  if (!datahDialogOpen) return;
  if (datahPage != datahShownPage) {
    datahShownPage = datahPage;
    FillDataObjectHex();
  }
  // A new segment starts at its first page: if datahSegment goes from 2 to 3 while page 4 is
  // shown, both page values return to 1 before the fill.
  if (isNeFile && datahSegment != datahShownSegment) {
    datahPage = datahShownPage = 1;
    datahShownSegment = datahSegment;
    FillDataObjectHex();
  }
}

void kesdrunApp::FillDataObjectHex() {
  if (!datahDialog || !datahDialog->Handle) return;
  HWND dialog = datahDialog->Handle;
  DataHexPage page = DataHexForPage(*this);
  EnableItem(dialog, IDC_HEXPREVPAGE, page.previousPage);
  EnableItem(dialog, IDC_HEXNEXTPAGE, page.nextPage);
  // For other files the segment buttons stay as CmHexDataObject left them, disabled.
  if (isNeFile) {
    EnableItem(dialog, IDC_HEXPREVSEGMENT, page.previousSegment);
    EnableItem(dialog, IDC_HEXNEXTSEGMENT, page.nextSegment);
  }
  FillListBox(::GetDlgItem(dialog, IDC_HEXDATALIST), page.rows);
  if (!page.caption.empty()) ::SetWindowTextA(dialog, page.caption.c_str());
}
