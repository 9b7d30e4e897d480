// The 16-bit pass's group twins, floating-point escape twins and 0Fh page:
// their bodies without 67h, the core paths with 32-bit addressing under it,
// and the operand size by 66h.
#include <cstring>

#include "decoder_fixture.h"

namespace {

using GroupTwins = Decoder16Fixture;

// Checks the immediate group 81h and pop 8Fh without 67h, then pop with it. 66h widens the operand
// and its immediate, but the address stays 16-bit: 66 81 06 34 12 9A BC DE F0 is prefix, opcode,
// ModRM, two address bytes and four immediate bytes, 9 in all, with the immediate read low byte
// first as F0DEBC9A. Displacements print as signed hex, so the word F000 in 8F 84 00 F0 becomes
// -1000.
TEST_F(GroupTwins, Group1AndPop) {
  // Rows that leave out the last columns still assert something: hasWordOperand must stay 0 and no
  // branch target may be marked.
  const Case16 cases[] = {
      {"81 06 34 12 78 56", "add word ptr [1234], 5678", 6},
      {"81 FB 34 12", "cmp bx, 1234", 4},
      {"66 81 00 12 34 56 78", "add dword ptr [bx+si], 78563412", 7},
      {"66 81 C3 34 12 78 56", "add ebx, 56781234", 7},
      {"66 81 06 34 12 9A BC DE F0", "add dword ptr [1234], F0DEBC9A", 9},
      {"81 76 FE 00 80", "xor word ptr [bp-02], 8000", 5},
      {"8F 06 34 12", "pop word ptr [1234]", 4},
      {"66 8F C0", "pop eax", 3},
      {"66 8F 06 34 12", "pop dword ptr [1234]", 5},
      {"8F 85 34 12", "pop word ptr [di+1234]", 4},
      {"8F 84 00 F0", "pop word ptr [si-1000]", 4},
      {"8F 4E 02", "pop word ptr [bp+02]", 3},    // pop for every reg field
      {"67 8F 00", "pop word ptr [eax]", 3},
      {"66 67 8F 00", "pop dword ptr [eax]", 4},
  };
  // All rows run on the same state, so afterwards it reflects the last row. That is why the 81h
  // instruction is decoded once more before lastWordOperand is read.
  EXPECT_DECODES16(cases);
  // The address is the last word read; the immediate is not kept.
  Decode16("81 06 34 12 78 56");
  EXPECT_EQ(app->lastWordOperand, 0x1234);
}

// Covers shifts by immediate, by one and by cl, and moves of an immediate. The two addressing
// paths write different text, and the comparison is exact: D0 and D1 print the count as "01"
// without 67h but "1" with it, and D2 and D3 end in "cl " with a trailing space only without 67h.
// 66h leaves the byte forms C0h alone, so 66 C0 E0 04 is still shl al. A displacement comes before
// the immediate.
TEST_F(GroupTwins, ShiftsAndMoves) {
  // The 1 after the length on some C7h rows is the expected hasWordOperand. It is set on the
  // 16-bit addressing path even when 66h makes the immediate four bytes long.
  const Case16 cases[] = {
      {"C1 86 F0 FF 03", "rol word ptr [bp-0010], 03", 5},
      {"66 C1 E0 04", "shl eax, 04", 4},
      {"66 C1 26 34 12 04", "shl dword ptr [1234], 04", 6},
      {"C1 F0 04", "shl ax, 04", 3},               // reg field 6 is shl
      {"67 C1 F0 04", "shl ax, 04", 4},
      {"C0 80 00 80 05", "rol byte ptr [bx+si-8000], 05", 5},
      {"66 C0 E0 04", "shl al, 04", 4},
      {"C0 F0 05", "shl al, 05", 3},
      {"67 C0 F0 05", "shl al, 05", 4},
      {"67 C0 00 05", "rol byte ptr [eax], 05", 4},
      {"C6 46 FE 12", "mov byte ptr [bp-02], 12", 4},
      {"C6 C0 12", "mov al, 12", 3},
      {"67 C6 00 12", "mov byte ptr [eax], 12", 4},
      {"C7 46 FE 34 12", "mov word ptr [bp-02], 1234", 5, 1},
      {"66 C7 46 FE 34 12 78 56", "mov dword ptr [bp-02], 56781234", 8, 1},
      {"C7 C0 34 12", "mov ax, 1234", 4, 1},
      {"67 C7 00 34 12", "mov word ptr [eax], 1234", 5},   // no word flag on this path
      {"66 67 C7 00 78 56 34 12", "mov dword ptr [eax], 12345678", 8},
      {"D0 E0", "shl al, 01", 2},
      {"D0 F0", "shl al, 01", 2},
      {"67 D0 F0", "shl al, 1", 3},
      {"67 D0 20", "shl byte ptr [eax], 1", 3},
      {"D1 E0", "shl ax, 01", 2},
      {"66 D1 E0", "shl eax, 01", 3},
      {"D1 7E 02", "sar word ptr [bp+02], 01", 3},
      {"67 D1 E0", "shl ax, 1", 3},
      {"66 67 D1 20", "shl dword ptr [eax], 1", 4},
      {"D2 E0", "shl al, cl ", 2},
      {"67 D2 E0", "shl al, cl", 3},
      {"D3 66 02", "shl word ptr [bp+02], cl ", 3},
      {"66 D3 E0", "shl eax, cl ", 3},
      {"67 D3 E0", "shl ax, cl", 3},
      {"67 D3 F0", "shl ax, cl", 3},
  };
  EXPECT_DECODES16(cases);
}

// In groups F6h and F7h only test carries an immediate, so the reg field decides the length: F6 C1
// 05 takes 3 bytes, F6 D9 (neg) takes 2. An FEh or FFh with reg field 7 becomes a one-byte data
// item, leaving its ModRM byte for the next item; with 67h the length is 2 because the prefix
// counts. Far pointers are an offset plus a 16-bit selector: dword normally, fword once 66h makes
// the offset 32-bit.
TEST_F(GroupTwins, Groups3To5FollowTheOperandSize) {
  const Case16 cases[] = {
      {"F6 C1 05", "test cl, 05", 3},
      {"F6 D9", "neg cl", 2},
      {"F6 C9 05", "test cl, 05", 3},              // /1 is test
      {"67 F6 C9 05", "test cl, 05", 4},
      {"67 F6 00 05", "test byte ptr [eax], 05", 4},
      {"F7 06 34 12 78 56", "test word ptr [1234], 5678", 6},
      {"66 F7 06 34 12 78 56 34 12", "test dword ptr [1234], 12345678", 9},
      {"67 F7 00 34 12", "test word ptr [eax], 1234", 5},
      {"66 67 F7 00 78 56 34 12", "test dword ptr [eax], 12345678", 8},
      {"F7 D8", "neg ax", 2},
      {"66 F7 D8", "neg eax", 3},
      {"F7 C8 34 12", "test ax, 1234", 4},
      {"67 F7 C8 34 12", "test ax, 1234", 5},
      {"67 F7 18", "neg word ptr [eax]", 3},
      {"66 67 F7 18", "neg dword ptr [eax]", 4},
      {"FE 38", "BYTE 0feh", 1},
      {"FE 06 34 12", "inc byte ptr [1234]", 4},
      {"FE F0", "push al", 2},
      {"67 FE 00", "inc byte ptr [eax]", 3},
      {"67 FE 38", "BYTE 0feh", 2},
      {"FF 2E 34 12", "jmp far dword ptr [1234]", 4},
      {"36 FF 1E CC 01", "call far dword ptr ss:[01CC]", 5},
      {"66 FF 5E 04", "call far fword ptr [bp+04]", 4},
      {"FF 16 34 12", "call word ptr [1234]", 4},
      {"FF D0", "call ax", 2},
      {"66 FF D0", "call eax", 3},
      {"66 FF 46 FE", "inc dword ptr [bp-02]", 4},
      {"FF 76 04", "push word ptr [bp+04]", 3},
      {"FF F8", "BYTE 0ffh", 1},
      {"67 FF F8", "BYTE 0ffh", 2},
      {"67 FF 1D 78 56 34 12", "call far dword ptr [12345678]", 7},
      {"66 67 FF 2C 24", "jmp far fword ptr [esp]", 5},
  };
  EXPECT_DECODES16(cases);
}

// The candidate is the value last loaded into bx plus the displacement: 0200 + 10 = 0210. The mov
// therefore has to be decoded first, and the value survives because Decode16 replaces the code
// buffer but keeps the rest of the state.
TEST_F(GroupTwins, JmpThroughCsBxCollectsAJumpTableCandidateInPassZero) {
  app->passNumber = 0;
  app->jumpTableCandidateCount16 = 0;
  Decode16("BB 00 02");                               // mov bx, 0200
  EXPECT_EQ(Decode16("2E FF 67 10"), (Item{"jmp word ptr cs:[bx+10]", 4}));
  // A fatal assertion, so entry 0 is read only if a candidate was really stored.
  ASSERT_EQ(app->jumpTableCandidateCount16, 1);
  EXPECT_EQ(app->jumpTableCandidates16[0], 0x0210);
  Decode16("2E FF 57 10");                            // call: nothing
  Decode16("2E 67 FF 67 10");                         // 32-bit addressing: nothing
  EXPECT_EQ(app->jumpTableCandidateCount16, 1);
}

// For escapes, 66h adds to the length but leaves the text alone. A memory form with no mnemonic
// prints ESCXXX yet still consumes its displacement, so D9 0E 34 12 is 4 bytes and the next item
// starts in the right place. The trailing space in "fucompp " is part of the expected text.
TEST_F(GroupTwins, FloatingPointEscapes) {
  const Case16 cases[] = {
      {"D8 46 FE", "fadd dword ptr [bp-02]", 3},
      {"66 D8 46 FE", "fadd dword ptr [bp-02]", 4},
      {"2E D8 07", "fadd dword ptr cs:[bx]", 3},
      {"D8 C1", "fadd st, st(1)", 2},
      {"67 D8 05 78 56 34 12", "fadd dword ptr [12345678]", 7},
      {"D9 0E 34 12", "ESCXXX [1234]", 4},
      {"67 D9 0D 78 56 34 12", "ESCXXX [12345678]", 7},
      {"D9 C9", "fxch st, st(1)", 2},
      {"D9 E8", "fld1", 2},
      {"D9 7E FE", "fnstcw word ptr [bp-02]", 3},
      {"D9 6E FE", "fldcw word ptr [bp-02]", 3},
      {"D9 36 34 12", "fnstenv [1234]", 4},
      {"DA 06 34 12", "fiadd dword ptr [1234]", 4},
      {"DA E9", "fucompp ", 2},
      {"DA C1", "esc 10, cl", 2},
      {"DA F3", "esc 16, bl", 2},
      {"67 DA 00", "fiadd dword ptr [eax]", 3},
      {"67 DA C1", "esc 10, cl", 3},
      {"DB 2E 34 12", "fld tbyte ptr [1234]", 4},
      {"DB 0E 34 12", "ESCXXX [1234]", 4},
      {"DB 7E 02", "fstp tbyte ptr [bp+02]", 3},
      {"DB C1", "ESCXXX", 2},
      {"DB E3", "fninit", 2},
      {"67 DB 08", "ESCXXX [eax]", 3},
      {"DC 45 10", "fadd qword ptr [di+10]", 3},
      {"DC C1", "fadd st(1), st", 2},
      {"DD 26 34 12", "frstor [1234]", 4},
      {"DD 36 34 12", "fnsave [1234]", 4},
      {"DD 3E 34 12", "fnstsw word ptr [1234]", 4},
      {"DD 2E 34 12", "ESCXXX [1234]", 4},
      {"DD E1", "fucom st, st(1)", 2},
      {"67 DD 2D 78 56 34 12", "ESCXXX [12345678]", 7},
      {"DE C1", "faddp st(1), st", 2},
      {"DE D9", "fcompp", 2},
      {"DE 06 34 12", "fiadd word ptr [1234]", 4},
      {"DF 36 34 12", "fbstp tbyte ptr [1234]", 4},
      {"DF 2E 34 12", "fild qword ptr [1234]", 4},
      {"DF 26 34 12", "fbld tbyte ptr [1234]", 4},
      {"DF 3E 34 12", "fistp qword ptr [1234]", 4},
      {"DF 0E 34 12", "ESCXXX [1234]", 4},
      {"DF E0", "fnstsw ax", 2},
      {"66 DF E0", "fnstsw ax", 3},
      {"67 DF 05 78 56 34 12", "fild word ptr [12345678]", 7},
  };
  EXPECT_DECODES16(cases);
}

// The number before the comma equals, in hex, eight times the low three bits of the opcode plus
// the reg field. DAh gives 2, and ModRM C1h has reg 0, so 2 * 8 + 0 = 10h; 76h has reg 6, giving
// 16h. The operand after it comes from mod and rm. The return value is the index of the last byte,
// so it grows with the displacement: 1, 2 and 3 here.
TEST_F(GroupTwins, EscapeNotationOfAModRmByte) {
  Load(HexBytes("DA C1"));
  EXPECT_EQ(FormatFpuEscUse16(*app, 0), 1);
  EXPECT_STREQ(app->rmOperandText, "10, cl");
  Load(HexBytes("DA 76 FE"));
  // The body is called directly, without DecodeItem, so the override text has to be set by hand.
  std::strcpy(app->segmentOverrideText, "ss:");
  EXPECT_EQ(FormatFpuEscUse16(*app, 0), 2);
  EXPECT_STREQ(app->rmOperandText, "16, ss:[bp-02]");
  Load(HexBytes("DA 3E 34 12"));
  // Cleared by hand too, since DecodeItem's reset does not run here and the next text is expected
  // without an override.
  app->segmentOverrideText[0] = 0;
  EXPECT_EQ(FormatFpuEscUse16(*app, 0), 3);
  EXPECT_STREQ(app->rmOperandText, "17, [1234]");
}

using Page0FTwin = Decoder16Fixture;

// The target is the offset of the 0Fh byte, plus the instruction length without prefixes, plus the
// signed displacement. At 1000, 0F 85 FE FF gives 1000 + 4 - 2 = 1002; at 0, a displacement of -5
// wraps to FFFF. With 66h the displacement has four bytes and the target prints with eight digits:
// 1000 + 6 - 6 = 00001000. Whether that form marks its target differs by condition: je and jno do
// here, jne and jo do not.
TEST_F(Page0FTwin, ConditionalJumps) {
  const Case16 cases[] = {
      {"0F 85 FE FF", "jne 1002", 4, 0, 0x1002, 0x1000},
      {"0F 80 FB FF", "jo FFFF", 4, 0, 0xFFFF, 0x0000},
      {"0F 8F 00 10", "jg 2004", 4, 0, 0x2004, 0x1000},
      {"67 0F 84 00 00", "je 1004", 5, 0, 0x1004, 0x1000},
      {"66 0F 85 FA FF FF FF", "jne 00001000", 7, 0, -1, 0x1000},
      {"66 0F 84 FA FF FF FF", "je 00001000", 7, 0, 0x1000, 0x1000},
      {"66 0F 81 FA FF FF FF", "jno 00001000", 7, 0, 0x1000, 0x1000},
      {"66 0F 82 FA FF 00 00", "jb 00011000", 7, 0, -1, 0x1000},       // keeps its 32 bits, marks nothing
      {"66 0F 80 FA FF FF FF", "jo 00001000", 7, 0, -1, 0x1000},
  };
  // Mark memory is cleared before each row, so the single mark counted belongs to that row alone.
  EXPECT_DECODES16(cases);
}

// A second byte without a handler yields "BYTE 0fh" with length 1, so decoding resumes at that
// second byte. 0F BA D8 03 ends the same way because its reg field is 3, while the bit tests use 4
// to 7. For bswap the low three bits choose the register: C8h is ax, CFh is di.
TEST_F(Page0FTwin, FixedTextsAndBytesOffThePage) {
  const Case16 cases[] = {
      {"0F 05", "loadall", 2},   {"0F 06", "clts", 2},       {"0F 08", "invd", 2},
      {"0F 09", "wbinvd", 2},    {"0F 30", "wrmsr", 2},      {"0F 31", "rdtsc", 2},
      {"0F 32", "rdmsr", 2},     {"0F A0", "push fs", 2},    {"0F A1", "pop fs", 2},
      {"0F A2", "cpuid", 2},     {"0F A8", "push gs", 2},    {"0F A9", "pop gs", 2},
      {"0F AA", "rsm", 2},       {"0F C8", "bswap ax", 2},   {"66 0F C8", "bswap eax", 3},
      {"0F CF", "bswap di", 2},  {"0F 07", "BYTE 0fh", 1},   {"0F BA D8 03", "BYTE 0fh", 1},
      {"0F 04", "BYTE 0fh", 1},  {"0F 0B", "BYTE 0fh", 1},   {"0F 25", "BYTE 0fh", 1},
      {"0F 33", "BYTE 0fh", 1},  {"0F A6", "BYTE 0fh", 1},   {"0F AE", "BYTE 0fh", 1},
      {"0F C2", "BYTE 0fh", 1},  {"0F D0", "BYTE 0fh", 1},   {"0F FF", "BYTE 0fh", 1},
  };
  EXPECT_DECODES16(cases);
}

// The reg field selects the instruction, and the form can still be refused: sgdt and cmpxchg8b
// with a register operand give "BYTE 0fh". 66h widens sldt and smsw registers but not verr. Moves
// to and from control, debug and test registers use 32-bit names without 66h and ignore mod, so 0F
// 20 06 is mov esi, cr0 in 3 bytes, with no address read.
TEST_F(Page0FTwin, SystemSetccAndControlRegisterForms) {
  const Case16 cases[] = {
      {"26 0F 00 06 34 12", "sldt word ptr es:[1234]", 6},
      {"67 0F 00 04 90", "sldt word ptr [eax + 4*edx]", 5},
      {"66 0F 00 C6", "sldt esi", 4},
      {"0F 00 30", "BYTE 0fh", 1},
      {"0F 00 F8", "BYTE 0fh", 1},
      {"0F 00 C6", "sldt si", 3},
      {"0F 00 4E FE", "str word ptr [bp-02]", 4},
      {"0F 00 96 00 F0", "lldt word ptr [bp-1000]", 5},
      {"0F 00 D8", "ltr ax", 3},
      {"66 0F 00 E0", "verr ax", 4},
      {"0F 00 28", "verw word ptr [bx+si]", 3},
      {"0F 01 06 34 12", "sgdt [1234]", 5},
      {"0F 01 0F", "sidt [bx]", 3},
      {"0F 01 56 02", "lgdt [bp+02]", 4},
      {"67 0F 01 1C 24", "lidt [esp]", 5},
      {"0F 01 E0", "smsw ax", 3},
      {"66 0F 01 E0", "smsw eax", 4},
      {"0F 01 2D", "BYTE 0fh", 1},
      {"0F 01 C0", "BYTE 0fh", 1},
      {"0F 01 F0", "lmsw ax", 3},
      {"0F 01 38", "invlpg [bx+si]", 3},
      {"0F 02 C6", "lar ax, si", 3},
      {"66 0F 02 C6", "lar eax, esi", 4},
      {"0F 03 5E 02", "lsl bx, word ptr [bp+02]", 4},
      {"67 0F 03 18", "lsl bx, word ptr [eax]", 4},
      {"0F 94 46 FE", "sete byte ptr [bp-02]", 4},
      {"0F 94 C1", "sete cl", 3},
      {"0F 90 07", "seto byte ptr [bx]", 3},
      {"0F 9F 06 34 12", "setg byte ptr [1234]", 5},
      {"67 0F 92 45 E0", "setb byte ptr [ebp-20]", 5},
      {"66 67 0F 9C 04 24", "setl byte ptr [esp]", 6},
      {"0F BA E0 03", "bt ax, 03", 4},
      {"0F BA 6E FE 0F", "bts word ptr [bp-02], 0F", 5},
      {"66 0F BA 36 34 12 1F", "btr dword ptr [1234], 1F", 7},
      {"67 0F BA 38 01", "btc word ptr [eax], 01", 5},
      {"0F C7 0F", "cmpxchg8b qword ptr [bx]", 3},
      {"67 0F C7 08", "cmpxchg8b qword ptr [eax]", 4},
      {"0F C7 C8", "BYTE 0fh", 1},
      {"0F 20 C1", "mov ecx, cr0", 3},
      {"0F 22 D9", "mov cr3, ecx", 3},
      {"0F 20 06", "mov esi, cr0", 3},
      {"0F 21 C8", "mov eax, dr1", 3},
      {"0F 23 F8", "mov dr7, eax", 3},
      {"0F 24 D0", "mov eax, tr2", 3},
      {"0F 26 F8", "mov tr7, eax", 3},
  };
  EXPECT_DECODES16(cases);
}

// Operand order depends on the opcode: with ModRM C1h, bt prints cx, ax (rm first) and imul prints
// ax, cx. Only movzx, movsx give a memory operand a size here, because the source width differs
// from the destination; 66h widens the destination alone, as in movzx eax, cx. The spacing shows
// the addressing path: [bp+02] is 16-bit, [esp + 08] is 32-bit. The shld and shrd count byte
// follows any displacement.
TEST_F(Page0FTwin, ModRmForms) {
  const Case16 cases[] = {
      {"0F A3 C1", "bt cx, ax", 3},
      {"66 0F A3 C1", "bt ecx, eax", 4},
      {"0F AB 46 02", "bts [bp+02], ax", 4},
      {"0F B3 C1", "btr cx, ax", 3},
      {"0F BB C1", "btc cx, ax", 3},
      {"0F AF C1", "imul ax, cx", 3},
      {"0F BC C1", "bsf ax, cx", 3},
      {"0F BD C1", "bsr ax, cx", 3},
      {"0F B0 C1", "cmpxchg cl, al", 3},
      {"0F B1 C1", "cmpxchg cx, ax", 3},
      {"0F C0 C1", "xadd cl, al", 3},
      {"0F C1 46 02", "xadd [bp+02], ax", 4},
      {"0F A5 C1", "shld cx, ax, cl", 3},
      {"0F AD C1", "shrd cx, ax, cl", 3},
      {"0F A4 C2 10", "shld dx, ax, 10", 4},
      {"0F AC 46 02 04", "shrd [bp+02], ax, 04", 5},
      {"66 67 0F A4 44 24 08 01", "shld [esp + 08], eax, 01", 8},
      {"0F B2 06 34 12", "lss ax, [1234]", 5},
      {"67 0F B2 06", "lss ax, [esi]", 4},
      {"0F B4 07", "lfs ax, [bx]", 3},
      {"0F B5 07", "lgs ax, [bx]", 3},
      {"0F B6 00", "movzx ax, byte ptr [bx+si]", 3},
      {"0F B6 C1", "movzx ax, cl", 3},
      {"66 0F B6 C1", "movzx eax, cl", 4},
      {"2E 0F B6 46 FE", "movzx ax, byte ptr cs:[bp-02]", 5},
      {"0F B7 00", "movzx ax, word ptr [bx+si]", 3},
      {"0F B7 C1", "movzx ax, cx", 3},
      {"66 0F B7 C1", "movzx eax, cx", 4},
      {"67 0F B6 00", "movzx ax, byte ptr [eax]", 4},
      {"67 0F B6 C1", "movzx ax, cl", 4},
      {"66 67 0F B7 44 24 08", "movzx eax, word ptr [esp + 08]", 7},
      {"0F BE C1", "movsx ax, cl", 3},
      {"0F BF 06 34 12", "movsx ax, word ptr [1234]", 5},
      {"66 0F BE 46 FE", "movsx eax, byte ptr [bp-02]", 5},
      {"66 67 0F BF C8", "movsx ecx, ax", 5},
  };
  EXPECT_DECODES16(cases);
}

}  // namespace
