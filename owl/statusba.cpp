/*
 * Keeps text and hint in separate strings and sends the one that applies to the control's first
 * part, or waits for SetupWindow if there is no window yet.
 */
#include "statusba.h"

#include <commctrl.h>

TMessageBar::TMessageBar(TWindow* parent) : TWindow(parent, nullptr) {
  Attr.Style = WS_CHILD | WS_VISIBLE | CCS_BOTTOM;
}

void TMessageBar::SetupWindow() { Show(); }

void TMessageBar::SetText(const char* text) {
  text_ = text ? text : "";
  if (!hinting_) Show();
}

void TMessageBar::SetHintText(const char* text) {
  hinting_ = text != nullptr;
  hint_ = text ? text : "";
  Show();
}

void TMessageBar::Show() {
  if (!Handle) return;
  const std::string& shown = hinting_ ? hint_ : text_;
  SendMessage(SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(shown.c_str()));
}
