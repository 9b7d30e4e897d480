// The 16-bit pass's one-byte twins and its operand decoders: texts, lengths,
// word operands and jump marks, with and without 66h and 67h.
#include <cstring>

#include "decoder_fixture.h"

namespace {

using OneByteTwins = Decoder16Fixture;

// Without a prefix the ModRM byte follows the 16-bit rules. 67h switches it to the 32-bit rules,
// while 66h widens registers and immediates but not the address. ModRM 46h shows the split: mod 01
// with rm 110 is [bp+disp8] by default and [esi+disp8] under 67h.
TEST_F(OneByteTwins, TwoOperandFormsTakeSixteenBitAddressingByDefault) {
  // Each row holds the bytes, the expected text and the length with prefixes counted.
  // Displacements print signed at their encoded width, so F8h gives -08 and FFF8h gives -0008. Mod
  // 00 with rm 110 has no base register, which makes 06 34 12 the plain address [1234]. Register
  // field 7 names no segment register and prints as xx.
  const Case16 cases[] = {
      {"01 46 12", "add [bp+12], ax", 3},
      {"66 01 46 12", "add [bp+12], eax", 4},
      {"67 01 46 12", "add [esi+12], ax", 4},
      {"66 67 01 46 12", "add [esi+12], eax", 5},
      {"00 00", "add [bx+si], al", 2},
      {"67 00 00", "add [eax], al", 3},
      {"02 46 F8", "add al, [bp-08]", 3},
      {"03 86 F8 FF", "add ax, [bp-0008]", 4},
      {"03 06 34 12", "add ax, [1234]", 4},
      {"67 03 04 85 00 10 00 00", "add ax, [4*eax + 00001000]", 8},
      {"08 07", "or [bx], al", 2},
      {"09 41 02", "or [bx+di+02], ax", 3},
      {"0A 22", "or ah, [bp+si]", 2},
      {"0B 4F 80", "or cx, [bx-80]", 3},        // disp8 80h is -80
      {"0B 8F 00 80", "or cx, [bx-8000]", 4},   // disp16 8000h is -8000
      {"10 C1", "adc cl, al", 2},
      {"11 C1", "adc cx, ax", 2},
      {"12 03", "adc al, [bp+di]", 2},
      {"13 04", "adc ax, [si]", 2},
      {"18 05", "sbb [di], al", 2},
      {"19 C1", "sbb cx, ax", 2},
      {"1A C1", "sbb al, cl", 2},
      {"1B C1", "sbb ax, cx", 2},
      {"20 C1", "and cl, al", 2},
      {"21 C1", "and cx, ax", 2},
      {"22 C1", "and al, cl", 2},
      {"23 C1", "and ax, cx", 2},
      {"28 C1", "sub cl, al", 2},
      {"29 C1", "sub cx, ax", 2},
      {"2A C1", "sub al, cl", 2},
      {"2B C1", "sub ax, cx", 2},
      {"30 C1", "xor cl, al", 2},               // the byte form of 00h with "xor "
      {"67 30 00", "xor [eax], al", 3},
      {"31 C0", "xor ax, ax", 2},
      {"66 31 C0", "xor eax, eax", 3},
      {"32 C1", "xor al, cl", 2},
      {"33 C1", "xor ax, cx", 2},
      {"38 C1", "cmp cl, al", 2},
      {"39 C1", "cmp cx, ax", 2},
      {"3A C1", "cmp al, cl", 2},
      {"3B 46 FE", "cmp ax, [bp-02]", 3},
      {"62 46 02", "bound ax, dword ptr [bp+02]", 3},
      {"66 62 46 02", "bound eax, qword ptr [bp+02]", 4},
      {"67 62 00", "bound ax, dword ptr [eax]", 3},
      {"63 C1", "arpl cx, ax", 2},
      {"66 63 07", "arpl word ptr [bx], ax", 3},
      {"84 C1", "test cl, al", 2},
      {"85 C1", "test cx, ax", 2},
      {"66 85 C1", "test ecx, eax", 3},
      {"86 C1", "xchg cl, al", 2},
      {"87 C1", "xchg cx, ax", 2},
      {"88 46 F8", "mov [bp-08], al", 3},
      {"89 46 F8", "mov [bp-08], ax", 3},
      {"8A 46 F8", "mov al, [bp-08]", 3},
      {"8B 46 F8", "mov ax, [bp-08]", 3},
      {"8B 86 F8 FF", "mov ax, [bp-0008]", 4},
      {"67 8B 46 F8", "mov ax, [esi-08]", 4},
      {"8C D8", "mov ax, ds", 2},
      {"66 8C D8", "mov ax, ds", 3},
      {"8C F8", "mov ax, xx", 2},
      {"8E 86 F8 FF", "mov es, [bp-0008]", 4},
      {"67 8E 45 F8", "mov es, [ebp-08]", 4},
      {"8D 46 F8", "lea ax, [bp-08]", 3},
      {"C4 5E 04", "les bx, [bp+04]", 3},
      {"C5 36 34 12", "lds si, [1234]", 4},
      {"66 C5 36 34 12", "lds esi, [1234]", 5},
      {"2E 8B 07", "mov ax, cs:[bx]", 3},
      {"26 01 C0", "add ax, ax", 3},            // no memory operand: no segment text
  };
  EXPECT_DECODES16(cases);
}

TEST_F(OneByteTwins, OtherOneByteTwins) {
  // The byte immediate of 6Bh is sign-extended to the operand size: F2h prints as FFF2, or as
  // FFFFFFF2 under 66h, and 12h becomes 0012. For A0h the 67h prefix widens the offset to four
  // bytes while the loaded register stays al. D6h has a name in this pass, although the core table
  // prints it as a data byte.
  const Case16 cases[] = {
      {"35 34 12", "xor ax, 1234", 3, 1},
      {"66 35 78 56 34 12", "xor eax, 12345678", 6},
      {"50", "push ax", 1},
      {"66 50", "push eax", 2},
      {"69 C1 34 12", "imul ax, cx, 1234", 4},
      {"69 46 02 34 12", "imul ax, [bp+02], 1234", 5},
      {"66 69 C1 78 56 34 12", "imul eax, ecx, 12345678", 7},
      {"67 69 04 24 34 12", "imul ax, [esp], 1234", 6},
      {"6B C1 F2", "imul ax, cx, FFF2", 3},
      {"6B 46 02 12", "imul ax, [bp+02], 0012", 4},
      {"66 6B C1 F2", "imul eax, ecx, FFFFFFF2", 4},
      {"67 6B 40 02 12", "imul ax, [eax+02], 0012", 5},
      {"A0 34 12", "mov al, [1234]", 3},
      {"2E A0 34 12", "mov al, cs:[1234]", 4},
      {"67 A0 34 12 00 00", "mov al, [00001234]", 6},
      {"C2 04 00", "ret 0004", 3},
      {"CA 08 00", "retf 0008", 3},
      {"D6", "setalc", 1},
      {"F1", "BYTE 0f1h", 1},
      {"82 C0 05", "add al, 05", 3},            // the core group 1 handler
      {"74 FE", "je 0000", 2, 0, 0},            // a shared core handler
  };
  EXPECT_DECODES16(cases);
}

TEST_F(OneByteTwins, BranchesComputeSixteenBitTargetsAndMarkThem) {
  // The fifth value is the expected mark, with -1 for none, and the sixth is the address of the
  // item. A near target is address plus length plus signed displacement, cut to 16 bits: E8 00 80
  // at 1000h gives 1000h + 3 + 8000h = 9003h, and EB 00 at FFFEh gives 10000h, which becomes 0000.
  // The loop forms and jcxz print a target but expect no mark.
  const Case16 cases[] = {
      {"E8 00 80", "call 9003", 3, 1, 0x9003, 0x1000},
      {"66 E8 F0 FF FF FF", "call 00000FF5", 6, 0, -1, 0x1000},
      {"66 E8 00 00 01 00", "call 00011005", 6, 0, -1, 0x1000},  // call keeps 32 bits
      {"E9 FD FF", "jmp 0000", 3, 1, 0x0000, 0x0000},
      {"E9 FC FF", "jmp FFFF", 3, 1, 0xFFFF, 0x0000},             // the last mark entry
      {"66 E9 F0 FF 00 00", "jmp 00010FF5", 6, 0, -1, 0x1000},   // so does jmp
      {"EA 00 10 02 00", "jmp 0002:1000", 5, 1, 0x1000},          // the current segment
      {"EA 00 10 03 00", "jmp 0003:1000", 5, 1, -1},
      {"66 EA 78 56 34 12 02 00", "jmp 0002:12345678", 8, 0, -1},
      {"EB FE", "jmp 0000", 2, 1, 0x0000, 0x0000},
      {"EB 7F", "jmp 0081", 2, 1, 0x0081, 0x0000},
      {"EB 00", "jmp 0000", 2, 1, 0x0000, 0xFFFE},                // wraps at 64 KB
      {"66 EB FE", "jmp 00000100", 3, 0, -1, 0x0100},
      {"E0 FE", "loopnz 0100", 2, 0, -1, 0x0100},
      {"E1 FE", "loopz 0100", 2, 0, -1, 0x0100},
      {"E2 FE", "loop 0100", 2, 0, -1, 0x0100},
      {"E3 FE", "jcxz 0100", 2, 0, -1, 0x0100},
      {"66 E2 F0", "loop 00000112", 3, 0, -1, 0x0120},
      {"66 E2 10", "loop 00000132", 3, 0, -1, 0x0120},
      {"E2 00", "loop 0000", 2, 0, -1, 0xFFFE},
  };
  EXPECT_DECODES16(cases);
}

TEST_F(OneByteTwins, WordOperandsAndBranchTargetsAreKept) {
  struct WordCase {
    const char* bytes;
    uint32_t address;
    // Expected raw operand as encoded. For a near branch that is the displacement and not the
    // target, so E8 00 80 at 1000h keeps 8000h here.
    uint16_t word;
  };
  // The kept word can be an immediate, a memory offset, a branch displacement or a 16-bit ModRM
  // displacement. A far jump keeps its offset, 1000h, and not the selector that follows it.
  const WordCase cases[] = {
      {"35 34 12", 0, 0x1234},       {"A0 34 12", 0, 0x1234},     {"C2 04 00", 0, 0x0004},
      {"CA 08 00", 0, 0x0008},       {"E8 00 80", 0x1000, 0x8000}, {"E9 00 80", 0x1000, 0x8000},
      {"EA 00 10 02 00", 0, 0x1000}, {"8B 86 F8 FF", 0, 0xFFF8},   {"8B 06 34 12", 0, 0x1234},
  };
  for (const WordCase& c : cases) {
    // No row expects 5555h, so a handler that stores nothing fails instead of passing on the value
    // left by the row before.
    app->lastWordOperand = 0x5555;
    Decode16(c.bytes, c.address);
    EXPECT_EQ(app->lastWordOperand, c.word) << c.bytes;
  }
  // The computed target has its own record next to the raw word: 1000h + 3 + 8000h = 9003h.
  Decode16("E8 00 80", 0x1000);
  EXPECT_EQ(app->branchTargetWord, 0x9003);
  // 2000h + 3 + 0FFDh = 3000h. The last check of this test relies on this value staying in place.
  Decode16("E9 FD 0F", 0x2000);
  EXPECT_EQ(app->branchTargetWord, 0x3000);
  // jmp short and the 32-bit forms leave both alone.
  app->lastWordOperand = 0x5555;
  Decode16("EB 10");
  Decode16("66 E8 00 00 00 00");
  EXPECT_EQ(app->lastWordOperand, 0x5555);
  EXPECT_EQ(app->branchTargetWord, 0x3000);
}

TEST_F(OneByteTwins, RaiseNoReferenceFlagsOfThe32BitPass) {
  // Each of these has mod 00 with rm 101, which under 67h is a bare 32-bit address. In the 32-bit
  // pass such an operand can raise a reference flag, as 8B 0D does for indirectValueFlag.
  const char* const bytes[] = {
      "67 8B 05 78 56 34 12",           // mov ax, [disp32]
      "67 81 3D 78 56 34 12 34 12",     // cmp word ptr [disp32], imm16
      "66 67 81 3D 78 56 34 12 78 56 34 12",
      "66 67 C7 05 78 56 34 12 78 56 34 12",
      "66 67 F7 05 78 56 34 12 78 56 34 12",
      "67 FF 15 78 56 34 12",           // call word ptr [disp32]
      "67 D1 25 78 56 34 12",
  };
  for (const char* b : bytes) {
    // The flags are cleared before each decode so that a failure belongs to the bytes named in its
    // message.
    app->indirectValueFlag = app->directAddressFlag = app->stringRefImm32 = 0;
    app->menuRefImm32 = app->dialogRefImm32 = app->pendingMenuRefImm = app->pendingDialogRefImm = 0;
    app->jumpTableState = 0;
    Decode16(b);
    // The sum is zero when all seven flags are zero. A failure tells which bytes raised something
    // but not which flag, so a debugger or separate checks are needed to find it.
    EXPECT_EQ(app->indirectValueFlag + app->directAddressFlag + app->stringRefImm32 + app->menuRefImm32 +
                  app->dialogRefImm32 + app->pendingMenuRefImm + app->pendingDialogRefImm,
              0)
        << b;
  }
  // jmp through a table with 32-bit addressing arms nothing either.
  app->jumpTableStarts[0] = 0;
  // The bytes are 67h, the opcode, ModRM, SIB and a four-byte displacement, eight in all. The
  // first table start was zeroed beforehand, so a recorded 1000h would show up below.
  EXPECT_EQ(Decode16("67 FF 24 85 00 10 00 00"), (Item{"jmp word ptr [4*eax + 00001000]", 8}));
  EXPECT_EQ(app->jumpTableState, 0);
  EXPECT_EQ(app->jumpTableStarts[0], 0u);
}

TEST_F(OneByteTwins, OperandDecodersOfThe16BitPass) {
  // In 83h the byte immediate is sign-extended to the operand size, so F0h prints as FFF0 or
  // FFFFFFF0. The memory size word also follows 66h and not 67h. The longest row adds up to nine
  // bytes: two prefixes, opcode, ModRM, a one-byte displacement and a four-byte immediate.
  const Case16 cases[] = {
      // 32-bit addressing under 67h, operand size by 66h.
      {"67 C1 E0 04", "shl ax, 04", 4},
      {"66 67 C1 E0 04", "shl eax, 04", 5},
      {"67 C1 20 04", "shl word ptr [eax], 04", 4},
      {"67 83 C0 F0", "add ax, FFF0", 4},
      {"66 67 83 C0 F0", "add eax, FFFFFFF0", 5},
      {"67 83 40 10 F0", "add word ptr [eax+10], FFF0", 5},
      {"67 81 45 F8 FF FF", "add word ptr [ebp-08], FFFF", 6},
      {"66 67 81 45 F8 78 56 34 12", "add dword ptr [ebp-08], 12345678", 9},
      {"67 FF 15 78 56 34 12", "call word ptr [12345678]", 7},
      {"66 67 FF 15 78 56 34 12", "call dword ptr [12345678]", 8},
      {"67 8F 44 24 08", "pop word ptr [esp + 08]", 5},
      {"64 67 D3 20", "shl word ptr fs:[eax], cl", 4},
      // The whole-text body of 83h with 16-bit addressing.
      {"83 C0 F0", "add ax, FFF0", 3},
      {"66 83 C0 F0", "add eax, FFFFFFF0", 4},
      {"83 86 00 F0 0A", "add word ptr [bp-1000], 000A", 5},
      {"83 46 F8 F0", "add word ptr [bp-08], FFF0", 4},
      {"66 83 46 F8 F0", "add dword ptr [bp-08], FFFFFFF0", 5},
      {"83 3E 34 12 7F", "cmp word ptr [1234], 007F", 5},
  };
  EXPECT_DECODES16(cases);
}

TEST_F(OneByteTwins, DispatchTableHasTheTwinsAndTheCoreHandlersElsewhere) {
  const uint8_t twins[] = {0x00, 0x01, 0x02, 0x03, 0x08, 0x09, 0x0A, 0x0B, 0x0F, 0x10, 0x11, 0x12, 0x13,
                           0x18, 0x19, 0x1A, 0x1B, 0x20, 0x21, 0x22, 0x23, 0x28, 0x29, 0x2A, 0x2B, 0x30,
                           0x31, 0x32, 0x33, 0x35, 0x38, 0x39, 0x3A, 0x3B, 0x50, 0x62, 0x63, 0x69, 0x6B,
                           0x81, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E,
                           0x8F, 0xA0, 0xC0, 0xC1, 0xC2, 0xC4, 0xC5, 0xC6, 0xC7, 0xCA, 0xD0, 0xD1, 0xD2,
                           0xD3, 0xD6, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE0, 0xE1, 0xE2,
                           0xE3, 0xE8, 0xE9, 0xEA, 0xEB, 0xF1, 0xF6, 0xF7, 0xFE, 0xFF};
  // The elements are single bytes, so sizeof is their count. Adding or removing a twin means
  // changing the list and this number together.
  ASSERT_EQ(sizeof twins, 88u);
  const DispatchTable& core = CoreDispatchTable();
  const DispatchTable& table = Use16DispatchTable();
  bool twin[256] = {};
  for (uint8_t op : twins) twin[op] = true;
  for (int b = 0; b < 256; ++b) {
    // The comparison works both ways: a listed opcode that still has the core handler fails, and
    // so does an unlisted one that was replaced. Prefix bytes are null in the core table and must
    // stay null here.
    EXPECT_EQ(table[b] != core[b], twin[b]) << std::hex << b;
    // A null entry would also differ from the core handler, so the check above alone would accept
    // it.
    EXPECT_TRUE(!twin[b] || table[b] != nullptr) << std::hex << b;
  }
  // Being different from the core table does not show which handler was installed, so a few
  // entries are pinned by name. 82h shares the handler of 80h and is no twin.
  EXPECT_EQ(table[0x82], &HandleOp80);
  EXPECT_EQ(table[0x0F], &HandleOp0FUse16);
  EXPECT_EQ(table[0x30], &HandleOp30Use16);
  EXPECT_EQ(table[0xFF], &HandleOpFFUse16);
}

}  // namespace
