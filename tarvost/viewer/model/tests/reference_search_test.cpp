// The reference lists' entries and the search a picked entry starts, over
// a listing whose notes are written in the passes' own forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "fake_search_ui.h"
#include "listing_format.h"
#include "listing_store.h"
#include "open_file.h"
#include "reference_search.h"

namespace {

using K = ReferenceKind;

void SetName(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }
template <size_t N>
void SetName(char (&field)[N], const char* text) {
  SetName(field, N, text);
}

// The tables of a PE file: two modules that both import "Shared", two
// exports, a string pool with a repeated text, a referenced menu, an
// unreferenced menu with a referenced item, a referenced dialog whose
// control text lies in the examined file.
void FillTables(kesdrunState& app, MemoryHost& host) {
  app.isPeFile = 1;
  app.importModuleCount = 2;
  SetName(app.importModules[0].name, "KERNEL32.dll");
  app.importModules[0].functionCount = 2;
  SetName(app.importModules[0].functions[0].name, "Shared");
  SetName(app.importModules[0].functions[1].name, "ExitProcess");
  SetName(app.importModules[1].name, "USER32.dll");
  app.importModules[1].functionCount = 1;
  SetName(app.importModules[1].functions[0].name, "Shared");

  app.exportNames = static_cast<char(*)[kNameField]>(host.Allocate(kMaxExports * kNameField));
  app.exportAddresses = static_cast<uint32_t*>(host.Allocate(kMaxExports * 4));
  app.exportCount = 2;
  SetName(app.exportNames[0], "Start");
  SetName(app.exportNames[1], "Helper");
  app.exportAddresses[0] = app.exportAddresses[1] = 0x401010;

  app.stringRefText = static_cast<char*>(host.Allocate(kStringRefTextBytes));
  app.stringRefOffsets = static_cast<uint32_t*>(host.Allocate(kStringRefOffsetBytes));
  const char* pool[] = {"\"Hello\"", "\"World\"", "\"Hello\""};
  uint32_t used = 0;
  for (const char* text : pool) {
    std::strcpy(app.stringRefText + used, text);
    app.stringRefOffsets[app.stringRefCount++] = used;
    used += static_cast<uint32_t>(std::strlen(text)) + 1;
  }

  app.menuCount = 2;
  SetName(app.menus[0].name, "MAINMENU");
  app.menus[0].referenced = 1;
  app.menus[0].itemCount = 1;
  SetName(app.menus[0].items[0].text, "Open");
  SetName(app.menus[1].name, "MenuID_0002");
  app.menus[1].itemCount = 2;
  SetName(app.menus[1].items[0].text, "Copy");
  // (A tab before the accelerator, as menus have it.)
  SetName(app.menus[1].items[1].text, "Paste\tCtrl+V");
  app.menus[1].items[1].referenced = 1;

  app.dialogCount = 2;
  SetName(app.dialogs[0].name, "ABOUTBOX");
  app.dialogs[0].referenced = 1;
  app.dialogs[0].controlCount = 2;
  app.dialogs[0].controls[0].controlId = 0x65;
  app.dialogs[0].controls[0].textOffset = 0x10;
  app.dialogs[0].controls[0].referenced = 1;
  app.dialogs[0].controls[1].controlId = 0x66;
  SetName(app.dialogs[1].name, "DialogID_0002");
  app.dialogs[1].controlCount = 1;
  app.dialogs[1].controls[0].controlId = 0x67;
  app.dialogs[1].controls[0].referenced = 1;

  // The examined file: "&Go" in 16-bit characters at 0x10.
  std::vector<uint8_t> file(0x40, 0);
  file[0x10] = '&';
  file[0x12] = 'G';
  file[0x14] = 'o';
  host.AddFile("C:\\work\\prog.exe", file);
  app.inputFile = host.OpenFile("C:\\work\\prog.exe", FileMode::ReadOnly);
}

TEST(ReferenceLists, ListTheTablesEntriesInTheirForms) {
  SearchListingState s;
  s.Write({});
  FillTables(*s.app, s.host);
  using V = std::vector<std::string>;
  EXPECT_EQ(ReferenceListEntries(*s.app, K::Import), (V{"Shared", "ExitProcess", "Shared"}));
  EXPECT_EQ(ReferenceListEntries(*s.app, K::Export), (V{"Start", "Helper"}));
  EXPECT_EQ(ReferenceListEntries(*s.app, K::Data), (V{"\"Hello\"", "\"World\""}));
  EXPECT_EQ(ReferenceListEntries(*s.app, K::Menu),
            (V{"Menu: MAINMENU ", "Menu: MenuID_0002, Item: \"Paste\tCtrl+V\""}));
  EXPECT_EQ(ReferenceListEntries(*s.app, K::Dialog),
            (V{"Dialog: ABOUTBOX ", "Dialog: ABOUTBOX, CONTROL_ID:0065, \"&Go\"",
               "Dialog: DialogID_0002, CONTROL_ID:0067, \"\""}));
  EXPECT_TRUE(ReferenceListEntries(*s.app, K::None).empty());

  // NE files read control texts one byte a character; LE files list no
  // controls.
  s.app->isPeFile = 0;
  s.app->isNeFile = 1;
  EXPECT_EQ(ReferenceListEntries(*s.app, K::Dialog)[1],
            "Dialog: ABOUTBOX, CONTROL_ID:0065, \"&\"");
  s.app->isNeFile = 0;
  s.app->isLeFile = 1;
  EXPECT_EQ(ReferenceListEntries(*s.app, K::Dialog),
            (V{"Dialog: ABOUTBOX "}));
}

TEST(ReferenceLists, LeaveOutWhatLiesOutsideTheirTables) {
  SearchListingState s;
  s.Write({});
  FillTables(*s.app, s.host);
  s.app->importModuleCount = 1000;
  s.app->exportCount = 1000000;
  s.app->stringRefCount = 1000000;
  s.app->stringRefOffsets[1] = kStringRefTextBytes;  // outside the pool
  s.app->menuCount = 1000;
  s.app->dialogCount = 1000;
  s.app->dialogs[0].controlCount = 60000;
  // Counts are taken up to the tables' capacities; nothing is read beyond.
  EXPECT_EQ(ReferenceListEntries(*s.app, K::Import).size(), 3u);
  EXPECT_EQ(ReferenceListEntries(*s.app, K::Export).size(), static_cast<size_t>(kMaxExports));
  const auto data = ReferenceListEntries(*s.app, K::Data);
  EXPECT_EQ(data[0], "\"Hello\"");
  EXPECT_EQ(std::count(data.begin(), data.end(), "\"World\""), 0);
  EXPECT_EQ(ReferenceListEntries(*s.app, K::Menu).size(), 2u);
  EXPECT_EQ(ReferenceListEntries(*s.app, K::Dialog).size(), 3u);
}

// A listing with the notes of FillTables' entries, written in the passes'
// forms before code lines: the code start on line 1, two references to
// "Shared", one to each other entry, the two exports before their code
// line at the end.
struct NotedListing : SearchListingState {
  std::vector<std::string> texts;
  std::vector<uint32_t> flags;

