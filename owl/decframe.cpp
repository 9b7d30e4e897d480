/*
 * Docks bars along the top and bottom edges of a frame and gives the space between them to the
 * client window. Insert records the bars, and LayoutClient stacks them in that order, the first at
 * each edge being outermost. WindowProc turns menu selections into hints on the first message bar
 * and bar clicks into posted commands, then leaves other messages to TFrameWindow.
 */
#include "decframe.h"

#include <commctrl.h>

#include <algorithm>

#include "applicat.h"
#include "statusba.h"

TDecoratedFrame::TDecoratedFrame(TWindow* parent, const char* title, TWindow* client,
                                 bool trackMenuSelection)
    : TFrameWindow(parent, title, client), trackMenuSelection_(trackMenuSelection) {}

void TDecoratedFrame::Insert(TWindow& decoration, TLocation where) {
  decoration.Parent = this;
  if (std::find(children_.begin(), children_.end(), &decoration) == children_.end()) {
    AddChild(&decoration);
  }
  decorations_.push_back({&decoration, where});
  // Before the frame has a window, the decoration is only recorded.
  if (Handle) {
    decoration.Create();
    LayoutClient();
  }
}

TMessageBar* TDecoratedFrame::GetMessageBar() const {
  for (const Decoration& d : decorations_) {
    if (auto* bar = dynamic_cast<TMessageBar*>(d.window)) return bar;
  }
  return nullptr;
}

void TDecoratedFrame::ShowHint(UINT id) {
  TMessageBar* bar = GetMessageBar();
  if (!bar) return;
  if (id == 0) {
    bar->SetHintText(nullptr);
    return;
  }
  // Stays empty when no string has this id, which blanks the hint.
  char text[256] = "";
  ::LoadStringA(TApplication::hInstance, id, text, sizeof text);
  bar->SetHintText(text);
}

void TDecoratedFrame::LayoutClient() {
  TRect rc = GetClientRect();
  // With a client area 400 high, a top bar of 30 and a bottom bar of 20, top becomes 30, bottom
  // 380 and the client gets 350.
  int top = 0, bottom = rc.bottom;
  for (const Decoration& d : decorations_) {
    if (!d.window->Handle) continue;
    // The common bars place themselves along their edge when told the size.
    d.window->SendMessage(WM_SIZE, 0, MAKELPARAM(rc.right, rc.bottom));
    // Measured after WM_SIZE, since the bar may have changed its height in response.
    TRect wr = d.window->GetWindowRect();
    if (d.where == Top) {
      ::SetWindowPos(d.window->Handle, nullptr, 0, top, rc.right, wr.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
      top += wr.Height();
    } else {
      bottom -= wr.Height();
      ::SetWindowPos(d.window->Handle, nullptr, 0, bottom, rc.right, wr.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (client_ && client_->Handle) {
    // Bars taller than the frame leave the client a height of 0, not a negative one.
    int h = bottom > top ? bottom - top : 0;
    ::MoveWindow(client_->Handle, 0, top, rc.right, h, TRUE);
  }
}

LRESULT TDecoratedFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MENUSELECT: {
      if (!trackMenuSelection_) break;
      UINT item = LOWORD(wParam), flags = HIWORD(wParam);
      // Tested first, because 0xFFFF also contains the popup and separator bits.
      if (flags == 0xFFFF && lParam == 0) {
        ShowHint(0);  // the menu closed
      } else if (flags & (MF_POPUP | MF_SEPARATOR)) {
        // For a popup the low word is a position in the menu, not a command id, so no string is
        // looked up.
        if (TMessageBar* bar = GetMessageBar()) bar->SetHintText("");
      } else {
        ShowHint(item);
      }
      return 0;
    }
    case WM_COMMAND:
      // A decoration's button: the command is posted, so it runs from the
      // message loop like a menu command, after the click is over.
      if (lParam) {
        for (const Decoration& d : decorations_) {
          if (d.window->Handle == reinterpret_cast<HWND>(lParam)) {
            // The zero lParam keeps the posted command from matching a decoration again.
            PostMessage(WM_COMMAND, LOWORD(wParam), 0);
            return 0;
          }
        }
      }
      break;
  }
  return TFrameWindow::WindowProc(msg, wParam, lParam);
}
