// Answers the dialogs and message boxes that the code under test opens on
// the test's own thread: a watcher thread finds every new dialog window
// (class "#32770") of this process (or of another process, for programs the
// test runs) and hands it to a handler, which reads it and presses a button.
// Keeps modal loops from blocking a test.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

inline std::string WindowText(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The text of a message box (its static control 0xFFFF).
inline std::string MessageBoxText(HWND box) { return WindowText(GetDlgItem(box, 0xFFFF)); }

// Presses a button of a dialog as a click would.
inline void PressButton(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

struct DialogSearch {
  DWORD process;
  std::vector<HWND> found;
};

inline BOOL CALLBACK CollectDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<DialogSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char cls[32] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (process == search->process && std::string(cls) == "#32770" && IsWindowVisible(window))
    search->found.push_back(window);
  return TRUE;
}

// The visible dialog windows (class "#32770") of a process, top first.
inline std::vector<HWND> VisibleDialogs(DWORD process) {
  DialogSearch search{process, {}};
  EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class DialogWatcher {
 public:
  using Handler = std::function<void(HWND dialog)>;

  // By default every dialog is answered with OK and its caption recorded.
  // process: the process whose dialogs to answer (0: this one).
  explicit DialogWatcher(Handler handler = nullptr, DWORD process = 0)
      : handler_(handler ? std::move(handler) : [](HWND d) { PressButton(d, IDOK); }),
        process_(process ? process : GetCurrentProcessId()),
        thread_([this] { Run(); }) {}
  ~DialogWatcher() {
    stop_ = true;
    thread_.join();
  }
  DialogWatcher(const DialogWatcher&) = delete;
  DialogWatcher& operator=(const DialogWatcher&) = delete;

  // Captions of the dialogs seen so far, in order.
  std::vector<std::string> Captions() {
    std::lock_guard<std::mutex> lock(mutex_);
    return captions_;
  }

 private:
  void Run() {
    std::set<HWND> seen;
    while (!stop_) {
      for (HWND dialog : VisibleDialogs(process_)) {
        if (!seen.insert(dialog).second) continue;
        Sleep(50);  // let the dialog finish opening
        {
          std::lock_guard<std::mutex> lock(mutex_);
          captions_.push_back(WindowText(dialog));
        }
        handler_(dialog);
      }
      for (auto it = seen.begin(); it != seen.end();)
        it = IsWindow(*it) ? std::next(it) : seen.erase(it);
      Sleep(20);
    }
  }

  Handler handler_;
  DWORD process_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> captions_;
  std::thread thread_;
};
