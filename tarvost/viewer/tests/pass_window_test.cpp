// The window side of a listing pass: progress bar, Cancel Disassembly
// button, the confirmation, the frame's style, and what gets through.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "kesdrun_window.h"
#include "listing_store.h"
#include "pass_window.h"
#include "sdi_dec_frame.h"
#include "statusba.h"
#include "viewer_fixture.h"

namespace {

// Snapshot of the windows taken by FakePass while the pass is still running. The tests check it
// after OpenWith returns, when the bar and button no longer exist and could not be queried.
struct PassSeen {
  LONG style = 0;
  bool barThere = false, buttonThere = false;
  std::string barClass, buttonText;
  HWND barParent = nullptr, buttonParent = nullptr;
  RECT barRect{}, buttonRect{};
  PBRANGE range{};
  // Stays -1, outside the bar's 0 to 100, if the pass ends before its halfway step. With 3000
  // steps and a click at 40, step 1500 is never reached, so status stays empty too.
  int barPos = -1;
  std::string status;
  bool iconic = false;
};

HWND FrameOf(kesdrunApp& a) { return a.frame->Handle; }

// A pass over `steps` items of about a millisecond each; the user clicks
// Cancel at step `clickAt` (-1: never) and posts `frameMessage` to the
// frame at step 1.
int FakePass(kesdrunApp& a, PassSeen& seen, int steps, int clickAt, UINT frameMessage = 0,
             WPARAM frameWParam = 0) {
  WriteTestListing(a, 0);
  a.host->PassBegin();
  HWND frame = FrameOf(a);
  // Windows adds WS_CLIPSIBLINGS to top-level windows by itself, so the bit is masked out here and
  // in every later style check.
  seen.style = ::GetWindowLongA(frame, GWL_STYLE) & ~WS_CLIPSIBLINGS;
  // Both handles must be fetched after PassBegin; once a pass is cancelled these getters return
  // null.
  HWND bar = a.passWindow->ProgressBar(), button = a.passWindow->CancelButton();
  seen.barThere = ::IsWindow(bar) && ::IsWindowVisible(bar);
  seen.buttonThere = ::IsWindow(button) && ::IsWindowVisible(button);
  char text[64] = "";
  ::GetClassNameA(bar, text, sizeof text);
  seen.barClass = text;
  ::GetWindowTextA(button, text, sizeof text);
  seen.buttonText = text;
  seen.barParent = ::GetParent(bar);
  seen.buttonParent = ::GetParent(button);
  ::GetWindowRect(bar, &seen.barRect);
  ::GetWindowRect(button, &seen.buttonRect);
  ::SendMessageA(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&seen.range));
  for (int i = 0; i < steps; ++i) {
    WriteListingLine(a, ViewerTest::LineText(static_cast<uint32_t>(i)).c_str());
    if (i == 1 && frameMessage) ::PostMessageA(frame, frameMessage, frameWParam, 0);
    // Sampled at the last step, because a message posted at step 1 takes effect only when a later
    // PassPoll picks it up.
    if (i == steps - 1) seen.iconic = ::IsIconic(frame) != FALSE;
    // Posted, not sent: the click has to wait in the queue until PassPoll finds it, while a sent
    // message would reach the button directly.
    if (i == clickAt) ::PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // With 400 steps this is step 200, well after a click at step 40, so it also shows that
    // progress and status still work once the question was answered with No.
    if (i == steps / 2) {
      a.host->PassProgress(50);
      seen.barPos = static_cast<int>(::SendMessageA(bar, PBM_GETPOS, 0, 0));
      a.host->PassStatus("Disassembling File: prog.exe - Processing Line: 500");
      char status[128] = "";
      ::SendMessageA(a.statusBar->Handle, WM_GETTEXT, sizeof status,
                     reinterpret_cast<LPARAM>(status));
      seen.status = status;
    }
    // A confirmed cancel leaves at once with 0, skipping FlushListing and PassEnd. PassPoll has
    // already taken the pass windows down by then.
    if (a.host->PassPoll()) return 0;
    ::Sleep(1);
  }
  FlushListing(a);
  a.host->PassEnd();
  return 1;
}

using PassTest = ViewerTest;

