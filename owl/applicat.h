// TApplication: the program's one application object. Run() builds and
// shows the main window (InitInstance, which calls InitMainWindow) and runs
// the message loop: every message passes ProcessAppMsg first; when the
// queue is empty the idle pass runs (command enablers of the tool bars).
#pragma once

#include <windows.h>

#include <string>

#include "eventhan.h"
#include "except.h"

class TFrameWindow;
class TWindow;

class TApplication : public TEventHandler {
 public:
  explicit TApplication(const char* name);
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // InitInstance, then the message loop. Returns the exit code that WM_QUIT
  // carried.
  virtual int Run();
  // Builds the main window (InitMainWindow), creates it and shows it with
  // nCmdShow.
  virtual void InitInstance();
  virtual void InitMainWindow();
  virtual bool CanClose();
  // Sees every message first; true means it was handled here. The base
  // translates the main window's accelerators, then lets a modeless dialog
  // take the keys meant for it (Tab, Enter, Escape...).
  virtual bool ProcessAppMsg(MSG& msg);
  // The idle pass: true while more idle work is wanted.
  virtual bool IdleAction(long idleCount);

  void SetMainWindow(TFrameWindow* window) { mainWindow_ = window; }
  TFrameWindow* GetMainWindow() const { return mainWindow_; }
  const std::string& GetName() const { return name_; }
  // A message box owned by `owner` (the main window when null).
  int MessageBox(HWND owner, const char* text, const char* caption, UINT type = MB_OK);
  // Dispatches every waiting message; false when WM_QUIT was seen (it is
  // posted again for the main loop).
  bool PumpWaitingMessages();
  // A message loop of its own (messages pass ProcessAppMsg, the idle pass
  // runs) until EndModal; `owner`, when given, is disabled meanwhile. A
  // WM_QUIT ends the loop with IDCANCEL and is posted again. Returns the
  // value given to EndModal.
  int BeginModal(TWindow* owner);
  // Ends the innermost BeginModal with `result`.
  void EndModal(int result);
  // A BeginModal loop runs and has not been ended.
  bool InModal() const { return modal_ && !modal_->ended; }

  static TApplication* Current() { return current_; }
  static HINSTANCE hInstance;
  static int nCmdShow;

 protected:
  int MessageLoop();
  // Takes one message or runs the idle pass; false when WM_QUIT came (its
  // code in *exitCode).
  bool RunOneStep(long& idleCount, int* exitCode);
  HACCEL accelerators_ = nullptr;

 private:
  std::string name_;
  TFrameWindow* mainWindow_ = nullptr;
  struct ModalState {
    bool ended = false;
    int result = 0;
  };
  ModalState* modal_ = nullptr;
  static TApplication* current_;

  DECLARE_RESPONSE_TABLE(TApplication);
};

// The program's entry, called by WinMain.
int OwlMain(int argc, char* argv[]);
