// The 32-bit pass in tarvost's own window: while it lists, the progress bar
// and the Cancel Disassembly button stand in the listing window and the
// frame has no close or maximise box; a cancel confirmed with Yes leaves no
// listing; a pass that runs to its end leaves the listing the benchmark
// writes for the same file.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "kesdrun_app.h"
#include "listing_pass32.h"
#include "listing_store.h"
#include "pass_fixtures.h"
#include "win_test_util.h"
#include "viewer_fixture.h"

namespace {

using PassInTheWindow = ViewerTest;

TEST_F(PassInTheWindow, ACancelConfirmedWithYesLeavesNoListing) {
  Start();
  ASSERT_EQ(app->listingPass32, &DisassembleCode32);
  // Four megabytes of mov eax, imm32, taken as raw 32-bit code: long
  // enough to be cancelled while it runs.
  std::vector<uint8_t> code;
  for (int i = 0; i < 800000; ++i) code.insert(code.end(), {0xB8, 0x44, 0x33, 0x22, 0x11});
  WriteFile("big.bin", code);
  watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(folder + "\\big.bin"));
  watcher.Expect("Binary File Disassembler", DialogScript::Press(IDOK));
  LONG styleDuringPass = 0;
  bool barThere = false, buttonThere = false;
  watcher.Expect("Confirm Cancel", [&](HWND box) {
    // (The box disables its owner while it is up.)
    styleDuringPass = ::GetWindowLongA(Frame(), GWL_STYLE) & ~(WS_CLIPSIBLINGS | WS_DISABLED);
    barThere = ::FindWindowExA(Listing(), nullptr, "msctls_progress32", nullptr) != nullptr;
    buttonThere = ::FindWindowExA(Listing(), nullptr, "Button", "Cancel Disassembly") != nullptr;
    DialogScript::Click(box, IDYES);
  });
  // The user clicks Cancel Disassembly as soon as it is there.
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

TEST_F(PassInTheWindow, AListingToItsEndIsTheStoredOne) {
  Start();
  const std::string path = WriteFile("rich.exe", RichPeFile());
  watcher.Expect("Select File to Disassemble", DialogScript::ChooseFile(path));
  app->CmFileOpen();
  Pump();
  EXPECT_TRUE(watcher.Done());
  ASSERT_EQ(app->listingLoaded, 1);
  EXPECT_EQ(::GetWindowLongA(Frame(), GWL_STYLE) & ~WS_CLIPSIBLINGS, 0x12CF0003);
  EXPECT_FALSE(::FindWindowExA(Listing(), nullptr, "msctls_progress32", nullptr));
  EXPECT_FALSE(::FindWindowExA(Listing(), nullptr, "Button", "Cancel Disassembly"));
  // tarvost's work file, byte for byte the listing tarvost-bench writes.
  const uint32_t size = static_cast<uint32_t>(ListingWritePosition(*app));
  std::string work(size, '\0');
  ASSERT_EQ(ReadListingBytes(*app, 0, &work[0], size), size);
  const std::string stored = ReadWholeFile(std::string(TV_SOURCE_DIR) + "/tarvost/pass32/tests/listings/rich.exe.lst");
  ASSERT_FALSE(stored.empty());
  EXPECT_TRUE(work == stored) << "the work file differs from the stored listing";
  EXPECT_EQ(app->entryLineFound, 1);
}

}  // namespace
