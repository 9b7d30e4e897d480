// Gadgets of a gadget window: buttons with a bitmap glyph, separators and
// text fields. A button is a command button, or an exclusive one: pressing
// an exclusive button raises the exclusive buttons next to it (a group),
// so one of them stays down.
#pragma once

#include <windows.h>

#include <string>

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
  // Up or Down, as the button shows it.
  TState GetButtonState() const;
  void SetButtonState(TState state);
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

// A field of text, `numChars` average characters wide, sunk into the bar
// (Recessed) or flat.
class TTextGadget : public TGadget {
 public:
  enum TBorderStyle { None, Recessed };
  enum TAlign { Left, Center, Right };
  explicit TTextGadget(int id = 0, TBorderStyle border = Recessed, TAlign align = Left,
                       unsigned numChars = 10, const char* text = nullptr)
      : TGadget(id), border_(border), align_(align), numChars_(numChars), text_(text ? text : "") {}
  const std::string& GetText() const { return text_; }
  void SetText(const char* text);
  TBorderStyle GetBorderStyle() const { return border_; }
  TAlign GetAlign() const { return align_; }
  unsigned GetNumChars() const { return numChars_; }

 private:
  friend class TGadgetWindow;
  TBorderStyle border_;
  TAlign align_;
  unsigned numChars_;
  std::string text_;
  HWND field_ = nullptr;  // the static control that shows the text
};
