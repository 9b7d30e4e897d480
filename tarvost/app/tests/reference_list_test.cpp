// The reference lists in a running tarvost: their rows against the
// module's tables, double-clicks that search the listing, closing, the
// "Cancel Search" button, and the lists of string data, menus and dialogs.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "listing_format.h"
#include "listing_store.h"
#include "search_fixture.h"

namespace {

using K = ReferenceKind;

// Compares each open list with names taken from text files rather than from the app's own tables,
// so a mistake made in reading the module cannot hide on both sides of the comparison.
TEST_F(SearchTest, TheImportAndExportListsShowTheModulesTables) {
  Start();
  OpenModule();
  app->CmImports();
  app->CmExports();
  Pump();
  // Stops the test here when no list opened, since the calls below need a real window handle.
  ASSERT_NE(List(K::Import), nullptr);
  char caption[128];
  ::GetWindowTextA(List(K::Import), caption, sizeof caption);
  EXPECT_STREQ(caption, "Tarvost Alphabetical List of Imported Functions");
  ::GetWindowTextA(List(K::Export), caption, sizeof caption);
  EXPECT_STREQ(caption, "Tarvost Alphabetical List of Exported Functions");
  EXPECT_EQ(::GetWindow(List(K::Import), GW_OWNER), Frame());

  const std::vector<std::string> imports = FileLines(RefFile("imports.txt"));
  const std::vector<std::string> exports = FileLines(RefFile("exports.txt"));
  ASSERT_FALSE(imports.empty());
  ASSERT_FALSE(exports.empty());
  const std::vector<std::string> importRows = Rows(K::Import);
  // Both sides are sorted, so this checks the names and how often each occurs but not their order
  // on screen, which the loop below checks. The export rows go in unsorted, so their comparison
  // covers content and order together.
  EXPECT_EQ(ListOrder(importRows), ListOrder(imports));
  EXPECT_EQ(Rows(K::Export), ListOrder(exports));
  // Sorted as the list shows them.
  for (size_t i = 1; i < importRows.size(); ++i) {
    // Less-or-equal, because names that differ only in case become equal once folded, and the list
    // may show them in either order.
    EXPECT_LE(Lower(importRows[i - 1]), Lower(importRows[i]));
  }

  // A second Imports only brings the open list forward.
  HWND list = List(K::Import);
  ::ShowWindow(list, SW_MINIMIZE);
  // The list was minimised first, so finding it no longer iconic proves that this call restored
  // it. The same handle and an unchanged row count show that it was neither rebuilt nor filled a
  // second time.
  app->CmImports();
  EXPECT_EQ(List(K::Import), list);
  EXPECT_FALSE(::IsIconic(list));
  EXPECT_EQ(Rows(K::Import).size(), imports.size());
}

// The list boxes' drawing switched off and on, and the rows added, in the
// order the test's thread sent them.
std::vector<std::string> listBoxCalls;

// A WH_CALLWNDPROC hook sees a message sent to a window before its window procedure does. It does
// not see posted messages, so what is recorded is the filling code's direct sends, in order.
LRESULT CALLBACK RecordListBoxCall(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  char cls[16] = {};
  ::GetClassNameA(call->hwnd, cls, sizeof cls);
  // Window class names are case-insensitive in Windows, hence lstrcmpiA. A class name too long for
  // the buffer is cut to 15 characters and still cannot equal the seven of "ListBox".
  if (code == HC_ACTION && lstrcmpiA(cls, "ListBox") == 0) {
    if (call->message == WM_SETREDRAW) listBoxCalls.push_back(call->wParam ? "redraw on" : "redraw off");
    if (call->message == LB_ADDSTRING) listBoxCalls.push_back("add");
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(SearchTest, AListIsFilledWithItsDrawingOffAndDrawnOnce) {
  Start();
  OpenModule();
  for (K kind : {K::Import, K::Export}) {
    SCOPED_TRACE(static_cast<int>(kind));
    listBoxCalls.clear();
    // The hook covers just the current thread, so the list must be created and filled on this one.
    // With a thread of the same process and a procedure in its own code, the module handle is
    // null.
    HHOOK hook = ::SetWindowsHookExA(WH_CALLWNDPROC, RecordListBoxCall, nullptr, ::GetCurrentThreadId());
    ASSERT_TRUE(hook);
    // No Pump comes before the unhooking, so the whole fill has to happen inside the command
    // itself for the expected calls to be recorded.
    kind == K::Import ? app->CmImports() : app->CmExports();
    ::UnhookWindowsHookEx(hook);
    const size_t rows = Rows(kind).size();
    // With a single row, drawing switched off and on around each row would look the same as once
    // around the whole fill.
    ASSERT_GT(rows, 1u);
    // For three rows the expected record is: redraw off, add, add, add, redraw on.
    std::vector<std::string> expected = {"redraw off"};
    expected.insert(expected.end(), rows, "add");
    expected.push_back("redraw on");
    EXPECT_EQ(listBoxCalls, expected);
  }
}

TEST_F(SearchTest, DoubleClicksWalkThroughAnImportsReferencesAndWrap) {
  Start();
  OpenModule();
  app->CmImports();
  Pump();
  const std::vector<uint32_t> notes = BenchLines("* Reference To: HeapFree,");
  ASSERT_EQ(notes.size(), 3u);
  // One pick more than there are notes: picks 0, 1 and 2 hit notes 0, 1 and 2, and pick 3 wraps to
  // note 0.
  for (size_t k = 0; k < 4; ++k) {
    DoubleClick(K::Import, "HeapFree");
    EXPECT_EQ(app->importPicked, 1);
    // The double-click only records the pick, so the hit is still the previous one. lastSearchHit
    // holds the line number plus one, with 0 for no hit, which is why the first round expects 0
    // and later rounds add 1.
    EXPECT_EQ(app->lastSearchHit, k == 0 ? 0u : notes[(k - 1) % 3] + 1);  // not yet
    Pump();
    EXPECT_EQ(app->importPicked, 0);
    EXPECT_EQ(HitLine(), notes[k % 3]) << "pick " << k;
    EXPECT_EQ(app->topLine + app->barRow, notes[k % 3]);
  }
  // The hits are marked on the note lines.
  for (uint32_t line : notes) EXPECT_NE(app->lineEntries[line] & kLineFound, 0u);
}

TEST_F(SearchTest, TwoQuickDoubleClicksInOneListRunOneSearchForTheLastPick) {
  Start();
  OpenModule();
  app->CmImports();
  Pump();
  const uint32_t heapFree = BenchLines("* Reference To: HeapFree,").at(0);
  // The test depends on this order: if the LZClose note came first, a search for it would not
  // carry the start past HeapFree's note, and the final check could not tell one search from two.
  ASSERT_GT(BenchLines("* Reference To: LZClose,").at(0), heapFree);
  DoubleClick(K::Import, "LZClose");
  // No Pump between the two picks, so the second replaces the first before an idle pass can act on
  // it.
  DoubleClick(K::Import, "HeapFree");
  Pump();
  // A search for LZClose first would have moved the start past HeapFree's
  // first reference.
  EXPECT_EQ(HitLine(), heapFree);
  EXPECT_EQ(app->lineEntries[BenchLines("* Reference To: LZClose,").at(0)] & kLineFound, 0u);
}

TEST_F(SearchTest, AnExportSearchStartsJustAboveTheExportsCode) {
  Start();
  OpenModule();
  app->CmExports();
  Pump();
  // Every export's own line, whatever was found before.
  for (const std::string& name : FileLines(RefFile("exports.txt"))) {
    // The trailing " -" ends the name, so an export whose name is the beginning of another's does
    // not match the longer one.
    const std::vector<uint32_t> lines = BenchLines("Exported fn(): " + name + " -");
    if (lines.empty()) continue;  // forwarded: no code in this module
    SCOPED_TRACE(name);
    // Puts the general search position on the last line, so a correct hit cannot come from
    // carrying on where the previous export's search ended.
    app->searchLine = app->lineCount - 1;
    DoubleClick(K::Export, name);
    Pump();
    EXPECT_EQ(HitLine(), lines[0]);
    // The search started from the export's code line, which it marked.
    EXPECT_NE(app->lineEntries[lines[0] + 1] & kLineFound, 0u);
  }
}

TEST_F(SearchTest, ClosingAListDropsItsPendingPick) {
  Start();
  OpenModule();
  // The two buttons are pressed by their ids; 0 stands for closing the window with WM_CLOSE.
  for (int how : {IDOK, IDCANCEL, 0}) {
    SCOPED_TRACE(how);
    app->CmImports();
    Pump();
    HWND list = List(K::Import);
    // The list is closed before any Pump, while this pick is still waiting.
    DoubleClick(K::Import, "HeapFree");
    if (how) {
      Press(list, how);
    } else {
      ::SendMessageA(list, WM_CLOSE, 0, 0);
    }
    EXPECT_FALSE(::IsWindow(list));
    EXPECT_EQ(app->importDialogOpen, 0);
    EXPECT_EQ(app->importPicked, 0);
    // Gives an idle pass the chance to run a leftover pick. No search has run in this test, so a
    // hit other than 0 could only come from one.
    Pump();
    EXPECT_EQ(app->lastSearchHit, 0u);
  }
  // Escape through the message loop closes it too.
  app->CmImports();
  Pump();
  HWND list = List(K::Import);
  ::PostMessageA(ListBox(K::Import), WM_KEYDOWN, VK_ESCAPE, 0);
  Pump();
  EXPECT_FALSE(::IsWindow(list));
  // A new open destroys an open list.
  app->CmImports();
  Pump();
  list = List(K::Import);
  OpenModule();
  EXPECT_FALSE(::IsWindow(list));
  EXPECT_EQ(app->importList, nullptr);
  EXPECT_EQ(app->importDialogOpen, 0);
}

// A listing of the test's own: `filler` lines that carry every note flag
// and match nothing, then one note of each kind, with tables that list
// their entries.
int WriteNotedListing(kesdrunApp& a, uint32_t filler) {
  if (!WriteTestListing(a, 0)) return 0;
  a.isPeFile = 1;
  a.codeStartLine = 0;
  // Raises the one marker that equals the flag and lowers the other two before writing, so each
  // line is written as a single kind of note.
  auto note = [&a](uint32_t flag, const char* text) {
    a.markImportLine = flag == kLineImport;
    a.markExportLine = flag == kLineExport;
    a.markReferenceLine = flag == kLineReference;
    WriteListingLine(a, text);
    a.markImportLine = a.markExportLine = 0;
  };
  // Each round writes two lines, so a filler of 10 puts 20 lines before the notes and 20000 puts
  // 40000.
  for (uint32_t i = 0; i < filler; ++i) {
    note(kLineImport, "* filler");
    note(kLineReference, "* filler");
  }
  char line[kLineBufferSize];
  FormatImportNote(line, sizeof line, "Needle", 1, "NEEDLE.dll");
  note(kLineImport, line);
  FormatMenuNote(line, sizeof line, "MAINMENU");
  note(kLineReference, line);
  FormatDialogNote(line, sizeof line, "ABOUTBOX");
  note(kLineReference, line);
  FormatStringDataNote32(line, sizeof line, false, "\"Hello, world\"");
  note(kLineReference, line);
  for (int i = 0; i < 50; ++i) WriteListingLine(a, ViewerTest::LineText(i).c_str());
  FlushListing(a);

  // The lists take their rows from these tables and the searches read the listing, so the names
  // here must match the notes written above.
  a.importModuleCount = 1;
  std::snprintf(a.importModules[0].name, kNameField, "NEEDLE.dll");
  a.importModules[0].functionCount = 1;
  std::snprintf(a.importModules[0].functions[0].name, kNameField, "Needle");
  a.menuCount = 1;
  std::snprintf(a.menus[0].name, sizeof a.menus[0].name, "MAINMENU");
  a.menus[0].referenced = 1;
  a.menuRefFound = 1;
  a.dialogCount = 1;
  std::snprintf(a.dialogs[0].name, sizeof a.dialogs[0].name, "ABOUTBOX");
  a.dialogs[0].referenced = 1;
  a.dialogRefFound = 1;
  if (!a.stringRefText) a.stringRefText = static_cast<char*>(a.host->Allocate(kStringRefTextBytes));
  if (!a.stringRefOffsets) {
    a.stringRefOffsets = static_cast<uint32_t*>(a.host->Allocate(kStringRefOffsetBytes));
  }
  std::snprintf(a.stringRefText, 64, "\"Hello, world\"");
  // Both offsets point at the same text, making two references to one string; the list is expected
  // to show it as one row.
  a.stringRefOffsets[0] = a.stringRefOffsets[1] = 0;
  a.stringRefCount = 2;
  return 1;
}

TEST_F(SearchTest, TheStringDataMenuAndDialogListsSearchTheirNotes) {
  Start();
  OpenWith("notes.exe", [](kesdrunApp& a) { return WriteNotedListing(a, 10); });
  Pump();
  struct Case {
    K kind;
    int command;
    const char* caption;
    const char* row;
  };
  const Case cases[] = {
      {K::Data, CM_STRINGDATAREFS, "Tarvost List of String Data Items", "\"Hello, world\""},
      {K::Menu, CM_MENUREFS, "Tarvost List of Menu Reference Items", "Menu: MAINMENU "},
      {K::Dialog, CM_DIALOGREFS, "Tarvost List of Dialog Reference Items", "Dialog: ABOUTBOX "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_TRUE(ButtonEnabled(c.command));
    ::SendMessageA(Frame(), WM_COMMAND, c.command, 0);
    Pump();
    char caption[128];
    ::GetWindowTextA(List(c.kind), caption, sizeof caption);
    EXPECT_STREQ(caption, c.caption);
    EXPECT_EQ(Rows(c.kind), std::vector<std::string>{c.row});  // each text once
    // Starts each search at the top. The string note is written after the menu and dialog notes,
    // so without this the menu search would begin below its own note.
    app->searchLine = 0;
    DoubleClick(c.kind, c.row);
    Pump();
    // Must hold before the read below, because 0 minus 1 would wrap to a huge line number.
    ASSERT_NE(app->lastSearchHit, 0u);
    char line[kMaxLineLength + 1];
    ReadListingLine(*app, app->lastSearchHit - 1, line);
    EXPECT_NE(std::string(line).find(c.row), std::string::npos) << line;
  }
}

TEST_F(SearchTest, PicksInTwoListsSearchEachWithItsOwnKind) {
  Start();
  OpenWith("notes.exe", [](kesdrunApp& a) { return WriteNotedListing(a, 10); });
  app->CmImports();
  app->CmMenuReferences();
  Pump();
  SearchBoxCatcher boxes;
  DoubleClick(K::Import, "Needle");
  DoubleClick(K::Menu, "Menu: MAINMENU ");
  // Opening the References menu runs its enablers first: the menu search
  // runs while the import pick waits.
  HWND frame = Frame();
  // Menu positions count from zero, so 6 is the seventh entry of the menu bar; the message below
  // passes the same position.
  HMENU references = ::GetSubMenu(::GetMenu(frame), 6);
  ::SendMessageA(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(references), MAKELPARAM(6, FALSE));
  EXPECT_EQ(app->menuPicked, 0);
  EXPECT_EQ(app->importPicked, 1);
  ASSERT_NE(app->lastSearchHit, 0u);
  char line[kMaxLineLength + 1];
  ReadListingLine(*app, app->lastSearchHit - 1, line);
  EXPECT_STREQ(line, "* Possible Reference to Menu: MAINMENU ");
  Pump();
  EXPECT_EQ(app->importPicked, 0);
  ReadListingLine(*app, app->lastSearchHit - 1, line);
  EXPECT_STREQ(line, "* Reference To: Needle, Ord:0001h in NEEDLE.dll");
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SearchTest, CancelSearchStopsALongReferenceSearch) {
  Start();
  OpenWith("notes.exe", [](kesdrunApp& a) { return WriteNotedListing(a, 20000); });
  app->CmImports();
  app->CmMenuReferences();
  Pump();
  struct Case {
    K kind;
    const char* row;
    const char* caption;
    const char* text;
  };
  const Case cases[] = {
      {K::Import, "Needle", "Import Search Message", "Import Search Cancelled"},
      {K::Menu, "Menu: MAINMENU ", "Menu Search Message", "Menu Reference Search Cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HWND owner = nullptr;
    // Set up before the search starts, because the message box holds this thread until something
    // answers it.
    watcher.Expect(c.caption, [&owner](HWND box) {
      owner = ::GetWindow(box, GW_OWNER);
      DialogScript::Click(box, IDOK);
    });
    app->searchLine = 0;
    DoubleClick(c.kind, c.row);
    // The press waits in the queue for the search's first look at the
    // button: the idle pass runs before anything is dispatched.
    ::PostMessageA(::GetDlgItem(List(c.kind), ListInfoOf(c.kind).cancelSearchId), WM_LBUTTONDOWN,
                   MK_LBUTTON, 0);
    // Called directly instead of through Pump, which could dispatch the queued button press before
    // the search had a chance to look for it.
    app->IdleAction(0);
    ASSERT_TRUE(watcher.Done());
    EXPECT_EQ(watcher.Texts().back(), c.text);
    EXPECT_EQ(owner, List(c.kind));
    EXPECT_EQ(app->lastSearchHit, 0u);
    // If the flag stayed set, the repeated search below could be taken as cancelled too.
    EXPECT_EQ(app->buttonSearchCancelled, 0);
    // Uncancelled, the same pick finds its note after the filler.
    DoubleClick(c.kind, c.row);
    Pump();
    // At least 40000 filler lines come before the notes, so the first note has line number 40000
    // or more, and its hit, stored plus one, is at least 40001.
    EXPECT_GT(app->lastSearchHit, 40000u);
  }
}

TEST_F(SearchTest, AnImportNotFoundIsReportedByItsList) {
  Start();
  OpenWith("notes.exe", [](kesdrunApp& a) {
    if (!WriteNotedListing(a, 1)) return 0;
    // Listed, but no note names it.
    a.importModules[0].functionCount = 2;
    // The second function appears in the table and so gets a row, while the listing names only
    // "Needle"; the search therefore runs through without a match.
    std::snprintf(a.importModules[0].functions[1].name, kNameField, "Unused");
    return 1;
  });
  app->CmImports();
  Pump();
  HWND owner = nullptr;
  watcher.Expect("Import Search Message", [&owner](HWND box) {
    owner = ::GetWindow(box, GW_OWNER);
    DialogScript::Click(box, IDOK);
  });
  DoubleClick(K::Import, "Unused");
  Pump();
  ASSERT_TRUE(watcher.Done());
  EXPECT_EQ(watcher.Texts().back(), "Import Reference Not Found.");
  EXPECT_EQ(owner, List(K::Import));
}

}  // namespace
