// The Goto commands (page, code location, code start, entry point) and the
// search of a code address behind them and behind Execute Jump and Call.
#include <cstdio>

#include "goto_dialogs.h"
#include "kesdrun_app.h"
#include "kesdrun_window.h"
#include "navigation.h"
#include "open_file.h"  // ParseHex
#include "sdi_dec_frame.h"
#include "statusba.h"
#include "tarvost_res.h"

void MovePointerDown() {
  POINT p;
  if (::GetCursorPos(&p)) ::SetCursorPos(p.x, p.y + 26);
}

void kesdrunApp::ShowInputError(const char* format, const char* text) {
  char message[128];
  // The format must hold exactly one %s. A message longer than 127 characters is cut, not overrun.
  std::snprintf(message, sizeof message, format, text);
  ::MessageBeep(0xFFFFFFFF);
  MessageBox(frameWindowHandle, message, "Error", MB_OK);
}

bool kesdrunApp::GotoCodeAddress(const char* target) {
  client->SetCursor(nullptr, IDC_WAIT);
  // The text depends on gotoMode, so a Goto command has to set it to 1 before calling.
  statusBar->SetText(gotoMode ? "Goto Code Offset in Progress -- Please Wait."
                              : "Call/Jump in Progress -- Please Wait.");
  // Paints the status text now, because the search below runs without returning to the message
  // loop.
  frame->UpdateWindow();
  // Zero means that the address was not found; the view is then left where it was.
  const uint32_t hit = LocateCodeAddress(*this, target);
  if (hit) ShowHit(*this, hit);
  if (!hit) {
    ::MessageBeep(0xFFFFFFFF);
    MessageBox(frameWindowHandle, "Call/Jump Unsuccessful", "Tarvost Message", MB_OK);
  }
  client->SetCursor(nullptr, IDC_ARROW);
  // The background is erased only after a hit, when the lines shown may have changed.
  client->Invalidate(hit != 0);
  return hit != 0;
}

void kesdrunApp::CmGotoPage() {
  GotoPageTransfer transfer{};
  // The dialog opens with the current print start page, padded to four places: 12 becomes two
  // spaces and "12".
  std::snprintf(transfer.page, sizeof transfer.page, "%4lu", static_cast<unsigned long>(printFromPage));
  GotoPageDialog dialog(frame, transfer, IDD_GOTOPAGE);
  if (dialog.Execute() != IDOK) return;
  // The bar stays on its row.
  topLine = TopLineOfPage(*this, transfer.page);
  client->Invalidate(true);
}

void kesdrunApp::CmGotoCodeLocation() {
  if (SixteenBitListing(*this)) {
    GotoCodeLocation16();
  } else {
    GotoCodeLocation32();
  }
  // Cleared on every way out, cancel included, so that a following Execute Jump or Call shows its
  // own status text.
  gotoMode = 0;
}

// Asked again until the address is a hexadecimal number or the user cancels.
void kesdrunApp::GotoCodeLocation32() {
  for (;;) {
    GotoLineTransfer transfer{};
    std::snprintf(transfer.offset, sizeof transfer.offset, "%08X", gotoAddress);
    GotoLineDialog dialog(frame, transfer, IDD_GOTOLINE);
    if (dialog.Execute() != IDOK) return;
    // The result is stored before it is checked, so after a bad entry the dialog opens again with
    // whatever ParseHex returned. Failure is told by hexParseError, not by the value.
    gotoAddress = ParseHex(*this, transfer.offset);
    if (hexParseError) {
      ShowInputError("Code Offset Entry %s Is An Invalid Hex Number", transfer.offset);
      continue;
    }
    // Clamped before the search text is built, so the search and the next dialog both use the
    // adjusted address.
    gotoAddress = ClampGotoAddress(*this, gotoAddress);
    MovePointerDown();
    char target[16];
    // The search text is a colon and eight hexadecimal digits: an entry of 401000 gives
    // ":00401000".
    std::snprintf(target, sizeof target, ":%08X", gotoAddress);
    gotoMode = 1;
    GotoCodeAddress(target);
    return;
  }
}

void kesdrunApp::GotoCodeLocation16() {
  for (;;) {
    GotoNELineTransfer transfer{};
    std::snprintf(transfer.offset, sizeof transfer.offset, "%04X", neGotoOffset);
    // The segment is shown in decimal but the offset in hexadecimal: offset 1A hex in segment 3
    // appears as "001A" and "0003".
    std::snprintf(transfer.segment, sizeof transfer.segment, "%04lu", static_cast<unsigned long>(neGotoSegment));
    GotoNELineDialog dialog(frame, transfer, IDD_GOTONELINE);
    if (dialog.Execute() != IDOK) return;
    // The texts as typed, for the messages.
    const GotoNELineTransfer typed = transfer;
    char target[16];
    const NeGotoCheck check = CheckNeGoto(*this, transfer.offset, sizeof transfer.offset, transfer.segment,
                                          sizeof transfer.segment, target, sizeof target);
    // The pointer moves only when both entries could be read, and before the search or the message
    // box starts.
    if (check == NeGotoCheck::Ok || check == NeGotoCheck::DataSegment) MovePointerDown();
    switch (check) {
      case NeGotoCheck::BadOffset:
        ShowInputError("Code Offset Entry %s Is An Invalid Hex Number", typed.offset);
        // Inside the switch, continue goes on with the outer loop, so the dialog is shown again.
        continue;
      case NeGotoCheck::NoSegment:
        ShowInputError("Code Segment Entry %s Is Not a Valid Code Segment Number", typed.segment);
        continue;
      case NeGotoCheck::DataSegment:
        ShowInputError("Code Segment Entry %s Is An Invalid Code Segment Number", typed.segment);
        continue;
      case NeGotoCheck::Ok:
        gotoMode = 1;
        GotoCodeAddress(target);
        return;
    }
  }
}

void kesdrunApp::CmGotoCodeStart() {
  // No search is needed: the line is already known, and only the top line is worked out from it.
  topLine = TopLineForBarLine(*this, codeStartLine);
  client->Invalidate(false);
}

void kesdrunApp::CmGotoEntryPoint() {
  topLine = TopLineForBarLine(*this, entryLine);
  client->Invalidate(false);
}

void kesdrunApp::CeGotoCodeStart(TCommandEnabler& ce) { ce.Enable(listingLoaded && workFile); }

void kesdrunApp::CeGotoEntryPoint(TCommandEnabler& ce) {
  // Beyond a loaded listing and its work file, this needs an entry point line that was really
  // found.
  ce.Enable(listingLoaded && workFile && entryLineFound);
}

void kesdrunApp::CeGotoPage(TCommandEnabler& ce) { ce.Enable(listingLoaded != 0); }

void kesdrunApp::CeGotoCodeLocation(TCommandEnabler& ce) { ce.Enable(listingLoaded != 0); }
