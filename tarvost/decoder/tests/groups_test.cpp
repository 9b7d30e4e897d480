// Group opcodes and their bodies with 16-bit addressing.
#include <cstring>

#include "decoder_fixture.h"

namespace {

using GroupOpcodes = DecoderFixture;

// Bits 3 to 5 of the ModR/M byte, the reg field, pick the operation inside a group. In 80 7D 08 00
// the byte 7D is mod 1, reg 7, rm 5, which gives cmp on [ebp+08]. The rows also pin two spellings
// of a displacement: [ebp+08] without a SIB byte and [esp + 04] with one.
TEST_F(GroupOpcodes, ThirtyTwoBitAddressing) {
  // A row holds the bytes, the pass (1 for the 32-bit pass), a field that is 0 in these rows, the
  // expected text and the length. The length counts prefixes: 66 81 FB 34 12 is 5, made of prefix,
  // opcode, ModR/M byte and a two-byte immediate. 83h sign-extends its byte to the operand size,
  // so F0 prints as FFFFFFF0 for eax and as FFF0 for ax.
  const DecodeCase cases[] = {
      {"80 C0 05", 1, 0, "add al, 05", 3},
      {"82 C0 05", 1, 0, "add al, 05", 3},
      {"80 7D 08 00", 1, 0, "cmp byte ptr [ebp+08], 00", 4},
      {"80 0C 24 01", 1, 0, "or byte ptr [esp], 01", 4},
      {"81 C4 00 01 00 00", 1, 0, "add esp, 00000100", 6},
      {"81 EC 00 01 00 00", 1, 0, "sub esp, 00000100", 6},
      {"66 81 FB 34 12", 1, 0, "cmp bx, 1234", 5},
      {"81 65 F8 FF 00 00 00", 1, 0, "and dword ptr [ebp-08], 000000FF", 7},
      {"83 C0 F0", 1, 0, "add eax, FFFFFFF0", 3},
      {"66 83 C0 F0", 1, 0, "add ax, FFF0", 4},
      {"83 7D 08 00", 1, 0, "cmp dword ptr [ebp+08], 00000000", 4},
      {"83 64 24 04 00", 1, 0, "and dword ptr [esp + 04], 00000000", 5},
      {"8F 05 00 10 40 00", 1, 0, "pop dword ptr [00401000]", 6},
      {"8F C0", 1, 0, "pop eax", 2},
      {"8F 48 04", 1, 0, "pop dword ptr [eax+04]", 3},  // any reg field pops
      {"C0 E0 04", 1, 0, "shl al, 04", 3},
      {"C0 0E 03", 1, 0, "ror byte ptr [esi], 03", 3},
      {"C1 E8 10", 1, 0, "shr eax, 10", 3},
      {"C1 F8 1F", 1, 0, "sar eax, 1F", 3},
      {"66 C1 E0 04", 1, 0, "shl ax, 04", 4},
      {"C6 45 FF 00", 1, 0, "mov byte ptr [ebp-01], 00", 4},
      {"C6 C0 01", 1, 0, "mov al, 01", 3},
      {"C7 45 F8 00 00 00 00", 1, 0, "mov dword ptr [ebp-08], 00000000", 7},
      {"66 C7 45 F8 34 12", 1, 0, "mov word ptr [ebp-08], 1234", 6},
      {"D0 E0", 1, 0, "shl al, 1", 2},
      {"D1 D0", 1, 0, "rcl eax, 1", 2},
      {"D1 7D 08", 1, 0, "sar dword ptr [ebp+08], 1", 3},
      {"D2 C0", 1, 0, "rol al, cl", 2},
      {"D3 E8", 1, 0, "shr eax, cl", 2},
      {"66 D3 E0", 1, 0, "shl ax, cl", 3},
      {"D3 D8", 1, 0, "rcr eax, cl", 2},
      {"F6 C1 01", 1, 0, "test cl, 01", 3},
      {"F6 D0", 1, 0, "not al", 2},
      {"F6 5D 08", 1, 0, "neg byte ptr [ebp+08]", 3},
      {"F6 E1", 1, 0, "mul cl", 2},
      {"F6 E9", 1, 0, "imul cl", 2},
      {"F6 F1", 1, 0, "div cl", 2},
      {"F6 F9", 1, 0, "idiv cl", 2},
      {"F7 C1 00 00 01 00", 1, 0, "test ecx, 00010000", 6},
      {"66 F7 C1 00 01", 1, 0, "test cx, 0100", 5},
      {"F7 D8", 1, 0, "neg eax", 2},
      {"F7 7D 08", 1, 0, "idiv dword ptr [ebp+08]", 3},
      {"FE C3", 1, 0, "inc bl", 2},
      {"FE 4D 08", 1, 0, "dec byte ptr [ebp+08]", 3},
      {"FE F0", 1, 0, "push al", 2},
      {"FF 05 00 20 40 00", 1, 0, "inc dword ptr [00402000]", 6},
      {"FF C9", 1, 0, "dec ecx", 2},
      {"FF D0", 1, 0, "call eax", 2},
      {"FF 15 00 20 40 00", 1, 0, "call dword ptr [00402000]", 6},
      {"FF 1D 00 20 40 00", 1, 0, "call far fword ptr [00402000]", 6},
      {"66 FF 5D 08", 1, 0, "call far dword ptr [ebp+08]", 4},
      {"FF 24 85 00 20 40 00", 1, 0, "jmp dword ptr [4*eax + 00402000]", 7},
      {"FF 2D 00 20 40 00", 1, 0, "jmp far fword ptr [00402000]", 6},
      {"FF 75 08", 1, 0, "push dword ptr [ebp+08]", 3},
      {"66 FF 75 08", 1, 0, "push word ptr [ebp+08]", 4},
      {"64 FF 35 00 00 00 00", 1, 0, "push dword ptr fs:[00000000]", 7},
  };
  EXPECT_DECODES(cases);
}

// Field 1 of F6h and F7h has to take an immediate just as field 0 does. F6 C8 05 has reg 1 and
// length 3; if the immediate were missed, the length would be 2 and the 05 would be taken for the
// start of the next instruction.
TEST_F(GroupOpcodes, ShiftField6IsShlAndGroup3Field1IsTest) {
  // The rows with 67h reach the same fields through the bodies with 16-bit addressing. Those print
  // a count in cl with a blank after it, as in 67 D3 76 10, while D3 F0 without the prefix ends in
  // a plain cl, so the blank belongs to the expected text.
  const DecodeCase cases[] = {
      {"C0 F0 05", 1, 0, "shl al, 05", 3},
      {"C1 74 24 08 03", 1, 0, "shl dword ptr [esp + 08], 03", 5},
      {"D0 F0", 1, 0, "shl al, 1", 2},
      {"66 D1 F1", 1, 0, "shl cx, 1", 3},
      {"D2 36", 1, 0, "shl byte ptr [esi], cl", 2},
      {"D3 F0", 1, 0, "shl eax, cl", 2},
      {"F6 C8 05", 1, 0, "test al, 05", 3},
      {"F7 C8 78 56 34 12", 1, 0, "test eax, 12345678", 6},
      {"66 F7 4D 08 34 12", 1, 0, "test word ptr [ebp+08], 1234", 6},
      {"67 C0 F0 05", 1, 0, "shl al, 05", 4},
      {"67 C1 36 34 12 05", 1, 0, "shl dword ptr [1234], 05", 6},
      {"67 D3 76 10", 1, 0, "shl dword ptr [bp+10], cl ", 4},
      {"67 F6 C8 05", 1, 0, "test al, 05", 4},
      {"67 F7 0E 34 12 78 56 34 12", 1, 0, "test dword ptr [1234], 12345678", 9},
  };
  EXPECT_DECODES(cases);
}

// When the reg field is refused, the opcode byte alone becomes data and the ModR/M byte is left to
// be decoded afresh. FE D0 has reg 2 and gives length 1. With 67h in front the length is 2,
// because the prefix is counted along with the one data byte.
TEST_F(GroupOpcodes, RejectedRegFieldsAreOneDataByte) {
  const DecodeCase cases[] = {
      {"FE D0", 1, 0, "BYTE 0feh", 1},
      {"FE D8", 1, 0, "BYTE 0feh", 1},
      {"FE E0", 1, 0, "BYTE 0feh", 1},
      {"FE E8", 1, 0, "BYTE 0feh", 1},
      {"FE F8", 1, 0, "BYTE 0feh", 1},
      {"FF F8", 1, 0, "BYTE 0ffh", 1},
      {"67 FE 38", 1, 0, "BYTE 0feh", 2},
      {"67 FF 3F", 1, 0, "BYTE 0ffh", 2},
  };
  EXPECT_DECODES(cases);
}

// 67h flips the address size of the pass: in pass 1 it selects 16-bit addressing, in pass 0 it
// leaves it, which is why 67 80 00 05 reads [eax] there. 66h sets the operand size independently:
// 66 67 81 F9 34 12 takes a two-byte immediate and is 6 long, while 67 81 F9 78 56 34 12 takes
// four bytes and is 7 long.
TEST_F(GroupOpcodes, SixteenBitBodies) {
  // Displacements are signed and print as a sign and a magnitude, with two digits for a byte and
  // four for a word. In 67 C0 80 00 80 05 the word is 8000h, that is -32768, and prints as -8000;
  // the word FFF0h prints as -0010 and the byte F8h as -08.
  const DecodeCase cases[] = {
      // 80h is shared: its body is the default of the 16-bit pass.
      {"80 46 08 05", 0, 0, "add byte ptr [bp+08], 05", 4},
      {"80 F8 05", 0, 0, "cmp al, 05", 3},
      {"80 06 00 10 0A", 0, 0, "add byte ptr [1000], 0A", 5},
      {"67 80 46 08 05", 1, 0, "add byte ptr [bp+08], 05", 5},
      {"67 80 00 05", 0, 0, "add byte ptr [eax], 05", 4},
      {"2E 80 3E 34 12 00", 0, 0, "cmp byte ptr cs:[1234], 00", 6},
      // 83h under 67h in the 32-bit pass.
      {"67 83 46 F8 F0", 1, 0, "add dword ptr [bp-08], FFFFFFF0", 5},
      {"66 67 83 46 F8 F0", 1, 0, "add word ptr [bp-08], FFF0", 6},
      {"67 83 C0 F0", 1, 0, "add eax, FFFFFFF0", 4},
      // 81h: the only body that follows 66h.
      {"66 67 81 46 F0 34 12", 1, 0, "add word ptr [bp-10], 1234", 7},
      {"67 81 46 F0 78 56 34 12", 1, 0, "add dword ptr [bp-10], 12345678", 8},
      {"67 81 F9 78 56 34 12", 1, 0, "cmp ecx, 12345678", 7},
      {"66 67 81 F9 34 12", 1, 0, "cmp cx, 1234", 6},
      // The word-sized bodies follow the operand size as the decoders do.
      {"67 8F 06 34 12", 1, 0, "pop dword ptr [1234]", 5},
      {"66 67 8F 06 34 12", 1, 0, "pop word ptr [1234]", 6},
      {"67 8F C0", 1, 0, "pop eax", 3},
      {"67 C0 80 00 80 05", 1, 0, "rol byte ptr [bx+si-8000], 05", 6},
      {"67 C1 86 F0 FF 03", 1, 0, "rol dword ptr [bp-0010], 03", 6},
      {"66 67 C1 86 F0 FF 03", 1, 0, "rol word ptr [bp-0010], 03", 7},
      {"67 C1 E0 04", 1, 0, "shl eax, 04", 4},
      {"67 C6 46 FE 01", 1, 0, "mov byte ptr [bp-02], 01", 5},
      {"67 C7 46 FE 78 56 34 12", 1, 0, "mov dword ptr [bp-02], 12345678", 8},
      {"66 67 C7 46 FE 34 12", 1, 0, "mov word ptr [bp-02], 1234", 7},
      {"67 C7 C0 78 56 34 12", 1, 0, "mov eax, 12345678", 7},
      {"67 D0 27", 1, 0, "shl byte ptr [bx], 01", 3},
      {"67 D1 E0", 1, 0, "shl eax, 01", 3},
      {"66 67 D1 E0", 1, 0, "shl ax, 01", 4},
      {"67 D2 E0", 1, 0, "shl al, cl ", 3},
      {"67 D3 7E 02", 1, 0, "sar dword ptr [bp+02], cl ", 4},
      {"67 F6 06 34 12 80", 1, 0, "test byte ptr [1234], 80", 6},
      {"67 F6 D0", 1, 0, "not al", 3},
      {"67 F7 00 78 56 34 12", 1, 0, "test dword ptr [bx+si], 12345678", 7},
      {"66 67 F7 06 34 12 78 56", 1, 0, "test word ptr [1234], 5678", 8},
      {"67 F7 E3", 1, 0, "mul ebx", 3},
      {"67 FE 06 34 12", 1, 0, "inc byte ptr [1234]", 5},
      {"67 FE F0", 1, 0, "push al", 3},
      {"67 FF 2E 34 12", 1, 0, "jmp far fword ptr [1234]", 5},
      {"66 67 FF 1F", 1, 0, "call far dword ptr [bx]", 4},
      {"67 FF 17", 1, 0, "call dword ptr [bx]", 3},
      {"67 FF 66 02", 1, 0, "jmp dword ptr [bp+02]", 4},
      {"67 FF F6", 1, 0, "push esi", 3},
      {"66 67 FF F6", 1, 0, "push si", 4},
      {"26 67 FF 77 FE", 1, 0, "push dword ptr es:[bx-02]", 5},
      {"66 26 67 FF 77 FE", 1, 0, "push word ptr es:[bx-02]", 6},
  };
  EXPECT_DECODES(cases);
}

// With a 32-bit immediate cmp and mov raise the string, menu and dialog flags together, while add
// and test raise the string flag alone. The bodies reached through 67h raise none, so one and the
// same cmp is recorded differently depending on its address size.
TEST_F(GroupOpcodes, ReferenceFlagsOfImmediateForms) {
  struct FlagCase {
    const char* bytes;
    int stringRef, menuRef, dialogRef, pendingMenu, pendingDialog;
  };
  const FlagCase cases[] = {
      {"81 F9 00 01 00 00", 1, 1, 1, 0, 0},      // cmp r/m, imm32
      {"81 C1 00 01 00 00", 1, 0, 0, 0, 0},      // add: pending flags consumed
      {"66 81 F9 00 01", 0, 0, 0, 0, 0},         // 16-bit immediate
      {"C7 45 F8 00 01 00 00", 1, 1, 1, 0, 0},   // mov r/m, imm32
      {"F7 C1 00 01 00 00", 1, 0, 0, 1, 1},      // test leaves the pending flags set
      {"67 81 7E 08 00 01 00 00", 0, 0, 0, 0, 0},  // body: no flags
  };
  // Pending flags live on from one Decode to the next, so each row has to start from cleared ones.
  // Otherwise the two that the test row leaves set could reach into the row after it.
  for (const FlagCase& c : cases) {
    app->stringRefImm32 = app->menuRefImm32 = app->dialogRefImm32 = 0;
    app->pendingMenuRefImm = app->pendingDialogRefImm = 0;
    Decode(c.bytes);
    EXPECT_EQ(app->stringRefImm32, c.stringRef) << c.bytes;
    EXPECT_EQ(app->menuRefImm32, c.menuRef) << c.bytes;
    EXPECT_EQ(app->dialogRefImm32, c.dialogRef) << c.bytes;
    EXPECT_EQ(app->pendingMenuRefImm, c.pendingMenu) << c.bytes;
    EXPECT_EQ(app->pendingDialogRefImm, c.pendingDialog) << c.bytes;
  }
  // Pending flags left by test are taken up by the next cmp r/m, imm32
  // only: here by an 81h of another reg field, which clears them.
  app->menuRefImm32 = app->dialogRefImm32 = 0;
  Decode("F7 C1 00 01 00 00");
  Decode("81 C1 00 01 00 00");
  // The sum is 0 only if the add neither turned the pending pair into menu or dialog references
  // nor left it standing. stringRefImm32 is kept out of the sum because both instructions raise
  // it.
  EXPECT_EQ(app->menuRefImm32 + app->dialogRefImm32 + app->pendingMenuRefImm + app->pendingDialogRefImm, 0);
}

// A near call or jmp through r/m raises the branch flag, and a bare [disp32] raises the direct
// address flag even for call far. A table start is captured for jmp alone: in FF 24 85 00 20 40 00
// the byte 24 is reg 4 with a SIB byte, and SIB 85 is scale 4, index eax and no base, so the table
// lies at 00402000.
TEST_F(GroupOpcodes, IndirectBranchesAndJumpTables) {
  struct BranchCase {
    const char* bytes;
    // The value jumpTableState holds before the decode. A 2 has to survive, as in the FF C0 row,
    // while a 1 left over falls back to 0, as in the FF 30 row.
    int32_t stateBefore;
    int32_t indirect, direct, stateAfter;
  };
  const BranchCase cases[] = {
      {"FF 15 00 20 40 00", 0, 1, 1, 0},     // call [disp32]: an import slot candidate
      {"FF 25 00 20 40 00", 0, 1, 1, 0},     // jmp [disp32]
      {"FF 1D 00 20 40 00", 0, 0, 1, 0},     // call far: no branch flag
      {"FF D0", 0, 1, 0, 0},
      {"FF E0", 0, 1, 0, 0},
      {"FF 24 85 00 20 40 00", 0, 1, 0, 2},  // jmp through a table: armed and captured
      {"FF 24 24", 0, 1, 0, 0},              // jmp [esp]: disarmed again
      {"FF 14 85 00 20 40 00", 0, 1, 0, 0},  // call through a table captures nothing
      {"FF 24 85 00 30 40 00", 2, 1, 0, 2},  // a pending start stays
      {"FF C0", 2, 0, 0, 2},
      {"FF 30", 1, 0, 0, 0},
  };
  for (const BranchCase& c : cases) {
    app->indirectBranchFlag = 1;  // every FFh clears it first
    app->directAddressFlag = 0;
    app->jumpTableState = c.stateBefore;
    app->jumpTableStarts[0] = 0x1234;
    Decode(c.bytes);
    EXPECT_EQ(app->indirectBranchFlag, c.indirect) << c.bytes;
    EXPECT_EQ(app->directAddressFlag, c.direct) << c.bytes;
    EXPECT_EQ(app->jumpTableState, c.stateAfter) << c.bytes;
  }
  // A state of 2 would keep the older start, so it goes back to 0 before the capture is checked.
  // The slot must then hold the table address instead of the 0x1234 left by the loop.
  app->jumpTableState = 0;
  Decode("FF 24 85 00 20 40 00");
  EXPECT_EQ(app->jumpTableStarts[0], 0x00402000u);
  // The body with 16-bit addressing clears the branch flag and sets none.
  app->indirectBranchFlag = 1;
  Decode("67 FF 17");
  EXPECT_EQ(app->indirectBranchFlag, 0);
}

// The 16-bit pass reaches FormatOpFFAddr16 through its own FFh handler; the
// body is called directly here, as that handler does.
class JumpTableCandidates : public DecoderFixture {
 protected:
  // Candidates are gathered in pass 0, so the tests start there, and with a count of 0 so that
  // their slot numbers are absolute.
  void SetUp() override {
    app->engineMode = 0;
    app->passNumber = 0;
    app->jumpTableCandidateCount16 = 0;
  }
  // The override is handed over as text, as a prefix would have left it, so the hex bytes start at
  // the opcode. The result is the index of the item's last byte, one less than its length: 2 for
  // FF 67 10.
  int32_t Body(const char* hex, const char* segment = "cs:") {
    Load(HexBytes(hex));
    std::strcpy(app->segmentOverrideText, segment);
    return FormatOpFFAddr16(*app, 0);
  }
};

TEST_F(JumpTableCandidates, JmpThroughCsBxDisplacementIsKept) {
  // Leaves 0200 as the last value moved into bx. The next body adds its displacement byte to it,
  // which gives the candidate 0200 + 10 = 0210.
  Decode("BB 00 02", 0);                      // mov bx, 0200
  EXPECT_EQ(Body("FF 67 10"), 2);             // jmp word ptr cs:[bx+10]
  EXPECT_STREQ(app->instructionText, "jmp word ptr cs:[bx+10]");
  ASSERT_EQ(app->jumpTableCandidateCount16, 1);
  EXPECT_EQ(app->jumpTableCandidates16[0], 0x0210);
  EXPECT_EQ(app->jumpTableCandidateState16[0], 12u);

  Body("FF A7 00 30");                        // mod 10: the displacement word alone
  ASSERT_EQ(app->jumpTableCandidateCount16, 2);
  // The last bx value is still 0200, yet the candidate is 3000 and not 3200: a displacement word
  // is taken without adding bx.
  EXPECT_EQ(app->jumpTableCandidates16[1], 0x3000);

  Body("FF 57 10");                           // call: nothing kept
  Body("FF A7 00 00");                        // zero candidate: nothing kept
  Body("FF 67 10", "");                       // without cs: nothing
  Body("FF 67 10", "ds:");
  Body("FF 27");                              // [bx] without displacement: nothing
  Body("FF 66 10");                           // [bp+10]: nothing
  // One count covers the six calls above. The zero in the third slot also shows that none of them
  // stored a value without counting it.
  EXPECT_EQ(app->jumpTableCandidateCount16, 2);
  EXPECT_EQ(app->jumpTableCandidates16[2], 0);

  app->passNumber = 1;                        // listing pass: nothing
  Body("FF 67 20");
  EXPECT_EQ(app->jumpTableCandidateCount16, 2);
}

TEST_F(JumpTableCandidates, AtMostOneHundredAreKept) {
  // Cleared first, so that the 12 checked at the end must have been written by this loop.
  std::memset(app->jumpTableCandidateState16, 0, sizeof app->jumpTableCandidateState16);
  for (int i = 0; i < 120; ++i) Body("FF A7 00 30");
  EXPECT_EQ(app->jumpTableCandidateCount16, kMaxJumpTableCandidates16);
  EXPECT_EQ(app->jumpTableCandidates16[kMaxJumpTableCandidates16 - 1], 0x3000);
  // A 101st slot would overlay the first candidate's state.
  EXPECT_EQ(app->jumpTableCandidateState16[0], 12u);
}

// lastWordOperand keeps the 16-bit word read last, so the order of reading shows: displacement
// first, then immediate. It holds the raw word and not the printed form, so a displacement of -8
// is kept as FFF8.
TEST_F(GroupOpcodes, SixteenBitBodiesKeepWordOperands) {
  Decode("67 81 06 34 12 78 56 34 12", 1);
  EXPECT_EQ(app->lastWordOperand, 0x1234);  // address; the imm32 is not a word
  Decode("66 67 81 06 34 12 78 56", 1);
  EXPECT_EQ(app->lastWordOperand, 0x5678);  // the 16-bit immediate comes last
  Decode("67 FE 86 F8 FF", 1);
  EXPECT_EQ(app->lastWordOperand, 0xFFF8);
}

}  // namespace