  // The texts as the listing holds them: with blanks for control bytes.
  void Add(uint32_t flag, std::string text) {
    flags.push_back(flag);
    BlankControlBytes(text.data(), text.size());
    texts.push_back(text);
  }
  void Note(uint32_t flag, size_t (*format)(char*, size_t, const char*), const char* a) {
    char line[kLineBufferSize];
    format(line, sizeof line, a);
    Add(flag, line);
  }
  void Code(uint32_t address) {
    char line[kLineBufferSize];
    FormatItemLine32(line, sizeof line, address, nullptr, 0, "nop");
    Add(kPlain, line);
  }
  void Build() {
    char line[kLineBufferSize];
    Add(kPlain, "header: imports Shared and ExitProcess");
    Add(kPlain, "");
    for (uint32_t k = 0; k < 2; ++k) {
      FormatImportNote(line, sizeof line, "Shared", 1, k == 0 ? "KERNEL32.dll" : "USER32.dll");
      Add(kImport, line);
      Add(kImport, kSeparatorLine);
      Code(0x401000 + k);
    }
    FormatImportNote(line, sizeof line, "ExitProcess", 2, "KERNEL32.dll");
    Add(kImport, line);
    FormatStringDataNote32(line, sizeof line, false, "\"Hello\"");
    Add(kReference, line);
    FormatStringDataNote32(line, sizeof line, true, "\"World\"");
    Add(kReference, line);
    Note(kReference, FormatMenuNote, "MAINMENU");
    FormatMenuItemNote(line, sizeof line, "MenuID_0002", "Paste\tCtrl+V");
    Add(kReference, line);
    Note(kReference, FormatDialogNote, "ABOUTBOX");
    FormatControlNote(line, sizeof line, "ABOUTBOX", 0x65, "&Go");
    Add(kReference, line);
    FormatControlNote(line, sizeof line, "DialogID_0002", 0x67, "");
    Add(kReference, line);
    Add(kPlain, "");
    FormatExportLine(line, sizeof line, "Start", 1);
    Add(kExport, line);
    FormatExportLine(line, sizeof line, "Helper", 2);
    Add(kExport, line);
    Code(0x401010);
    std::vector<TestLine> lines;
    for (size_t i = 0; i < texts.size(); ++i) lines.push_back({flags[i], texts[i].c_str()});
    Write(lines);
    FillTables(*app, host);
    app->codeStartLine = 1;
    app->rowsOnScreen = 5;
  }
};

TEST(ReferenceSearch, FindsEveryEntryOfEveryListInTheNotesOfItsKind) {
  for (K kind : {K::Import, K::Export, K::Data, K::Menu, K::Dialog}) {
    NotedListing s;
    s.Build();
    for (const std::string& entry : ReferenceListEntries(*s.app, kind)) {
      SCOPED_TRACE(entry);
      FakeSearchUi ui;
      s.app->searchLine = 0;
      SearchReference(*s.app, kind, entry.c_str(), ui);
      ASSERT_NE(s.app->lastSearchHit, 0u);
      EXPECT_TRUE(ui.boxes.empty());
      EXPECT_EQ(ui.scans, std::vector<K>{kind});
      const uint32_t line = s.app->lastSearchHit - 1;
      EXPECT_NE(s.texts[line].find(ReferenceSearchText(kind, entry.c_str())), std::string::npos);
      EXPECT_NE(s.app->lineEntries[line] & ReferenceLineFlag(kind), 0u);
    }
  }
}

TEST(ReferenceSearch, RepeatedPicksWalkThroughTheReferencesAndWrapToTheCodeStart) {
  NotedListing s;
  s.Build();
  FakeSearchUi ui;
  s.app->searchLine = 0;
  std::vector<uint32_t> hits;
  for (int pick = 0; pick < 4; ++pick) {
    SearchReference(*s.app, K::Import, "Shared", ui);
    hits.push_back(s.app->lastSearchHit);
    EXPECT_EQ(s.app->searchLine, s.app->lastSearchHit);
  }
  // Lines 2 and 5; after the last one the scan wraps to the code start.
  EXPECT_EQ(hits, (std::vector<uint32_t>{3, 6, 3, 6}));
  EXPECT_EQ(ui.hitsKeptClear, (std::vector<uint32_t>{2, 5, 2, 5}));
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(s.app->searchCaseSensitive, 1);
  EXPECT_EQ(s.app->searchDown, 1);
  // The hit stands on the bar.
  s.app->barRow = 1;
  s.app->searchLine = 3;
  SearchReference(*s.app, K::Import, "Shared", ui);
  EXPECT_EQ(s.app->topLine, 5u - 1);
}

struct FailureCase {
  K kind;
  const char* status;
  const char* notFound;
  const char* cancelled;
  const char* caption;
  K owner;
};

const FailureCase kFailures[] = {
    {K::Import, "Import reference search in Progress -- Please Wait.",
     "Import Reference Not Found.", "Import Search Cancelled", "Import Search Message", K::Import},
    {K::Export, "Export reference search in Progress -- Please Wait.",
     "Export Reference Not Found.", "Export Search Cancelled", "Export Search Message", K::Export},
    {K::Data, "Data reference search in Progress -- Please Wait.", "Data Reference Not Found.",
     "Data Search Cancelled", "Data Search Message", K::Data},
    {K::Menu, "Menu reference search in Progress -- Please Wait.", "Menu Reference Not Found.",
     "Menu Reference Search Cancelled", "Menu Search Message", K::Menu},
    {K::Dialog, "Dialog reference search in Progress -- Please Wait.", "Reference Not Found",
     "Dialog Reference Search Cancelled", "<none>", K::None},
};

TEST(ReferenceSearch, AMissAfterTheWrapIsReportedByItsKind) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.notFound);
    NotedListing s;
    s.Build();
    FakeSearchUi ui;
    s.app->searchLine = 4;
    s.app->topLine = 3;
    // Text of another kind's note: each kind reads only its own lines.
    const char* elsewhere = c.kind == K::Import ? "MAINMENU" : "Shared";
    SearchReference(*s.app, c.kind, elsewhere, ui);
    EXPECT_EQ(s.host.statusTexts, std::vector<std::string>{c.status});
    EXPECT_EQ(ui.scans, (std::vector<K>{c.kind, c.kind}));  // the wrap
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, c.notFound);
    EXPECT_EQ(ui.boxes[0].caption, c.caption);
    EXPECT_EQ(ui.boxes[0].owner, c.owner);
    EXPECT_EQ(s.host.beeps, 1);
    EXPECT_EQ(s.app->topLine, 3u);  // the view stays
    EXPECT_TRUE(ui.hitsKeptClear.empty());
    EXPECT_EQ(ui.busyCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(ui.repaints, 1);
  }
}

