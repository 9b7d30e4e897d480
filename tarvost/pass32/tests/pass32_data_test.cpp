// The 32-bit pass on raw code: the data rules (zero and 0FFh runs, prefix
// bytes that cannot apply, jump-table starts inside an item), the prefix
// rules and the follower test.
#include <string>
#include <vector>

#include "decoder_fixture.h"
#include "pass_fixtures.h"
#include "pass_test_fixture.h"

namespace {

std::string Zeros(int n) { return std::string(2 * n, '0'); }

struct BodyCase {
  const char* bytes;
  std::vector<std::string> lines;
};

class DataRules : public PassTest {};

TEST_F(DataRules, ListTheirItemsAndBlockEnds) {
  const std::string ret = ItemLine(0, "C3", "ret");
  const BodyCase cases[] = {
      // A return ends a block and opens the zero run; the three zeros are a
      // run that ends at the prologue.
      {"C3 00 00 00 55 8B EC",
       {ret, "", "", ItemLine(1, "000000", "BYTE  3 DUP(0)"), "", "", ItemLine(4, "55", "push ebp"),
        ItemLine(5, "8BEC", "mov ebp, esp")}},
      // A zero before push ebp; mov ebp, esp.
      {"00 55 8B EC", {ItemLine(0, "00", "BYTE 0"), "", "", ItemLine(1, "55", "push ebp"), ItemLine(2, "8BEC", "mov ebp, esp")}},
      // Twelve zeros: ten without a block end (the byte at i + 11 is zero),
      // then two that end one.
      {"00 00 00 00 00 00 00 00 00 00 00 00 90",
       {ItemLine(0, Zeros(10), "BYTE 10 DUP(0)"), ItemLine(10, Zeros(2), "BYTE 2 DUP(0)"), "", "",
        ItemLine(12, "90", "nop")}},
      // Eleven zeros: ten that end a block (the byte at i + 11 is 90h), then
      // a single zero in the open run.
      {"00 00 00 00 00 00 00 00 00 00 00 90",
       {ItemLine(0, Zeros(10), "BYTE 10 DUP(0)"), "", "", ItemLine(10, "00", "BYTE 0"), "", "",
        ItemLine(11, "90", "nop")}},
      // A zero that is an instruction.
      {"00 C0 90", {ItemLine(0, "00C0", "add al, al"), ItemLine(2, "90", "nop")}},
      // 0FFh runs, and an FFh that is an instruction.
      {"FF FF 90", {ItemLine(0, "FFFF", "BYTE  2 DUP(0ffh)"), "", "", ItemLine(2, "90", "nop")}},
      {"FF FF FF FF FF FF FF FF FF FF FF FF 90",
       {ItemLine(0, std::string(20, 'F'), "BYTE 10 DUP(0ffh)"), ItemLine(10, "FFFF", "BYTE  2 DUP(0ffh)"), "", "",
        ItemLine(12, "90", "nop")}},
      {"FF D0", {ItemLine(0, "FFD0", "call eax")}},
      // Segment prefixes: taken, or a byte of its own when the next byte
      // cannot take an override.
      {"2E 8B 45 08", {ItemLine(0, "2E8B4508", "mov eax, cs:[ebp+08]")}},
      {"2E 40", {ItemLine(0, "2E", "BYTE 02eh"), "", "", ItemLine(1, "40", "inc eax")}},
      {"26 40", {ItemLine(0, "26", "BYTE 026h"), "", "", ItemLine(1, "40", "inc eax")}},
      // The string instructions that read ds:[esi] take an override for
      // their source; stos, scas and ins address es:[edi] alone.
      {"2E AD", {ItemLine(0, "2EAD", "lodsd cs:[esi]")}},
      {"64 66 A5", {ItemLine(0, "6466A5", "movsw fs:[esi]")}},
      {"2E AA", {ItemLine(0, "2E", "BYTE 02eh"), "", "", ItemLine(1, "AA", "stosb")}},
      {"64 A1 00 00 00 00", {ItemLine(0, "64A100000000", "mov eax, fs:[00000000]")}},
      {"3E 00 00 90",
       {ItemLine(0, "3E", "BYTE 03eh"), "", "", ItemLine(1, "0000", "add [eax], al"), ItemLine(3, "90", "nop")}},
      // Before a register form the override changes nothing.
      {"3E 00 C0", {ItemLine(0, "3E00C0", "add al, al")}},
      // A doubled size prefix: the first is a byte of its own, without a
      // block end; the item starts at the second.
      {"66 66 90", {ItemLine(0, "66", "BYTE 066h"), ItemLine(1, "6690", "nop")}},
      {"67 67 8B 07", {ItemLine(0, "67", "BYTE 067h"), ItemLine(1, "678B07", "mov eax, [bx]")}},
      // A prefix already taken stays with the item.
      {"66 67 67 90", {ItemLine(0, "6667", "BYTE 067h"), ItemLine(2, "6790", "nop")}},
      // A prefix of a kind already taken: the item still starts at its
      // first prefix byte.
      {"66 67 66 90", {ItemLine(0, "66676690", "nop")}},
      {"2E 66 2E 8B 45 08", {ItemLine(0, "2E662E8B4508", "mov ax, cs:[ebp+08]")}},
      // lock and repz stand on lines of their own; the size prefixes before
      // them are the next instruction's.
      {"66 F0 83 07 01", {ItemLine(0, "66F0", "lock"), ItemLine(2, "830701", "add word ptr [edi], 0001")}},
      {"67 F0 01 07 90", {ItemLine(0, "67F0", "lock"), ItemLine(2, "0107", "add [bx], eax"), ItemLine(4, "90", "nop")}},
  };
  for (const BodyCase& c : cases) {
    ASSERT_EQ(List(HexBytes(c.bytes)), 1) << c.bytes;
    EXPECT_EQ(Body(), c.lines) << c.bytes;
  }
}

TEST_F(DataRules, ARunBeforeTheEntryEndsAtIt) {
  // In a PE file a zero right before the entry point is a byte of its own.
  RichPeLayout l;
  ASSERT_EQ(List(RichPeFile(&l), "rich.exe"), 1);
  EXPECT_EQ(Line(LineOf(l.beforeEntry)), ItemLine(l.beforeEntry, "00", "BYTE 0"));
}

class JumpTables : public PassTest {
 protected:
  void SetUp() override { ASSERT_EQ(List(RichPeFile(&l), "rich.exe"), 1); }
  RichPeLayout l;
};

TEST_F(JumpTables, EntriesFollowAnIndexedJump) {
  // The entries from the captured start; the second is followed by code
  // that looks like an address, so the run stays open until the first
  // listed target, where a blank line comes before the code.
  int from = LineOf(l.tableJump);
  ASSERT_GT(from, 0);
  std::vector<std::string> lines;
  for (int i = from; i < from + 6; ++i) lines.push_back(Line(i));
  const uint32_t first = l.table + 8, second = first + 5;
  EXPECT_EQ(lines, (std::vector<std::string>{
                       ItemLine(l.tableJump, "FF2485" + Le32(l.table), "jmp dword ptr [4*eax + " + Hex8(l.table) + "]"),
                       "",
                       ItemLine(l.table, Le32(first), "DWORD " + Hex8(first)),
                       ItemLine(l.table + 4, Le32(second), "DWORD " + Hex8(second)),
                       "",
                       ItemLine(first, "B811400000", "mov eax, 00004011"),
                   }));
  EXPECT_EQ(app->jumpTableState, 0);
}

TEST_F(JumpTables, TwoDwordsWithTheCodesAddressBitsEndABlock) {
  // Three dwords, the first two with the upper bits of their own address:
  // a blank line, two entries (the second ends a block), then code.
  const uint32_t at = l.table + 14;
  int from = LineOf(at);
  ASSERT_GT(from, 0);
  EXPECT_EQ(Line(from - 1), "");
  EXPECT_EQ(Line(from), ItemLine(at, "00104000", "DWORD 00401000"));
  EXPECT_EQ(Line(from + 1), ItemLine(at + 4, "00104000", "DWORD 00401000"));
  EXPECT_EQ(Line(from + 2), "");
  EXPECT_EQ(Line(from + 3), "");
  EXPECT_EQ(Line(from + 4), ItemLine(at + 8, "90", "nop"));
}

TEST_F(JumpTables, AnInstructionRunningIntoATableIsCut) {
  int from = LineOf(l.cutJump);
  ASSERT_GT(from, 0);
  std::vector<std::string> lines;
  for (int i = from; i < from + 7; ++i) lines.push_back(Line(i));
  const uint32_t target = l.table2 + 8;
  EXPECT_EQ(lines, (std::vector<std::string>{
                       ItemLine(l.cutJump, "FF2485" + Le32(l.table2), "jmp dword ptr [4*eax + " + Hex8(l.table2) + "]"),
                       "",
                       ItemLine(l.cutItem, "B811", "BYTE 0B8h, 011h"),
                       "",
                       "",
                       "",
                       ItemLine(l.table2, Le32(target), "DWORD " + Hex8(target)),
                   }));
}

TEST_F(DataRules, ACutNearTheEndShowsTheBytesAtTheCut) {
  // Enough code before the cut that a look-ahead copy taken there would
  // hold other bytes; the cut instruction is the last of the code.
  CodeBuilder c(0);
  c.Fill(0x90, 48);
  c.Emit({0xFF, 0x24, 0x85}).Dword(c.Here() + 6);
  c.Emit({0xB8, 0x11, 0x22, 0x33, 0x44});
  ASSERT_EQ(List(c.bytes), 1);
  int cut = LineOf(55);
  ASSERT_GT(cut, 0);
  EXPECT_EQ(Line(cut - 1), "");
  EXPECT_EQ(Line(cut), ItemLine(55, "B811", "BYTE 0B8h, 011h"));
  EXPECT_EQ(Line(cut + 3), ItemLine(57, "2233", "and dh, [ebx]"));
}

TEST_F(DataRules, NoItemTakesBytesPastTheEndOfTheCode) {
  // What lies past the code is not the code's: an instruction the end cuts
  // short is listed as its bytes, and a zero run stops at the end.
  const std::string nop = ItemLine(0, "90", "nop");
  const BodyCase cases[] = {
      {"90 B8 34", {nop, ItemLine(1, "B834", "BYTE 0B8h, 034h")}},
      {"90 E8 01 00", {nop, ItemLine(1, "E80100", "BYTE 0E8h, 001h, 000h")}},
      // The last byte is a prefix (and no second code object exists to
      // move the addresses).
      {"90 66", {nop, ItemLine(1, "66", "BYTE 066h")}},
      {"90 2E", {nop, ItemLine(1, "2E", "BYTE 02eh"), "", ""}},
      {"C3 00 00", {ItemLine(0, "C3", "ret"), "", "", ItemLine(1, "0000", "BYTE 2 DUP(0)"), "", ""}},
      {"90 00 00 00", {nop, ItemLine(1, "000000", "BYTE  3 DUP(0)"), "", ""}},
  };
  for (const BodyCase& c : cases) {
    ASSERT_EQ(List(HexBytes(c.bytes)), 1) << c.bytes;
    EXPECT_EQ(Body(), c.lines) << c.bytes;
    EXPECT_EQ(app->secondObjectDelta, 0u);
  }
}

TEST_F(DataRules, ATableRunEndsWithTheCode) {
  // A run of dwords with the code's address bits reaches the end of the
  // code with two bytes of its next entry; the data section that follows
  // in the file holds the entry's other two: those are not the code's.
  const uint32_t base = 0x400000 + kSectionRva;
  Bytes code(0x1F2, 0x90);
  for (int k = 0; k < 3; ++k) code.insert(code.end(), {0x00, 0x10, 0x40, 0x00});
  code.insert(code.end(), {0x00, 0x10});
  PeBuilder pe;
  pe.AddCode(".text", code);
  pe.AddData(".data", {0x40, 0x00, 0x00, 0x00});
  ASSERT_EQ(List(pe.Build(), "table.exe"), 1);
  const int from = LineOf(base + 0x1FA);
  ASSERT_GT(from, 0);
  EXPECT_EQ(Line(from), ItemLine(base + 0x1FA, "00104000", "DWORD 00401000"));
  EXPECT_EQ(Line(from + 1), ItemLine(base + 0x1FE, "0010", "add [eax], dl"));
}

}  // namespace
