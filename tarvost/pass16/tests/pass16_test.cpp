// The 16-bit pass on built files: its segments and landmarks, the
// relocation index and its damaged forms, raw and .COM files, the stops,
// cancel and short memory. What each fixture lists in full is held by the
// stored listings (tv_bench_listings16).
#include <algorithm>
#include <cstring>

#include "pass16_fixtures.h"
#include "pass16_test_fixture.h"

namespace {

using L = Prog16Layout;

TEST_F(Pass16Test, SegmentsBannersAndLandmarks) {
  ASSERT_EQ(List(Prog16File(), "prog16.exe"), 1);
  // The data segments 2 and 4 get no banner and no lines; segment numbers
  // stay the file's.
  std::vector<std::string> banners;
  for (const std::string& line : Body()) {
    if (line.find("Start of Code in Segment") != std::string::npos) banners.push_back(line);
  }
  EXPECT_EQ(banners, (std::vector<std::string>{
                         "//********************** Start of Code in Segment: 1 **************",
                         "//********************** Start of Code in Segment: 3 **************"}));
  EXPECT_EQ(ItemAt(3, 0), Item16(3, 0, "55", "push bp"));
  // Start and end lines of each listed segment; a data segment records its
  // end only.
  EXPECT_EQ(app->neSegmentStartLine[0], reportEnd);
  EXPECT_EQ(Line(app->neSegmentStartLine[0] + 1), "//********************** Start of Code in Segment: 1 **************");
  EXPECT_EQ(app->neSegmentEndLine[1], app->neSegmentEndLine[0]);
  EXPECT_EQ(app->neSegmentStartLine[2], app->neSegmentEndLine[1]);
  EXPECT_EQ(Line(app->neSegmentEndLine[2] - 3), Item16(3, 0x14, "CB", "retf"));
  // The entry banner, once, right before the entry item.
  ASSERT_EQ(app->entryLineFound, 1);
  EXPECT_EQ(Line(app->entryLine), kEntryPointBanner);
  EXPECT_EQ(LinesFrom(":0001.0086 ", 6),
            (std::vector<std::string>{Item16(1, 0x86, "B8", "BYTE B8 "), "", kEntryPointBanner, "",
                                      "Exported fn(): PROG16 - Ord:0000h", Item16(1, L::kEntry, "90", "nop")}));
  // 200 blank lines end the listing, 100 of them counted; no end line.
  for (uint32_t i = app->lineCount - 100; i < app->lineCount + 100; ++i) ASSERT_EQ(Line(i), " ") << i;
  // Goto Code Location offers the start of segment 1.
  EXPECT_EQ(app->neGotoSegment, 1u);
  EXPECT_EQ(app->neGotoOffset, 0u);
  // A bar for each pass of a code segment and one for each data segment.
  EXPECT_EQ(host.newBars, 6);
  EXPECT_EQ(host.endedBars, 6);
  EXPECT_EQ(host.passBegins, 1);
  EXPECT_EQ(host.passEnds, 1);
}

TEST_F(Pass16Test, RelocatedOperandsAndImportMarks) {
  ASSERT_EQ(List(Prog16File(), "prog16.exe"), 1);
  struct Case {
    uint16_t offset;
    const char* text;
    bool importMark;
  };
  const Case cases[] = {
      {L::kCallImport, "call HELPLIB.Ord{0005h}", true},
      {L::kCallByName, "call TOOLS.DOTHING", true},
      {L::kCallFixed, "call 0003.0010h", false},
      {L::kCallMovable, "call 0003.0000h", false},
      {L::kSegData, "mov ax, SEG ADDR of Segment 0002", false},
      {L::kSegImport, "mov ax, SEGMENT ADDR of HELPLIB.Ord{0007h}", true},
      {L::kOffsetImport, "mov ax, OFFSET ADDR of HELPLIB.Ord{0005h}", true},
      {L::kOffsetInternal, "mov ax, WORD_VALUE_AT_ADDRESS 0002.0010h", false},
      {L::kOsFixup, "call 0000:FFFF", false},
      {L::kAdditive, "mov ax, OFFSET ADDR of HELPLIB.Ord{0009h}", true},
      {L::kRelocatedWord, "dw OFFSET ADDR of HELPLIB.Ord{0005h}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string line = ItemAt(1, c.offset);
    EXPECT_EQ(line.substr(kItemTextColumn), c.text);
    for (uint32_t i = reportEnd; i < app->lineCount; ++i) {
      if (Line(i) == line) {
        EXPECT_EQ(Flags(i) == kLineImport, c.importMark);
      }
    }
  }
  // The chain of segment 3 loops: the segment is listed without
  // annotations.
  EXPECT_EQ(ItemAt(3, L::kLoopCall).substr(kItemTextColumn), "call 0000:0010");
  // One function record per imported ordinal, in the order met.
  // (Segment 3's import is not named: its records were dropped.)
  const ImportModuleRecord& helplib = app->importModules[0];
  ASSERT_EQ(helplib.functionCount, 3);
  EXPECT_STREQ(helplib.functions[0].name, "HELPLIB.Ord{0005h}");
  EXPECT_EQ(helplib.functions[0].hint, 5);
  EXPECT_STREQ(helplib.functions[2].name, "HELPLIB.Ord{0009h}");
  EXPECT_EQ(app->importModules[1].functionCount, 1);
  EXPECT_STREQ(app->importModules[1].functions[0].name, "TOOLS.DOTHING");
}

TEST_F(Pass16Test, NotesAndExports) {
  ASSERT_EQ(List(Prog16File(), "prog16.exe"), 1);
  // Texts at the same offset of both data segments: one blank line, two
  // notes, one separator.
  EXPECT_EQ(LinesFrom("* Possible StringData Ref from Data Seg 002", 4),
            (std::vector<std::string>{"* Possible StringData Ref from Data Seg 002 ->\"Hello 16-bit\"",
                                      "* Possible StringData Ref from Data Seg 004 ->\"Second data\"",
                                      kSeparatorLine, Item16(1, L::kPushText, "681000", "push 0010")}));
  // A 4-character text in the code segment is noted and later listed as
  // text; a 3-character one is not.
  EXPECT_EQ(LinesFrom("* Possible StringData Ref from Code Seg 001", 1)[0],
            "* Possible StringData Ref from Code Seg 001 ->\"Code text here\"");
  EXPECT_EQ(ItemAt(1, L::kCodeText).substr(kItemTextColumn), "DB \"Code text \"");
  EXPECT_EQ(LinesFrom(":0001.0034 ", 2)[1], ItemAt(1, L::kPushShort));
  EXPECT_EQ(app->stringRefCount, 3u);
  EXPECT_STREQ(app->stringRefText + app->stringRefOffsets[2], "\"Code text here\"");
  // A menu named by a text of the data segment (other letter case).
  EXPECT_EQ(LinesFrom("* Possible Reference to Menu: MAINMENU", 3)[2], ItemAt(1, L::kPushMenuName));
  EXPECT_EQ(app->menus[1].referenced, 1);
  EXPECT_EQ(app->menuRefFound, 1);
  EXPECT_EQ(app->dialogRefFound, 1);
  EXPECT_EQ(LinesFrom("* Possible Reference to Dialog: DialogID_00C8, CONTROL_ID:012C", 1)[0],
            "* Possible Reference to Dialog: DialogID_00C8, CONTROL_ID:012C, \"Name\"");
  // An item whose operand names an import gets no string note.
  for (const std::string& line : Body()) EXPECT_EQ(line.find("FFFF\""), std::string::npos);
  // Export lines carry the export mark; the entry of segment 3 by its
  // movable entry.
  EXPECT_EQ(LinesFrom("Exported fn(): HELPER", 2)[1], ItemAt(1, L::kHelper));
  EXPECT_EQ(LinesFrom("Exported fn(): MOVFN", 2)[1], ItemAt(3, 0));
}

TEST_F(Pass16Test, ExportLinesStandByOrdinalThenByName) {
  // Ordinals 2 and 3 share an entry offset, and ordinal 2 has two names:
  // its lines come first, in the order of the names.
  Bytes code(0x10, 0x90);
  NeDef ne;
  ne.moduleName = "ORDER";
  ne.residentNames = {{"ALPHA", 2}, {"BETA", 3}, {"GAMMA", 2}, {"FIRST", 1}};
  ne.bundles = {{1, {{0x01, 2, 0}, {0x01, 4, 0}, {0x01, 4, 0}}}};
  ne.segments = {{kNeCodeSegment, code}};
  ASSERT_EQ(List(BuildNe(ne), "order.exe"), 1);
  EXPECT_EQ(LinesFrom(":0001.0003 ", 6),
            (std::vector<std::string>{Item16(1, 3, "90", "nop"), "", "Exported fn(): ALPHA - Ord:0002h",
                                      "Exported fn(): GAMMA - Ord:0002h", "Exported fn(): BETA - Ord:0003h",
                                      Item16(1, 4, "90", "nop")}));
}

TEST_F(Pass16Test, AHighestExportOrdinalPastTheEntrySlotsIsCutByThePass) {
  // The reader keeps the highest ordinal below 3,500; a state that holds a
  // higher one (set between the report and the pass) lists the same
  // exports, reading no entry slot past the table.
  ASSERT_EQ(List(Prog16File(), "prog16.exe"), 1);
  const std::vector<std::string> capped = Body();
  for (uint32_t highest : {3500u, 0xFFFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(highest);
    app.reset();
    ASSERT_EQ(List(Prog16File(), "prog16.exe", [highest](kesdrunState& a) { a.maxExportOrdinal = highest; }), 1);
    EXPECT_EQ(Body(), capped);
  }
}

TEST_F(Pass16Test, JumpTableAndTexts) {
  ASSERT_EQ(List(Prog16File(), "prog16.exe"), 1);
  EXPECT_EQ(LinesFrom(":0001.004F ", 10),
            (std::vector<std::string>{Item16(1, L::kCutItem, "B8", "BYTE 0B8h"), "", "", "",
                                      Item16(1, 0x50, "5600", "WORD 0056"), Item16(1, 0x52, "5800", "WORD 0058"),
                                      Item16(1, 0x54, "5600", "WORD 0056"), "", Item16(1, 0x56, "40", "inc ax"),
                                      Item16(1, 0x57, "48", "dec ax")}));
  EXPECT_EQ(LinesFrom(":0001.0059 ", 9),
            (std::vector<std::string>{Item16(1, 0x59, "54657874206265747765", "DB \"Text betwe\""),
                                      Item16(1, 0x63, "656E2066756E6374696F", "DB \"en functio\""),
                                      Item16(1, 0x6D, "6E73206F6B00", "DB \"ns ok\",0"), "", "",
                                      Item16(1, 0x73, "C3", "ret"), "", "", Item16(1, 0x74, "00", "BYTE 0")}));
  EXPECT_EQ(LinesFrom(":0001.0074 ", 4)[3], Item16(1, 0x75, "8CD8", "mov ax, ds"));
}

TEST_F(Pass16Test, EveryTableStartInsideAnItemCutsIt) {
  // Two tables start inside mov word ptr [1234], 5678: at its fifth byte
  // (recorded first) and at its third. Each cut has its blank line.
  Bytes code = {0x2E, 0xFF, 0xA7, 0x14, 0x00, 0x2E, 0xFF, 0xA7, 0x12, 0x00};
  code.resize(0x10, 0x90);
  code.insert(code.end(), {0xC7, 0x06, 0x34, 0x12, 0x78, 0x56, 0xC3});
  code.resize(300, 0x90);
  ASSERT_EQ(List(code, "tables.bin"), 1);
  EXPECT_EQ(LinesFrom(":0001.000F ", 8),
            (std::vector<std::string>{Item16(1, 0x0F, "90", "nop"), "", "", Item16(1, 0x10, "C706", "BYTE 0C7h, 006h"),
                                      "", "", "", Item16(1, 0x12, "3412", "WORD 1234")}));
}

TEST_F(Pass16Test, ATableMayPointPastTheBytesOfAShortFile) {
  // The file ends 100h bytes into a segment of 400h: an entry of 0300h is
  // still within the segment and listed as one.
  const Bytes start = {0x2E, 0xFF, 0xA7, 0x05, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00};
  Bytes code = start;
  code.resize(0x400, 0x90);
  NeDef ne;
  ne.moduleName = "SHORT";
  ne.segments = {{kNeCodeSegment, code}};
  Bytes file = BuildNe(ne);
  const auto at = std::search(file.begin(), file.end(), start.begin(), start.end());
  ASSERT_EQ(static_cast<size_t>(file.end() - at), code.size());
  file.resize(static_cast<size_t>(at - file.begin()) + 0x100);
  ASSERT_EQ(List(file, "short.exe"), 1);
  EXPECT_EQ(LinesFrom(":0001.0005 ", 4),
            (std::vector<std::string>{Item16(1, 5, "0002", "WORD 0200"), Item16(1, 7, "0003", "WORD 0300"), "",
                                      Item16(1, 9, "0000", "BYTE 2 DUP(0)")}));
}

TEST_F(Pass16Test, ATextAtTheSegmentsEndEndsThere) {
  // The text window past the segment's end holds zeros, not the bytes of
  // the next segment (a text too).
  Bytes first(0x20, 0x90);
  first[0x15] = 0xC3;
  const std::string text = "ABCDEFGHIJ";
  std::copy(text.begin(), text.end(), first.begin() + 0x16);
  Bytes second = {'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 0, 0xC3};
  second.resize(0x120, 0x90);
  NeDef ne;
  ne.moduleName = "ENDS";
  ne.segments = {{kNeCodeSegment, first}, {kNeCodeSegment, second}};
  ASSERT_EQ(List(BuildNe(ne), "ends.exe"), 1);
  EXPECT_EQ(ItemAt(1, 0x16), Item16(1, 0x16, "4142434445464748494A", "DB \"ABCDEFGHIJ\",0"));
}

TEST_F(Pass16Test, NoItemTakesBytesThatAreNotTheSegments) {
  // Segment 1 ends in retf 0008 without its last zero, which the loader
  // fills in up to the minimum allocation; its relocation count (01h)
  // follows it in the file. Segment 2 has no fill, and segment 3's bytes
  // follow it. Segment 3's fill of one byte cannot complete its call far.
  Bytes first(0x100, 0x90);
  first.insert(first.end(), {0xCA, 0x08});
  NeDef ne;
  ne.moduleName = "ENDS";
  ne.segments = {{kNeCodeSegment, first, 0x103, {{3, 7, 0, 0, 0, ""}}},
                 {kNeCodeSegment, {0x90, 0xB8, 0x34}},
                 {kNeCodeSegment, {0x90, 0x9A, 0x34, 0x12}, 5}};
  ASSERT_EQ(List(BuildNe(ne), "ends.exe"), 1);
  EXPECT_EQ(ItemAt(1, 0x100), Item16(1, 0x100, "CA0800", "retf 0008"));
  EXPECT_EQ(ItemAt(2, 1), Item16(2, 1, "B834", "BYTE 0B8h, 034h"));
  EXPECT_EQ(ItemAt(3, 1), Item16(3, 1, "9A3412", "BYTE 09Ah, 034h, 012h"));
  EXPECT_EQ(LinesFrom(":0002.0001 ", 3)[2], "//********************** Start of Code in Segment: 3 **************");

  // Raw code and a .COM program have no fill: the end of the file cuts.
  ASSERT_EQ(List(Bytes{0x90, 0xB8, 0x34}, "end.bin"), 1);
  EXPECT_EQ(Body().back(), Item16(1, 1, "B834", "BYTE 0B8h, 034h"));
  ASSERT_EQ(List(Bytes{0x90, 0xB8, 0x34}, "END.COM"), 1);
  EXPECT_EQ(Body().back(), Item16(1, 0x101, "B834", "BYTE 0B8h, 034h"));
  ASSERT_EQ(List(Bytes{0x90, 0x66}, "prefix.bin"), 1);
  EXPECT_EQ(Body().back(), Item16(1, 1, "66", "BYTE 066h"));
}

TEST_F(Pass16Test, NoLineHoldsAControlByte) {
  // A text with a line feed after a ret; a text with a tab that an item
  // refers to (any byte of it is text); a menu item with a line feed, and
  // a control text that ends in one, both in notes; a far call and a word
  // relocated to a module whose name holds a tab.
  Bytes code = {0x68, 0x64, 0x00, 0x68, 0x20, 0x00, 0x68, 0x2C, 0x01, 0xC3};
  for (char c : std::string("Two\nlines")) code.push_back(static_cast<uint8_t>(c));
  code.insert(code.end(), {0x00, 0xC3});
  code.resize(0x20, 0x90);
  for (char c : std::string("Tabs here\tx")) code.push_back(static_cast<uint8_t>(c));
  code.insert(code.end(), {0x00, 0xC3});
  code.resize(0x30, 0x90);
  code.insert(code.end(), {0x9A, 0xFF, 0xFF, 0x00, 0x00, 0xC3, 0xFF, 0xFF, 0xC3});
  code.resize(0x100, 0x90);
  NeDef ne;
  ne.moduleName = "CONTROL";
  ne.modules = {"HELP\tLIB"};
  ne.segments = {{kNeCodeSegment, code, 0, {{3, 1, 0x31, 1, 7, ""}, {5, 1, 0x36, 1, 8, ""}}}};
  DialogDef form;
  form.caption = "Form";
  form.controls = {{0x50810080, 0, 300, 0x81, "", "Name\nline"}};
  ne.resources = {{0x8004, {{0x8064, "", NeMenuTemplate({{0x10, 0, "&File"}, {0x80, 100, "&Open\nNow"}})}}},
                  {0x8005, {{0x80C8, "", NeDialogTemplate(form)}}}};
  ASSERT_EQ(List(BuildNe(ne), "control.exe"), 1);
  EXPECT_EQ(ItemAt(1, 0x0A), Item16(1, 0x0A, "54776F0A6C696E657300", "DB \"Two\",0Ah,\"lines\",0"));
  EXPECT_EQ(ItemAt(1, 0x20), Item16(1, 0x20, "54616273206865726509", "DB \"Tabs here\",09h"));
  EXPECT_EQ(ItemAt(1, 0x2A), Item16(1, 0x2A, "7800", "DB \"x\",0"));
  EXPECT_EQ(ItemAt(1, 0x30), Item16(1, 0x30, "9AFFFF0000", "call HELP LIB.Ord{0007h}"));
  EXPECT_EQ(ItemAt(1, 0x36), Item16(1, 0x36, "FFFF", "dw OFFSET ADDR of HELP LIB.Ord{0008h}"));
  EXPECT_EQ(LinesFrom("* Possible Ref to Menu:", 1)[0], "* Possible Ref to Menu: MenuID_0064, Item: \"Open Now\"");
  EXPECT_EQ(LinesFrom("* Possible Reference to Dialog:", 1)[0],
            "* Possible Reference to Dialog: DialogID_00C8, CONTROL_ID:012C, \"Name \"");
  // Not in the header report either.
  for (uint32_t i = 0; i < app->lineCount; ++i) {
    const std::string line = Line(i);
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        << i << ": " << line;
  }
}

TEST_F(Pass16Test, TheEntryBannerStandsBeforeAnEntryItemWithPrefixes) {
  struct Case {
    Bytes code;
    std::vector<std::string> lines;  // from offset 1 on
  };
  const std::string banner = kEntryPointBanner;
  const Case cases[] = {
      // push ebp at the entry, and retf with a 66h prefix.
      {{0x90, 0x90, 0x66, 0x55}, {Item16(1, 1, "90", "nop"), "", banner, Item16(1, 2, "6655", "push ebp")}},
      {{0x90, 0x90, 0x66, 0xCB}, {Item16(1, 1, "90", "nop"), "", banner, Item16(1, 2, "66CB", "retf")}},
      // The entry at the second prefix byte of an item: the first byte is
      // listed alone.
      {{0x90, 0x2E, 0x66, 0x55}, {Item16(1, 1, "2E", "BYTE 2E "), "", banner, Item16(1, 2, "6655", "push ebp")}},
  };
  for (const Case& c : cases) {
    Bytes code = c.code;
    code.resize(0x100, 0x90);
    NeDef ne;
    ne.entryPoint = (1u << 16) | 2;
    ne.segments = {{kNeCodeSegment, code}};
    ASSERT_EQ(List(BuildNe(ne), "entry.exe"), 1);
    EXPECT_EQ(LinesFrom(":0001.0001 ", 4), c.lines);
    ASSERT_EQ(app->entryLineFound, 1);
    EXPECT_EQ(Line(app->entryLine), banner);
  }
}

TEST_F(Pass16Test, AnExportedEntryIsCodeNotText) {
  // A long text runs on, whatever its bytes, up to an exported function:
  // the text ends there, and the function is decoded as code.
  Bytes code = {0x40, 0x48, 0xC3};
  for (char c : std::string("Hello world here")) code.push_back(static_cast<uint8_t>(c));
  code.insert(code.end(), {0x66, 0x55, 0x68, 0x40, 0x41, 0x66, 0xE8, 0x11, 0x22, 0x33, 0x44, 0xCB});
  code.resize(0x40, 0x90);
  NeDef ne;
  ne.moduleName = "THUNKS";
  ne.residentNames = {{"THUNK", 1}};
  ne.bundles = {{1, {{0x01, 0x13, 0}}}};
  ne.segments = {{kNeCodeSegment, code}};
  ASSERT_EQ(List(BuildNe(ne), "thunks.exe"), 1);
  EXPECT_EQ(LinesFrom(":0001.0013 ", 3),
            (std::vector<std::string>{Item16(1, 0x13, "6655", "push ebp"), Item16(1, 0x15, "684041", "push 4140"),
                                      Item16(1, 0x18, "66E811223344", "call 4433222F")}));
}

TEST_F(Pass16Test, AnExportInsideAnItemCutsIt) {
  // Exports at the second byte of mov ax, imm16, after the prefix of
  // mov ax, cs:[bx] and inside a run of zeros: each gets its line, and the
  // code there is decoded from its start.
  Bytes code = {0xB8, 0x90, 0x90, 0x2E, 0x8B, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00};
  code.resize(0x100, 0x90);
  NeDef ne;
  ne.moduleName = "CUT";
  ne.residentNames = {{"INSIDE", 1}, {"PREFIXED", 2}, {"INRUN", 3}};
  ne.bundles = {{1, {{0x01, 1, 0}, {0x01, 4, 0}, {0x01, 8, 0}}}};
  ne.segments = {{kNeCodeSegment, code}};
  ASSERT_EQ(List(BuildNe(ne), "cut.exe"), 1);
  EXPECT_EQ(LinesFrom(":0001.0000 ", 16),
            (std::vector<std::string>{Item16(1, 0, "B8", "BYTE B8 "), "", "Exported fn(): INSIDE - Ord:0001h",
                                      Item16(1, 1, "90", "nop"), Item16(1, 2, "90", "nop"),
                                      Item16(1, 3, "2E", "BYTE 2E "), "", "Exported fn(): PREFIXED - Ord:0002h",
                                      Item16(1, 4, "8B07", "mov ax, [bx]"), Item16(1, 6, "0000", "BYTE 00 00 "), "",
                                      "Exported fn(): INRUN - Ord:0003h", Item16(1, 8, "000000", "BYTE  3 DUP(0)"), "",
                                      "", Item16(1, 0xB, "90", "nop")}));
}

TEST_F(Pass16Test, SixtyFourKilobyteSegment) {
  // The relocation count follows all 65,536 bytes (the segment's first
  // word, 34B8h, would be taken for it otherwise).
  ASSERT_EQ(List(Wide16File(), "wide16.exe"), 1);
  EXPECT_EQ(ItemAt(1, 0xFFFB), Item16(1, 0xFFFB, "9AFFFF0000", "call HELPLIB.Ord{0003h}"));

  // A word operand at FFFFh would run past the segment, and the record
  // looked for after it would stand at 10000h, past the relocation index
  // (the address sanitizer watches): the item is its one byte.
  Bytes code(0x10000, 0x00);
  const Bytes last = {0x9A, 0xFF, 0xFF, 0x00, 0x00, 0xB8};
  std::copy(last.begin(), last.end(), code.begin() + 0xFFFA);
  NeDef ne;
  ne.moduleName = "EDGE16";
  ne.modules = {"HELPLIB"};
  ne.segments = {{kNeCodeSegment, code, 0, {NeRelocationDef{3, 1, 0xFFFB, 1, 3, ""}}}};
  app.reset();
  ASSERT_EQ(List(BuildNe(ne), "edge16.exe"), 1);
  EXPECT_EQ(ItemAt(1, 0xFFFA), Item16(1, 0xFFFA, "9AFFFF0000", "call HELPLIB.Ord{0003h}"));
  EXPECT_EQ(ItemAt(1, 0xFFFF), Item16(1, 0xFFFF, "B8", "BYTE 0B8h"));
}

// Every byte of the listed items, by the address fields and byte columns.
uint64_t ListedBytes(const std::vector<std::string>& body) {
  uint64_t bytes = 0;
  for (const std::string& line : body) {
    if (line.size() > 11 && line[0] == ':' && line[5] == '.') {
      const size_t end = line.find(' ', 11);
      bytes += (end - 11) / 2;
    }
  }
  return bytes;
}

TEST_F(Pass16Test, RawFileListsEveryByte) {
  ASSERT_EQ(List(Raw16File(), "raw16.bin"), 1);
  EXPECT_EQ(app->segmentCount, 2u);
  EXPECT_EQ(app->lastCodeSegment, 2u);
  EXPECT_EQ(ListedBytes(Body()), 70000u);
  EXPECT_EQ(ItemAt(1, 0xFFFF), Item16(1, 0xFFFF, "90", "nop"));
  EXPECT_EQ(ItemAt(2, 0), Item16(2, 0, "40", "inc ax"));
  // Texts are not looked for in raw code.
  for (const std::string& line : Body()) EXPECT_EQ(line.find("DB \""), std::string::npos);
}

TEST_F(Pass16Test, RawFileAfterAnNeFileUsesItsOwnSegments) {
  ASSERT_EQ(List(Prog16File(), "prog16.exe"), 1);
  ASSERT_EQ(List(Bytes{0x40, 0xC3}, "small.bin"), 1);
  EXPECT_EQ(app->neSegmentCount, 1);
  EXPECT_EQ(Body(), (std::vector<std::string>{"", "//********************** Start of Code in Segment: 1 **************",
                                              "", Item16(1, 0, "40", "inc ax"), Item16(1, 1, "C3", "ret")}));
}

TEST_F(Pass16Test, ASourceOverrideStaysWithItsStringInstruction) {
  ASSERT_EQ(List(Bytes{0x2E, 0xAD, 0x26, 0xAB, 0xC3}, "small.bin"), 1);
  EXPECT_EQ(Body(), (std::vector<std::string>{"", "//********************** Start of Code in Segment: 1 **************",
                                              "", Item16(1, 0, "2EAD", "lodsw cs:[si]"),
                                              Item16(1, 2, "26", "BYTE 026h"), "", "", Item16(1, 3, "AB", "stosw"),
                                              Item16(1, 4, "C3", "ret")}));
}

TEST_F(Pass16Test, ASizePrefixBeforeLockIsTheNextInstructions) {
  ASSERT_EQ(List(Bytes{0x66, 0xF0, 0x83, 0x07, 0x01, 0xC3}, "small.bin"), 1);
  EXPECT_EQ(LinesFrom(":0001.0000 ", 3),
            (std::vector<std::string>{Item16(1, 0, "66F0", "lock"), Item16(1, 2, "830701", "add dword ptr [bx], 00000001"),
                                      Item16(1, 5, "C3", "ret")}));
}

TEST_F(Pass16Test, ComFileOffsetsKeepFourDigits) {
  ASSERT_EQ(List(ComFile(), "PROG.COM"), 1);
  EXPECT_EQ(app->neGotoSegment, 1u);
  EXPECT_EQ(app->neGotoOffset, 0x100u);
  EXPECT_EQ(LinesFrom("* Possible StringData", 3),
            (std::vector<std::string>{"* Possible StringData Ref from Data Seg 001 ->\"Hello from COM\"",
                                      kSeparatorLine, Item16(1, 0x100, "BA1001", "mov dx, 0110")}));
  EXPECT_EQ(ListedBytes(Body()), 65435u);
  for (const std::string& line : Body()) {
    if (line[0] == ':') {
      ASSERT_EQ(line[10], ' ') << line;
    }
  }
  // The offsets past FFFFh wrap around.
  EXPECT_EQ(ItemAt(1, 0x9A), Item16(1, 0x9A, "C3", "ret"));
}

TEST_F(Pass16Test, ASmallComFilesOffsetsAreTakenWithinTheProgram) {
  // 78 bytes: offsets from 100h up to 014Dh, all above the file's length.
  Bytes com = {0xBA, 0x39, 0x01,                    // mov dx, 0139
               0xB4, 0x09, 0xCD, 0x21,              // mov ah, 9; int 21h
               0x2E, 0xFF, 0xA7, 0x0C, 0x01,        // jmp cs:[bx+010C]
               0x12, 0x01, 0x14, 0x01, 0x16, 0x01,  // three targets
               0x40, 0xC3, 0x48, 0xC3, 0x90, 0xC3};
  com.resize(0x39, 0x90);
  for (char c : std::string("Hello from small COM$")) com.push_back(static_cast<uint8_t>(c));
  ASSERT_EQ(com.size(), 78u);
  ASSERT_EQ(List(com, "SMALL.COM"), 1);
  EXPECT_EQ(LinesFrom("* Possible StringData", 3),
            (std::vector<std::string>{"* Possible StringData Ref from Data Seg 001 ->\"Hello from small COM\"",
                                      kSeparatorLine, Item16(1, 0x100, "BA3901", "mov dx, 0139")}));
  EXPECT_EQ(LinesFrom(":0001.010C ", 5),
            (std::vector<std::string>{Item16(1, 0x10C, "1201", "WORD 0112"), Item16(1, 0x10E, "1401", "WORD 0114"),
                                      Item16(1, 0x110, "1601", "WORD 0116"), "", Item16(1, 0x112, "40", "inc ax")}));
}

TEST_F(Pass16Test, ASmallNeFileIsListed) {
  NeDef ne;
  ne.moduleName = "SMALL";
  ne.entryPoint = 1u << 16;
  ne.modules = {"KERNEL"};
  ne.segments = {{kNeCodeSegment, {0xB8, 0x34, 0x12, 0x9A, 0xFF, 0xFF, 0x00, 0x00, 0xCB}, 0, {{3, 1, 4, 1, 3, ""}}}};
  const Bytes file = BuildNe(ne);
  ASSERT_LT(file.size(), 249u);
  ASSERT_EQ(List(file, "small.exe"), 1);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(LinesFrom(":0001.0000 ", 3), (std::vector<std::string>{Item16(1, 0, "B83412", "mov ax, 1234"),
                                                                    Item16(1, 3, "9AFFFF0000", "call KERNEL.Ord{0003h}"),
                                                                    Item16(1, 8, "CB", "retf")}));
}

// An NE program of one code segment with these relocations.
Bytes OneSegment(Bytes code, std::vector<NeRelocationDef> relocations, std::vector<std::string> modules = {"HELPLIB"}) {
  NeDef ne;
  ne.moduleName = "ONE";
  ne.modules = std::move(modules);
  ne.segments = {{kNeCodeSegment, std::move(code), 0, std::move(relocations)}};
  return BuildNe(ne);
}

TEST_F(Pass16Test, AFarBranchWhoseSegmentIsFixedUpKeepsItsOffset) {
  // call and jmp far, each with an internal segment fixup of its segment
  // word (the offset word has none): the target is segment 1 at the
  // offset the instruction holds.
  Bytes file = OneSegment({0x9A, 0x92, 0x0C, 0xFF, 0xFF, 0xEA, 0x34, 0x12, 0xFF, 0xFF, 0xC3},
                          {{2, 0, 3, 1, 0, ""}, {2, 0, 8, 1, 0, ""}});
  ASSERT_EQ(List(file, "far.exe"), 1);
  EXPECT_EQ(ItemAt(1, 0), Item16(1, 0, "9A920CFFFF", "call 0001.0C92"));
  EXPECT_EQ(ItemAt(1, 5), Item16(1, 5, "EA3412FFFF", "jmp 0001.1234"));
}

TEST_F(Pass16Test, DamagedRelocationsStayInBounds) {
  // A count far beyond the records read, an entry ordinal beyond the entry
  // table, a module index beyond the modules, a record for offset FFFFh;
  // the one sound record still names its import.
  Bytes file = OneSegment({0x9A, 0xFF, 0xFF, 0, 0, 0x9A, 0xFF, 0xFF, 0, 0, 0x9A, 0xFF, 0xFF, 0, 0, 0xC3},
                          {{3, 0, 1, 0xFF, 0xFFF0, ""},
                           {3, 1, 6, 30, 1, ""},
                           {5, 5, 0xFFFF, 1, 2, ""},
                           {3, 1, 11, 1, 7, ""}});
  const size_t countAt = file.size() - 4 * 8 - 2;
  Put16(file, countAt, 0xFFFF);
  ASSERT_EQ(List(file, "damaged.exe"), 1);
  EXPECT_EQ(ItemAt(1, 0).substr(kItemTextColumn), "call 0000:FFFF");
  EXPECT_EQ(ItemAt(1, 5).substr(kItemTextColumn), "call 0000:FFFF");
  EXPECT_EQ(ItemAt(1, 10).substr(kItemTextColumn), "call HELPLIB.Ord{0007h}");
}

TEST_F(Pass16Test, ARelocationChainIsFollowedFor1500Links) {
  // Far calls whose operands chain from the first to the last, which holds
  // FFFFh: 1,500 links are followed, 1,501 are damage and the segment is
  // listed without annotations.
  struct Case {
    uint16_t links;
    const char* first;
    const char* last;
  };
  for (const Case& c : {Case{1500, "call HELPLIB.Ord{0005h}", "call HELPLIB.Ord{0005h}"},
                        Case{1501, "call 0000:0006", "call 0000:FFFF"}}) {
    SCOPED_TRACE(c.links);
    Bytes code;
    for (uint16_t k = 0; k < c.links; ++k) {
      const uint16_t next = k + 1 < c.links ? static_cast<uint16_t>(5 * (k + 1) + 1) : 0xFFFF;
      code.insert(code.end(), {0x9A, static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8), 0, 0});
    }
    code.push_back(0xCB);
    NeDef ne;
    ne.moduleName = "CHAIN";
    ne.modules = {"HELPLIB"};
    ne.segments = {{kNeCodeSegment, code, 0, {{3, 1, 1, 1, 5, ""}}}};
    app.reset();
    ASSERT_EQ(List(BuildNe(ne), "chain.exe"), 1);
    EXPECT_EQ(ItemAt(1, 0).substr(kItemTextColumn), c.first);
    EXPECT_EQ(ItemAt(1, 5 * (c.links - 1)).substr(kItemTextColumn), c.last);
  }
}

TEST_F(Pass16Test, SegmentNumbersAreDecimal) {
  NeDef ne;
  ne.moduleName = "TEN";
  for (int s = 0; s < 11; ++s) ne.segments.push_back({kNeCodeSegment, Bytes{0x40, 0xCB}});
  ASSERT_EQ(List(BuildNe(ne), "ten.exe"), 1);
  EXPECT_EQ(LinesFrom("//********************** Start of Code in Segment: 10 ", 3),
            (std::vector<std::string>{"//********************** Start of Code in Segment: 10 **************", "",
                                      Item16(10, 0, "40", "inc ax")}));
  EXPECT_EQ(Body().back(), Item16(11, 1, "CB", "retf"));
}

TEST_F(Pass16Test, ThePoolTakesNoTextBeyondItsRoom) {
  // 90 pushes of an offset that names a text in each of 299 data segments
  // and in the code segment: more notes than the pool has entries, some of
  // them by one item. Each push notes 300 texts, so the 84th fills the pool
  // with its hundredth data text, before its code text.
  Bytes code;
  for (int i = 0; i < 90; ++i) code.insert(code.end(), {0x68, 0x00, 0x02});
  code.push_back(0xC3);
  code.resize(0x200, 0);
  const std::string text = "Pool text";
  code.insert(code.end(), text.begin(), text.end());
  code.push_back(0);
  NeDef ne;
  ne.moduleName = "POOL";
  ne.segments = {{kNeCodeSegment, code}};
  Bytes data(0x220, 0);
  std::copy(text.begin(), text.end(), data.begin() + 0x200);
  for (int d = 0; d < 299; ++d) ne.segments.push_back({kNeDataSegment, data});
  ASSERT_EQ(List(BuildNe(ne), "pool.exe"), 1);
  EXPECT_EQ(app->stringRefCount, 25000u);
  std::vector<std::string> codeNotes;
  for (const std::string& line : Body()) {
    if (line.rfind("* Possible StringData Ref from Code Seg", 0) == 0) codeNotes.push_back(line);
  }
  EXPECT_EQ(codeNotes.size(), 83u);
}

TEST_F(Pass16Test, CapacityStopWritesNoEnd) {
  ASSERT_EQ(List(Prog16File(), "prog16.exe", [](kesdrunState& a) { a.maxLines = a.lineCount + 230; }), 1);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].caption, "Tarvost User Message");
  EXPECT_EQ(host.statusTexts.back().rfind("Disassembling Code Seg 1 of 3 in File: prog16.exe - Processing Line: ", 0),
            0u);
  EXPECT_LT(app->lineCount, app->maxLines);
  EXPECT_NE(Line(app->lineCount - 1), " ");
  EXPECT_EQ(host.passEnds, 1);
}

TEST_F(Pass16Test, CancelInPreProcessingWritesNoBanner) {
  host.cancelAfterPolls = 0;
  EXPECT_EQ(List(Prog16File(), "prog16.exe"), 0);
  EXPECT_EQ(app->lineCount, reportEnd);
  EXPECT_EQ(app->relocationIndexTable, nullptr);
  EXPECT_EQ(host.passEnds, 1);
}

TEST_F(Pass16Test, ShortMemoryStopsWithItsMessage) {
  struct Case {
    size_t size;
    const char* message;
  };
  for (const Case& c : {Case{65536, "Could Not Allocate J Memory"},
                        Case{65536 * 4, "Could Not Allocate Relocation Data Memory"}}) {
    SCOPED_TRACE(c.message);
    app.reset();
    host = MemoryHost();
    // The open has allocated its buffers; the pass's allocations fail.
    const size_t refused = c.size;
    EXPECT_EQ(List(Prog16File(), "prog16.exe",
                   [this, refused](kesdrunState&) {
                     host.allowAllocation = [refused](size_t size) { return size != refused; };
                   }),
              0);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back().text, c.message);
    EXPECT_EQ(host.messages.back().caption, "Notice");
    // The frame gets its style back, the bar and the button go.
    EXPECT_EQ(host.passEnds, 1);
    EXPECT_EQ(app->jumpMarkMemory, nullptr);
  }
}

TEST_F(Pass16Test, RawSegmentCount) {
  EXPECT_EQ(RawSegmentCount(1), 1u);
  EXPECT_EQ(RawSegmentCount(65536), 1u);
  EXPECT_EQ(RawSegmentCount(70000), 2u);
  EXPECT_EQ(RawSegmentCount(300u * 65536), 300u);
  EXPECT_EQ(RawSegmentCount(300u * 65536 + 1), 300u);
}

}  // namespace
