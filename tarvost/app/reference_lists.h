// The five reference lists: modeless dialogs over the frame, each with a
// sorted list of the examined file's imported functions, exported
// functions, string data, menu references or dialog references. Opened
// by their commands (created on first use, shown again later, destroyed
// by the next open); a double-click on an entry records the pick, and the
// command's enabler runs the search at the next command-enabling pass.
#pragma once

#include "dialog.h"
#include "reference_search.h"

class kesdrunApp;

// The resources of one list.
struct ReferenceListInfo {
  ReferenceKind kind;
  int resourceId;
  int listBoxId;
  int cancelSearchId;
};
const ReferenceListInfo& ListInfoOf(ReferenceKind kind);

// The lists in the order they step aside for a temporary cancel button.
constexpr ReferenceKind kListsInHidingOrder[] = {ReferenceKind::Data, ReferenceKind::Menu,
                                                  ReferenceKind::Dialog, ReferenceKind::Export,
                                                  ReferenceKind::Import};

class ReferenceListDialog : public TDialog {
 public:
  ReferenceListDialog(TWindow* parent, int resourceId, HINSTANCE module, ReferenceKind kind);
  // Lets go of the application's record of the list.
  ~ReferenceListDialog() override;
  // Close, Escape and the close box: the pending pick is dropped, the
  // window destroyed, the list marked closed.
  void CmOk() override;
  void CmCancel() override;
  void EvClose();
  bool DialogFunction(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  kesdrunApp& App() const;
  LRESULT EvCloseMessage(WPARAM, LPARAM);
  void Close();
  // The selected entry becomes the pick text of the list's kind.
  void Pick();
  ReferenceKind kind_;

  DECLARE_RESPONSE_TABLE(ReferenceListDialog);
};

// The five lists: one class each, alike but for their kind.
template <ReferenceKind Kind>
class ReferenceListOf : public ReferenceListDialog {
 public:
  ReferenceListOf(TWindow* parent, int resourceId, HINSTANCE module = nullptr)
      : ReferenceListDialog(parent, resourceId, module, Kind) {}
};
using ImportDialog = ReferenceListOf<ReferenceKind::Import>;
using ExportDialog = ReferenceListOf<ReferenceKind::Export>;
using DataDialog = ReferenceListOf<ReferenceKind::Data>;
using MenuDialog = ReferenceListOf<ReferenceKind::Menu>;
using DilgDialog = ReferenceListOf<ReferenceKind::Dialog>;
