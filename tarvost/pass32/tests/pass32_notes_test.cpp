// Reference notes of the 32-bit pass on a PE program with imports,
// exports, a menu, dialogs and string data: the note blocks before each
// item, their line flags, the referenced marks and the string pool.
#include <string>
#include <vector>

#include "decoder_fixture.h"
#include "pass_fixtures.h"
#include "pass_test_fixture.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kSeparator(kSeparatorLine);

class Notes : public PassTest {
 protected:
  void SetUp() override { ASSERT_EQ(List(RichPeFile(&l), "rich.exe"), 1); }

  // The flags of the lines of ItemBlock(address).
  std::vector<uint32_t> BlockFlags(uint32_t address) {
    int end = LineOf(address);
    if (end < 0) {
      ADD_FAILURE() << "no item at " << Hex8(address);
      return {};
    }
    std::vector<uint32_t> flags;
    for (int i = end - static_cast<int>(ItemBlock(address).size()) + 1; i <= end; ++i) flags.push_back(Flags(i));
    return flags;
  }

  RichPeLayout l;
};

constexpr uint32_t kRef = kLineReference, kImp = kLineImport, kExp = kLineExport;

TEST_F(Notes, ImportsReachedThroughAThunkOrASlot) {
  // The call to the thunk is also an export: the export line comes first,
  // with the export mark alone; the import note and its separator carry
  // the import mark.
  EXPECT_EQ(ItemBlock(l.thunkCall), (Lines{"", "Exported fn(): Helper - Ord:0001h", "",
                                           "* Reference To: GetVersion, Ord:0010h in KERNEL32.dll", kSeparator,
                                           ItemLine(l.thunkCall, "E8" + Le32(l.thunk - l.thunkCall - 5), "call " + Hex8(l.thunk))}));
  EXPECT_EQ(BlockFlags(l.thunkCall), (std::vector<uint32_t>{0, kExp, 0, kImp, kImp, 0}));

  EXPECT_EQ(ItemBlock(l.slotCall), (Lines{"", "* Reference To: ExitProcess, Ord:0020h in KERNEL32.dll", kSeparator,
                                          ItemLine(l.slotCall, "FF1554404000", "call dword ptr [00404054]")}));
  EXPECT_EQ(BlockFlags(l.slotCall), (std::vector<uint32_t>{0, kImp, kImp, 0}));
  // The thunk itself names its function too.
  EXPECT_EQ(BlockLine(l.thunk, 3), "* Reference To: GetVersion, Ord:0010h in KERNEL32.dll");
}

TEST_F(Notes, CallsIntoTheSecondObjectAndTheGap) {
  EXPECT_EQ(ItemBlock(l.secondThunkCall),
            (Lines{"", "* Reference To: MessageBoxA, Ord:0030h in USER32.dll", kSeparator,
                   ItemLine(l.secondThunkCall, "E8" + Le32(l.thunk2 - l.secondThunkCall - 5), "call " + Hex8(l.thunk2))}));
  // The gap between the code objects holds no thunk.
  EXPECT_EQ(ItemBlock(l.gapCall), (Lines{ItemLine(l.gapCall, "E8" + Le32(0x401800 - l.gapCall - 5), "call 00401800")}));
}

