#include "commdial.h"

#include <cstring>

void TOpenSaveData::SetFilter(const char* filter) {
  filter_.clear();
  if (!filter) return;
  size_t n = std::strlen(filter);
  filter_.assign(filter, filter + n);
  for (char& c : filter_) {
    if (c == '|') c = '\0';
  }
  filter_.push_back('\0');
  filter_.push_back('\0');
}

TFindDialog::TFindDialog(TWindow* parent, TFindReplaceData& data)
    : TWindow(nullptr, nullptr), data_(data) {
  // Owned by the parent's window, but not a child object of it.
  Parent = parent;
}

bool TFindDialog::Create() {
  if (Handle) return true;
  // The flags that report an action are the dialog's answers, not requests.
  const DWORD answers = FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL | FR_DIALOGTERM;
  find_ = FINDREPLACEA{};
  find_.lStructSize = sizeof find_;
  find_.hwndOwner = Parent ? Parent->Handle : nullptr;
  find_.hInstance = nullptr;
  find_.Flags = data_.Flags & ~answers;
  find_.lpstrFindWhat = data_.FindWhat.data();
  find_.wFindWhatLen = static_cast<WORD>(data_.FindWhat.size());
  HWND dialog = ::FindTextA(&find_);
  if (!dialog) return false;
  // Found through its handle like any window of this layer; its own
  // procedure stays.
  Attach(dialog);
  ::ShowWindow(dialog, SW_SHOW);
  return true;
}

void TFindDialog::UpdateData(LPARAM param) {
  const auto* find = reinterpret_cast<const FINDREPLACEA*>(param);
  if (find != &find_) return;
  data_.Flags = find->Flags;
  if (find->Flags & FR_DIALOGTERM) Detach();
}
