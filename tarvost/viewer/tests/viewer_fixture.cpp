/*
 * Drives the real application inside the test process: dialogs are answered by a script, keys are
 * posted and the message queue is pumped by hand. SetUp prepares a scratch folder and removes the
 * settings file; Start then creates `app`, which the window and listing helpers dereference, so a
 * test calls it first. Opening a listing runs the real open command with its analysis replaced by
 * one that writes numbered lines. PrinterTest adds a printer whose output file is counted and then
 * deleted, so that counts do not add up.
 */
#include "viewer_fixture.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "listing_store.h"
#include "sdi_dec_frame.h"
#include "statusba.h"
#include "gadgetwi.h"
#include "kesdrun_window.h"
#include "win_test_printer.h"

namespace {

std::string SettingsPath() {
  char dir[MAX_PATH];
  ::GetWindowsDirectoryA(dir, MAX_PATH);
  return std::string(dir) + "\\kolbrin.ini";
}

}  // namespace

void ViewerTest::SetUp() {
  ::DeleteFileA(SettingsPath().c_str());
  static int serial = 0;
  scratch_ = std::make_unique<TestFolder>("tvv" + std::to_string(::GetCurrentProcessId()) +
                                             "_" + std::to_string(++serial));
  folder = scratch_->path;
  BYTE keys[256] = {};
  ::SetKeyboardState(keys);
}

void ViewerTest::TearDown() {
  watcher.Stop();
  app.reset();
  // Messages left in the thread's queue, a WM_QUIT among them, would otherwise reach the next
  // test's pump.
  MSG m;
  while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  // Goes after the application object, since Windows can refuse to delete a file that is still
  // open.
  scratch_.reset();
  ::DeleteFileA(SettingsPath().c_str());
}

void ViewerTest::Start(int cmdShow) {
  app = std::make_unique<kesdrunApp>();
  app->helpEngine = [this](HWND, const char*, UINT command, ULONG_PTR data) {
    helpCalls.push_back({command, data});
    return true;
  };
  kesdrunApp::nCmdShow = cmdShow;
  app->InitInstance();
  Pump();
}

void ViewerTest::Pump() {
  // The idle pass can post new messages, so quiet means an empty queue both before dispatching and
  // after idling. The 50 rounds bound the loop when messages keep coming.
  for (int round = 0; round < 50; ++round) {
    MSG m;
    bool any = ::PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    if (!app->PumpWaitingMessages()) return;
    app->IdleAction(0);
    if (!any && !::PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) break;
  }
}

HWND ViewerTest::Frame() const { return app->frame->Handle; }
HWND ViewerTest::Listing() const { return app->client->Handle; }
HWND ViewerTest::ToolBar() const { return app->speedBar->Handle; }
HWND ViewerTest::StatusBar() const { return app->statusBar->Handle; }

std::string ViewerTest::StatusText() const {
  char text[512] = "";
  ::SendMessageA(StatusBar(), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

std::string ViewerTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = folder + "\\" + name;
  WriteBytes(path, bytes);
  return path;
}

std::string ViewerTest::LineText(uint32_t i) {
  char text[64];
  std::snprintf(text, sizeof text, ":%08X 90                      nop ; line %u", 0x401000 + i, i);
  return text;
}

int WriteTestListing(kesdrunState& app, uint32_t lines) {
  CloseListingWorkFile(app);
  FreeLineArrays(app);
  if (!AllocateLineArrays(app, 1000000, nullptr)) return 0;
  if (!CreateListingWorkFile(app)) return 0;
  app.lineCount = 0;
  app.imageBase = 0x400000;
  app.codeRva = 0x1000;
  app.codeLength = 0x100000;
  app.codeFileOffset = 0x400;
  for (uint32_t i = 0; i < lines; ++i) {
    WriteListingLine(app, ViewerTest::LineText(i).c_str());
  }
  FlushListing(app);
  return 1;
}

void ViewerTest::OpenWithListing(const std::string& name, uint32_t lines) {
  OpenWith(name, [lines](kesdrunApp& a) { return WriteTestListing(a, lines); });
}

void ViewerTest::OpenWith(const std::string& name, std::function<int(kesdrunApp&)> analysis,
                          std::function<void()> laterBoxes) {
  std::string path = folder + "\\" + name;
  // A file the test has already written under this name keeps its contents.
  if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) WriteFile(name, {1, 2, 3});
  app->openAndAnalyse = std::move(analysis);
  // The expectation must be in place before CmFileOpen, because the command does not return until
  // its dialog is answered.
  watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(path));
  if (laterBoxes) laterBoxes();
  app->CmFileOpen();
  Pump();
}

int ViewerTest::RowY(uint32_t row) const {
  return static_cast<int>(row * app->stripHeight + app->stripHeight / 2);
}

int ViewerTest::ColumnX(uint32_t column) const {
  int w = app->screenTextMetrics.tmMaxCharWidth + app->screenTextMetrics.tmOverhang;
  return app->textX + static_cast<int>(column) * w;
}

void ViewerTest::Key(UINT key, bool shift) {
  BYTE keys[256] = {};
  // The high bit marks a key as held down. The state is cleared again after pumping so that Shift
  // does not leak into later keys.
  if (shift) keys[VK_SHIFT] = 0x80;
  ::SetKeyboardState(keys);
  ::PostMessageA(Listing(), WM_KEYDOWN, key, 0);
  Pump();
  BYTE none[256] = {};
  ::SetKeyboardState(none);
}

std::thread ViewerTest::ClickCancelWhenShown() {
  return std::thread([this] {
    // Polls every 5 ms, up to 6000 times. The click is posted, so this thread does not wait for
    // the window's thread to handle it.
    for (int waited = 0; waited < 30000; waited += 5) {
      HWND button = ::FindWindowExA(Listing(), nullptr, "Button", "Cancel Disassembly");
      if (button) {
        ::PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        return;
      }
      ::Sleep(5);
    }
  });
}

void PrinterTest::SetUp() {
  ViewerTest::SetUp();
  // TV_BINARY_DIR is "Z:/..."; the spooler wants the host's path.
  spoolFile = std::string(TV_BINARY_DIR) + "/tv_viewer_print.ps";
  std::string error;
  ASSERT_TRUE(InstallTestPrinter(spoolFile.substr(2), &error)) << error;
  ::DeleteFileA(spoolFile.c_str());
}

void PrinterTest::TearDown() {
  ::SetDefaultPrinterA(kTestPrinterName);
  ViewerTest::TearDown();
  ::DeleteFileA(spoolFile.c_str());
}

int PrinterTest::SpooledPages() {
  int pages = WaitForSpooledPages(spoolFile);
  ::DeleteFileA(spoolFile.c_str());
  return pages;
}
