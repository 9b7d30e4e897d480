// TGadgetWindow: a row of gadgets on the common tool-bar control. Buttons
// are tool-bar buttons with the command id as their id, so their state can
// be read from the control; a text gadget is a static control with its id
// over a gap of the bar. At each idle pass the buttons ask their enablers
// (along the command route of the bar's frame), in gadget order. With enter hints, the frame's status bar shows
// a button's string resource while the mouse is over it.
// TControlBar is the gadget window of a frame's tool bar.
#pragma once

#include <memory>
#include <vector>

#include "gadget.h"
#include "gdiobjec.h"
#include "window.h"

// The font of a gadget window, by point size.
class TGadgetWindowFont : public TFont {
 public:
  explicit TGadgetWindowFont(int pointSize = 10) : TFont(nullptr, pointSize) {}
};

class TGadgetWindow : public TWindow {
 public:
  enum TTileDirection { Horizontal, Vertical };
  enum THintMode { NoHints, PressHints, EnterHints };
  // The window takes ownership of the font.
  TGadgetWindow(TWindow* parent, TTileDirection direction = Horizontal, TFont* font = nullptr);
  ~TGadgetWindow() override;

  // The window takes ownership of the gadget.
  void Insert(TGadget& gadget);
  void SetHintMode(THintMode mode) { hintMode_ = mode; }
  THintMode GetHintMode() const { return hintMode_; }
  const std::vector<std::unique_ptr<TGadget>>& Gadgets() const { return gadgets_; }
  // Runs every button's enabler, in gadget order.
  void CommandEnableGadgets();
  bool IdleAction(long idleCount) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  const char* GetClassName() override { return "ToolbarWindow32"; }
  bool IsPredefinedClass() const override { return true; }
  void SetupWindow() override;

 private:
  void AddToControl(TGadget& gadget);
  void AddTextField(TTextGadget& text);
  void ShowHint(int commandId);
  std::vector<std::unique_ptr<TGadget>> gadgets_;
  std::unique_ptr<TFont> font_;
  THintMode hintMode_ = PressHints;
  int hintShown_ = 0;
  bool trackingLeave_ = false;
};

class TControlBar : public TGadgetWindow {
 public:
  TControlBar(TWindow* parent, TTileDirection direction = Horizontal, TFont* font = nullptr)
      : TGadgetWindow(parent, direction, font) {}
};
