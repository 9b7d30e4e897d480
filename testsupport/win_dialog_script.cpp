/*
 * Runs a queue of caption and action pairs against the dialogs of this process, and copies a
 * window's pixels for comparison. The test's thread adds steps while a worker thread polls for the
 * box named by the front step, records it, runs the action and waits for the box to go before
 * removing the step. One mutex guards the queue and the recorded texts. Expect and Stop both
 * handle the thread object without that lock, so call them from one thread.
 */
#include "win_dialog_script.h"

#include <chrono>

#include "win_dialog_watcher.h"

namespace {
// How long, in milliseconds, a box may take to close once answered.
constexpr int kPatience = 30000;
}  // namespace

void DialogScript::Expect(const std::string& caption, Action action) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    steps_.push_back({caption, std::move(action)});
  }
  // The worker starts once and idles when the queue is empty. Stop is final because stop_ is never
  // reset, so add steps before it.
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void DialogScript::Stop() {
  stop_ = true;
  // The worker checks stop_ only between steps, so this may wait for a running action and for its
  // box to close. A second call finds nothing to join, which lets the destructor follow an
  // explicit Stop.
  if (thread_.joinable()) thread_.join();
}

std::vector<std::string> DialogScript::Captions() {
  std::lock_guard<std::mutex> lock(mutex_);
  return captions_;
}

std::vector<std::string> DialogScript::Texts() {
  std::lock_guard<std::mutex> lock(mutex_);
  return texts_;
}

// With nothing queued this returns true at once. Otherwise it tries 30000 / 20 = 1500 times,
// releasing the lock before each sleep so the worker can remove steps.
bool DialogScript::Done() {
  // The last box may just have closed; the watcher notices within 20 ms on
  // an idle machine, later on a busy one.
  for (int i = 0; i < kPatience / 20; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (steps_.empty()) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

HWND DialogScript::FindBox(const std::string& caption) {
  for (HWND dialog : VisibleDialogs(process_)) {
    // The whole caption must match; if several boxes share it, the topmost wins.
    if (WindowText(dialog) == caption) return dialog;
  }
  return nullptr;
}

void DialogScript::Run() {
  while (!stop_) {
    Step step;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (steps_.empty()) {
        // An empty caption means no step is waiting, so an expected caption must not be empty.
        step.caption.clear();
      } else {
        // Copied, not removed: the step stays queued while it is being handled, so Done cannot
        // report true too early.
        step = steps_.front();
      }
    }
    HWND box = step.caption.empty() ? nullptr : FindBox(step.caption);
    if (!box) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    // Let the box finish its own start-up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Recorded before the action, which may close the box and take its text with it.
      captions_.push_back(step.caption);
      texts_.push_back(ItemText(box, 0xFFFF));
    }
    // Runs without the lock, so an action may itself call Expect or Captions.
    step.action(box);
    // The next step must not find this box again.
    for (int i = 0; i < kPatience / 20 && ::IsWindow(box) && ::IsWindowVisible(box); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    steps_.pop_front();
  }
}

std::string DialogScript::ItemText(HWND dialog, int id) {
  HWND item = ::GetDlgItem(dialog, id);
  if (!item) return "";
  // Starts empty so that an unanswered request yields ""; longer texts are cut to 2047 characters.
  char text[2048] = "";
  ::SendMessageA(item, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

void DialogScript::SetItemText(HWND dialog, int id, const std::string& text) {
  HWND item = ::GetDlgItem(dialog, id);
  if (item) ::SendMessageA(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void DialogScript::Click(HWND dialog, int id) { PressButton(dialog, id); }

DialogScript::Action DialogScript::Press(int buttonId) {
  // The id is captured by value because the action runs later, on the worker thread.
  return [buttonId](HWND dialog) { Click(dialog, buttonId); };
}

DialogScript::Action DialogScript::ChooseFile(const std::string& path) {
  return [path](HWND dialog) {
    // The file-name field: edit 0x480, or combo box 0x47C (which passes
    // the text to its edit).
    HWND field = ::GetDlgItem(dialog, 0x480);
    if (!field) field = ::GetDlgItem(dialog, 0x47C);
    if (field) ::SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    // The path was sent, which waits for the field to take it, so it is in place before the posted
    // OK is handled.
    Click(dialog, IDOK);
  };
}

WindowPixels ReadWindowPixels(HWND window) {
  WindowPixels out;
  RECT r;
  ::GetClientRect(window, &r);
  // A client rectangle starts at 0,0, so right and bottom are its width and height.
  out.width = r.right;
  out.height = r.bottom;
  if (out.width <= 0 || out.height <= 0) return out;
  HDC dc = ::GetDC(window);
  HDC mem = ::CreateCompatibleDC(dc);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = out.width;
  // A positive height would store the bottom row first and turn the image upside down.
  bi.bmiHeader.biHeight = -out.height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  // At 32 bits a row needs no padding, so the pixels can be copied below as one continuous run.
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(mem, dib);
  ::BitBlt(mem, 0, 0, out.width, out.height, dc, 0, 0, SRCCOPY);
  ::GdiFlush();
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  const auto* p = static_cast<const uint32_t*>(bits);
  // The mask drops the unused top byte so that values compare equal to PixelRgb: 255, 128, 0 reads
  // as 0xFF8000.
  for (size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = p[i] & 0xFFFFFF;
  ::SelectObject(mem, old);
  ::DeleteObject(dib);
  ::DeleteDC(mem);
  ::ReleaseDC(window, dc);
  return out;
}
