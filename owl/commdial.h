// Data blocks of the common dialogs, kept by their owner between uses,
// and the system's modeless find dialog.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

#include "window.h"

// Open and save dialogs: flags, filter ("text|pattern|" pairs), chosen
// file name, filter index and initial folder.
class TOpenSaveData {
 public:
  TOpenSaveData() = default;
  TOpenSaveData(DWORD flags, const char* filter) : Flags(flags) { SetFilter(filter); }
  // Takes a filter written with "|" separators.
  void SetFilter(const char* filter);
  // The filter in the platform's form: pairs separated by NUL, two NULs at the end.
  const char* FilterForDialog() const { return filter_.empty() ? nullptr : filter_.data(); }

  DWORD Flags = 0;
  int FilterIndex = 1;
  char FileName[MAX_PATH] = {};
  std::string InitialDir;

 private:
  std::vector<char> filter_;
};

// The find dialog: flags and the text to find.
class TFindReplaceData {
 public:
  explicit TFindReplaceData(DWORD flags = 0, int findCapacity = 81)
      : Flags(flags), FindWhat(findCapacity, '\0') {}
  DWORD Flags;
  std::vector<char> FindWhat;
};

// The system's modeless find dialog over a TFindReplaceData. It tells its
// owner (the parent window) about each Find Next and about its closing
// through the registered message "commdlg_FindReplace"; the owner passes
// the message's parameter to UpdateData and then reads the flags and the
// text from the data. The text buffer of the data must stay in place while
// the dialog is open.
class TFindDialog : public TWindow {
 public:
  TFindDialog(TWindow* parent, TFindReplaceData& data);
  // Creates and shows the dialog; true when it exists.
  bool Create() override;
  // Takes the flags of the message. When they say the dialog closes
  // (FR_DIALOGTERM), the object lets go of the window, which destroys
  // itself.
  void UpdateData(LPARAM param);

 private:
  TFindReplaceData& data_;
  FINDREPLACEA find_ = {};
};