TEST_F(Notes, MenusAndItems) {
  // 64h is the menu's id and the id of its first item: two blocks.
  EXPECT_EQ(ItemBlock(l.pushMenu), (Lines{"", "* Possible Reference to Menu: MenuID_0064 ", kSeparator, "",
                                          "* Possible Ref to Menu: MenuID_0064, Item: \"New\"", kSeparator,
                                          ItemLine(l.pushMenu, "6A64", "push 00000064")}));
  EXPECT_EQ(BlockFlags(l.pushMenu), (std::vector<uint32_t>{0, kRef, kRef, 0, kRef, kRef, 0}));
  EXPECT_EQ(ItemBlock(l.pushItem), (Lines{"", "* Possible Ref to Menu: MenuID_0064, Item: \"Open\"", kSeparator,
                                          ItemLine(l.pushItem, "6865000000", "push 00000065")}));
  // 10000h has the low word of a pop-up's (absent) id: no note.
  EXPECT_EQ(ItemBlock(l.pushPopupId), (Lines{ItemLine(l.pushPopupId, "6800000100", "push 00010000")}));

  // A named menu by the text its name is pushed as (without regard to
  // case); the text is then not also string data.
  EXPECT_EQ(ItemBlock(l.pushMenuName), (Lines{"", "* Possible Reference to Menu: MAINMENU ", kSeparator,
                                              ItemLine(l.pushMenuName, "68A0304000", "push 004030A0")}));

  // Named menus come first in the table.
  ASSERT_EQ(app->menuCount, 2u);
  EXPECT_EQ(std::string(app->menus[0].name), "MAINMENU");
  EXPECT_EQ(app->menus[0].referenced, 1);
  EXPECT_EQ(app->menus[0].items[0].referenced, 0);
  const MenuRecord& menu = app->menus[1];
  EXPECT_EQ(menu.referenced, 1);
  ASSERT_EQ(menu.itemCount, 4u);
  EXPECT_EQ(menu.items[0].referenced, 0);  // the pop-up
  EXPECT_EQ(menu.items[1].referenced, 1);  // New
  EXPECT_EQ(menu.items[2].referenced, 1);  // Open
  EXPECT_EQ(menu.items[3].referenced, 0);  // Exit
  EXPECT_EQ(app->menuRefFound, 1);
}

TEST_F(Notes, DialogsAndControls) {
  // 200 is dialog 200 and a control of ABOUTBOX: a dialog block, then a
  // control block with the control's text read from the file.
  EXPECT_EQ(ItemBlock(l.pushDialog),
            (Lines{"", "* Possible Reference to Dialog: DialogID_00C8 ", kSeparator, "",
                   "* Possible Reference to Dialog: ABOUTBOX, CONTROL_ID:00C8, \"Pick\"", kSeparator,
                   ItemLine(l.pushDialog, "68C8000000", "push 000000C8")}));
  EXPECT_EQ(BlockFlags(l.pushDialog), (std::vector<uint32_t>{0, kRef, kRef, 0, kRef, kRef, 0}));
  EXPECT_EQ(ItemBlock(l.pushControl),
            (Lines{"", "* Possible Reference to Dialog: DialogID_00C8, CONTROL_ID:012C, \"Name\"", kSeparator,
                   ItemLine(l.pushControl, "682C010000", "push 0000012C")}));
  // OK (1) is never reported.
  EXPECT_EQ(ItemBlock(l.pushOk), (Lines{ItemLine(l.pushOk, "6A01", "push 00000001")}));
  // A named dialog by the text its name is pushed as; the text is then not
  // also string data.
  EXPECT_EQ(ItemBlock(l.pushDialogName), (Lines{"", "* Possible Reference to Dialog: ABOUTBOX ", kSeparator,
                                                ItemLine(l.pushDialogName, "6800304000", "push 00403000")}));

  ASSERT_EQ(app->dialogCount, 2u);
  const DialogRecord& about = app->dialogs[0];
  const DialogRecord& form = app->dialogs[1];
  EXPECT_EQ(std::string(about.name), "ABOUTBOX");
  EXPECT_EQ(about.referenced, 1);
  EXPECT_EQ(form.referenced, 1);
  EXPECT_EQ(about.controls[0].referenced, 0);  // OK
  EXPECT_EQ(about.controls[1].referenced, 1);  // 200
  EXPECT_EQ(form.controls[1].referenced, 1);   // 300
  EXPECT_EQ(form.controls[2].referenced, 0);   // the static text
  EXPECT_EQ(app->dialogRefFound, 1);
}

