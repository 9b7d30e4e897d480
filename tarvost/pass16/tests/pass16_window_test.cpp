// The 16-bit pass in tarvost's own window: while it lists, the progress bar
// and the Cancel Disassembly button stand in the listing window and the
// frame has no close or maximise box; a cancel confirmed with Yes leaves no
// listing; an NE program listed to its end leaves the listing the
// benchmark writes for the same file.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <thread>
#include <vector>

#include "kesdrun_app.h"
#include "listing_pass16.h"
#include "listing_store.h"
#include "pass16_fixtures.h"
#include "viewer_fixture.h"
#include "win_test_util.h"

namespace {

// The Binary File Disassembler's "Check For 16 Bit Disassembly" box.
constexpr int kUse16Box = 22033;

using Pass16InTheWindow = ViewerTest;

TEST_F(Pass16InTheWindow, ACancelConfirmedWithYesLeavesNoListing) {
  Start();
  ASSERT_EQ(app->listingPass16, &DisassembleSegments16);
  // Four megabytes of mov ax, imm16, taken as raw 16-bit code: long
  // enough to be cancelled while it runs.
  std::vector<uint8_t> code;
  for (int i = 0; i < 1400000; ++i) code.insert(code.end(), {0xB8, 0x34, 0x12});
  WriteFile("big16.bin", code);
  watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(folder + "\\big16.bin"));
  watcher.Expect("Binary File Disassembler", [](HWND box) {
    ::CheckDlgButton(box, kUse16Box, BST_CHECKED);
    DialogScript::Click(box, IDOK);
  });
  LONG styleDuringPass = 0;
  bool barThere = false, buttonThere = false;
  watcher.Expect("Confirm Cancel", [&](HWND box) {
    styleDuringPass = ::GetWindowLongA(Frame(), GWL_STYLE) & ~(WS_CLIPSIBLINGS | WS_DISABLED);
    barThere = ::FindWindowExA(Listing(), nullptr, "msctls_progress32", nullptr) != nullptr;
    buttonThere = ::FindWindowExA(Listing(), nullptr, "Button", "Cancel Disassembly") != nullptr;
    DialogScript::Click(box, IDYES);
  });
  std::thread clicker = ClickCancelWhenShown();
  app->CmFileOpen();
  clicker.join();
  Pump();
  EXPECT_TRUE(watcher.Done());
  EXPECT_EQ(styleDuringPass, 0x12C60003);
  EXPECT_TRUE(barThere);
  EXPECT_TRUE(buttonThere);
  EXPECT_EQ(app->listingLoaded, 0);
  EXPECT_FALSE(app->inputFile);
  EXPECT_EQ(::GetWindowLongA(Frame(), GWL_STYLE) & ~WS_CLIPSIBLINGS, 0x12CF0003);
  EXPECT_FALSE(::FindWindowExA(Listing(), nullptr, "msctls_progress32", nullptr));
  EXPECT_FALSE(::FindWindowExA(Listing(), nullptr, "Button", "Cancel Disassembly"));
  EXPECT_EQ(StatusText(), "Disassembly Cancelled by User - Select a File for Disassembly");
}

TEST_F(Pass16InTheWindow, AListingToItsEndIsTheStoredOne) {
  Start();
  const std::string path = WriteFile("prog16.exe", Prog16File());
  watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(path));
  app->CmFileOpen();
  Pump();
  EXPECT_TRUE(watcher.Done());
  ASSERT_EQ(app->listingLoaded, 1);
  EXPECT_EQ(::GetWindowLongA(Frame(), GWL_STYLE) & ~WS_CLIPSIBLINGS, 0x12CF0003);
  EXPECT_FALSE(::FindWindowExA(Listing(), nullptr, "msctls_progress32", nullptr));
  EXPECT_FALSE(::FindWindowExA(Listing(), nullptr, "Button", "Cancel Disassembly"));
  const uint32_t size = static_cast<uint32_t>(ListingWritePosition(*app));
  std::string work(size, '\0');
  ASSERT_EQ(ReadListingBytes(*app, 0, &work[0], size), size);
  const std::string stored =
      ReadWholeFile(std::string(TV_SOURCE_DIR) + "/tarvost/pass16/tests/listings/prog16.exe.lst");
  ASSERT_FALSE(stored.empty());
  EXPECT_TRUE(work == stored) << "the work file differs from the stored listing";
  EXPECT_EQ(app->entryLineFound, 1);
}

}  // namespace
