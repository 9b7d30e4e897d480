// Running one of the suite's programs from a test, the way a person uses
// it: started as its own process, found by its window class, driven through
// its commands and read back through its windows (list-box rows are read
// with the wide messages, which carry text across processes), with the
// dialogs and message boxes it shows recorded and answered.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "win_dialog_watcher.h"
#include "win_test_util.h"

inline std::string Backslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

inline std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &text[0], size, nullptr, nullptr);
  text.resize(static_cast<size_t>(size) - 1);
  return text;
}

// The text of a window of another process (GetWindowText would give the
// text the window was created with). A busy program answers late.
inline std::string TextOf(HWND window) {
  WCHAR text[1024] = {};
  DWORD_PTR result;
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 30000, &result);
  return Narrow(text);
}

// A file that another process may still have open ("" when it cannot be read).
inline std::string ReadText(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string text;
  char block[4096];
  DWORD got = 0;
  while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) text.append(block, got);
  CloseHandle(file);
  return text;
}

// A text's lines without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

inline bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The command lines a stand-in program received, one per start (the
// stand-in appends them to its own path with ".log" added).
inline std::vector<std::string> Starts(const std::string& stub) { return Lines(ReadText(stub + ".log")); }

// One run of a program, found by its main window's class and its process.
class ProgramRun {
 public:
  explicit ProgramRun(const char* windowClass) : class_(windowClass) {}
  ~ProgramRun() {
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Starts the program with the rest of its command line and waits for its
  // visible window.
  bool Start(const std::string& exe, const std::string& arguments) {
    std::string line = "\"" + exe + "\"";
    if (!arguments.empty()) line += " " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    if (!CreateProcessA(exe.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_))
      return false;
    return WaitFor([this] {
      window = FindMain(process_.dwProcessId, class_);
      return window != nullptr;
    });
  }

  DWORD id() const { return process_.dwProcessId; }
  HWND Child(int id) const { return GetDlgItem(window, id); }
  int Count(int list = 351) const { return static_cast<int>(SendMessageW(Child(list), LB_GETCOUNT, 0, 0)); }
  std::string Row(int row, int list = 351) const {
    HWND box = Child(list);
    LRESULT length = SendMessageW(box, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length <= 0) return std::string();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(box, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&text[0]));
    return Narrow(text.c_str());
  }
  DWORD Data(int row, int list = 351) const {
    return static_cast<DWORD>(SendMessageW(Child(list), LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
  }
  std::vector<std::string> Rows(int list = 351) const {
    std::vector<std::string> rows;
    for (int i = 0; i < Count(list); ++i) rows.push_back(Row(i, list));
    return rows;
  }
  std::string Title() const { return TextOf(window); }
  std::string Caption() const { return TextOf(Child(350)); }

  // Runs a command and waits until the program has handled it (modal
  // dialogs it opens are answered by a watcher meanwhile).
  void Command(int id, LPARAM lParam = 0) const {
    DWORD_PTR result;
    SendMessageTimeoutW(window, WM_COMMAND, static_cast<WPARAM>(id), lParam, SMTO_NORMAL, 60000, &result);
  }
  void Post(int id) const { PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(id), 0); }
  void Select(int row) const { SendMessageW(Child(351), LB_SETCURSEL, static_cast<WPARAM>(row), 0); }
  void DoubleClick(int row) const {
    Select(row);
    Command(MAKEWPARAM(351, LBN_DBLCLK), reinterpret_cast<LPARAM>(Child(351)));
  }

  // Closes the window and waits for the program to end; its exit code.
  DWORD Close() {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return WaitForExit();
  }
  DWORD WaitForExit(int milliseconds = 30000) {
    if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0) return 0xFFFF;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

  // The visible main window of a class in a process (0: any process).
  static HWND FindMain(DWORD process, const std::string& windowClass) {
    Search search = {process, windowClass, nullptr};
    EnumWindows(Find, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  HWND window = nullptr;

 private:
  struct Search {
    DWORD process;
    std::string windowClass;
    HWND found;
  };
  static BOOL CALLBACK Find(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if ((!search->process || process == search->process) && name == search->windowClass &&
        IsWindowVisible(window)) {
      search->found = window;
      return FALSE;
    }
    return TRUE;
  }
  std::string class_;
  PROCESS_INFORMATION process_ = {};
};

// What a program's dialogs and boxes showed: captions and message texts.
struct Seen {
  std::mutex mutex;
  std::vector<std::string> captions, texts;
  void Add(HWND dialog) {
    std::lock_guard<std::mutex> lock(mutex);
    captions.push_back(TextOf(dialog));
    texts.push_back(TextOf(GetDlgItem(dialog, 0xFFFF)));
  }
  std::vector<std::string> Captions() {
    std::lock_guard<std::mutex> lock(mutex);
    return captions;
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(mutex);
    return texts;
  }
};

// The file-name box of a common file dialog.
inline HWND FileDialogNameBox(HWND dialog) {
  HWND name = GetDlgItem(dialog, 0x47C);
  return name ? name : GetDlgItem(dialog, 0x480);
}

// Types a path into a file dialog and presses the button.
inline void AnswerFileDialog(HWND dialog, const std::string& path, int button) {
  if (!path.empty())
    SendMessageA(FileDialogNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  PressButton(dialog, button);
}

// The file dialog's file-name text as the program filled it in.
inline std::string FileDialogName(HWND dialog) { return TextOf(FileDialogNameBox(dialog)); }

// The suite's settings in the registry, as the programs store them.
struct Value {
  bool present = false;
  DWORD type = 0;
  std::string bytes;
};

inline Value ReadValue(HKEY root, const std::string& key, const char* name) {
  Value value;
  HKEY handle;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return value;
  // The size as stored: a string read back may get a zero added.
  DWORD stored = 0;
  char data[1024];
  DWORD size = sizeof data;
  if (RegQueryValueExA(handle, name, nullptr, &value.type, nullptr, &stored) == ERROR_SUCCESS &&
      RegQueryValueExA(handle, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size) ==
          ERROR_SUCCESS) {
    value.present = true;
    value.bytes.assign(data, stored < size ? stored : size);
  }
  RegCloseKey(handle);
  return value;
}

// A string value stored without its terminating zero, as the programs do.
inline void WriteString(const std::string& key, const char* name, const std::string& text) {
  HKEY handle;
  RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
  RegCloseKey(handle);
}

// The number of values of a key (0xFFFFFFFF when there is no such key).
inline DWORD ValueCount(HKEY root, const std::string& key) {
  HKEY handle;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return 0xFFFFFFFF;
  DWORD values = 0;
  RegQueryInfoKeyA(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                   nullptr, nullptr);
  RegCloseKey(handle);
  return values;
}
