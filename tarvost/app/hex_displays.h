// The hex displays: the code display (2,560 bytes of the examined file from
// the code address on the top listing line, refreshed as the view moves)
// and the data display (the data object, or an NE data segment, in pages
// of 8,192 bytes, with page and segment buttons). Both are modeless; their
// commands' enablers refresh them at the next idle moment.
#pragma once

#include "modeless_display.h"

// A hex display's rows are columns of characters: its list draws them in
// the face and size of the dialog's font asked for in fixed pitch, so that
// where that face is missing the font mapper takes another fixed-pitch
// face, not just any.
class HexDisplay : public ModelessDisplay {
 public:
  HexDisplay(TWindow* parent, int resourceId, int listId, int32_t* openFlag);
  ~HexDisplay() override;
  void SetupWindow() override;

 private:
  int listId_;
  HFONT rowFont_ = nullptr;
};

class HexDialog : public HexDisplay {
 public:
  HexDialog(TWindow* parent, int32_t* openFlag);
  bool DialogFunction(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class DatahDialog : public HexDisplay {
 public:
  DatahDialog(TWindow* parent, int32_t* openFlag);
  bool DialogFunction(UINT msg, WPARAM wParam, LPARAM lParam) override;
};
