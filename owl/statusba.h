// TMessageBar: a one-part status line on the common status-bar control. A
// hint (menu or button help) is shown over the text while it is set.
// TStatusBar is the message bar of a decorated frame's bottom.
#pragma once

#include <string>

#include "window.h"

class TMessageBar : public TWindow {
 public:
  explicit TMessageBar(TWindow* parent);
  void SetText(const char* text);
  // nullptr takes the hint away and shows the text again.
  void SetHintText(const char* text);
  const std::string& GetText() const { return text_; }

 protected:
  const char* GetClassName() override { return "msctls_statusbar32"; }
  bool IsPredefinedClass() const override { return true; }
  void SetupWindow() override;

 private:
  void Show();
  std::string text_;
  std::string hint_;
  bool hinting_ = false;
};

class TStatusBar : public TMessageBar {
 public:
  enum TBorderStyle { Plain, Raised, Recessed, Embossed };
  // Mode indicators (caps lock, num lock...) are not shown.
  TStatusBar(TWindow* parent, TBorderStyle style = Recessed, UINT modeIndicators = 0)
      : TMessageBar(parent), style_(style) {
    (void)modeIndicators;
  }
  TBorderStyle GetBorderStyle() const { return style_; }

 private:
  TBorderStyle style_;
};