TEST_F(PassTest, CancelConfirmedWithYesLeavesNoListing) {
  Start();
  PassSeen seen;
  OpenWith("prog.exe", [&](kesdrunApp& a) { return FakePass(a, seen, 3000, 40); },
           [&] { watcher.Expect("Confirm Cancel", DialogScript::Press(IDYES)); });
  EXPECT_TRUE(watcher.Done());
  // While it ran.
  EXPECT_EQ(seen.style, 0x12C60003);
  EXPECT_TRUE(seen.barThere);
  EXPECT_TRUE(seen.buttonThere);
  EXPECT_EQ(seen.barClass, "msctls_progress32");
  EXPECT_EQ(seen.buttonText, "Cancel Disassembly");
  EXPECT_EQ(seen.barParent, Listing());
  EXPECT_EQ(seen.buttonParent, Listing());
  EXPECT_EQ(seen.range.iLow, 0);
  EXPECT_EQ(seen.range.iHigh, 100);
  // These sizes are read after the pass but compared with rectangles taken during it, so the frame
  // must not be resized in between.
  RECT listing, frameClient;
  ::GetClientRect(Listing(), &listing);
  ::GetClientRect(Frame(), &frameClient);
  POINT origin{0, 0};
  ::ClientToScreen(Listing(), &origin);
  EXPECT_EQ(seen.barRect.left, origin.x);
  EXPECT_EQ(seen.barRect.top, origin.y);
  EXPECT_EQ(seen.barRect.right - seen.barRect.left, listing.right);
  EXPECT_EQ(seen.barRect.bottom - seen.barRect.top, 15);
  EXPECT_EQ(seen.buttonRect.right - seen.buttonRect.left, 150);
  EXPECT_EQ(seen.buttonRect.bottom - seen.buttonRect.top, 30);
  // The button is centred on the frame's client area, then moved 65 left and 65 down, yet measured
  // from the listing's origin. A client area 800 wide gives 400 - 75 - 65 = 260.
  EXPECT_EQ(seen.buttonRect.left - origin.x, frameClient.right / 2 - 75 - 65);
  EXPECT_EQ(seen.buttonRect.top - origin.y, frameClient.bottom / 2 - 15 + 65);
  // The question and what it left.
  ASSERT_EQ(watcher.Texts().size(), 2u);
  EXPECT_EQ(watcher.Texts()[1], "Cancel Disassembly?");
  EXPECT_EQ(app->listingLoaded, 0);
  EXPECT_FALSE(app->inputFile);
  EXPECT_EQ(::GetWindowLongA(Frame(), GWL_STYLE) & ~WS_CLIPSIBLINGS, 0x12CF0003);
  EXPECT_FALSE(app->passWindow->ProgressBar());
  EXPECT_FALSE(app->passWindow->CancelButton());
  // Searching the listing's children by class also catches a window that was left behind after its
  // handle had been cleared.
  EXPECT_FALSE(::FindWindowExA(Listing(), nullptr, "msctls_progress32", nullptr));
  EXPECT_FALSE(::FindWindowExA(Listing(), nullptr, "Button", nullptr));
  EXPECT_EQ(StatusText(), "Disassembly Cancelled by User - Select a File for Disassembly");
}

TEST_F(PassTest, CancelAnsweredWithNoGoesOnToTheEnd) {
  Start();
  PassSeen seen;
  OpenWith("prog.exe", [&](kesdrunApp& a) { return FakePass(a, seen, 400, 40); },
           [&] { watcher.Expect("Confirm Cancel", DialogScript::Press(IDNO)); });
  EXPECT_TRUE(watcher.Done());
  EXPECT_EQ(app->listingLoaded, 1);
  EXPECT_EQ(app->lineCount, 400u);
  EXPECT_EQ(seen.barPos, 50);
  EXPECT_EQ(seen.status, "Disassembling File: prog.exe - Processing Line: 500");
  EXPECT_EQ(::GetWindowLongA(Frame(), GWL_STYLE) & ~WS_CLIPSIBLINGS, 0x12CF0003);
  EXPECT_FALSE(::FindWindowExA(Listing(), nullptr, "msctls_progress32", nullptr));
  EXPECT_TRUE(::IsWindowEnabled(Frame()));
}

TEST_F(PassTest, OtherMessagesOfTheFrameAreDroppedWhileThePassRuns) {
  Start();
  PassSeen seen;
  // A close request during the pass is not carried out.
  OpenWith("prog.exe", [&](kesdrunApp& a) { return FakePass(a, seen, 200, -1, WM_CLOSE); });
  EXPECT_TRUE(::IsWindow(Frame()));
  EXPECT_EQ(app->listingLoaded, 1);
  EXPECT_EQ(app->lineCount, 200u);
}

TEST_F(PassTest, TheFrameCanBeMinimisedWhileThePassRuns) {
  Start();
  PassSeen seen;
  OpenWith("prog.exe", [&](kesdrunApp& a) {
    return FakePass(a, seen, 200, -1, WM_SYSCOMMAND, SC_MINIMIZE);
  });
  EXPECT_TRUE(seen.iconic);
  EXPECT_EQ(app->listingLoaded, 1);
}

// At file scope because Ticks is a plain function, called through the tickCount pointer, and
// cannot capture a local of the test.
DWORD ticks = 0;
DWORD WINAPI Ticks() { return ticks; }

TEST_F(PassTest, TheQueueIsLookedAtOnlyEveryTenMilliseconds) {
  Start();
  app->passWindow->tickCount = Ticks;  // time passes only as the test says
  ticks = 5000;
  app->host->PassBegin();
  HWND button = app->passWindow->CancelButton();
  // Must stop the test on null: PostMessageA with a null window posts to the thread's queue
  // instead.
  ASSERT_TRUE(button);
  EXPECT_FALSE(app->host->PassPoll());  // the first look
  ::PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  // One tick short of the interval, so this poll returns without touching the queue.
  ticks += PassWindow::kPollInterval - 1;
  EXPECT_FALSE(app->host->PassPoll());
  MSG m;
  // PM_NOREMOVE proves the click is still waiting and leaves it there for the next poll.
  EXPECT_TRUE(::PeekMessageA(&m, button, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE));
  // Now exactly one interval after the look at 5000. The skipped poll must not restart the
  // interval, or this one would be skipped as well.
  ticks += 1;
  // Set up before the poll, since the question opens and is answered inside PassPoll.
  watcher.Expect("Confirm Cancel", DialogScript::Press(IDYES));
  EXPECT_TRUE(app->host->PassPoll());
  EXPECT_FALSE(::IsWindow(button));
  app->host->PassEnd();  // after a cancel it has nothing left to do
  EXPECT_EQ(::GetWindowLongA(Frame(), GWL_STYLE) & ~WS_CLIPSIBLINGS, 0x12CF0003);
}

}  // namespace
