/*
 * Asks for a start offset and a 16-bit choice by copying the caller's values into a transfer
 * record, running the dialog on it and copying the record back only on OK.
 */
#include "binary_file_dialog.h"

#include <cstring>

#include "kesdrun_app.h"
#include "sdi_dec_frame.h"
#include "tarvost_res.h"

BinaryFileDialog::BinaryFileDialog(TWindow* parent, BinaryFileTransfer& transfer,
                                   int resourceId, HINSTANCE module)
    : TDialog(parent, resourceId, module) {
  // In transfer order.
  new TEdit(this, IDC_BINARYOFFSET, sizeof transfer.offsetText);
  new TCheckBox(this, IDC_BINARY16BIT);
  SetTransferBuffer(&transfer);
}

bool AskRawFileStart(kesdrunApp& app, char* offsetText, int32_t* use16) {
  BinaryFileTransfer transfer{};
  // transfer starts zeroed and the copy stops one short, so a longer text is cut to 8 characters
  // and still ends in zero.
  std::strncpy(transfer.offsetText, offsetText, sizeof transfer.offsetText - 1);
  transfer.sixteenBit = *use16 ? BST_CHECKED : BST_UNCHECKED;
  BinaryFileDialog dialog(app.frame, transfer, IDD_BINARYFILE);
  if (dialog.Execute() != IDOK) return false;
  std::memcpy(offsetText, transfer.offsetText, sizeof transfer.offsetText);
  offsetText[sizeof transfer.offsetText - 1] = '\0';
  *use16 = transfer.sixteenBit == BST_CHECKED ? 1 : 0;
  return true;
}