TEST_F(PassTest, ADialogInTheExtendedFormatHasItsNotes) {
  CodeBuilder c(0x401000);
  const uint32_t pushDialog = c.Here();
  c.Emit({0x68}).Dword(0x6B);
  const uint32_t pushControl = c.Here();
  c.Emit({0x68}).Dword(0x3EB);
  c.Emit({0xC3});
  DialogDef d;
  d.caption = "Extended";
  d.controls = {{0x50010001, 0, 1, 0x80, "", "OK"}, {0x50010003, 0, 0x3EB, 0x80, "", "Check"}};
  PeBuilder pe;
  pe.AddCode(".text", c.bytes);
  pe.AddResources({{5, 0x6B, "", DialogExTemplate(d)}});
  ASSERT_EQ(List(pe.Build(), "ex.exe"), 1);
  EXPECT_EQ(ItemBlock(pushDialog), (Lines{"", "* Possible Reference to Dialog: DialogID_006B ", kSeparator,
                                          ItemLine(pushDialog, "686B000000", "push 0000006B")}));
  EXPECT_EQ(ItemBlock(pushControl),
            (Lines{"", "* Possible Reference to Dialog: DialogID_006B, CONTROL_ID:03EB, \"Check\"", kSeparator,
                   ItemLine(pushControl, "68EB030000", "push 000003EB")}));
}

TEST_F(PassTest, IdsAreLookedUpInTableOrderWithOrWithoutTheIndex) {
  // Menus in table order: MENUA (its items 30), 5 (10 and 20), 10 (20 and
  // 30); dialogs 10 (controls 20 and 30) and 20 (controls 30 and 10).
  CodeBuilder c(0x401000);
  for (int id : {10, 20, 30}) c.Emit({0x68}).Dword(id);
  DialogDef ten, twenty;
  ten.controls = {{0x50010000, 0, 20, 0x80, "", "c20"}, {0x50010000, 0, 30, 0x80, "", "c30"}};
  twenty.controls = {{0x50010000, 0, 30, 0x80, "", "d30"}, {0x50010000, 0, 10, 0x80, "", "d10"}};
  PeBuilder pe;
  pe.AddCode(".text", c.bytes);
  pe.AddData(".data", Bytes(16, 1));
  pe.AddResources({{4, 0, "MENUA", MenuTemplate({{0x80, 30, "a30"}})},
                   {4, 5, "", MenuTemplate({{0, 10, "m10"}, {0x80, 20, "m20"}})},
                   {4, 10, "", MenuTemplate({{0, 20, "n20"}, {0x80, 30, "n30"}})},
                   {5, 10, "", DialogTemplate(ten)},
                   {5, 20, "", DialogTemplate(twenty)}});
  const Bytes file = pe.Build();
  ASSERT_EQ(List(file, "ids.exe"), 1);
  // The menu search ends at the first menu holding the item: menu 10 (after
  // menu 5) is not reported for push 10.
  EXPECT_EQ(ItemBlock(0x401000), (Lines{"", "* Possible Ref to Menu: MenuID_0005, Item: \"m10\"", kSeparator, "",
                                        "* Possible Reference to Dialog: DialogID_000A ", kSeparator, "",
                                        "* Possible Reference to Dialog: DialogID_0014, CONTROL_ID:000A, \"d10\"",
                                        kSeparator, ItemLine(0x401000, "680A000000", "push 0000000A")}));
  EXPECT_EQ(ItemBlock(0x401005), (Lines{"", "* Possible Ref to Menu: MenuID_0005, Item: \"m20\"", kSeparator, "",
                                        "* Possible Reference to Dialog: DialogID_0014 ", kSeparator, "",
                                        "* Possible Reference to Dialog: DialogID_000A, CONTROL_ID:0014, \"c20\"",
                                        kSeparator, ItemLine(0x401005, "6814000000", "push 00000014")}));
  EXPECT_EQ(ItemBlock(0x40100A), (Lines{"", "* Possible Ref to Menu: MENUA, Item: \"a30\"", kSeparator, "",
                                        "* Possible Reference to Dialog: DialogID_000A, CONTROL_ID:001E, \"c30\"",
                                        kSeparator, ItemLine(0x40100A, "681E000000", "push 0000001E")}));
  const Lines indexed = PassLines();
  ASSERT_EQ(ListWithoutLookupAids(file, "ids.exe"), 1);
  EXPECT_EQ(PassLines(), indexed);

  // Every id at the end of full tables: the same notes either way.
  const Bytes crafted = IdLookupFile(4000);
  ASSERT_EQ(List(crafted, "crafted.exe"), 1);
  ASSERT_EQ(app->menuCount, 60u);
  ASSERT_EQ(app->dialogs[59].controlCount, 200u);
  const Lines craftedIndexed = PassLines();
  EXPECT_EQ(BlockLine(0x401005, 1), "* Possible Ref to Menu: MenuID_003C, Item: \"i1\"");
  ASSERT_EQ(ListWithoutLookupAids(crafted, "crafted.exe"), 1);
  EXPECT_EQ(PassLines(), craftedIndexed);
}

