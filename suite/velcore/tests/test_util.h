// Helpers of velcore's Windows tests: a fixture folder of this test process,
// files, and list boxes to receive rows.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "velcore.h"
#include "win_test_util.h"

// A folder under the temporary folder, unique to this process (and name);
// removed with everything in it at the end.
class FixtureFolder {
 public:
  explicit FixtureFolder(const std::string& name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "vc" + std::to_string(GetCurrentProcessId()) + name;
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~FixtureFolder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    SetCurrentDirectoryA(temp);  // a current folder cannot be removed
    RemoveFolderTree(path_);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

inline bool WriteText(const std::string& path, const std::string& text) {
  return WriteBytes(path, text.data(), text.size());
}

inline std::string FixtureModule(const std::string& file) {
  std::string path = std::string(VC_FIXTURE_DIR) + "/" + file;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

inline std::string ShortPath(const std::string& path) {
  char out[MAX_PATH] = {};
  GetShortPathNameA(path.c_str(), out, MAX_PATH);
  return out;
}

inline std::string Lower(std::string text) {
  CharLowerA(&text[0]);
  return text;
}

// An unsorted list box of this process (owner-drawn when asked).
class ListBox {
 public:
  explicit ListBox(DWORD extraStyle = 0) {
    handle_ = CreateWindowA("LISTBOX", "", WS_POPUP | LBS_NOTIFY | LBS_HASSTRINGS | extraStyle, 0, 0,
                            400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~ListBox() { DestroyWindow(handle_); }
  HWND handle() const { return handle_; }
  operator HWND() const { return handle_; }
  int Count() const { return static_cast<int>(SendMessageA(handle_, LB_GETCOUNT, 0, 0)); }
  std::string Text(int row) const {
    char text[1024] = {};
    SendMessageA(handle_, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
    return text;
  }
  DWORD Data(int row) const {
    return static_cast<DWORD>(SendMessageA(handle_, LB_GETITEMDATA, row, 0));
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> rows;
    for (int i = 0; i < Count(); ++i) rows.push_back(Text(i));
    return rows;
  }
  void Add(const std::string& text, DWORD data = 0) {
    LRESULT row = SendMessageA(handle_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(handle_, LB_SETITEMDATA, row, data);
  }

 private:
  HWND handle_;
};
