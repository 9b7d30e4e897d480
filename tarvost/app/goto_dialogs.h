// The modal input dialogs of navigation: Goto Page (a page number), Goto
// Code Location of 32-bit listings (a hexadecimal address) and of 16-bit
// listings (a hexadecimal offset and a decimal segment). Each moves its
// texts through a transfer buffer, sized with the terminating zero.
#pragma once

#include "dialog.h"

#pragma pack(push, 1)
struct GotoPageTransfer {
  char page[7];  // edit 22016
};
struct GotoLineTransfer {
  char offset[9];  // edit 22028
};
struct GotoNELineTransfer {
  char offset[5];   // edit 22031
  char segment[5];  // edit 22032
};
#pragma pack(pop)

class GotoPageDialog : public TDialog {
 public:
  GotoPageDialog(TWindow* parent, GotoPageTransfer& transfer, int resourceId, HINSTANCE module = nullptr);
};

class GotoLineDialog : public TDialog {
 public:
  GotoLineDialog(TWindow* parent, GotoLineTransfer& transfer, int resourceId, HINSTANCE module = nullptr);
};

class GotoNELineDialog : public TDialog {
 public:
  GotoNELineDialog(TWindow* parent, GotoNELineTransfer& transfer, int resourceId, HINSTANCE module = nullptr);
};
