// The window side of a listing pass: while it runs, the frame has no
// system menu and no maximise box, a progress bar runs along the top of the
// listing window and a "Cancel Disassembly" button stands in it. Between
// steps the pass lets the button's and the frame's messages through: at
// most one of each, and only when 10 ms have passed since the last look
// (a look at the queue is costly under some systems).
#pragma once

#include <windows.h>

#include "win32_host.h"

struct ViewerState;

class PassWindow : public PassUi {
 public:
  explicit PassWindow(ViewerState& view) : view_(view) {}
  ~PassWindow() override;
  void Begin() override;
  void Progress(unsigned percent) override;
  bool Poll() override;
  void Status(const char* text) override;
  void End() override;
  void NewBar() override;
  void EndBar() override;

  HWND ProgressBar() const { return bar_; }
  HWND CancelButton() const { return button_; }

  static constexpr DWORD kStyleDuringPass = 0x12C60003;
  // The frame's own style (it is built with it), restored after a pass.
  static constexpr DWORD kFrameStyle = 0x12CF0003;
  static constexpr DWORD kPollInterval = 10;  // milliseconds
  // The clock the looks are timed by (a test puts its own).
  DWORD(WINAPI* tickCount)() = ::GetTickCount;

 private:
  HWND Frame() const;
  HWND Listing() const;
  void RestoreFrame();
  void CreateBar();
  bool ConfirmCancel();
  void HandleFrameMessage();

  ViewerState& view_;
  HWND bar_ = nullptr;
  HWND button_ = nullptr;
  DWORD lastPoll_ = 0;
  bool running_ = false;
};