TEST(ReferenceSearch, ACancelEndsTheSearchWithoutTheWrap) {
  for (const FailureCase& c : kFailures) {
    for (bool searchButton : {true, false}) {
      SCOPED_TRACE(std::string(c.cancelled) + (searchButton ? " (list button)" : " (find dialog)"));
      NotedListing s;
      std::vector<TestLine> lines(1000, TestLine{kImport | kExport | kReference, "no match"});
      s.Write(lines);
      FakeSearchUi ui;
      ui.searchButton = searchButton;
      ui.cancelAtPoll = 1;
      SearchReference(*s.app, c.kind, "absent", ui);
      EXPECT_EQ(ui.scans.size(), 1u);
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].text, c.cancelled);
      EXPECT_EQ(s.app->searchCancelled, 0);
      EXPECT_EQ(s.app->buttonSearchCancelled, 0);
    }
  }
}

TEST(ReferenceSearch, AnExportIsLookedForFromSixLinesAboveItsCodeLine) {
  NotedListing s;
  s.Build();
  const uint32_t code = s.app->lineCount - 1;  // the line of 0x401010
  for (const char* name : {"Start", "Helper"}) {
    SCOPED_TRACE(name);
    FakeSearchUi ui;
    s.app->searchLine = code;  // the last hit lies below the export lines
    SearchReference(*s.app, K::Export, name, ui);
    EXPECT_EQ(ui.scans.size(), 1u);  // no wrap was needed
    ASSERT_NE(s.app->lastSearchHit, 0u);
    EXPECT_EQ(s.texts[s.app->lastSearchHit - 1].find(std::string("Exported fn(): ") + name), 0u);
    EXPECT_NE(s.app->lineEntries[code] & 0x10000000u, 0u);  // the code line was found
  }
  // An export whose address has no line: the search fails at once.
  s.app->exportAddresses[1] = 0x401005;
  FakeSearchUi ui;
  SearchReference(*s.app, K::Export, "Helper", ui);
  EXPECT_TRUE(ui.scans.empty());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Export Reference Not Found.");
  // A name that is not in the export table searches from the last hit.
  FakeSearchUi other;
  s.app->searchLine = 0;
  SearchReference(*s.app, K::Export, "Start - Ord:0001h", other);
  EXPECT_EQ(other.scans.size(), 1u);
  EXPECT_NE(s.app->lastSearchHit, 0u);
}

