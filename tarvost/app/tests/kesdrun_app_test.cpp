// The real application object under Wine: settings file in the Windows
// folder, the work file in the current folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "framewin.h"
#include "kesdrun_app.h"
#include "listing_store.h"
#include "win_test_util.h"

namespace {

// Runs real application objects to check their defaults, what they leave on disk at exit and where
// the frame first appears. The fixture deletes the settings file before and after each test, so no
// stored value reaches the next one. Tests of the exit build the application in an inner block and
// look at the files once its destructor has run. The last test runs the message loop, in which a
// timer callback records the frame in seen and posts the close that ends the run.
std::string SettingsPath() {
  char dir[MAX_PATH];
  ::GetWindowsDirectoryA(dir, MAX_PATH);
  return std::string(dir) + "\\kolbrin.ini";
}

class AppObject : public ::testing::Test {
 protected:
  void SetUp() override {
    ::DeleteFileA(SettingsPath().c_str());
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    scratch_ = std::make_unique<TestFolder>("tvapp" + std::to_string(::GetCurrentProcessId()));
    folder_ = scratch_->path;
  }
  void TearDown() override {
    scratch_.reset();
    ::DeleteFileA(SettingsPath().c_str());
  }
  std::unique_ptr<TestFolder> scratch_;
  std::string folder_;
};

TEST_F(AppObject, MissingSettingsFileGivesTheDefaults) {
  kesdrunApp app;
  EXPECT_EQ(app.fileFilterIndex, 1u);
  EXPECT_EQ(app.barRow, 0u);
  EXPECT_EQ(app.logFont.lfHeight, -11);
  EXPECT_EQ(app.logFont.lfWeight, 400);
  EXPECT_STREQ(app.logFont.lfFaceName, "Courier New");
  EXPECT_EQ(app.chooseFontData.lStructSize, 60u);
  EXPECT_EQ(app.chooseFontData.Flags, 195u);
  // The address is compared, not the contents, because the font dialog works on the LOGFONT that
  // this pointer names.
  EXPECT_EQ(app.chooseFontData.lpLogFont, &app.logFont);
  EXPECT_EQ(app.openFileData.Flags, 0x1006u);
  EXPECT_EQ(app.findData.FindWhat.size(), 81u);
  EXPECT_EQ(app.GetName(), "TARVOST");
  EXPECT_EQ(std::string(app.helpFilePath), folder_ + "\\Kolbrin.HLP");
  // Wine reports an NT-style version.
  EXPECT_EQ(app.isWindows9x, 0);
}

TEST_F(AppObject, TheBarRowStoredAtExitIsReadAtTheNextStart) {
  {
    kesdrunApp app;
    app.barRowSetting = 12;
  }
  // The default of -1 tells a missing key apart from a stored row, 0 included.
  EXPECT_EQ(::GetPrivateProfileIntA("HIGHLIGHTBAR", "POS", -1, "kolbrin.ini"), 12u);
  kesdrunApp next;
  EXPECT_EQ(next.barRow, 12u);
  EXPECT_EQ(next.lastBarRow, 12u);
}

TEST_F(AppObject, TheHiddenWorkFileIsRemovedAtExit) {
  std::string work = folder_ + "\\winsys";
  {
    kesdrunApp app;
    ASSERT_TRUE(AllocateLineArrays(app, 8000, nullptr));
    ASSERT_NE(CreateListingWorkFile(app), nullptr);
    EXPECT_EQ(std::string(app.workFilePath), work);
    WriteListingLine(app, "first line");
    WriteBlankListingLine(app);
    char line[256];
    // The result is the text's length without its null: "first line" has 10 characters.
    ASSERT_EQ(ReadListingLine(app, 0, line), 10);
    EXPECT_STREQ(line, "first line");
    DWORD attributes = ::GetFileAttributesA(work.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    // No one else may open it while the listing is shown.
    HANDLE other = ::CreateFileA(work.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    // The request above shares both reading and writing, so the refusal comes from how the
    // application holds the file.
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    // A handle opened by mistake is closed, or it could keep the file from being removed and make
    // the last check fail too.
    if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
  }
  EXPECT_EQ(::GetFileAttributesA(work.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(AppObject, AProjectsListingTextStaysAtExit) {
  std::string listing = folder_ + "\\prog.alf";
  // An empty file is enough, as only its existence is checked at the end.
  ASSERT_TRUE(WriteBytes(listing, "", 0));
  {
    kesdrunApp app;
    app.workFile = app.host->OpenFile(listing.c_str(), FileMode::ReadOnly);
    ASSERT_TRUE(app.workFile);
    lstrcpynA(app.workFilePath, listing.c_str(), sizeof app.workFilePath);
    // The fields are set by hand in place of opening a project. This flag marks the work file as a
    // project's listing text, which the exit must leave, unlike the hidden work file of the test
    // before.
    app.projectFlag = 1;
  }
  EXPECT_NE(::GetFileAttributesA(listing.c_str()), INVALID_FILE_ATTRIBUTES);
  ::DeleteFileA(listing.c_str());
}

}  // namespace

namespace {

// The frame as the callback saw it. It starts out zoomed and invisible, the opposite of what the
// test expects, so a callback that never ran cannot pass.
struct FrameSeen {
  RECT rect{};
  char caption[128] = {};
  bool zoomed = true;
  bool visible = false;
};
FrameSeen seen;
// A timer callback receives no pointer of the caller's, so the application reaches it through this
// variable, which must be set before Run.
kesdrunApp* running = nullptr;

// Killing the timer makes this run once. The close is posted, not sent, so the callback has
// returned before the frame handles it.
void CALLBACK LookAtFrameAndClose(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  HWND frame = running->GetMainWindow()->GetHandle();
  ::GetWindowRect(frame, &seen.rect);
  ::GetWindowTextA(frame, seen.caption, sizeof seen.caption);
  seen.zoomed = ::IsZoomed(frame) != FALSE;
  seen.visible = ::IsWindowVisible(frame) != FALSE;
  ::PostMessageA(frame, WM_CLOSE, 0, 0);
}

TEST_F(AppObject, RunsAFrameAtItsPlaceEvenWhenStartedMaximised) {
  kesdrunApp app;
  running = &app;
  kesdrunApp::nCmdShow = SW_SHOWMAXIMIZED;
  ::SetTimer(nullptr, 0, 50, LookAtFrameAndClose);
  // Run returns only after the frame has closed, so the timer is set beforehand and fires from
  // Run's own message loop.
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(seen.rect.left, 100);
  EXPECT_EQ(seen.rect.top, 100);
  EXPECT_EQ(seen.rect.right - seen.rect.left, 600);
  EXPECT_EQ(seen.rect.bottom - seen.rect.top, 400);
  EXPECT_FALSE(seen.zoomed);
  EXPECT_TRUE(seen.visible);
  EXPECT_STREQ(seen.caption, "Ondavi Tarvost Windows Program Disassembler (6.4)");
  running = nullptr;
}

}  // namespace
