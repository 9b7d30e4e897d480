/*
 * Runs a Windows program from its first window to its exit code, alternating between queued
 * messages and idle passes. RunOneStep is the step shared by the main loop and the modal loops;
 * the latter nest on the call stack, with modal_ pointing at the innermost. A WM_QUIT taken by an
 * inner loop is posted again, so the loops around it end too.
 */
#include "applicat.h"

#include <cstring>

#include "framewin.h"
#include "window.h"

HINSTANCE TApplication::hInstance = nullptr;
int TApplication::nCmdShow = SW_SHOWNORMAL;
TApplication* TApplication::current_ = nullptr;

DEFINE_RESPONSE_TABLE1(TApplication, TEventHandler)
END_RESPONSE_TABLE;

TApplication::TApplication(const char* name) : name_(name ? name : "") {
  if (!hInstance) hInstance = ::GetModuleHandleA(nullptr);
  current_ = this;
}

TApplication::~TApplication() {
  // current_ is cleared only afterwards, so Current() still answers while the main window is being
  // deleted.
  delete mainWindow_;
  mainWindow_ = nullptr;
  if (current_ == this) current_ = nullptr;
}

void TApplication::InitMainWindow() { SetMainWindow(new TFrameWindow(nullptr, name_.c_str())); }

bool TApplication::CanClose() { return !mainWindow_ || mainWindow_->CanClose(); }

bool TApplication::ProcessAppMsg(MSG& msg) {
  if (accelerators_ && mainWindow_ && mainWindow_->Handle &&
      ::TranslateAcceleratorA(mainWindow_->Handle, accelerators_, &msg)) {
    return true;
  }
  // A modal dialog runs a loop of its own, so a dialog whose messages come
  // through here is a modeless one.
  HWND root = msg.hwnd ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  // Room for the six characters of the dialog class name, one more and the terminator: a longer
  // name is cut to seven characters and cannot compare equal.
  char cls[8] = "";
  return root && ::GetClassNameA(root, cls, sizeof cls) && std::strcmp(cls, "#32770") == 0 &&
         ::IsDialogMessageA(root, &msg);
}

bool TApplication::IdleAction(long idleCount) {
  return mainWindow_ && mainWindow_->Handle ? mainWindow_->IdleAction(idleCount) : false;
}

int TApplication::MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  if (!owner && mainWindow_) owner = mainWindow_->Handle;
  return ::MessageBoxA(owner, text, caption, type);
}

void TApplication::InitInstance() {
  InitMainWindow();
  if (!mainWindow_) throw xmsg("No main window");
  // Read after InitMainWindow, which supplies the window and its table id; a table already loaded
  // is kept.
  if (mainWindow_->Attr.AccelTable && !accelerators_) {
    accelerators_ = ::LoadAcceleratorsA(hInstance, MAKEINTRESOURCEA(mainWindow_->Attr.AccelTable));
  }
  if (!mainWindow_->Create()) throw xmsg("Cannot create the main window");
  mainWindow_->Show(nCmdShow);
  ::UpdateWindow(mainWindow_->Handle);
}

int TApplication::Run() {
  InitInstance();
  return MessageLoop();
}

bool TApplication::RunOneStep(long& idleCount, int* exitCode) {
  MSG msg;
  // Peeking returns at once on an empty queue, which gives the idle pass its turn.
  if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      *exitCode = static_cast<int>(msg.wParam);
      return false;
    }
    if (!ProcessAppMsg(msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    // Idle passes are numbered 0, 1, 2... until a message arrives or IdleAction wants no more;
    // then the count restarts at 0.
    idleCount = 0;
  } else if (!IdleAction(idleCount++)) {
    ::WaitMessage();
    idleCount = 0;
  }
  return true;
}

int TApplication::MessageLoop() {
  long idleCount = 0;
  int exitCode = 0;
  while (RunOneStep(idleCount, &exitCode)) {
  }
  return exitCode;
}

int TApplication::BeginModal(TWindow* owner) {
  ModalState state;
  ModalState* outer = modal_;
  modal_ = &state;
  HWND ownerHandle = owner ? owner->Handle : nullptr;
  // EnableWindow returns nonzero when the window was already disabled. Such an owner is not
  // enabled at the end, so a nested loop leaves it to the outer one.
  const bool disabled = ownerHandle && !::EnableWindow(ownerHandle, FALSE);
  long idleCount = 0;
  int exitCode = 0;
  while (!state.ended) {
    if (!RunOneStep(idleCount, &exitCode)) {
      ::PostQuitMessage(exitCode);
      state.result = IDCANCEL;
      break;
    }
  }
  // The owner may have been destroyed by a message handled in the loop.
  if (disabled && ::IsWindow(ownerHandle)) ::EnableWindow(ownerHandle, TRUE);
  // state lives in this call's frame, so modal_ must stop pointing at it before the return.
  modal_ = outer;
  return state.result;
}

void TApplication::EndModal(int result) {
  if (!modal_) return;
  // Only marks the loop; BeginModal returns once the current step has finished.
  modal_->ended = true;
  modal_->result = result;
  // Wakes the loop should it be waiting for a message.
  ::PostMessageA(nullptr, WM_NULL, 0, 0);
}

bool TApplication::PumpWaitingMessages() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (!ProcessAppMsg(msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  return true;
}
