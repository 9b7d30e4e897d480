// Gadgets of a gadget window: command buttons with a bitmap glyph, and
// separators.
#pragma once

#include <windows.h>

class TGadgetWindow;

class TGadget {
 public:
  explicit TGadget(int id = 0) : id_(id) {}
  virtual ~TGadget() = default;
  int GetId() const { return id_; }
  TGadgetWindow* GetGadgetWindow() const { return window_; }

 protected:
  friend class TGadgetWindow;
  int id_;
  TGadgetWindow* window_ = nullptr;
};

class TButtonGadget : public TGadget {
 public:
  enum TType { Command, Exclusive, NonExclusive };
  enum TState { Up, Down, Indeterminate };
  // The glyph is the bitmap resource `glyphResource` (16 x 15 pixels).
  TButtonGadget(int glyphResource, int id, TType type = Command, bool enabled = false,
                TState state = Up, bool repeat = false)
      : TGadget(id), glyph_(glyphResource), type_(type), enabled_(enabled), state_(state),
        repeat_(repeat) {}
  int GetGlyph() const { return glyph_; }
  bool GetEnabled() const { return enabled_; }
  TState GetButtonState() const { return state_; }
  TType GetButtonType() const { return type_; }
  bool GetRepeat() const { return repeat_; }
  // Asks the command's enabler and shows the answer.
  void CommandEnable();

 private:
  friend class TGadgetWindow;
  int glyph_;
  TType type_;
  bool enabled_;
  TState state_;
  bool repeat_;
};

class TSeparatorGadget : public TGadget {
 public:
  explicit TSeparatorGadget(int size = 6) : size_(size) {}
  int GetSize() const { return size_; }

 private:
  int size_;
};
