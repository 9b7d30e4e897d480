// The reference lists and their commands: Imports, Exports, String Data,
// Menu and Dialog References.
#include "reference_lists.h"

#include <algorithm>
#include <string>

#include "kesdrun_app.h"
#include "modeless_display.h"
#include "sdi_dec_frame.h"
#include "tarvost_res.h"

namespace {

// Opens the five reference lists and turns a double-click in one of them into a search of the
// listing. ListOf hands out pointers to the application's own fields for a kind, so the dialog,
// the opener and the search share one state. OpenReferenceList creates and fills the window, Pick
// stores the entry's text and sets the picked flag, and the command's enabler later calls
// SearchPickedReference, which clears the flag and searches. Closing a list drops a waiting pick
// but keeps the dialog object, for which the next open creates a window again.
const ReferenceListInfo kListInfo[] = {
    {ReferenceKind::Import, IDD_IMPORTLIST, IDC_IMPORTLISTBOX, IDC_IMPORTCANCEL},
    {ReferenceKind::Export, IDD_EXPORTLIST, IDC_EXPORTLISTBOX, IDC_EXPORTCANCEL},
    {ReferenceKind::Data, IDD_DATALIST, IDC_DATALISTBOX, IDC_LISTCANCEL},
    {ReferenceKind::Menu, IDD_MENULIST, IDC_MENULISTBOX, IDC_LISTCANCEL},
    {ReferenceKind::Dialog, IDD_DIALOGLIST, IDC_DIALOGLISTBOX, IDC_LISTCANCEL},
};

ReferenceListDialog* MakeList(ReferenceKind kind, TWindow* parent) {
  const int id = ListInfoOf(kind).resourceId;
  switch (kind) {
    case ReferenceKind::Import: return new ImportDialog(parent, id);
    case ReferenceKind::Export: return new ExportDialog(parent, id);
    case ReferenceKind::Data: return new DataDialog(parent, id);
    case ReferenceKind::Menu: return new MenuDialog(parent, id);
    default: return new DilgDialog(parent, id);
  }
}

}  // namespace

const ReferenceListInfo& ListInfoOf(ReferenceKind kind) {
  for (const ReferenceListInfo& info : kListInfo) {
    if (info.kind == kind) return info;
  }
  // A kind without a row, such as ReferenceKind::None, gets the Import row, so the returned
  // reference is valid for any argument.
  return kListInfo[0];
}

DEFINE_RESPONSE_TABLE1(ReferenceListDialog, TDialog)
  EV_COMMAND(IDCANCEL, CmCancel),
  EV_COMMAND(IDOK, CmOk),
  EV_MESSAGE(WM_CLOSE, EvCloseMessage),
END_RESPONSE_TABLE;

ReferenceListDialog::ReferenceListDialog(TWindow* parent, int resourceId, HINSTANCE module,
                                         ReferenceKind kind)
    : TDialog(parent, resourceId, module), kind_(kind) {}

ReferenceListDialog::~ReferenceListDialog() {
  kesdrunApp::ListSlot list = App().ListOf(kind_);
  if (*list.list == this) *list.list = nullptr;
  *list.window = nullptr;
  *list.open = 0;
  *list.picked = 0;
}

kesdrunApp& ReferenceListDialog::App() const {
  // A cast to a reference throws std::bad_cast when the application is of another class, so
  // callers need no null test.
  return dynamic_cast<kesdrunApp&>(*GetApplication());
}

void ReferenceListDialog::CmOk() { Close(); }
void ReferenceListDialog::CmCancel() { Close(); }
void ReferenceListDialog::EvClose() { Close(); }
// WM_CLOSE is answered here and not passed on, so the close box takes the same path through Close
// as the two buttons.
LRESULT ReferenceListDialog::EvCloseMessage(WPARAM, LPARAM) {
  EvClose();
  return 0;
}

void ReferenceListDialog::Close() {
  // The slot's pointers lead into the application object, not into the dialog, so they can still
  // be written after CloseWindow.
  kesdrunApp::ListSlot list = App().ListOf(kind_);
  *list.picked = 0;
  CloseWindow(IDCANCEL);
  *list.open = 0;
  *list.window = nullptr;
}

bool ReferenceListDialog::DialogFunction(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only notifications from this kind's own list box are handled here; other messages, and list
  // box codes not named below, go to TDialog.
  if (msg == WM_COMMAND && LOWORD(wParam) == ListInfoOf(kind_).listBoxId) {
    switch (HIWORD(wParam)) {
      case LBN_DBLCLK:
        Pick();
        return true;
      case LBN_SELCHANGE:
      case LBN_SETFOCUS:
      case LBN_KILLFOCUS:
        return true;
    }
  }
  return TDialog::DialogFunction(msg, wParam, lParam);
}