TEST_F(Notes, StringData) {
  EXPECT_EQ(ItemBlock(l.pushText), (Lines{"", "* Possible StringData Ref from Data Obj ->\"Hello, world\"", kSeparator,
                                          ItemLine(l.pushText, "6810304000", "push 00403010")}));
  // A long text: the first piece up to a blank, then continuation lines.
  EXPECT_EQ(ItemBlock(l.pushLongText),
            (Lines{"", "* Possible StringData Ref from Data Obj ->\"Every note about string data shows \"",
                   std::string(40, ' ') + "->\"the first piece of the text, and \"",
                   std::string(40, ' ') + "->\"the lines after it show the rest\"", kSeparator,
                   ItemLine(l.pushLongText, "6820304000", "push 00403020")}));
  EXPECT_EQ(BlockFlags(l.pushLongText), (std::vector<uint32_t>{0, kRef, kRef, kRef, kRef, 0}));
  // mov eax, [pointer]: the text the stored pointer points to, not an
  // indirect note; push of the pointer's address: an indirect one.
  EXPECT_EQ(BlockLine(l.loadPointer, 1), "* Possible StringData Ref from Data Obj ->\"Hello, world\"");
  EXPECT_EQ(BlockLine(l.pushPointer, 1), "* Possible Indirect StringData Ref from Data Obj ->\"Hello, world\"");
  // Into the middle of a text: no note.
  EXPECT_EQ(ItemBlock(l.pushMiddle), (Lines{ItemLine(l.pushMiddle, "6812304000", "push 00403012")}));

  // The pool holds the quoted first pieces in listing order.
  ASSERT_EQ(app->stringRefCount, 4u);
  Lines pool;
  for (uint32_t i = 0; i < app->stringRefCount; ++i) pool.push_back(app->stringRefText + app->stringRefOffsets[i]);
  EXPECT_EQ(pool, (Lines{"\"Hello, world\"", "\"Every note about string data shows \"", "\"Hello, world\"",
                         "\"Hello, world\""}));
}

TEST_F(Notes, ExportsAtTheEntryComeBeforeItsBanner) {
  EXPECT_EQ(ItemBlock(l.entry), (Lines{"", "", "", "Exported fn(): Start - Ord:0002h", "Exported fn(): Begin - Ord:0003h", "",
                                       "//******************** Program Entry Point ********",
                                       ItemLine(l.entry, "55", "push ebp")}));
  EXPECT_EQ(app->entryLineFound, 1);
  EXPECT_EQ(Line(app->entryLine), "//******************** Program Entry Point ********");
  EXPECT_EQ(Flags(app->entryLine), 0u);
}

TEST_F(Notes, TheSecondCodeObjectStartsAtItsOwnAddress) {
  // The data at the start of the second object is listed at its address,
  // after the banner; the gap lies between the last item of the first
  // object and the first of the second.
  int at = LineOf(RichPeLayout::kText2);
  ASSERT_GT(at, 3);
  EXPECT_EQ(Line(at - 3), "");
  EXPECT_EQ(Line(at - 2), "************************ Start of Code in Object .text2 **************");
  EXPECT_EQ(Line(at - 1), "");
  EXPECT_EQ(Line(at), ItemLine(RichPeLayout::kText2, "FFFF", "BYTE  2 DUP(0ffh)"));
  EXPECT_EQ(app->secondObjectDelta, 0x2000u - 0x200u - 0x1000u);
  EXPECT_EQ(app->codeGapEnd, RichPeLayout::kText2);
  // The last item of .text: a zero run that ends at the object's end.
  EXPECT_EQ(Line(at - 6).substr(0, 10), ":" + Hex8(app->codeGapStart) + " ");
  EXPECT_EQ(Line(at - 6).substr(34, 5), "BYTE ");
  EXPECT_EQ(app->codeStartAddress, RichPeLayout::kText);
  EXPECT_EQ(app->gotoAddress, RichPeLayout::kText);
}

TEST_F(Notes, LookUpsByTheirOwnFunctions) {
  EXPECT_EQ(FormatImportReference(*app, l.slotMessageBox), 1);
  EXPECT_STREQ(app->noteLine, "* Reference To: MessageBoxA, Ord:0030h in USER32.dll");
  EXPECT_EQ(FormatImportReference(*app, l.slotMessageBox + 4), 0);
  EXPECT_STREQ(app->noteLine, "");
  // The call at thunkCall (its displacement ends at index 4), and a call
  // from there into the gap, as at the start of the pass.
  app->secondObjectDelta = 0;
  EXPECT_EQ(AnnotateThunkCall(*app, l.thunk - l.thunkCall - 5, 4), 1);
  EXPECT_STREQ(app->noteLine, "* Reference To: GetVersion, Ord:0010h in KERNEL32.dll");
  EXPECT_EQ(AnnotateThunkCall(*app, 0x400, 4), 0);
  EXPECT_STREQ(app->noteLine, "");
}

// An item's reference flags end with it: a push too early for notes, a
// push cut by a jump table and a call through a register leave nothing
// for the item after them.
TEST_F(PassTest, ReferenceFlagsEndWithTheirItem) {
  // The slot of the one import: .idata follows .text, its two descriptors
  // and a lookup table of two entries come first.
  const uint32_t slot = 0x402000 + 40 + 8;
  CodeBuilder c(0x401000);
  c.Emit({0x6A, 0x64});  // push 64h, its last byte at index 1
  const uint32_t movAl = c.Here();
  c.Emit({0xB0, 0x64});  // mov al, 64h raises no flag
  const uint32_t cutPush = c.Here() + 7;
  c.Emit({0xFF, 0x24, 0x85}).Dword(cutPush + 1);
  c.Emit({0x6A, 0x6A, 0x10, 0x40, 0x00});  // push 6Ah; the table's entry 0040106Ah
  c.Emit({0xFF, 0xD0});                    // call eax
  const uint32_t popSlot = c.Here();
  c.Emit({0x8F, 0x05}).Dword(slot);
  c.Emit({0xC3});
  PeBuilder pe;
  pe.AddCode(".text", c.bytes);
  pe.AddImports({{"KERNEL32.dll", {{"GetVersion", 0x10}}}});
  pe.AddResources({{4, 0x64, "", MenuTemplate({{0x80, 0x6A, "&Cut"}})}});
  ASSERT_EQ(List(pe.Build(), "flags.exe"), 1);
  ASSERT_EQ(app->importModules[0].functions[0].slotAddress, slot);

  EXPECT_EQ(ItemBlock(movAl), (Lines{ItemLine(movAl, "B064", "mov al, 64")}));
  EXPECT_EQ(ItemBlock(cutPush), (Lines{"", ItemLine(cutPush, "6A", "BYTE 06Ah")}));
  EXPECT_EQ(ItemBlock(popSlot), (Lines{ItemLine(popSlot, "8F05" + Le32(slot), "pop dword ptr [" + Hex8(slot) + "]")}));
}

