// A thread that answers the dialogs and message boxes a window test makes
// its program show, by a script: each expectation names the caption of the
// next box and what to do with it, in order (win_dialog_watcher.h answers
// every box alike instead). Modal loops run on the test's thread; the
// script's thread only finds the box and sends it messages.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DialogScript {
 public:
  using Action = std::function<void(HWND dialog)>;

  DialogScript() = default;
  ~DialogScript() { Stop(); }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // The next box with this caption gets this action; boxes are taken in the
  // order expected. The watcher starts with the first expectation.
  void Expect(const std::string& caption, Action action);
  void Stop();
  // Captions of the boxes handled so far, and the message text of each
  // (the static 0xFFFF of a message box, empty otherwise).
  std::vector<std::string> Captions();
  std::vector<std::string> Texts();
  // True once every expected box was handled (waits up to half a minute).
  bool Done();

  // Actions.
  static Action Press(int buttonId);
  // Puts `path` in an open dialog's file-name field and presses OK.
  static Action ChooseFile(const std::string& path);

  // Helpers for actions.
  static std::string ItemText(HWND dialog, int id);
  static void SetItemText(HWND dialog, int id, const std::string& text);
  static void Click(HWND dialog, int id);

 private:
  struct Step {
    std::string caption;
    Action action;
  };
  void Run();
  HWND FindBox(const std::string& caption);

  std::mutex mutex_;
  std::deque<Step> steps_;
  std::vector<std::string> captions_, texts_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  DWORD process_ = ::GetCurrentProcessId();
};

// The client area of a window as 0x00RRGGBB pixels, row by row.
struct WindowPixels {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
WindowPixels ReadWindowPixels(HWND window);
constexpr uint32_t PixelRgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }
