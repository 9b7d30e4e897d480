// How a run of the 32-bit pass goes: LE object starts, the end of the
// listing, the stops at the line capacity, on a failed write and on a
// cancel, progress and status texts, the string pool's limits and the
// export lookup.
#include <cstdio>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "decoder_fixture.h"
#include "pass_fixtures.h"
#include "pass_test_fixture.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kCapacityText =
    "Tarvost could only allocate enough memory to process %lu lines of Text.\n\n"
    "The disassembly listing will not be complete and search functions may not be successful.\n\n"
    "You can free/add additional memory by closing all other programs, increasing RAM and/or virtual memory. "
    "Also be sure to have at least 150MB of free space on your working drive.\n\n"
    "If you are running Win 3.1 with Win32S, please note that Tarvost works better in Windows 95 when "
    "disassembling large files";
const std::string kDiskText =
    "Disassembly is only %lu percent complete. The disassembly listing will not be complete and search functions "
    "may not be successful.\n\n"
    "There is currently %lu bytes of free space on the working drive. There was %lu MB of free space before the "
    "start of this disassembly.\n\n"
    "Be sure that you have at least 150MB or more of free disk space on your working drive before starting "
    "Tarvost.\n\n";

std::string Formatted(const std::string& format, unsigned long a, unsigned long b = 0, unsigned long c = 0) {
  char text[1024];
  std::snprintf(text, sizeof text, format.c_str(), a, b, c);
  return text;
}

Bytes Nops(size_t n) { return Bytes(n, 0x90); }
std::string Zeros(int n) { return std::string(2 * n, '0'); }

bool HasEndOfListing(const Lines& lines) {
  for (const std::string& l : lines) {
    if (l == kEndOfListingLine) return true;
  }
  return false;
}

// --- LE files

// An LE file with the given objects (page size and the page-table index
// of each object as given) and code placed at addresses of the page data.
Bytes LeFile(uint32_t pageSize, const std::vector<LeObjectDef>& objects, const std::vector<uint32_t>& tableIndexes,
             const std::vector<std::pair<uint32_t, Bytes>>& code, uint32_t declared = 0) {
  LeDef def;
  def.pageSize = pageSize;
  def.lastPageSize = pageSize;
  def.objects = objects;
  def.fill = 0x00;
  def.declaredObjects = declared;
  Bytes file = BuildLe(def);
  for (size_t i = 0; i < tableIndexes.size(); ++i) Put32(file, 0x80 + 0xC4 + 24 * i + 0x0C, tableIndexes[i]);
  for (const auto& c : code) std::copy(c.second.begin(), c.second.end(), file.begin() + def.dataPagesOffset + c.first);
  return file;
}

class LeObjects : public PassTest {
 protected:
  // Item-line addresses in listing order.
  std::vector<uint32_t> ItemAddresses() {
    std::vector<uint32_t> addresses;
    for (const std::string& line : Body()) {
      if (!line.empty() && line[0] == ':') addresses.push_back(static_cast<uint32_t>(std::stoul(line.substr(1, 8), nullptr, 16)));
    }
    return addresses;
  }

  // The work file and the line arrays agree: each line starts where the
  // one before it ended, and the file holds exactly those lines (and the
  // uncounted end of the listing).
  void ExpectFileMatchesArrays() {
    std::string text = WorkFileText();
    uint32_t expected = 0;
    for (uint32_t i = 0; i < app->lineCount; ++i) {
      ASSERT_EQ(app->lineEntries[i] & kLineOffsetMask, expected) << "line " << i;
      expected += app->lineLengths[i] + 2u;
    }
    Lines fileLines;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      fileLines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    ASSERT_EQ(fileLines.size(), app->lineCount + 98u);
    for (uint32_t i = 0; i < app->lineCount; ++i) EXPECT_EQ(fileLines[i], Line(i)) << "line " << i;
  }
};

TEST_F(LeObjects, AnInstructionAcrossAnObjectStartBecomesByteLines) {
  ASSERT_EQ(List(TwoObjectLeFile(), "two.vxd"), 1);
  int at = LineOf(LeLayout::kSecondObject);
  ASSERT_GT(at, 6);
  EXPECT_EQ((Lines{Line(at - 6), Line(at - 5), Line(at - 4), Line(at - 3), Line(at - 2), Line(at - 1), Line(at)}),
            (Lines{":00000FFE B8                      BYTE B8", ":00000FFF 11                      BYTE 11", "", "",
                   "************************ Start of Code in Object02: DATA **************", "",
                   ItemLine(0x1000, "55", "push ebp")}));
  EXPECT_EQ(Line(reportEnd + 1), "************************ Start of Code in Object01: LCOD **************");
  EXPECT_EQ(app->leObjectShown[0], 1u);
  EXPECT_EQ(app->leObjectShown[1], 1u);
  // The replaced line is gone from the work file too.
  ExpectFileMatchesArrays();
}

TEST_F(LeObjects, ADataRunAcrossAnObjectStartIsReplacedWhole) {
  // Zeros from 5 run on to 1003h: the run at FFFh covers the start of
  // object 2 and ends a block (two blank lines follow it). The run's line
  // and its blank lines give way to one byte line.
  Bytes file = LeFile(0x1000, {{0x1000, 0, 0x2005, 1, "LCOD"}, {0x200, 0, 0x2003, 1, "DATA"}}, {},
                      {{0, HexBytes("55 8B EC 5D C3")}, {0x1004, HexBytes("55 8B EC 5D C3")}});
  ASSERT_EQ(List(file, "run.vxd"), 1);
  int at = LineOf(0x1000);
  ASSERT_GT(at, 0);
  EXPECT_EQ(LineOf(0xFFF), at - 5);
  EXPECT_EQ((Lines{Line(at - 6), Line(at - 5), Line(at - 4), Line(at - 3)}),
            (Lines{ItemLine(0xFF5, Zeros(10), "BYTE 10 DUP(0)"), ":00000FFF 00                      BYTE 0", "", ""}));
  EXPECT_EQ(Line(at), ItemLine(0x1000, "00000000", "BYTE  4 DUP(0)"));
  std::vector<uint32_t> addresses = ItemAddresses();
  EXPECT_TRUE(std::is_sorted(addresses.begin(), addresses.end()));
  EXPECT_EQ(std::set<uint32_t>(addresses.begin(), addresses.end()).size(), addresses.size());
  ExpectFileMatchesArrays();
}

TEST_F(LeObjects, ObjectsOutOfAddressOrderNeverSendTheListingBack) {
  // Page size 2: object B (second in the table) starts at 10, object C at
  // 8; the mov at 6 runs across both.
  Bytes file = LeFile(2, {{8, 0, 0x2005, 4, "A"}, {2, 0, 0x2005, 1, "B"}, {2, 0, 0x2005, 1, "C"}}, {1, 6, 5},
                      {{0, Nops(6)}, {6, HexBytes("B8 11 22 33 44 C3")}});
  ASSERT_EQ(List(file, "order.vxd"), 1);
  std::vector<uint32_t> addresses = ItemAddresses();
  EXPECT_TRUE(std::is_sorted(addresses.begin(), addresses.end()));
  EXPECT_EQ(std::set<uint32_t>(addresses.begin(), addresses.end()).size(), addresses.size());
  EXPECT_GE(LineOf(10), 0);
  ExpectFileMatchesArrays();
}

TEST_F(LeObjects, OnlyTheObjectsReadAreLookedAt) {
  // The header claims 12 objects; at most 10 entries are read.
  Bytes file = LeFile(0x1000, {{0x1000, 0, 0x2005, 1, "LCOD"}, {0x200, 0, 0x2003, 1, "DATA"}}, {},
                      {{0, HexBytes("55 8B EC 5D C3")}}, 12);
  ASSERT_EQ(Open(file, "many.vxd"), 1);
  EXPECT_EQ(app->leObjectCount, 12u);
  EXPECT_EQ(app->leObjectsRead, 10u);
  ASSERT_EQ(DisassembleCode32(*app), 1);
  for (const std::string& line : PassLines()) {
    EXPECT_EQ(line.find("Object11"), std::string::npos);
    EXPECT_EQ(line.find("Object12"), std::string::npos);
  }
}

// --- The end of the listing and the stops

TEST_F(PassTest, AnEmptyCodeObjectGivesOnlyTheEndOfTheListing) {
  PeBuilder pe;
  pe.AddCode(".text", Bytes());
  pe.AddData(".data", Bytes(16, 1));
  ASSERT_EQ(List(pe.Build(), "empty.exe"), 1);
  Lines lines = PassLines();
  ASSERT_EQ(lines.size(), 102u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(lines[i], " ");
  EXPECT_EQ(lines[100], ":FFFFFFFF    End Of Listing");
  EXPECT_EQ(lines[101], " ");
  // 98 more blank lines stay in the work file, uncounted.
  std::string text = WorkFileText();
  std::string tail;
  for (int i = 0; i < 99; ++i) tail += " \r\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text.size(), (app->lineEntries[app->lineCount - 1] & kLineOffsetMask) + 3u + 98u * 3u);
}

TEST_F(PassTest, StopsBeforeTheLineCapacity) {
  ASSERT_EQ(Open(Nops(400)), 1);
  app->maxLines = reportEnd + 200 + 50;
  ASSERT_EQ(DisassembleCode32(*app), 1);
  Lines lines = PassLines();
  EXPECT_EQ(lines.size(), 50u);
  EXPECT_FALSE(HasEndOfListing(lines));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].caption, "Tarvost User Message");
  EXPECT_EQ(host.messages[0].text, Formatted(kCapacityText, app->maxLines));
  EXPECT_EQ(host.messages[0].flags, kMbOk);
  EXPECT_EQ(host.statusTexts.back(), "Disassembling File: code.bin - Processing Line: " + std::to_string(app->lineCount));
  EXPECT_GE(host.beeps, 1);
  EXPECT_EQ(host.passEnds, 1);
}

TEST_F(PassTest, CodeOfOneByteInstructionsIsListedInFull) {
  // inc, dec, push and pop of every register: a line per byte.
  Bytes code(300000);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(0x40 + i % 32);
  ASSERT_EQ(List(code), 1);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(app->lineCount, reportEnd + code.size() + 102);
  EXPECT_EQ(Line(reportEnd + 299999), ItemLine(299999, "5F", "pop edi"));
}

TEST_F(PassTest, TheEndOfTheListingMayTakeTheLastLines) {
  // The code ends with exactly room for the end of the listing left: it is
  // written, and no message is shown. One line less, and the pass stops
  // before the last item.
  const struct {
    uint32_t spare;
    bool listed;
  } cases[] = {{200, true}, {199, false}};
  for (const auto& c : cases) {
    host.messages.clear();
    ASSERT_EQ(Open(Nops(50)), 1);
    app->maxLines = reportEnd + 50 + c.spare;
    ASSERT_EQ(DisassembleCode32(*app), 1);
    EXPECT_EQ(HasEndOfListing(PassLines()), c.listed) << c.spare;
    EXPECT_EQ(host.messages.size(), c.listed ? 0u : 1u) << c.spare;
    EXPECT_EQ(app->lineCount, c.listed ? app->maxLines - 98 : reportEnd + 49) << c.spare;
  }
}

TEST_F(PassTest, AStepWithManyLinesStaysInsideTheLineArrays) {
  // 300 exports at one address, written after the capacity test passed.
  PeBuilder pe;
  pe.AddCode(".text", Nops(16));
  pe.AddData(".data", Bytes(16, 1));
  ExportDef e;
  e.dllName = "many.dll";
  for (uint16_t i = 0; i < 300; ++i) {
    e.functions.push_back(0x1005);
    e.names.push_back({"Export" + std::to_string(i), i});
  }
  pe.AddExports(e);
  ASSERT_EQ(Open(pe.Build(), "many.dll"), 1);
  ASSERT_EQ(app->exportCount, 300u);
  app->maxLines = reportEnd + 5 + 200 + 1;
  ASSERT_EQ(DisassembleCode32(*app), 1);
  EXPECT_EQ(app->lineCount, app->maxLines);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, Formatted(kCapacityText, app->maxLines));
}

TEST_F(PassTest, StopsWhenAWriteFails) {
  // Lines for several write buffers (a nop's line takes 40 bytes); the
  // first write to the file fails.
  ASSERT_EQ(Open(Nops(3 * kWorkWriteBufferSize / 40)), 1);
  host.writeBudget = 0;
  ASSERT_EQ(DisassembleCode32(*app), 1);
  EXPECT_FALSE(HasEndOfListing(PassLines()));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].caption, "Tarvost User Message");
  unsigned long percent = 0;
  ASSERT_EQ(std::sscanf(host.messages[0].text.c_str(), "Disassembly is only %lu", &percent), 1);
  EXPECT_GT(percent, 0u);
  EXPECT_LT(percent, 100u);
  EXPECT_EQ(host.messages[0].text, Formatted(kDiskText, percent, host.diskFree, host.diskFree / 1024000));
}

TEST_F(PassTest, ACancelEndsThePassWithoutTheEndOfTheListing) {
  ASSERT_EQ(Open(Nops(100)), 1);
  host.cancelAfterPolls = 10;
  EXPECT_EQ(DisassembleCode32(*app), 0);
  Lines lines = PassLines();
  EXPECT_EQ(lines.size(), 10u);
  EXPECT_FALSE(HasEndOfListing(lines));
  EXPECT_EQ(host.passBegins, 1);
  EXPECT_EQ(host.passEnds, 1);

  // Through the open, a cancelled pass fails it.
  host.polls = 0;
  app->listingPass32 = DisassembleCode32;
  app->inputFile = OpenInputFile(*app, "C:\\work\\code.bin");
  OpenRequest request;
  request.askRawStart = [](char* offset, int32_t* use16) {
    std::snprintf(offset, kOffsetTextSize, "0");
    *use16 = 0;
    return true;
  };
  EXPECT_EQ(OpenAndAnalyseFile(*app, request), 0);
}

TEST_F(PassTest, ProgressAndStatusTexts) {
  ASSERT_EQ(List(Nops(1200)), 1);
  EXPECT_EQ(host.passBegins, 1);
  EXPECT_EQ(host.passEnds, 1);
  // The bar moves when the percentage has grown by 3 or more.
  ASSERT_FALSE(host.progress.empty());
  unsigned shown = 0;
  for (unsigned p : host.progress) {
    EXPECT_GT(p, shown + 2);
    EXPECT_LT(p, 100u);
    shown = p;
  }
  EXPECT_GE(host.progress.size(), 30u);
  // A status text after 500 lines, and after every further 500 lines once
  // a tenth of a second has passed since the one before.
  const std::string head = "Disassembling File: code.bin - Processing Line: ";
  std::vector<unsigned long> counts;
  for (const std::string& s : host.statusTexts) {
    if (s.rfind(head, 0) == 0) counts.push_back(std::stoul(s.substr(head.size())));
  }
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts[0], 501u);
  for (size_t i = 1; i < counts.size(); ++i) EXPECT_GT(counts[i], counts[i - 1] + 500);
}

TEST_F(PassTest, NoJumpMarksWhileThePassRuns) {
  // call near with a 16-bit target (66h E8h) would mark it in the 16-bit
  // pass; here the mark memory is gone.
  ASSERT_EQ(Open(HexBytes("66 E8 10 00 90 90")), 1);
  app->jumpMarkMemory = static_cast<uint8_t*>(host.Allocate(kJumpMarkMemorySize));
  ASSERT_EQ(DisassembleCode32(*app), 1);
  EXPECT_EQ(app->jumpMarkMemory, nullptr);
  const std::vector<std::string> body = Body();
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body[0], ItemLine(0, "66E81000", "call 0014"));
}

TEST_F(PassTest, AShortReadListsOnlyTheBytesRead) {
  PeBuilder pe;
  pe.AddCode(".text", Nops(0x200));
  pe.AddData(".data", Bytes(16, 1));
  Bytes file = pe.Build();
  file.resize(pe.sections[0].rawOffset + 0x40);
  ASSERT_EQ(List(file, "short.exe"), 1);
  EXPECT_EQ(app->codeEndIndex, 0x40u);
  Lines body = Body();
  ASSERT_EQ(body.size(), 0x40u);
  EXPECT_EQ(body.back(), ItemLine(0x40103F, "90", "nop"));
  EXPECT_TRUE(HasEndOfListing(PassLines()));
}

// --- The string pool

// A program that pushes the address of `text` `count` times, then loads a
// dword holding 1234h (the id of a menu) with mov eax, [address], then
// runs a few more instructions. *last gets the address of the last push.
Bytes PoolProgram(uint32_t count, const std::string& text, uint32_t* last) {
  const uint32_t codeSize = count * 5 + 5 + 4;
  const uint32_t codeRaw = (codeSize + 0x1FF) & ~0x1FFu;
  const uint32_t data = 0x400000 + 0x1000 + ((codeRaw + 0xFFF) & ~0xFFFu);
  CodeBuilder c(0x401000);
  for (uint32_t i = 0; i < count; ++i) c.Emit({0x68}).Dword(data + 0x10);
  c.Emit({0xA1}).Dword(data);
  c.Emit({0x6A, 0x05, 0x90, 0xC3});
  Bytes dataBytes(0x80, 0);
  Put32(dataBytes, 0, 0x1234);
  std::copy(text.begin(), text.end(), dataBytes.begin() + 0x10);
  PeBuilder pe;
  pe.AddCode(".text", c.bytes);
  pe.AddData(".data", dataBytes);
  pe.AddResources({{4, 0x1234, "", MenuTemplate({{0x80, 7, "&Go"}})}});
  *last = 0x401000 + (count - 1) * 5;
  Bytes file = pe.Build();
  EXPECT_EQ(0x400000 + pe.sections[1].rva, data);
  return file;
}

TEST_F(PassTest, TheStringPoolStopsAtTwentyFiveThousandTextsAndNoNoteRepeats) {
  uint32_t last;
  ASSERT_EQ(List(PoolProgram(25001, "x", &last), "pool.exe"), 1);
  EXPECT_EQ(app->stringRefCount, 25000u);
  EXPECT_EQ(app->stringRefBytes, 25000u * 4);
  EXPECT_STREQ(app->stringRefText + app->stringRefOffsets[24999], "\"x\"");
  // The 25,001st push has no note.
  const uint32_t data = static_cast<uint32_t>(std::stoul(Line(LineOf(last)).substr(39, 8), nullptr, 16));
  EXPECT_EQ(ItemBlock(last), (Lines{ItemLine(last, "68" + Le32(data), "push " + Hex8(data))}));
  // The menu note comes once, for the mov, and not again for the items
  // after it.
  int menuNotes = 0;
  for (const std::string& line : PassLines()) menuNotes += line == "* Possible Reference to Menu: MenuID_1234 ";
  EXPECT_EQ(menuNotes, 1);
  EXPECT_EQ(BlockLine(last + 5, 1), "* Possible Reference to Menu: MenuID_1234 ");
}

TEST_F(PassTest, TheStringPoolStopsBeforeItsBytesRunOut) {
  // Texts of 46 characters without a blank: each note shows all of it, and
  // the pool keeps 49 bytes per text (quotes and end included). Texts are
  // added while fewer than 999,800 bytes are used.
  const std::string text(46, 'a');
  uint32_t last;
  ASSERT_EQ(List(PoolProgram(21000, text, &last), "bytes.exe"), 1);
  const uint32_t texts = (999800 + 48) / 49;
  EXPECT_EQ(app->stringRefCount, texts);
  EXPECT_EQ(app->stringRefBytes, texts * 49);
  EXPECT_STREQ(app->stringRefText + app->stringRefOffsets[texts - 1], ("\"" + text + "\"").c_str());
  int notes = 0;
  for (const std::string& line : PassLines()) notes += line.rfind("* Possible StringData", 0) == 0;
  EXPECT_EQ(notes, static_cast<int>(texts));
}

// --- Exports

TEST_F(PassTest, ExportLinesFollowTheTableOrderWithOrWithoutTheIndex) {
  // Exports in falling address order, two of them at one address.
  PeBuilder pe;
  pe.AddCode(".text", Nops(64));
  pe.AddData(".data", Bytes(16, 1));
  ExportDef e;
  e.dllName = "order.dll";
  for (uint16_t i = 0; i < 40; ++i) {
    e.functions.push_back(0x1000 + 60 - i);
    e.names.push_back({"F" + std::to_string(i), i});
  }
  e.functions.push_back(0x1000 + 30);
  e.names.push_back({"Twin", 40});
  pe.AddExports(e);
  const Bytes file = pe.Build();

  ASSERT_EQ(List(file, "order.dll"), 1);
  const Lines indexed = PassLines();
  EXPECT_EQ(ItemBlock(0x40101E), (Lines{"", "Exported fn(): F30 - Ord:001Fh", "Exported fn(): Twin - Ord:0029h",
                                        ItemLine(0x40101E, "90", "nop")}));
  EXPECT_EQ(ItemBlock(0x40103C), (Lines{"", "Exported fn(): F0 - Ord:0001h", ItemLine(0x40103C, "90", "nop")}));

  // Without memory for the index the table is searched in full: the same
  // listing.
  ASSERT_EQ(ListWithoutLookupAids(file, "order.dll"), 1);
  EXPECT_EQ(PassLines(), indexed);
}

}  // namespace
