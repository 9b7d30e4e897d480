// BinaryFileDialog: asks where in a file of no known format the code
// starts (hexadecimal offset) and whether it is 16-bit code.
#pragma once

#include <cstdint>

#include "dialog.h"

#pragma pack(push, 1)
struct BinaryFileTransfer {
  char offsetText[9];   // edit 22025: up to 8 hex digits
  uint16_t sixteenBit;  // check box 22033
};
#pragma pack(pop)

class BinaryFileDialog : public TDialog {
 public:
  BinaryFileDialog(TWindow* parent, BinaryFileTransfer& transfer, int resourceId = 22026,
                   HINSTANCE module = nullptr);
  ~BinaryFileDialog() override = default;
};

class kesdrunApp;

// Shows the dialog owned by the frame with offsetText (9 characters with
// the terminating zero) and the 16-bit choice; both receive the user's
// entries. False when the user cancelled.
bool AskRawFileStart(kesdrunApp& app, char* offsetText, int32_t* use16);