// An export or the program entry inside an item cuts it: each has its
// lines, and the code there is decoded from its start.
TEST_F(PassTest, ExportsAndTheEntryInsideAnItemCutIt) {
  const uint32_t base = 0x400000 + kSectionRva;
  const Bytes code = {0xB8, 0x90, 0x90, 0x90, 0x90,  // an export at its third byte
                      0x2E, 0x8B, 0x45, 0x08,        // an export after the prefix
                      0x00, 0x00, 0x00, 0x00, 0x00,  // an export inside the run
                      0x90, 0xB8, 0x90, 0x90, 0x90, 0x90,  // the entry at the B8's second byte
                      0xC3};
  PeBuilder pe;
  pe.AddCode(".text", code);
  pe.AddExports({"CUT.dll", 1, {kSectionRva + 2, kSectionRva + 6, kSectionRva + 11}, {{"Inside", 0}, {"Prefixed", 1}, {"InRun", 2}}});
  pe.entrySection = 0;
  pe.entryOffset = 16;
  const Bytes file = pe.Build();
  const std::string banner = kEntryPointBanner;
  const Lines want = {ItemLine(base, "B890", "BYTE 0B8h, 090h"),
                      "",
                      "Exported fn(): Inside - Ord:0001h",
                      ItemLine(base + 2, "90", "nop"),
                      ItemLine(base + 3, "90", "nop"),
                      ItemLine(base + 4, "90", "nop"),
                      ItemLine(base + 5, "2E", "BYTE 02Eh"),
                      "",
                      "Exported fn(): Prefixed - Ord:0002h",
                      ItemLine(base + 6, "8B4508", "mov eax, [ebp+08]"),
                      ItemLine(base + 9, "0000", "BYTE 000h, 000h"),
                      "",
                      "Exported fn(): InRun - Ord:0003h",
                      ItemLine(base + 11, "000000", "BYTE  3 DUP(0)"),
                      "",
                      "",
                      ItemLine(base + 14, "90", "nop"),
                      ItemLine(base + 15, "B8", "BYTE 0B8h"),
                      "",
                      banner,
                      ItemLine(base + 16, "90", "nop")};
  // With the exports in address order and searched in full.
  for (bool aids : {true, false}) {
    SCOPED_TRACE(aids);
    ASSERT_EQ(aids ? List(file, "cut.dll") : ListWithoutLookupAids(file, "cut.dll"), 1);
    const int from = LineOf(base);
    ASSERT_GT(from, 0);
    Lines lines;
    for (size_t k = 0; k < want.size(); ++k) lines.push_back(Line(from + static_cast<int>(k)));
    EXPECT_EQ(lines, want);
    EXPECT_EQ(app->entryLineFound, 1);
    EXPECT_EQ(Line(app->entryLine), banner);
  }
}

// Notes off: no menu, dialog, control or string notes; imports, exports
// and the entry stay.
TEST_F(PassTest, NotesCanBeOff) {
  RichPeLayout l;
  ASSERT_EQ(Open(RichPeFile(&l), "rich.exe"), 1);
  app->annotateReferences = 0;
  ASSERT_EQ(DisassembleCode32(*app), 1);
  std::string all;
  for (const std::string& line : PassLines()) all += line + "\n";
  EXPECT_EQ(all.find("Possible"), std::string::npos);
  EXPECT_NE(all.find("* Reference To: GetVersion"), std::string::npos);
  EXPECT_NE(all.find("Exported fn(): Start"), std::string::npos);
  EXPECT_EQ(app->stringRefCount, 0u);
}

}  // namespace
