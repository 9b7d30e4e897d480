// The application-wide message filter: the listing window's keys and
// clicks, and context help.
#include "kesdrun_app.h"
#include "kesdrun_window.h"
#include "scroller.h"
#include "sdi_dec_frame.h"
#include "tarvost_res.h"
#include "view_model.h"

namespace {

// GetKeyState sets the high bit while the key is down; the low bit is only the toggle state.
bool KeyHeld(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// The cast to int16_t keeps the sign: a low word of 0xFFFF is -1, not 65535.
int32_t MouseX(LPARAM l) { return static_cast<int16_t>(LOWORD(l)); }
int32_t MouseY(LPARAM l) { return static_cast<int16_t>(HIWORD(l)); }

// Leaves context help: the help cursor goes, the frame's arrow returns.
void LeaveContextHelp(kesdrunApp& app) {
  if (app.helpCursor) ::DestroyCursor(app.helpCursor);
  app.contextHelpMode = false;
  app.helpCursor = nullptr;
  if (app.frame) app.frame->SetCursor(nullptr, IDC_ARROW);
}

}  // namespace

// True means the message is used up here; otherwise it goes on to the base class. The listing
// branches only collect a ViewRequest, which is carried out after the switch, so the key or click
// itself still goes on too.
bool kesdrunApp::ProcessAppMsg(MSG& msg) {
  const bool toListing = client && client->Handle && msg.hwnd == client->Handle;
  const bool listing = toListing && listingLoaded;
  ViewRequest request;
  switch (msg.message) {
    case WM_COMMAND:
      // With F1 held or context help on, a command shows its own help instead of running; the mode
      // ends with that one command.
      if (contextHelpMode || KeyHeld(VK_F1)) {
        contextHelpMode = false;
        CallHelp(HELP_CONTEXT, LOWORD(msg.wParam));
        return true;
      }
      break;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_INITMENU:
      if (contextHelpMode) {
        ::SetCursor(helpCursor);
        return true;
      }
      break;
    case WM_ENTERIDLE:
      if (msg.wParam == MSGF_MENU && KeyHeld(VK_F1)) {
        // The highlighted item is chosen; its command then shows its help.
        contextHelpMode = true;
        if (frame) frame->PostMessage(WM_KEYDOWN, VK_RETURN, 0);
        return true;
      }
      break;
    case WM_KEYDOWN:
      if (msg.wParam == VK_F1) {
        if (KeyHeld(VK_SHIFT)) {
          EnterContextHelp();
        } else {
          CallHelp(HELP_CONTENTS, 0);
        }
        return true;
      }
      if (msg.wParam == VK_ESCAPE && contextHelpMode) {
        LeaveContextHelp(*this);
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        return true;
      }
      if (listing) {
        request = ListingKeyDown(*this, static_cast<unsigned>(msg.wParam), KeyHeld(VK_SHIFT),
                                 KeyHeld(VK_CONTROL), scroller ? scroller->YPos : 0);
      }
      break;
    case WM_LBUTTONDOWN:
      if (listing) {
        request = ListingClick(*this, MouseX(msg.lParam), MouseY(msg.lParam),
                               (msg.wParam & MK_SHIFT) != 0, stripHeight,
                               static_cast<uint32_t>(screenTextMetrics.tmMaxCharWidth));
      }
      break;
    case WM_LBUTTONDBLCLK:
      if (listing) {
        request = ListingDoubleClick(*this, MouseX(msg.lParam), MouseY(msg.lParam),
                                     stripHeight,
                                     static_cast<uint32_t>(screenTextMetrics.tmMaxCharWidth));
      }
      break;
    case WM_RBUTTONDOWN:
      // WM_COMMAND ends the mode but keeps helpCursor, so the cursor is tested here, not
      // contextHelpMode.
      if (helpCursor) LeaveContextHelp(*this);
      break;
  }
  // Scrolling comes before the commands, so they start from the new position. client needs no test
  // below, as only the listing branches fill request and they require it.
  if (request.moveScroller && scroller) scroller->ScrollTo(scroller->XPos, request.scrollerTarget);
  if (request.repaint) client->Invalidate(false);
  for (uint32_t command : request.commands) {
    // SendMessage finishes one command before the next starts, in list order; a zero entry is
    // skipped.
    if (command && frame) frame->SendMessage(WM_COMMAND, command, 0);
  }
  return TApplication::ProcessAppMsg(msg);
}
