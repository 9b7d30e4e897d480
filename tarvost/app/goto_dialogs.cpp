/*
 * Builds the navigation input dialogs, each binding its edit controls to the caller's transfer
 * record, which must outlive the dialog.
 */
#include "goto_dialogs.h"

#include "tarvost_res.h"

GotoPageDialog::GotoPageDialog(TWindow* parent, GotoPageTransfer& transfer, int resourceId,
                               HINSTANCE module)
    : TDialog(parent, resourceId, module) {
  new TEdit(this, IDC_GOTOPAGE, sizeof transfer.page);
  SetTransferBuffer(&transfer);
}

GotoLineDialog::GotoLineDialog(TWindow* parent, GotoLineTransfer& transfer, int resourceId,
                               HINSTANCE module)
    : TDialog(parent, resourceId, module) {
  new TEdit(this, IDC_GOTOLINE, sizeof transfer.offset);
  SetTransferBuffer(&transfer);
}

GotoNELineDialog::GotoNELineDialog(TWindow* parent, GotoNELineTransfer& transfer, int resourceId,
                                   HINSTANCE module)
    : TDialog(parent, resourceId, module) {
  // In transfer order.
  new TEdit(this, IDC_GOTONEOFFSET, sizeof transfer.offset);
  // Both fields hold 5 characters, so creating the two controls in the other order would exchange
  // offset and segment with no size mismatch to show it.
  new TEdit(this, IDC_GOTONESEGMENT, sizeof transfer.segment);
  SetTransferBuffer(&transfer);
}
