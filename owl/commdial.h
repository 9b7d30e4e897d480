// Data blocks of the common dialogs, kept by their owner between uses.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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
