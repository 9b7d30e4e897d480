// The hex displays: the code display (2,560 bytes of the examined file from
// the code address on the top listing line, refreshed as the view moves)
// and the data display (the data object, or an NE data segment, in pages
// of 8,192 bytes, with page and segment buttons). Both are modeless; their
// commands' enablers refresh them at the next idle moment.
#pragma once

#include "modeless_display.h"

class HexDialog : public ModelessDisplay {
 public:
  HexDialog(TWindow* parent, int32_t* openFlag);
  bool DialogFunction(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class DatahDialog : public ModelessDisplay {
 public:
  DatahDialog(TWindow* parent, int32_t* openFlag);
  bool DialogFunction(UINT msg, WPARAM wParam, LPARAM lParam) override;
};