void ReferenceListDialog::Pick() {
  HWND box = ::GetDlgItem(Handle, ListInfoOf(kind_).listBoxId);
  const LRESULT selected = ::SendMessageA(box, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL gives LB_ERR when no entry is selected, and then no pick is recorded.
  if (selected == LB_ERR) return;
  const LRESULT length = ::SendMessageA(box, LB_GETTEXTLEN, selected, 0);
  // LB_GETTEXTLEN does not count the terminating null, so the length must stay below the buffer
  // size. If the size were 256, an entry of 255 characters would be taken and one of 256 ignored.
  if (length == LB_ERR || length >= static_cast<LRESULT>(kesdrunApp::kPickTextSize)) return;
  kesdrunApp::ListSlot list = App().ListOf(kind_);
  ::SendMessageA(box, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(list.pickText));
  *list.picked = 1;
}

// The slot holds addresses of this object's fields, so a write through it changes the
// application's state at once. A kind without its own case gets the dialog references' fields.
kesdrunApp::ListSlot kesdrunApp::ListOf(ReferenceKind kind) {
  switch (kind) {
    case ReferenceKind::Import:
      return {&importList, &importDialog, &importDialogOpen, &importPicked, importPickText};
    case ReferenceKind::Export:
      return {&exportList, &exportDialog, &exportDialogOpen, &exportPicked, exportPickText};
    case ReferenceKind::Data:
      return {&dataList, &dataDialog, &dataDialogOpen, &dataPicked, dataPickText};
    case ReferenceKind::Menu:
      return {&menuList, &menuDialog, &menuDialogOpen, &menuPicked, menuPickText};
    default:
      return {&dilgList, &dilgDialog, &dilgDialogOpen, &dialogPicked, dialogPickText};
  }
}

void kesdrunApp::OpenReferenceList(ReferenceKind kind) {
  ListSlot list = ListOf(kind);
  // A list already open is only brought forward; its entries are not filled in again.
  if (*list.open && *list.window) {
    ::ShowWindow(*list.window, SW_SHOWNORMAL);
    ::SetActiveWindow(*list.window);
    return;
  }
  if (!*list.list) {
    *list.list = MakeList(kind, frame);
    // A new open destroys the list.
    const bool known = std::any_of(modelessWindows.begin(), modelessWindows.end(),
                                   [&](const ModelessWindow& m) { return m.window == list.list; });
    // Entries are recognised by the address of the slot's list pointer, not by the dialog it
    // holds. When a new dialog is later made for the same slot, its old entry still serves and no
    // second one is added.
    if (!known) modelessWindows.push_back({list.list, list.open});
  }
  // On failure the dialog object stays in its slot without being marked open, so the next command
  // tries Create on it again.
  if (!(*list.list)->Create()) return;
  *list.window = (*list.list)->Handle;
  (*list.list)->Show(SW_SHOW);
  *list.open = 1;
  // The list box went with the closed window, so it is filled after each creation.
  FillListBox(::GetDlgItem(*list.window, ListInfoOf(kind).listBoxId), ReferenceListEntries(*this, kind));
}

void kesdrunApp::SearchPickedReference(ReferenceKind kind) {
  ListSlot list = ListOf(kind);
  if (!*list.picked) return;
  // The pick is taken before the search: a box the search shows lets the
  // frame's menus run this enabler again.
  *list.picked = 0;
  // The search works on a copy, because another double-click during the search would overwrite
  // pickText.
  const std::string text = list.pickText;
  SearchReference(*this, kind, text.c_str(), searchUi);
}

void kesdrunApp::CmImports() { OpenReferenceList(ReferenceKind::Import); }
void kesdrunApp::CmExports() { OpenReferenceList(ReferenceKind::Export); }
void kesdrunApp::CmStringDataReferences() { OpenReferenceList(ReferenceKind::Data); }
void kesdrunApp::CmMenuReferences() { OpenReferenceList(ReferenceKind::Menu); }
void kesdrunApp::CmDialogReferences() { OpenReferenceList(ReferenceKind::Dialog); }

void kesdrunApp::CeImports(TCommandEnabler& ce) {
  ce.Enable(listingLoaded && importModuleCount > 0);
  // A waiting pick is searched whether or not the command has just been enabled; the enabler
  // serves as the regular moment for it.
  SearchPickedReference(ReferenceKind::Import);
}

void kesdrunApp::CeExports(TCommandEnabler& ce) {
  ce.Enable(listingLoaded && exportCount > 0);
  SearchPickedReference(ReferenceKind::Export);
}

void kesdrunApp::CeStringDataReferences(TCommandEnabler& ce) {
  ce.Enable(listingLoaded && stringRefCount > 0);
  SearchPickedReference(ReferenceKind::Data);
}

void kesdrunApp::CeMenuReferences(TCommandEnabler& ce) {
  ce.Enable(listingLoaded && menuRefFound);
  SearchPickedReference(ReferenceKind::Menu);
}

void kesdrunApp::CeDialogReferences(TCommandEnabler& ce) {
  ce.Enable(listingLoaded && dialogRefFound);
  SearchPickedReference(ReferenceKind::Dialog);
}
