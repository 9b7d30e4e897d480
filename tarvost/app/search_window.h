// The window side of tarvost's searches (listing_search.h): the control a
// scan polls for the user's cancel, the cursor, the repaint and the boxes.
//
// The cancel control of a scan is the find dialog's Cancel button while
// the dialog is open; otherwise, in a reference search, the "Cancel Search"
// button of the list searched from; otherwise a temporary "Cancel Find
// Next" button in the middle of the listing, for which the open reference
// lists step aside until the scan ends. After a hit, the find dialog and
// the lists that cover the hit's line move up or down, clear of it.
#pragma once

#include <windows.h>

#include <vector>

#include "listing_search.h"

class kesdrunApp;

class SearchWindowUi : public SearchUi {
 public:
  explicit SearchWindowUi(kesdrunApp& app) : app_(app) {}
  ~SearchWindowUi() override { EndScan(); }

  bool BeginScan(ReferenceKind kind) override;
  bool CancelPressed() override;
  void EndScan() override;
  void SetBusy(bool busy) override;
  void Repaint() override;
  int32_t ScrollerPosition() override;
  bool FindDialogOpen() override;
  void SetFindCaption(const char* text) override;
  void ShowFindMessage(const char* text) override;
  void ShowReferenceMessage(ReferenceKind owner, const char* text, const char* caption) override;
  void KeepClearOfHit(uint32_t line) override;

  // The temporary button while a scan shows it, else null.
  HWND TemporaryButton() const { return temporary_; }

 private:
  kesdrunApp& app_;
  HWND control_ = nullptr;
  HWND temporary_ = nullptr;
  std::vector<HWND> hidden_;
};
