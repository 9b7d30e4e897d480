// Find Text and Find Next in a running tarvost: the find dialog, F3, the
// tool bar's Find Next, the keys of the dialog, and cancelling a search.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "listing_store.h"
#include "search_fixture.h"

namespace {

// Presses the temporary "Cancel Find Next" button the moment a search
// makes it (the press waits in the queue for the search's poll), and
// notes the button's place and whether the watched windows were visible.
class CancelButtonPresser {
 public:
  explicit CancelButtonPresser(std::vector<HWND> watched = {}) : watched_(std::move(watched)) {
    current_ = this;
    hook_ = ::SetWindowsHookExA(WH_CBT, Hook, nullptr, ::GetCurrentThreadId());
  }
  ~CancelButtonPresser() {
    ::UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }

  int presses = 0;
  CREATESTRUCTA button = {};
  HWND parent = nullptr;
  std::vector<bool> visibleAtPress;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && current_) {
      const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
      if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName) &&
          std::strcmp(cs->lpszName, "Cancel Find Next") == 0) {
        CancelButtonPresser& p = *current_;
        ++p.presses;
        p.button = *cs;
        p.parent = cs->hwndParent;
        for (HWND w : p.watched_) p.visibleAtPress.push_back(::IsWindowVisible(w) != FALSE);
        ::PostMessageA(reinterpret_cast<HWND>(wParam), WM_LBUTTONDOWN, MK_LBUTTON, 0);
      }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }

  std::vector<HWND> watched_;
  HHOOK hook_ = nullptr;
  static CancelButtonPresser* current_;
};
CancelButtonPresser* CancelButtonPresser::current_ = nullptr;

TEST_F(SearchTest, TheDialogFindsTheEndOfTheListingAndSearchesBackwards) {
  Start();
  OpenModule();
  app->CmFindText();
  Pump();
  ASSERT_NE(FindDialog(), nullptr);
  EXPECT_EQ(::GetWindow(FindDialog(), GW_OWNER), Frame());
  // Whole-word matching is not offered.
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(FindDialog(), 0x410)));

  const std::vector<uint32_t> end = BenchLines(":FFFFFFFF    End Of Listing");
  ASSERT_EQ(end.size(), 1u);
  FindNextInDialog("End Of Listing");
  EXPECT_EQ(FindCaption(), "Text Found on Line: " + std::to_string(end[0]));
  ASSERT_EQ(HitLine(), end[0]);
  EXPECT_EQ(app->lineMarkers[end[0]], ((13 + 14 - 1) << 8) | 13);
  EXPECT_NE(app->lineEntries[end[0]] & kLineFound, 0u);
  // The hit lies in the last screen: it is shown, low on the screen.
  EXPECT_LE(app->topLine, end[0]);
  EXPECT_LT(end[0], app->topLine + app->rowsOnScreen);

  // Backwards from the bar, with and without match case.
  const uint32_t bar = app->topLine + app->barRow;
  std::vector<uint32_t> notes = BenchLines("* Reference To: HeapFree");
  ASSERT_GE(notes.size(), 2u);
  while (notes.back() >= bar) notes.pop_back();
  Check(FindDialog(), kFindUp);
  Check(FindDialog(), kMatchCase);
  FindNextInDialog("reference to: heapfree");
  EXPECT_EQ(FindCaption(), " Text {reference to: heapfree} Not Found");
  Check(FindDialog(), kMatchCase);
  FindNextInDialog("reference to: heapfree");
  EXPECT_EQ(HitLine(), notes.back());
  EXPECT_EQ(app->searchDown, 0);
  EXPECT_EQ(app->topLine + app->barRow, notes.back());
  FindNextInDialog("reference to: heapfree");
  EXPECT_EQ(HitLine(), notes[notes.size() - 2]);
  EXPECT_EQ(FindCaption(), "Text Found on Line: " + std::to_string(notes[notes.size() - 2]));
}