TEST(ReferenceSearch, AnExportNearTheListingStartIsLookedForFromLine0) {
  // The export's code line is line 3: six lines above it lies before the
  // listing, so the scan starts at line 0 (the code start is below the
  // export line, so a wrap would not find it).
  SearchListingState s;
  char code[kLineBufferSize];
  FormatItemLine32(code, sizeof code, 0x401000, nullptr, 0, "ret");
  s.Write({{kPlain, "header"},
           {kPlain, ""},
           {kExport, "Exported fn(): Early - Ord:0001h"},
           {kPlain, code},
           {kPlain, ""}});
  FillTables(*s.app, s.host);
  SetName(s.app->exportNames[0], "Early");
  s.app->exportAddresses[0] = 0x401000;
  s.app->codeStartLine = 2;
  s.app->searchLine = 4;
  FakeSearchUi ui;
  SearchReference(*s.app, K::Export, "Early", ui);
  EXPECT_EQ(s.app->lastSearchHit, 3u);
  EXPECT_TRUE(ui.boxes.empty());
}

// A 16-bit listing: code segment 1 with an export at 0001.0010, and a data
// segment 2.
struct NeListing : SearchListingState {
  void Build() {
    char at0[kLineBufferSize], at1[kLineBufferSize], at10[kLineBufferSize];
    FormatItemLine16(at0, sizeof at0, 1, 0x0000, nullptr, 0, "push bp");
    FormatItemLine16(at1, sizeof at1, 1, 0x0001, nullptr, 0, "mov bp, sp");
    FormatItemLine16(at10, sizeof at10, 1, 0x0010, nullptr, 0, "retf");
    Write({{kPlain, "header"},
           {kPlain, "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++"},
           {kPlain, "//********************** Start of Code in Segment: 1 **************"},
           {kPlain, at0},
           {kPlain, at1},
           {kPlain, ""},
           {kExport, "Exported fn(): NEFUNC - Ord:0001h"},
           {kPlain, at10},
           {kPlain, ""}});
    FillTables(*app, host);
    app->isPeFile = 0;
    app->isNeFile = 1;
    app->codeStartLine = 1;
    app->segmentCount = 2;
    app->neSegmentTable[0] = NeSegmentEntry{1, 0x20, 0, 0x20};
    app->neSegmentTable[1] = NeSegmentEntry{2, 0x10, kNeSegmentData, 0x10};
    app->neSegmentStartLine[0] = 2;
    app->neSegmentEndLine[0] = 8;
    SetName(app->exportNames[0], "NEFUNC");
    app->exportAddresses[0] = (1u << 16) | 0x10;
  }
};

