#include "dialog.h"

#include <cstdint>
#include <cstring>

#include "applicat.h"

TDialog::TDialog(TWindow* parent, int resourceId, HINSTANCE module)
    : TWindow(nullptr, nullptr), resourceId_(resourceId), module_(module) {
  // A dialog is owned by its parent window but is not its child object.
  Parent = parent;
}

HINSTANCE TDialog::Module() const { return module_ ? module_ : TApplication::hInstance; }

int TDialog::Execute() {
  modal_ = true;
  int result = static_cast<int>(::DialogBoxParamA(Module(), MAKEINTRESOURCEA(resourceId_),
                                                  Parent ? Parent->Handle : nullptr, DialogProc,
                                                  reinterpret_cast<LPARAM>(this)));
  modal_ = false;
  // The dialog's windows are gone; the objects stay for the next Execute.
  for (TWindow* child : children_) child->Handle = nullptr;
  Handle = nullptr;
  return result;
}

bool TDialog::Create() {
  if (Handle) return true;
  modal_ = false;
  ::CreateDialogParamA(Module(), MAKEINTRESOURCEA(resourceId_), Parent ? Parent->Handle : nullptr,
                       DialogProc, reinterpret_cast<LPARAM>(this));
  return Handle != nullptr;
}

bool TDialog::DialogFunction(UINT, WPARAM, LPARAM) { return false; }

INT_PTR CALLBACK TDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_INITDIALOG) {
    auto* self = dynamic_cast<TDialog*>(FromHandle(hwnd));
    return self && self->DialogFunction(msg, wParam, lParam) ? TRUE : FALSE;
  }
  auto* self = reinterpret_cast<TDialog*>(lParam);
  // From here on the dialog's messages reach WindowProc through the subclass.
  self->Attach(hwnd);
  self->defaultProc_ = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StdWndProc)));
  for (TWindow* child : std::vector<TWindow*>(self->children_)) child->Create();
  self->SetupWindow();
  return TRUE;
}

void TDialog::SetupWindow() { TransferData(TTransferDirection::Set); }

void TDialog::TransferData(TTransferDirection direction) {
  if (!transferBuffer_) return;
  auto* p = static_cast<uint8_t*>(transferBuffer_);
  for (TWindow* child : children_) {
    auto* control = dynamic_cast<TControl*>(child);
    if (control && control->TransferEnabled()) p += control->Transfer(p, direction);
  }
}

void TDialog::CmOk() {
  TransferData(TTransferDirection::Get);
  CloseWindow(IDOK);
}

void TDialog::CmCancel() { CloseWindow(IDCANCEL); }

void TDialog::CloseWindow(int result) {
  if (modal_) {
    ::EndDialog(Handle, result);
  } else if (Handle) {
    ::DestroyWindow(Handle);
  }
}

LRESULT TDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // OK and Cancel: a click, the Enter or Escape key, or closing the box.
  bool buttonCommand = msg == WM_COMMAND && (lParam == 0 || HIWORD(wParam) == BN_CLICKED);
  if (buttonCommand) {
    // A dialog's own table may answer its buttons (OK and Cancel too).
    if (const TResponseTableEntry* e = Find(TResponseTableEntry::Command, msg, LOWORD(wParam))) {
      return e->handler(this, wParam, lParam);
    }
    switch (LOWORD(wParam)) {
      case IDOK: CmOk(); return 0;
      case IDCANCEL: CmCancel(); return 0;
    }
  }
  if (const TResponseTableEntry* e = Find(TResponseTableEntry::Message, msg, 0)) {
    return e->handler(this, wParam, lParam);
  }
  if (msg == WM_NCDESTROY) {
    // The controls go with the dialog; their objects stay for the next
    // Create.
    for (TWindow* child : children_) child->Handle = nullptr;
  }
  return DefaultProcessing(msg, wParam, lParam);
}

TControl::TControl(TWindow* parent, int resourceId) : TWindow(parent, nullptr) {
  Attr.Id = resourceId;
}

bool TControl::Create() {
  // Bound to the dialog's item rather than created.
  if (!Handle && Parent && Parent->Handle) {
    HWND item = ::GetDlgItem(Parent->Handle, Attr.Id);
    if (item) Attach(item);
  }
  if (Handle) SetupWindow();
  return Handle != nullptr;
}

void TEdit::SetupWindow() {
  if (textLimit_) SendMessage(EM_LIMITTEXT, textLimit_ - 1);
}

namespace {
// Moves a window text of `limit` characters (with the terminating zero)
// between the control and the buffer; returns the bytes it uses.
size_t TransferText(HWND control, char* text, UINT limit, TTransferDirection direction) {
  if (control && limit) {
    if (direction == TTransferDirection::Get) {
      ::GetWindowTextA(control, text, static_cast<int>(limit));
    } else {
      std::string value(text, strnlen(text, limit - 1));
      ::SetWindowTextA(control, value.c_str());
    }
  }
  return limit;
}
}  // namespace

size_t TEdit::Transfer(void* buffer, TTransferDirection direction) {
  return TransferText(Handle, static_cast<char*>(buffer), textLimit_, direction);
}

size_t TCheckBox::Transfer(void* buffer, TTransferDirection direction) {
  uint16_t state;
  if (direction == TTransferDirection::Get) {
    state = static_cast<uint16_t>(Handle ? ::SendMessageA(Handle, BM_GETCHECK, 0, 0) : 0);
    std::memcpy(buffer, &state, sizeof state);
  } else {
    std::memcpy(&state, buffer, sizeof state);
    if (Handle) ::SendMessageA(Handle, BM_SETCHECK, state, 0);
  }
  return sizeof state;
}

bool TCheckBox::IsChecked() const {
  return Handle && ::SendMessageA(Handle, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

size_t TStatic::Transfer(void* buffer, TTransferDirection direction) {
  return TransferText(Handle, static_cast<char*>(buffer), textLimit_, direction);
}