// Window rectangles on the screen.
RECT ScreenRect(HWND window) {
  RECT r;
  ::GetWindowRect(window, &r);
  return r;
}
bool Overlap(const RECT& a, const RECT& b) {
  RECT both;
  return ::IntersectRect(&both, &a, &b) != FALSE;
}
// Moves a window so that its top left is at (x, y).
void MoveTo(HWND window, int x, int y) {
  ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TEST_F(SearchTest, TheFindDialogAndTheListsMoveClearOfTheHitsLine) {
  Start();
  OpenModule();
  app->CmFindText();
  app->CmImports();
  Pump();
  // The screen row of a listing line.
  auto row = [this](uint32_t line) {
    EXPECT_GE(line, app->topLine);
    RECT client;
    ::GetClientRect(Listing(), &client);
    POINT at{0, static_cast<LONG>((line - app->topLine) * app->stripHeight)};
    ::ClientToScreen(Listing(), &at);
    return RECT{at.x, at.y, at.x + client.right, at.y + static_cast<LONG>(app->stripHeight)};
  };
  RECT work;
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // Each window in turn over the row the hit goes to (the bar's), as when
  // it opens at the top left of the screen over a frame there.
  const std::vector<uint32_t> notes = BenchLines("* Reference To: HeapFree");
  ASSERT_GE(notes.size(), 2u);
  for (HWND window : {FindDialog(), List(ReferenceKind::Import)}) {
    const RECT bar = row(app->topLine + app->barRow);
    const RECT before = ScreenRect(window);
    MoveTo(window, bar.left + 20, bar.top - 10);
    ASSERT_TRUE(Overlap(ScreenRect(window), bar));
    if (window == FindDialog()) {
      FindNextInDialog("Reference To: HeapFree");
    } else {
      DoubleClick(ReferenceKind::Import, "HeapFree");
    }
    Pump();
    ASSERT_GE(HitLine(), 0);
    const RECT hit = row(static_cast<uint32_t>(HitLine())), after = ScreenRect(window);
    EXPECT_FALSE(Overlap(after, hit));
    // Moved up or down only, whole and on the screen.
    EXPECT_EQ(after.left, bar.left + 20);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_GE(after.top, work.top);
    EXPECT_LE(after.bottom, work.bottom);
  }
  // A window clear of the hit stays where it is.
  MoveTo(FindDialog(), work.right - 50, work.top);
  const RECT away = ScreenRect(FindDialog());
  FindNextInDialog("Reference To: HeapFree");
  Pump();
  const RECT stayed = ScreenRect(FindDialog());
  EXPECT_TRUE(::EqualRect(&away, &stayed));
}

TEST_F(SearchTest, F3AndTheToolBarRepeatTheSearchAfterTheDialogCloses) {
  Start();
  OpenModule();
  const std::vector<uint32_t> notes = BenchLines("* Reference To: HeapFree");
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_FALSE(ButtonEnabled(CM_FINDNEXTBUTTON));
  app->CmFindText();
  FindNextInDialog("Reference To: HeapFree");
  EXPECT_EQ(HitLine(), notes[0]);

  // Escape closes the dialog through the message loop; nothing is disabled.
  ::PostMessageA(::GetDlgItem(FindDialog(), kFindText), WM_KEYDOWN, VK_ESCAPE, 0);
  Pump();
  EXPECT_EQ(app->findDialog, nullptr);
  EXPECT_EQ(FindDialog(), nullptr);
  EXPECT_TRUE(ButtonEnabled(CM_FINDNEXTBUTTON));

  Key(VK_F3);
  EXPECT_EQ(HitLine(), notes[1]);
  EXPECT_EQ(app->topLine + app->barRow, notes[1]);

  // The tool-bar button leaves the search to the next idle pass.
  app->CmFindNextButton();
  EXPECT_EQ(app->findNextPending, 1);
  EXPECT_EQ(HitLine(), notes[1]);
  app->IdleAction(0);
  EXPECT_EQ(app->findNextPending, 0);
  EXPECT_EQ(HitLine(), notes[2]);

  // A miss with the dialog closed is a box.
  watcher.Expect("Find Next Message", DialogScript::Press(IDOK));
  Key(VK_F3);
  ASSERT_TRUE(watcher.Done());
  EXPECT_EQ(watcher.Texts().back(), " Text {Reference To: HeapFree} Not Found");
  EXPECT_EQ(app->lastSearchHit, 0u);

  // Find Text opens the dialog again.
  app->CmFindText();
  EXPECT_NE(FindDialog(), nullptr);
}

TEST_F(SearchTest, EnterAndTabWorkInTheDialog) {
  Start();
  OpenModule();
  app->CmFindText();
  Pump();
  HWND edit = ::GetDlgItem(FindDialog(), kFindText);
  ::SetWindowTextA(edit, "End Of Listing");
  ::SetActiveWindow(FindDialog());
  ::SetFocus(edit);
  ::PostMessageA(edit, WM_KEYDOWN, VK_TAB, 0);
  Pump();
  EXPECT_NE(::GetFocus(), edit);
  EXPECT_TRUE(::IsChild(FindDialog(), ::GetFocus()));
  ::SetFocus(edit);
  ::PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
  Pump();
  EXPECT_EQ(HitLine(), BenchLines(":FFFFFFFF    End Of Listing").at(0));
}

TEST_F(SearchTest, TheDialogsCancelButtonStopsALongSearch) {
  Start();
  OpenModule();
  app->CmFindText();
  Pump();
  const uint32_t top = app->topLine;
  // The press waits in the queue for the search's first look at the button.
  ::PostMessageA(::GetDlgItem(FindDialog(), IDCANCEL), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  FindNextInDialog("not in the listing");
  EXPECT_EQ(FindCaption(), " Search Cancelled by User");
  EXPECT_EQ(app->lastSearchHit, 0u);
  EXPECT_EQ(app->topLine, top);
  // The dialog stays open.
  Pump();
  EXPECT_TRUE(::IsWindowVisible(FindDialog()));
  FindNextInDialog("not in the listing");
  EXPECT_EQ(FindCaption(), " Text {not in the listing} Not Found");
}

TEST_F(SearchTest, TheTemporaryButtonCancelsASearchWhileTheListsStepAside) {
  Start();
  OpenModule();
  app->CmImports();
  app->CmExports();
  Pump();
  const std::vector<HWND> lists = {List(ReferenceKind::Import), List(ReferenceKind::Export)};
  app->CmFindText();
  FindNextInDialog("not in the listing");
  ::PostMessageA(::GetDlgItem(FindDialog(), kFindText), WM_KEYDOWN, VK_ESCAPE, 0);
  Pump();
  ASSERT_EQ(FindDialog(), nullptr);

  for (bool up : {false, true}) {
    SCOPED_TRACE(up ? "up" : "down");
    if (up) {
      app->findData.Flags &= ~static_cast<DWORD>(FR_DOWN);
      app->topLine = 2000;
    }
    CancelButtonPresser presser(lists);
    watcher.Expect("Find Next Message", DialogScript::Press(IDOK));
    Key(VK_F3);
    ASSERT_TRUE(watcher.Done());
    EXPECT_EQ(watcher.Texts().back(), " Search Cancelled by User");
    EXPECT_EQ(presser.presses, 1);
    EXPECT_EQ(presser.visibleAtPress, (std::vector<bool>{false, false}));
    for (HWND list : lists) EXPECT_TRUE(::IsWindowVisible(list));
    EXPECT_EQ(app->searchUi.TemporaryButton(), nullptr);
    // A 160 x 40 topmost button in the middle of the listing window.
    EXPECT_EQ(presser.parent, Listing());
    EXPECT_EQ(presser.button.cx, 160);
    EXPECT_EQ(presser.button.cy, 40);
    RECT client;
    ::GetClientRect(Frame(), &client);
    EXPECT_EQ(presser.button.x, client.right / 2 - 80);
    EXPECT_EQ(presser.button.y, client.bottom / 2 - 30);
    EXPECT_NE(presser.button.dwExStyle & WS_EX_TOPMOST, 0u);
    EXPECT_EQ(presser.button.style & (WS_VISIBLE | WS_CHILD | WS_BORDER),
              static_cast<LONG>(WS_VISIBLE | WS_CHILD | WS_BORDER));
  }
}

TEST_F(SearchTest, TheCommandsAreAvailableWhenTheyCanApply) {
  Start();
  Pump();
  for (int id : {CM_FINDTEXT, CM_FINDNEXTBUTTON, CM_IMPORTS, CM_EXPORTS, CM_MENUREFS,
                 CM_DIALOGREFS, CM_STRINGDATAREFS}) {
    EXPECT_FALSE(ButtonEnabled(id)) << id;
  }
  OpenModule();
  Pump();
  EXPECT_TRUE(ButtonEnabled(CM_FINDTEXT));
  EXPECT_FALSE(ButtonEnabled(CM_FINDNEXTBUTTON));  // nothing searched yet
  EXPECT_TRUE(ButtonEnabled(CM_IMPORTS));
  EXPECT_TRUE(ButtonEnabled(CM_EXPORTS));
  // The module has no string data, menu or dialog references.
  EXPECT_TRUE(BenchLines("* Possible").empty());
  EXPECT_FALSE(ButtonEnabled(CM_STRINGDATAREFS));
  EXPECT_FALSE(ButtonEnabled(CM_MENUREFS));
  EXPECT_FALSE(ButtonEnabled(CM_DIALOGREFS));
}

}  // namespace
