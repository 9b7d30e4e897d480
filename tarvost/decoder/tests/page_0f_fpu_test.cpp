// The two-byte page 0Fh and the floating-point escapes.
#include "decoder_fixture.h"

namespace {

using Page0F = DecoderFixture;
using FpuEscapes = DecoderFixture;

// Decodes whole instructions and compares the finished text and the number of bytes taken,
// prefixes included. Most tests hand a table to EXPECT_DECODES; the third column is the address of
// the first byte, which shows in the text of relative jumps. A refused encoding on page 0Fh
// becomes "BYTE 0fh" of length 1, so the next item starts at the second byte, while a refused
// escape keeps its full length. Two tests work without a table: one decodes two items in a row,
// the other looks at flags left in app.
TEST_F(Page0F, ModRmForms) {
  // Operand order depends on the opcode: the bit tests and cmpxchg name the r/m operand first,
  // while imul, the segment loads, the bit scans, movzx and movsx name the register first. movzx
  // and movsx give a memory source its size, since the destination register does not tell it; the
  // other memory operands here go without. A 66h prefix narrows the destination of movzx but not
  // its byte source, so 66 0F B6 C4 is "movzx ax, ah".
  const DecodeCase cases[] = {
      {"0F A3 C1", 1, 0, "bt ecx, eax", 3},
      {"66 0F A3 C1", 1, 0, "bt cx, ax", 4},
      {"0F AB 45 08", 1, 0, "bts [ebp+08], eax", 4},
      {"0F B3 C1", 1, 0, "btr ecx, eax", 3},
      {"0F BB C1", 1, 0, "btc ecx, eax", 3},
      {"0F AF C1", 1, 0, "imul eax, ecx", 3},
      {"0F B0 0E", 1, 0, "cmpxchg [esi], cl", 3},
      {"0F B1 0E", 1, 0, "cmpxchg [esi], ecx", 3},
      {"0F B2 06", 1, 0, "lss eax, [esi]", 3},
      {"0F B4 06", 1, 0, "lfs eax, [esi]", 3},
      {"0F B5 06", 1, 0, "lgs eax, [esi]", 3},
      {"0F B6 C0", 1, 0, "movzx eax, al", 3},
      {"0F B6 7D 1C", 1, 0, "movzx edi, byte ptr [ebp+1C]", 4},
      {"0F B7 C1", 1, 0, "movzx eax, cx", 3},
      {"66 0F B6 C4", 1, 0, "movzx ax, ah", 4},
      {"64 0F B7 05 00 10 00 00", 1, 0, "movzx eax, word ptr fs:[00001000]", 8},
      {"0F BC C1", 1, 0, "bsf eax, ecx", 3},
      {"0F BD C1", 1, 0, "bsr eax, ecx", 3},
      {"0F BE C1", 1, 0, "movsx eax, cl", 3},
      {"0F BF 48 0C", 1, 0, "movsx ecx, word ptr [eax+0C]", 4},
      {"0F BF 04 24", 1, 0, "movsx eax, word ptr [esp]", 4},
      {"66 0F BF C1", 1, 0, "movsx ax, cx", 4},
      {"0F B6 84 24 00 01 00 00", 1, 0, "movzx eax, byte ptr [esp + 00000100]", 8},
      {"67 0F B6 46 08", 1, 0, "movzx eax, byte ptr [bp+08]", 5},
      {"67 0F B0 07", 1, 0, "cmpxchg [bx], al", 4},
  };
  EXPECT_DECODES(cases);
}

// The target is the address of the instruction plus its length plus the signed displacement. At
// 10000000 the displacement FFFFFFF0 is -10h, so 10000000 + 6 - 10h gives 0FFFFFF6. The length
// must therefore be known before the text can be written.
TEST_F(Page0F, NearConditionalJumps) {
  // Under 66h the displacement shrinks to two bytes, the length to 5 and the target to four
  // digits. In the last row 12345h + 5 - 10h is 1233Ah, and cutting it to 16 bits leaves 233A.
  const DecodeCase cases[] = {
      {"0F 85 F0 FF FF FF", 1, 0x10000000, "jne 0FFFFFF6", 6},
      {"0F 80 00 00 00 00", 1, 0x10000000, "jo 10000006", 6},
      {"0F 81 00 00 00 00", 1, 0, "jno 00000006", 6},
      {"0F 82 00 00 00 00", 1, 0, "jb 00000006", 6},
      {"0F 83 00 00 00 00", 1, 0, "jnb 00000006", 6},
      {"0F 84 00 01 00 00", 1, 0, "je 00000106", 6},
      {"0F 86 00 00 00 00", 1, 0, "jbe 00000006", 6},
      {"0F 87 00 00 00 00", 1, 0, "ja 00000006", 6},
      {"0F 88 00 00 00 00", 1, 0, "js 00000006", 6},
      {"0F 89 00 00 00 00", 1, 0, "jns 00000006", 6},
      {"0F 8A 00 00 00 00", 1, 0, "jp 00000006", 6},
      {"0F 8B 00 00 00 00", 1, 0, "jnp 00000006", 6},
      {"0F 8C 00 00 00 00", 1, 0, "jl 00000006", 6},
      {"0F 8D 00 00 00 00", 1, 0, "jnl 00000006", 6},
      {"0F 8E 00 00 00 00", 1, 0, "jle 00000006", 6},
      {"0F 8F 00 00 00 00", 1, 0, "jg 00000006", 6},
      {"66 0F 84 00 01", 1, 0, "je 0105", 5},  // a 16-bit displacement
      {"66 0F 85 F0 FF", 1, 0x12345, "jne 233A", 5},  // the processor keeps 16 bits of EIP
  };
  EXPECT_DECODES(cases);
}

// The low four bits of the opcode choose the condition, with the same suffixes as the near jumps:
// 82 is jb and 92 is setb. The operand is a single byte whatever the condition.
TEST_F(Page0F, SetccDecodesItsOperand) {
  // Register numbers name byte registers here, so r/m 100 in C4 is ah and not esp. Memory operands
  // carry "byte ptr", as no second operand shows the size. The lengths cover SIB byte and
  // displacement: 0F 9F 84 24 and four displacement bytes make 8.
  const DecodeCase cases[] = {
      {"0F 90 C0", 1, 0, "seto al", 3},
      {"0F 91 C3", 1, 0, "setno bl", 3},
      {"0F 92 45 E0", 1, 0, "setb byte ptr [ebp-20]", 4},
      {"0F 93 00", 1, 0, "setnb byte ptr [eax]", 3},
      {"0F 94 C1", 1, 0, "sete cl", 3},
      {"0F 95 C4", 1, 0, "setne ah", 3},
      {"0F 96 04 24", 1, 0, "setbe byte ptr [esp]", 4},
      {"0F 97 05 00 10 40 00", 1, 0, "seta byte ptr [00401000]", 7},
      {"0F 98 C0", 1, 0, "sets al", 3},
      {"0F 99 C0", 1, 0, "setns al", 3},
      {"0F 9A C0", 1, 0, "setp al", 3},
      {"0F 9B C0", 1, 0, "setnp al", 3},
      {"0F 9C C0", 1, 0, "setl al", 3},
      {"0F 9D C0", 1, 0, "setnl al", 3},
      {"0F 9E C0", 1, 0, "setle al", 3},
      {"0F 9F 84 24 00 01 00 00", 1, 0, "setg byte ptr [esp + 00000100]", 8},
      {"64 0F 94 46 08", 1, 0, "sete byte ptr fs:[esi+08]", 5},
      {"67 0F 94 46 FE", 1, 0, "sete byte ptr [bp-02]", 5},  // 16-bit addressing
  };
  EXPECT_DECODES(cases);
}

// The r/m operand is the destination and comes first, the register supplies the bits shifted in,
// and the count is third. A4 and AC read the count from a byte of their own, while A5 and AD use
// cl and end with the operand.
TEST_F(Page0F, DoubleShiftsTakeRmRegisterAndCount) {
  // C2 is 11 000 010, so edx is the destination and eax the source. In 0F AC 45 08 03 the count
  // stands behind the displacement: 08 belongs to [ebp+08] and 03 is the count. Taking them in the
  // other order would swap the two values without changing the length.
  const DecodeCase cases[] = {
      {"0F A4 C2 10", 1, 0, "shld edx, eax, 10", 4},
      {"0F A5 C2", 1, 0, "shld edx, eax, cl", 3},
      {"0F AC 45 08 03", 1, 0, "shrd [ebp+08], eax, 03", 5},
      {"0F AD 14 24", 1, 0, "shrd [esp], edx, cl", 4},
      {"66 0F A4 C2 10", 1, 0, "shld dx, ax, 10", 5},
      {"67 0F AC 07 1F", 1, 0, "shrd [bx], eax, 1F", 5},
  };
  EXPECT_DECODES(cases);
}

// For 0F 00 and 0F 01 the reg field of the ModR/M byte selects the instruction, so no mnemonic can
// be chosen before that byte is read. For lar, lsl and xadd the same field is an ordinary
// register.
TEST_F(Page0F, SystemFormsAndXaddDecodeTheirOperands) {
  // Register size differs between neighbours: sldt and smsw follow the operand size and give ecx
  // or eax, while lldt, verr and lmsw name 16-bit registers in 32-bit code. In memory these forms
  // are "word ptr", and the descriptor table instructions and invlpg have no size word. 30 is 00
  // 110 000, field 6, which 0F 00 does not define. lar shows a full register source but a word in
  // memory.
  const DecodeCase cases[] = {
      {"0F 00 C1", 1, 0, "sldt ecx", 3},
      {"66 0F 00 C1", 1, 0, "sldt cx", 4},
      {"64 0F 00 0D 00 10 00 00", 1, 0, "str word ptr fs:[00001000]", 8},
      {"0F 00 D0", 1, 0, "lldt ax", 3},
      {"0F 00 5D 08", 1, 0, "ltr word ptr [ebp+08]", 4},
      {"0F 00 E3", 1, 0, "verr bx", 3},
      {"0F 00 2C 24", 1, 0, "verw word ptr [esp]", 4},
      {"0F 00 30", 1, 0, "BYTE 0fh", 1},
      {"0F 01 15 00 20 40 00", 1, 0, "lgdt [00402000]", 7},
      {"0F 01 00", 1, 0, "sgdt [eax]", 3},
      {"0F 01 4D F8", 1, 0, "sidt [ebp-08]", 4},
      {"0F 01 18", 1, 0, "lidt [eax]", 3},
      {"0F 01 E0", 1, 0, "smsw eax", 3},
      {"0F 01 20", 1, 0, "smsw word ptr [eax]", 3},
      {"0F 01 F1", 1, 0, "lmsw cx", 3},
      {"0F 01 3F", 1, 0, "invlpg [edi]", 3},
      {"0F 01 28", 1, 0, "BYTE 0fh", 1},   // /5
      {"0F 01 C1", 1, 0, "BYTE 0fh", 1},   // sgdt takes memory only
      {"0F 01 F8", 1, 0, "BYTE 0fh", 1},   // so does invlpg
      {"0F 02 C1", 1, 0, "lar eax, ecx", 3},
      {"0F 02 00", 1, 0, "lar eax, word ptr [eax]", 3},
      {"66 0F 03 4E 04", 1, 0, "lsl cx, word ptr [esi+04]", 5},
      {"67 0F 03 07", 1, 0, "lsl eax, word ptr [bx]", 4},
      {"0F C0 C1", 1, 0, "xadd cl, al", 3},
      {"0F C1 08", 1, 0, "xadd [eax], ecx", 3},
      {"0F C1 0D 00 10 40 00", 1, 0, "xadd [00401000], ecx", 7},
  };
  EXPECT_DECODES(cases);
}

// Two opcodes here depend on the reg field and may still be refused after the ModR/M byte has been
// looked at. The refusal must then give that byte back, hence the length of 1.
TEST_F(Page0F, PentiumInstructions) {
  // For 0F BA, fields 4 to 7 are bt, bts, btr and btc: E0 is 11 100 000, field 4, and D8 is 11 011
  // 000, field 3, which is refused. The bit number follows the operand. Its memory forms need a
  // size word, unlike 0F AB, where the register operand shows the size. cmpxchg8b wants field 1
  // and a memory operand, so C9 fails by its mod bits and 16 by its field.
  const DecodeCase cases[] = {
      {"0F 30", 1, 0, "wrmsr", 2},
      {"0F 31", 1, 0, "rdtsc", 2},
      {"0F 32", 1, 0, "rdmsr", 2},
      {"0F A2", 1, 0, "cpuid", 2},
      {"0F AA", 1, 0, "rsm", 2},
      {"0F BA E0 05", 1, 0, "bt eax, 05", 4},
      {"0F BA 6D 08 1F", 1, 0, "bts dword ptr [ebp+08], 1F", 5},
      {"0F BA 34 24 00", 1, 0, "btr dword ptr [esp], 00", 5},
      {"66 0F BA F9 0F", 1, 0, "btc cx, 0F", 5},
      {"67 0F BA 27 03", 1, 0, "bt dword ptr [bx], 03", 5},
      {"0F BA D8 05", 1, 0, "BYTE 0fh", 1},  // /0 to /3 are refused
      {"0F C7 0E", 1, 0, "cmpxchg8b qword ptr [esi]", 3},
      {"0F C7 4D F8", 1, 0, "cmpxchg8b qword ptr [ebp-08]", 4},
      {"0F C7 C9", 1, 0, "BYTE 0fh", 1},  // memory only
      {"0F C7 16", 1, 0, "BYTE 0fh", 1},  // /1 only
  };
  EXPECT_DECODES(cases);
}

// The length depends on the opcode here: 2 for the bare instructions and bswap, 3 for the register
// moves, whose ModR/M byte merely names two registers.
TEST_F(Page0F, FixedForms) {
  // E1 is 11 100 001: the reg field 4 gives cr4 and the r/m field gives ecx. Opcodes 20, 21 and 24
  // read the special register and 22, 23 and 26 write it, which reverses the operands. 66h leaves
  // these moves at 32 bits, as edi shows, but bswap does follow it and names dx. The register of
  // bswap sits in the low three bits of the opcode, so CA is edx.
  const DecodeCase cases[] = {
      {"0F 04", 1, 0, "BYTE 0fh", 1},
      {"0F 05", 1, 0, "loadall", 2},
      {"0F 06", 1, 0, "clts", 2},
      {"0F 07", 1, 0, "BYTE 0fh", 1},
      {"0F 08", 1, 0, "invd", 2},
      {"0F 09", 1, 0, "wbinvd", 2},
      {"0F 20 C0", 1, 0, "mov eax, cr0", 3},
      {"0F 20 E1", 1, 0, "mov ecx, cr4", 3},
      {"0F 21 FA", 1, 0, "mov edx, dr7", 3},
      {"0F 22 D8", 1, 0, "mov cr3, eax", 3},
      {"0F 22 06", 1, 0, "mov cr0, esi", 3},  // the mod bits are not looked at
      {"0F 23 C3", 1, 0, "mov dr0, ebx", 3},
      {"0F 24 F0", 1, 0, "mov eax, tr6", 3},
      {"0F 25 C0", 1, 0, "BYTE 0fh", 1},
      {"66 0F 26 FF", 1, 0, "mov tr7, edi", 4},
      {"0F A0", 1, 0, "push fs", 2},
      {"0F A1", 1, 0, "pop fs", 2},
      {"0F A8", 1, 0, "push gs", 2},
      {"0F A9", 1, 0, "pop gs", 2},
      {"0F C8", 1, 0, "bswap eax", 2},
      {"0F C9", 1, 0, "bswap ecx", 2},
      {"0F CA", 1, 0, "bswap edx", 2},
      {"0F CB", 1, 0, "bswap ebx", 2},
      {"0F CC", 1, 0, "bswap esp", 2},
      {"0F CD", 1, 0, "bswap ebp", 2},
      {"0F CE", 1, 0, "bswap esi", 2},
      {"0F CF", 1, 0, "bswap edi", 2},
      {"66 0F CA", 1, 0, "bswap dx", 3},
      {"0F D0", 1, 0, "BYTE 0fh", 1},
      {"0F FF", 1, 0, "BYTE 0fh", 1},
  };
  EXPECT_DECODES(cases);
}

// What a fixed form does not consume starts the next item.
TEST_F(Page0F, TheItemAfterAControlRegisterMoveStartsAfterItsModRmByte) {
  // The trailing 40 is a complete instruction, inc eax. It would go missing if the move took a
  // byte too many, and the second item would differ if the move stopped early.
  Load(HexBytes("0F 22 C0 40"));
  const DispatchTable& table = CoreDispatchTable();
  // The return value is the index of the last byte taken, not of the next one: 0F, 22 and C0
  // occupy 0 to 2.
  int32_t last = decoder_test::DecodeItem(*app, table, 0, 0, codeLength);
  EXPECT_EQ(last, 2);
  // Starting at last + 1 is how successive items are chained; here that is index 3.
  last = decoder_test::DecodeItem(*app, table, last + 1, 0, codeLength);
  EXPECT_STREQ(app->instructionText, "inc eax");
  // A one-byte instruction ends where it starts, so the result equals the index passed in.
  EXPECT_EQ(last, 3);
}

// The escape byte and the reg field together choose both the mnemonic and the operand size. D8 and
// DC share their operations on dword and qword reals, DA and DE theirs on dword and word integers;
// D9, DB, DD and DF mix loads, stores and control forms.
TEST_F(FpuEscapes, MemoryForms) {
  // In D8 4D 08 the ModR/M byte is 01 001 101: field 1 is fmul, with an 8-bit displacement from
  // ebp. Size can change within one escape: DB has dword integers in fields 0, 2 and 3 but tbyte
  // reals in 5 and 7. Environment and state forms such as fldenv and fnsave carry no size word. A
  // refused field still uses up SIB byte and displacement, as D9 0D does with its 6 bytes, or the
  // rest of the operand would be decoded as instructions.
  const DecodeCase cases[] = {
      {"D8 05 00 20 40 00", 1, 0, "fadd dword ptr [00402000]", 6},
      {"D8 4D 08", 1, 0, "fmul dword ptr [ebp+08]", 3},
      {"D8 14 24", 1, 0, "fcom dword ptr [esp]", 3},
      {"D8 1E", 1, 0, "fcomp dword ptr [esi]", 2},
      {"D8 26", 1, 0, "fsub dword ptr [esi]", 2},
      {"D8 2E", 1, 0, "fsubr dword ptr [esi]", 2},
      {"D8 36", 1, 0, "fdiv dword ptr [esi]", 2},
      {"D8 3E", 1, 0, "fdivr dword ptr [esi]", 2},
      {"D9 06", 1, 0, "fld dword ptr [esi]", 2},
      {"D9 16", 1, 0, "fst dword ptr [esi]", 2},
      {"D9 1E", 1, 0, "fstp dword ptr [esi]", 2},
      {"D9 26", 1, 0, "fldenv [esi]", 2},
      {"D9 6D FE", 1, 0, "fldcw word ptr [ebp-02]", 3},
      {"D9 36", 1, 0, "fnstenv [esi]", 2},
      {"D9 7D FE", 1, 0, "fnstcw word ptr [ebp-02]", 3},
      {"DA 06", 1, 0, "fiadd dword ptr [esi]", 2},
      {"DA 0E", 1, 0, "fimul dword ptr [esi]", 2},
      {"DA 16", 1, 0, "ficom dword ptr [esi]", 2},
      {"DA 1E", 1, 0, "ficomp dword ptr [esi]", 2},
      {"DA 26", 1, 0, "fisub dword ptr [esi]", 2},
      {"DA 2E", 1, 0, "fisubr dword ptr [esi]", 2},
      {"DA 36", 1, 0, "fidiv dword ptr [esi]", 2},
      {"DA 3E", 1, 0, "fidivr dword ptr [esi]", 2},
      {"DB 06", 1, 0, "fild dword ptr [esi]", 2},
      {"DB 16", 1, 0, "fist dword ptr [esi]", 2},
      {"DB 1E", 1, 0, "fistp dword ptr [esi]", 2},
      {"DB 2E", 1, 0, "fld tbyte ptr [esi]", 2},
      {"DB 3E", 1, 0, "fstp tbyte ptr [esi]", 2},
      {"DC 06", 1, 0, "fadd qword ptr [esi]", 2},
      {"DC 0E", 1, 0, "fmul qword ptr [esi]", 2},
      {"DC 16", 1, 0, "fcom qword ptr [esi]", 2},
      {"DC 1E", 1, 0, "fcomp qword ptr [esi]", 2},
      {"DC 26", 1, 0, "fsub qword ptr [esi]", 2},
      {"DC 2E", 1, 0, "fsubr qword ptr [esi]", 2},
      {"DC 36", 1, 0, "fdiv qword ptr [esi]", 2},
      {"DC 3E", 1, 0, "fdivr qword ptr [esi]", 2},
      {"DD 45 F8", 1, 0, "fld qword ptr [ebp-08]", 3},
      {"DD 16", 1, 0, "fst qword ptr [esi]", 2},
      {"DD 1E", 1, 0, "fstp qword ptr [esi]", 2},
      {"DD 26", 1, 0, "frstor [esi]", 2},
      {"DD 36", 1, 0, "fnsave [esi]", 2},
      {"DD 3E", 1, 0, "fnstsw word ptr [esi]", 2},
      {"DE 06", 1, 0, "fiadd word ptr [esi]", 2},
      {"DE 0E", 1, 0, "fimul word ptr [esi]", 2},
      {"DE 16", 1, 0, "ficom word ptr [esi]", 2},
      {"DE 1E", 1, 0, "ficomp word ptr [esi]", 2},
      {"DE 26", 1, 0, "fisub word ptr [esi]", 2},
      {"DE 2E", 1, 0, "fisubr word ptr [esi]", 2},
      {"DE 36", 1, 0, "fidiv word ptr [esi]", 2},
      {"DE 3E", 1, 0, "fidivr word ptr [esi]", 2},
      {"DF 05 00 20 40 00", 1, 0, "fild word ptr [00402000]", 6},
      {"DF 16", 1, 0, "fist word ptr [esi]", 2},
      {"DF 1E", 1, 0, "fistp word ptr [esi]", 2},
      {"DF 26", 1, 0, "fbld tbyte ptr [esi]", 2},
      {"DF 2E", 1, 0, "fild qword ptr [esi]", 2},
      {"DF 36", 1, 0, "fbstp tbyte ptr [esi]", 2},
      {"DF 3E", 1, 0, "fistp qword ptr [esi]", 2},
      {"2E DD 05 00 20 40 00", 1, 0, "fld qword ptr cs:[00402000]", 7},
      // Fields the Pentium refuses (reserved, or fisttp of later
      // processors): ESCXXX with the operand, as long as the operand is.
      {"D9 0D 00 20 40 00", 1, 0, "ESCXXX [00402000]", 6},
      {"D9 08", 1, 0, "ESCXXX [eax]", 2},
      {"DB 4C 24 08", 1, 0, "ESCXXX [esp + 08]", 4},
      {"DB 26", 1, 0, "ESCXXX [esi]", 2},
      {"DB 76 F0", 1, 0, "ESCXXX [esi-10]", 3},
      {"DD 0E", 1, 0, "ESCXXX [esi]", 2},
      {"DD 2D 00 20 40 00", 1, 0, "ESCXXX [00402000]", 6},
      {"DF 8E 00 01 00 00", 1, 0, "ESCXXX [esi+00000100]", 6},
      {"26 DF 0E", 1, 0, "ESCXXX es:[esi]", 3},
  };
  EXPECT_DECODES(cases);
}

// From second byte C0 on, the low three bits are a stack register number or, in groups such as D9
// E0 to FF, part of the instruction's own code. D8 forms write st first, while the DC and DE
// arithmetic forms write st(i) first.
TEST_F(FpuEscapes, RegisterForms) {
  // E5 is 11 100 101: field 4 and st(5), so D8 E5 is "fsub st, st(5)". For DC and DE the subtract
  // and divide names trade places in the register forms: field 4 is fsubr in DC E1, although it is
  // fsub in the memory form DC 26. A mnemonic table shared between memory and register forms would
  // get these wrong. The blank at the end of "fucompp " belongs to the expected text.
  const DecodeCase cases[] = {
      {"D8 C1", 1, 0, "fadd st, st(1)", 2},
      {"D8 CA", 1, 0, "fmul st, st(2)", 2},
      {"D8 D3", 1, 0, "fcom st, st(3)", 2},
      {"D8 DC", 1, 0, "fcomp st, st(4)", 2},
      {"D8 E5", 1, 0, "fsub st, st(5)", 2},
      {"D8 EE", 1, 0, "fsubr st, st(6)", 2},
      {"D8 F7", 1, 0, "fdiv st, st(7)", 2},
      {"D8 F8", 1, 0, "fdivr st, st(0)", 2},
      {"D9 C1", 1, 0, "fld st, st(1)", 2},
      {"D9 C9", 1, 0, "fxch st, st(1)", 2},
      {"D9 D0", 1, 0, "fnop", 2},
      {"D9 E0", 1, 0, "fchs", 2},
      {"D9 E1", 1, 0, "fabs", 2},
      {"D9 E4", 1, 0, "ftst", 2},
      {"D9 E5", 1, 0, "fxam", 2},
      {"D9 E8", 1, 0, "fld1", 2},
      {"D9 E9", 1, 0, "fldl2t", 2},
      {"D9 EA", 1, 0, "fldl2e", 2},
      {"D9 EB", 1, 0, "fldpi", 2},
      {"D9 EC", 1, 0, "fldlg2", 2},
      {"D9 ED", 1, 0, "fldln2", 2},
      {"D9 EE", 1, 0, "fldz", 2},
      {"D9 F0", 1, 0, "f2xm1", 2},
      {"D9 F1", 1, 0, "fyl2x", 2},
      {"D9 F2", 1, 0, "fptan", 2},
      {"D9 F3", 1, 0, "fpatan", 2},
      {"D9 F4", 1, 0, "fxtract", 2},
      {"D9 F5", 1, 0, "fprem1", 2},
      {"D9 F6", 1, 0, "fdecstp", 2},
      {"D9 F7", 1, 0, "fincstp", 2},
      {"D9 F8", 1, 0, "fprem", 2},
      {"D9 F9", 1, 0, "fyl2xp1", 2},
      {"D9 FA", 1, 0, "fsqrt", 2},
      {"D9 FB", 1, 0, "fsincos", 2},
      {"D9 FC", 1, 0, "frndint", 2},
      {"D9 FD", 1, 0, "fscale", 2},
      {"D9 FE", 1, 0, "fsin", 2},
      {"D9 FF", 1, 0, "fcos", 2},
      {"DA E9", 1, 0, "fucompp ", 2},
      {"DB E0", 1, 0, "fneni", 2},
      {"DB E1", 1, 0, "fndisi", 2},
      {"DB E2", 1, 0, "fnclex", 2},
      {"DB E3", 1, 0, "fninit", 2},
      {"DB E4", 1, 0, "fnsetpm", 2},
      {"DC C1", 1, 0, "fadd st(1), st", 2},
      {"DC C9", 1, 0, "fmul st(1), st", 2},
      {"DC E1", 1, 0, "fsubr st(1), st", 2},
      {"DC E9", 1, 0, "fsub st(1), st", 2},
      {"DC F1", 1, 0, "fdivr st(1), st", 2},
      {"DC F9", 1, 0, "fdiv st(1), st", 2},
      {"DD C1", 1, 0, "ffree st(1)", 2},
      {"DD D1", 1, 0, "fst st, st(1)", 2},
      {"DD D9", 1, 0, "fstp st, st(1)", 2},
      {"DD E1", 1, 0, "fucom st, st(1)", 2},
      {"DD E9", 1, 0, "fucomp st, st(1)", 2},
      {"DE C1", 1, 0, "faddp st(1), st", 2},
      {"DE C9", 1, 0, "fmulp st(1), st", 2},
      {"DE D9", 1, 0, "fcompp", 2},
      {"DE E1", 1, 0, "fsubrp st(1), st", 2},
      {"DE E9", 1, 0, "fsubp st(1), st", 2},
      {"DE F1", 1, 0, "fdivrp st(1), st", 2},
      {"DE F9", 1, 0, "fdivp st(1), st", 2},
      {"DF C1", 1, 0, "ffreep st(1)", 2},
      {"DF E0", 1, 0, "fnstsw ax", 2},
  };
  EXPECT_DECODES(cases);
}

// Register encodings the Pentium refuses: undocumented aliases, reserved
// second bytes, and the fcmovcc, fcomi, fucomi, fcomip and fucomip of later
// processors. Each takes its two bytes.
TEST_F(FpuEscapes, RefusedRegisterForms) {
  // DA has a text of its own: the second digit is the reg field and the r/m field names a byte
  // register. F3 is 11 110 011, so field 6 and bl give "esc 16, bl". Some rows are direct
  // neighbours of accepted codes: DA E9 is fucompp but DA E8 is refused, and DE D9 is fcompp but
  // DE D8 and DE DA are refused. There the whole second byte has to match, not just its reg field.
  const DecodeCase cases[] = {
      {"D9 D1", 1, 0, "ESCXXX", 2},       {"D9 D9", 1, 0, "ESCXXX", 2},
      {"D9 E2", 1, 0, "ESCXXX", 2},       {"D9 E7", 1, 0, "ESCXXX", 2},
      {"D9 EF", 1, 0, "ESCXXX", 2},       {"DA C1", 1, 0, "esc 10, cl", 2},
      {"DA D9", 1, 0, "esc 13, cl", 2},   {"DA E8", 1, 0, "esc 15, al", 2},
      {"DA F3", 1, 0, "esc 16, bl", 2},   {"DB C1", 1, 0, "ESCXXX", 2},
      {"DB D9", 1, 0, "ESCXXX", 2},       {"DB E5", 1, 0, "ESCXXX", 2},
      {"DB E9", 1, 0, "ESCXXX", 2},       {"DB F1", 1, 0, "ESCXXX", 2},
      {"DB F9", 1, 0, "ESCXXX", 2},       {"DC D1", 1, 0, "ESCXXX", 2},
      {"DC D9", 1, 0, "ESCXXX", 2},       {"DD C9", 1, 0, "ESCXXX", 2},
      {"DD F1", 1, 0, "ESCXXX", 2},       {"DD F9", 1, 0, "ESCXXX", 2},
      {"DE D1", 1, 0, "ESCXXX", 2},       {"DE D8", 1, 0, "ESCXXX", 2},
      {"DE DA", 1, 0, "ESCXXX", 2},       {"DF C9", 1, 0, "ESCXXX", 2},
      {"DF D1", 1, 0, "ESCXXX", 2},       {"DF D9", 1, 0, "ESCXXX", 2},
      {"DF E1", 1, 0, "ESCXXX", 2},       {"DF E9", 1, 0, "ESCXXX", 2},
      {"DF F1", 1, 0, "ESCXXX", 2},       {"DF F9", 1, 0, "ESCXXX", 2},
  };
  EXPECT_DECODES(cases);
}

// Under 67h every escape takes 16-bit addressing, with the sizes and
// mnemonics of 32-bit addressing.
TEST_F(FpuEscapes, SixteenBitAddressing) {
  // The same ModR/M byte means another operand here: 06 is [esi] with 32-bit addressing but a bare
  // 16-bit address under 67h, so 67 D8 06 34 12 takes 5 bytes. AF is 10 101 111, field 5 with bx
  // and a 16-bit displacement, giving fldcw and [bx+0100]. Register forms change by nothing but
  // the extra prefix byte in their length. A segment prefix before 67h still reaches the operand
  // text, as in the cs: row.
  const DecodeCase cases[] = {
      {"67 D8 46 F0", 1, 0, "fadd dword ptr [bp-10]", 4},
      {"67 D8 06 34 12", 1, 0, "fadd dword ptr [1234]", 5},
      {"67 D8 C1", 1, 0, "fadd st, st(1)", 3},
      {"67 D9 0E 34 12", 1, 0, "ESCXXX [1234]", 5},
      {"67 D9 AF 00 01", 1, 0, "fldcw word ptr [bx+0100]", 5},
      {"67 D9 26 34 12", 1, 0, "fldenv [1234]", 5},
      {"2E 67 D9 3F", 1, 0, "fnstcw word ptr cs:[bx]", 4},
      {"67 DA 06 34 12", 1, 0, "fiadd dword ptr [1234]", 5},
      {"67 DA E9", 1, 0, "fucompp ", 3},
      {"67 DB 2E 34 12", 1, 0, "fld tbyte ptr [1234]", 5},
      {"67 DB 08", 1, 0, "ESCXXX [bx+si]", 3},
      {"67 DC 47 08", 1, 0, "fadd qword ptr [bx+08]", 4},
      {"67 DD 66 FE", 1, 0, "frstor [bp-02]", 4},
      {"67 DD 36 34 12", 1, 0, "fnsave [1234]", 5},
      {"67 DD 3F", 1, 0, "fnstsw word ptr [bx]", 3},
      {"67 DE 0A", 1, 0, "fimul word ptr [bp+si]", 3},
      {"67 DF 3E 34 12", 1, 0, "fistp qword ptr [1234]", 5},
      {"67 DF 36 34 12", 1, 0, "fbstp tbyte ptr [1234]", 5},
      {"67 DF E0", 1, 0, "fnstsw ax", 3},
  };
  EXPECT_DECODES(cases);
}

// Covers what an escape leaves in app besides its text: indirectBranchFlag goes down, and an
// operand that is a bare address raises directAddressFlag.
TEST_F(FpuEscapes, ClearTheBranchFlagAndRecordBareAddresses) {
  // Raised by hand, so that the 0 found afterwards must come from the decode.
  app->indirectBranchFlag = 1;
  app->directAddressFlag = 0;
  Decode("D8 05 00 20 40 00");
  EXPECT_EQ(app->indirectBranchFlag, 0);
  EXPECT_EQ(app->directAddressFlag, 1);
  // One encoding for each of three ways through the escapes: a refused register form, a refused
  // memory form, and an accepted form with 16-bit addressing. The flag has to go down on refusal
  // as well.
  for (const char* bytes : {"DB C1", "D9 0D 00 00 00 00", "67 DA 06 00 00"}) {
    // Raised again in every round, since the decode before has cleared it.
    app->indirectBranchFlag = 1;
    Decode(bytes);
    EXPECT_EQ(app->indirectBranchFlag, 0) << bytes;
  }
}

}  // namespace
