// A running tarvost in the test's own process: the real application object
// with its frame created and shown, a private folder as the current
// directory, no settings file, and the help engine replaced by a recorder.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kesdrun_app.h"
#include "win_dialog_script.h"
#include "win_test_util.h"

struct HelpCall {
  UINT command;
  ULONG_PTR data;
};

class ViewerTest : public ::testing::Test {
 public:
  // Line i of the test listings: a code line with an address.
  static std::string LineText(uint32_t i);

 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program (InitInstance) with the given show command.
  void Start(int cmdShow = SW_SHOWNORMAL);
  // Dispatches what is queued and runs the idle pass, until all is quiet.
  void Pump();

  HWND Frame() const;
  HWND Listing() const;
  HWND ToolBar() const;
  HWND StatusBar() const;
  std::string StatusText() const;

  // Writes a file into the test folder and returns its full path.
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);
  // Opens `name` (a file in the test folder) through File > Open, the
  // dialog answered by the watcher; the analysis writes `lines` lines.
  void OpenWithListing(const std::string& name, uint32_t lines);
  // The same with an analysis of the test's own; `laterBoxes` adds the
  // expectations of the boxes that follow the file dialog.
  void OpenWith(const std::string& name, std::function<int(kesdrunApp&)> analysis,
                std::function<void()> laterBoxes = nullptr);
  // The middle of screen row `row` of the listing window.
  int RowY(uint32_t row) const;
  // The pixel x of column `column` of the listing text.
  int ColumnX(uint32_t column) const;
  // Sends a key to the listing window through the message loop.
  void Key(UINT key, bool shift = false);
  // A thread that clicks the listing's "Cancel Disassembly" button as soon
  // as a pass shows it, as a user would. It waits up to half a minute for
  // the button (the boxes before the pass take a while on a busy machine);
  // join it once the command has returned.
  std::thread ClickCancelWhenShown();

  std::unique_ptr<kesdrunApp> app;
  DialogScript watcher;
  std::vector<HelpCall> helpCalls;
  std::string folder;

 private:
  std::unique_ptr<TestFolder> scratch_;
};

// The analysis the open command runs in these tests: a listing of
// `lines` lines of LineText in a fresh work file.
int WriteTestListing(kesdrunState& app, uint32_t lines);

// The prefix's test printer (PostScript, A4 at 300 dpi) as the default
// printer; its jobs land in spoolFile.
class PrinterTest : public ViewerTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Pages of the job spooled last (after waiting for the spooler), 0 when
  // none came.
  int SpooledPages();

  std::string spoolFile;  // as this side sees it
};
