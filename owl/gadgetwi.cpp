/*
 * Puts gadgets on a tool-bar control and keeps them in step with the program. Gadgets inserted
 * before the window exists wait in the list until SetupWindow adds them; later ones are added at
 * once. On the first idle pass each button asks its enabler along the frame's command route, and
 * only a changed answer is sent to the control. Mouse messages drive the hints, which go to a
 * decorated frame when that is the parent.
 */
#include "gadgetwi.h"

#include <commctrl.h>
#include <windowsx.h>

#include "applicat.h"
#include "decframe.h"

TGadgetWindow::TGadgetWindow(TWindow* parent, TTileDirection direction, TFont* font)
    : TWindow(parent, nullptr), font_(font) {
  Attr.Style = WS_CHILD | WS_VISIBLE | CCS_TOP;
  if (direction == Vertical) Attr.Style |= CCS_VERT;
}

TGadgetWindow::~TGadgetWindow() = default;

// The gadget must come from new and belong to nobody else, since the list deletes it. Its back
// pointer is set first because buttons reach the control through it.
void TGadgetWindow::Insert(TGadget& gadget) {
  gadget.window_ = this;
  gadgets_.emplace_back(&gadget);
  if (Handle) {
    AddToControl(gadget);
    SendMessage(TB_AUTOSIZE);
  }
}

void TGadgetWindow::SetupWindow() {
  // The control needs the structure size before any button is added, and the bitmap size before
  // any bitmap.
  SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 15));
  if (font_) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_->GetHandle()), FALSE);
  for (auto& g : gadgets_) AddToControl(*g);
  SendMessage(TB_AUTOSIZE);
}

void TGadgetWindow::AddToControl(TGadget& gadget) {
  TBBUTTON b{};
  if (auto* sep = dynamic_cast<TSeparatorGadget*>(&gadget)) {
    // For a separator the control reads iBitmap as a width in pixels, not as an image index.
    b.iBitmap = sep->GetSize();
    b.fsStyle = TBSTYLE_SEP;
  } else if (auto* text = dynamic_cast<TTextGadget*>(&gadget)) {
    AddTextField(*text);
    return;
  } else if (auto* button = dynamic_cast<TButtonGadget*>(&gadget)) {
    TBADDBITMAP bitmap{TApplication::hInstance, static_cast<UINT_PTR>(button->GetGlyph())};
    // Each button adds its own bitmap, and the index returned is the image the button shows.
    b.iBitmap = static_cast<int>(SendMessage(TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&bitmap)));
    b.idCommand = button->GetId();
    b.fsState = button->GetEnabled() ? TBSTATE_ENABLED : 0;
    if (button->state_ == TButtonGadget::Down) b.fsState |= TBSTATE_CHECKED;
    switch (button->GetButtonType()) {
      case TButtonGadget::Command: b.fsStyle = TBSTYLE_BUTTON; break;
      // The control itself raises the neighbouring buttons of a check group when one is pressed.
      case TButtonGadget::Exclusive: b.fsStyle = TBSTYLE_CHECKGROUP; break;
      case TButtonGadget::NonExclusive: b.fsStyle = TBSTYLE_CHECK; break;
    }
  } else {
    return;
  }
  SendMessage(TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&b));
}

void TGadgetWindow::AddTextField(TTextGadget& text) {
  // A gap as wide as the text, and the field over it.
  HDC dc = ::GetDC(Handle);
  // The font must be in the DC before measuring, or the average width would be that of the default
  // font.
  HGDIOBJ old = font_ ? ::SelectObject(dc, font_->GetHandle()) : nullptr;
  TEXTMETRICA tm{};
  ::GetTextMetricsA(dc, &tm);
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(Handle, dc);
  TBBUTTON gap{};
  // Ten characters at an average width of 7 pixels give a gap of 10 * 7 + 8 = 78.
  gap.iBitmap = static_cast<int>(text.GetNumChars()) * tm.tmAveCharWidth + 8;
  gap.fsStyle = TBSTYLE_SEP;
  SendMessage(TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&gap));
  RECT place{};
  // The gap was just appended, so it is the last button; its rectangle places the static control.
  SendMessage(TB_GETITEMRECT, SendMessage(TB_BUTTONCOUNT) - 1, reinterpret_cast<LPARAM>(&place));
  DWORD style = WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE;
  style |= text.GetAlign() == TTextGadget::Center  ? SS_CENTER
           : text.GetAlign() == TTextGadget::Right ? SS_RIGHT
                                                   : SS_LEFT;
  const DWORD exStyle = text.GetBorderStyle() == TTextGadget::Recessed ? WS_EX_STATICEDGE : 0;
  const int margin = 2;
  text.field_ = ::CreateWindowExA(exStyle, "STATIC", text.GetText().c_str(), style,
                                  place.left, place.top + margin, place.right - place.left,
                                  place.bottom - place.top - 2 * margin, Handle,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(text.GetId())),
                                  TApplication::hInstance, nullptr);
  if (font_ && text.field_) {
    ::SendMessageA(text.field_, WM_SETFONT, reinterpret_cast<WPARAM>(font_->GetHandle()), FALSE);
  }
}

// Null counts as empty text. Without a control yet, the text is kept and used when the field is
// created.
void TTextGadget::SetText(const char* text) {
  text_ = text ? text : "";
  if (field_) ::SetWindowTextA(field_, text_.c_str());
}

// Once the control exists it holds the truth, as a click changes the button there without touching
// state_.
TButtonGadget::TState TButtonGadget::GetButtonState() const {
  TGadgetWindow* window = GetGadgetWindow();
  if (!window || !window->Handle) return state_;
  return window->SendMessage(TB_ISBUTTONCHECKED, GetId()) ? Down : Up;
}

void TButtonGadget::SetButtonState(TState state) {
  state_ = state;
  TGadgetWindow* window = GetGadgetWindow();
  if (window && window->Handle) {
    window->SendMessage(TB_CHECKBUTTON, GetId(), MAKELPARAM(state == Down ? TRUE : FALSE, 0));
  }
}

void TButtonGadget::CommandEnable() {
  TGadgetWindow* window = GetGadgetWindow();
  if (!window || !window->Handle) return;
  // The answer goes to the tool-bar button.
  TCommandEnabler ce(static_cast<UINT>(GetId()), window->Handle);
  // Enablers are asked along the route of commands of the bar's frame:
  // from the window with the focus in that frame.
  TWindow* route = window;
  while (route->Parent && !dynamic_cast<TFrameWindow*>(route)) route = route->Parent;
  route->RouteCommandEnable(ce);
  // enabled_ mirrors what the control shows, so an unchanged answer sends no message and causes no
  // repaint.
  if (ce.IsEnabled() != enabled_) {
    enabled_ = ce.IsEnabled();
    window->SendMessage(TB_ENABLEBUTTON, GetId(), MAKELPARAM(enabled_ ? TRUE : FALSE, 0));
  }
}

void TGadgetWindow::CommandEnableGadgets() {
  for (auto& g : gadgets_) {
    if (auto* button = dynamic_cast<TButtonGadget*>(g.get())) button->CommandEnable();
  }
}

bool TGadgetWindow::IdleAction(long idleCount) {
  // Later passes of the same idle period skip the enablers.
  if (idleCount == 0) CommandEnableGadgets();
  return TWindow::IdleAction(idleCount);
}

void TGadgetWindow::ShowHint(int commandId) {
  // Mouse moves come in streams; only a change of button reaches the frame.
  if (commandId == hintShown_) return;
  hintShown_ = commandId;
  if (auto* frame = dynamic_cast<TDecoratedFrame*>(Parent)) frame->ShowHint(commandId);
}

LRESULT TGadgetWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hintMode_ == EnterHints) {
    if (msg == WM_MOUSEMOVE) {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int index = static_cast<int>(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&p)));
      int id = 0;
      TBBUTTON b{};
      // A negative index means the mouse is over no button. Separators are also left out, so id
      // stays 0 and the hint is cleared.
      if (index >= 0 && SendMessage(TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&b)) &&
          !(b.fsStyle & TBSTYLE_SEP)) {
        id = b.idCommand;
      }
      ShowHint(id);
      // Leave tracking ends with each WM_MOUSELEAVE, so it is requested again on the next move,
      // and only once per visit.
      if (!trackingLeave_) {
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, Handle, 0};
        trackingLeave_ = ::TrackMouseEvent(&tme) != FALSE;
      }
    } else if (msg == WM_MOUSELEAVE) {
      trackingLeave_ = false;
      ShowHint(0);
    }
  }
  return TWindow::WindowProc(msg, wParam, lParam);
}