TEST(ReferenceSearch, A16BitExportIsLookedForFromItsSegmentAndOffsetLine) {
  NeListing s;
  s.Build();
  FakeSearchUi ui;
  s.app->searchLine = 8;
  SearchReference(*s.app, K::Export, "NEFUNC", ui);
  EXPECT_EQ(ui.scans.size(), 1u);
  EXPECT_EQ(s.app->lastSearchHit, 7u);
  EXPECT_NE(s.app->lineEntries[7] & 0x10000000u, 0u);  // its code line
}

TEST(ReferenceSearch, A16BitExportOutsideTheCodeSegmentsFails) {
  // Segment 0, a data segment, and segment numbers past the table (read
  // from the file): none is looked up.
  for (uint32_t segment : {0u, 2u, 3u, 300u, 0xFFFFu}) {
    SCOPED_TRACE(segment);
    NeListing s;
    s.Build();
    s.app->exportAddresses[0] = (segment << 16) | 0x10;
    FakeSearchUi ui;
    SearchReference(*s.app, K::Export, "NEFUNC", ui);
    EXPECT_TRUE(ui.scans.empty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Export Reference Not Found.");
  }
}

TEST(ReferenceSearch, AStartPastTheEndOfTheListingReadsNothingBeyondIt) {
  NotedListing s;
  s.Build();
  FakeSearchUi ui;
  s.app->searchLine = 5000;  // left from a longer listing
  SearchReference(*s.app, K::Import, "Shared", ui);
  EXPECT_EQ(s.app->lastSearchHit, 3u);  // found after the wrap
}

}  // namespace
