// One-byte opcode map: texts, lengths and records, in both engine modes.
#include <algorithm>
#include <cstring>

#include "decoder_fixture.h"

namespace {

using OneByteMap = DecoderFixture;

TEST_F(OneByteMap, TwoOperandForms) {
  // Each row holds the bytes, the engine mode (1 for 32-bit, 0 for 16-bit), the address, the
  // expected text and the length. The bound operand is a pair of values, so eax takes a qword and
  // ax a dword, while arpl stays at word size with or without 66h. An address with a SIB byte
  // prints spaces around the sign, as in [esp - 00000008], and one without prints [ebp-00000008].
  const DecodeCase cases[] = {
      {"00 C1", 1, 0, "add cl, al", 2},
      {"01 C1", 1, 0, "add ecx, eax", 2},
      {"02 C1", 1, 0, "add al, cl", 2},
      {"03 45 08", 1, 0, "add eax, [ebp+08]", 3},
      {"66 03 45 08", 1, 0, "add ax, [ebp+08]", 4},
      {"67 03 46 08", 1, 0, "add eax, [bp+08]", 4},
      {"67 02 07", 1, 0, "add al, [bx]", 3},
      {"09 C1", 1, 0, "or ecx, eax", 2},
      {"11 C1", 1, 0, "adc ecx, eax", 2},
      {"1B C1", 1, 0, "sbb eax, ecx", 2},
      {"21 C1", 1, 0, "and ecx, eax", 2},
      {"2A C1", 1, 0, "sub al, cl", 2},
      {"31 C0", 1, 0, "xor eax, eax", 2},
      {"38 C1", 1, 0, "cmp cl, al", 2},
      {"3B 84 24 F8 FF FF FF", 1, 0, "cmp eax, [esp - 00000008]", 7},
      {"62 00", 1, 0, "bound eax, qword ptr [eax]", 2},
      {"62 4D F8", 1, 0, "bound ecx, qword ptr [ebp-08]", 3},
      {"66 62 00", 1, 0, "bound ax, dword ptr [eax]", 3},
      {"67 62 07", 1, 0, "bound eax, qword ptr [bx]", 3},
      {"63 00", 1, 0, "arpl word ptr [eax], ax", 2},
      {"63 C1", 1, 0, "arpl cx, ax", 2},
      {"66 63 D9", 1, 0, "arpl cx, bx", 3},
      {"84 C1", 1, 0, "test cl, al", 2},
      {"85 C1", 1, 0, "test ecx, eax", 2},
      {"86 C1", 1, 0, "xchg cl, al", 2},
      {"87 C1", 1, 0, "xchg ecx, eax", 2},
      {"88 45 F8", 1, 0, "mov [ebp-08], al", 3},
      {"89 45 F8", 1, 0, "mov [ebp-08], eax", 3},
      {"8A E4", 1, 0, "mov ah, ah", 2},
      {"8B 45 08", 1, 0, "mov eax, [ebp+08]", 3},
      {"8B 85 F8 FF FF FF", 1, 0, "mov eax, [ebp-00000008]", 6},
      {"66 8B C1", 1, 0, "mov ax, cx", 3},
      {"8C D8", 1, 0, "mov ax, ds", 2},
      {"8C F8", 1, 0, "mov ax, xx", 2},
      {"66 8C D8", 1, 0, "mov ax, ds", 3},
      {"67 8C 46 F8", 1, 0, "mov [bp-08], es", 4},
      {"8D 04 85 00 10 00 00", 1, 0, "lea eax, [4*eax + 00001000]", 7},
      {"8E D8", 1, 0, "mov ds, ax", 2},
      {"C4 06", 1, 0, "les eax, [esi]", 2},
      {"C5 06", 1, 0, "lds eax, [esi]", 2},
      {"2E 8B 45 08", 1, 0, "mov eax, cs:[ebp+08]", 4},
      {"64 8B C1", 1, 0, "mov eax, ecx", 3},  // no memory operand: no segment text
  };
  EXPECT_DECODES(cases);
}

TEST_F(OneByteMap, AccumulatorImmediates) {
  // The immediate follows the operand size and so does the length. Opcode 05h takes five bytes in
  // mode 1 and four under 66h, but three in mode 0 and six there under 66h. The al forms stay at
  // two bytes.
  const DecodeCase cases[] = {
      {"04 12", 1, 0, "add al, 12", 2},
      {"05 78 56 34 12", 1, 0, "add eax, 12345678", 5},
      {"66 05 34 12", 1, 0, "add ax, 1234", 4},
      {"05 34 12", 0, 0, "add ax, 1234", 3},
      {"66 05 78 56 34 12", 0, 0, "add eax, 12345678", 6},
      {"0C 01", 1, 0, "or al, 01", 2},
      {"0D 01 00 00 00", 1, 0, "or eax, 00000001", 5},
      {"14 01", 1, 0, "adc al, 01", 2},
      {"15 01 00", 0, 0, "adc ax, 0001", 3},
      {"1C FF", 1, 0, "sbb al, FF", 2},
      {"1D 00 00 00 80", 1, 0, "sbb eax, 80000000", 5},
      {"24 0F", 1, 0, "and al, 0F", 2},
      {"25 FF 00", 0, 0, "and ax, 00FF", 3},
      {"2C 02", 1, 0, "sub al, 02", 2},
      {"2D 02 00 00 00", 1, 0, "sub eax, 00000002", 5},
      {"34 AA", 1, 0, "xor al, AA", 2},
      {"35 AA 55", 0, 0, "xor ax, 55AA", 3},
      {"3C 0A", 1, 0, "cmp al, 0A", 2},
      {"3D 10 00 00 00", 1, 0, "cmp eax, 00000010", 5},
      {"A8 80", 1, 0, "test al, 80", 2},
      {"A9 00 80", 0, 0, "test ax, 8000", 3},
  };
  EXPECT_DECODES(cases);
}

TEST_F(OneByteMap, ASegmentOverrideOfAStringSourceIsShown) {
  // Without an override the text is the bare mnemonic; with one, the source address is added, even
  // when 3Eh only names the default ds. The index register follows the address size and not the
  // operand size: 2E 66 6F in mode 0 prints outsd with si, while 26 67 A4 prints esi. For xlat the
  // register is ebx or bx.
  const DecodeCase cases[] = {
      {"2E AD", 1, 0, "lodsd cs:[esi]", 2},
      {"AD", 1, 0, "lodsd", 1},
      {"3E A4", 1, 0, "movsb ds:[esi]", 2},
      {"26 66 A5", 1, 0, "movsw es:[esi]", 3},
      {"64 67 A6", 1, 0, "cmpsb fs:[si]", 3},
      {"65 A7", 1, 0, "cmpsd gs:[esi]", 2},
      {"36 AC", 1, 0, "lodsb ss:[esi]", 2},
      {"2E 6E", 1, 0, "outsb cs:[esi]", 2},
      {"2E 6F", 1, 0, "outsd cs:[esi]", 2},
      {"2E D7", 1, 0, "xlat cs:[ebx]", 2},
      {"2E AD", 0, 0, "lodsw cs:[si]", 2},
      {"26 67 A4", 0, 0, "movsb es:[esi]", 3},
      {"2E 66 6F", 0, 0, "outsd cs:[si]", 3},
      {"26 D7", 0, 0, "xlat es:[bx]", 2},
  };
  EXPECT_DECODES(cases);
}

TEST_F(OneByteMap, FixedAndSizedTexts) {
  // The prefixes lock, repnz and repz decode as items of their own, one byte long, and do not join
  // the instruction after them. In the register forms the low three bits of the opcode choose the
  // register: 47h is 40h + 7, which gives di under 66h, and 4Ch is 48h + 4, which gives sp in mode
  // 0. The xchg texts have no space after the comma, and the comparison is exact.
  const DecodeCase cases[] = {
      {"06", 1, 0, "push es", 1},   {"07", 1, 0, "pop es", 1},    {"0E", 1, 0, "push cs", 1},
      {"16", 1, 0, "push ss", 1},   {"17", 1, 0, "pop ss", 1},    {"1E", 1, 0, "push ds", 1},
      {"1F", 1, 0, "pop ds", 1},    {"27", 1, 0, "daa", 1},       {"2F", 1, 0, "das", 1},
      {"37", 1, 0, "aaa", 1},       {"3F", 1, 0, "aas", 1},       {"6C", 1, 0, "insb", 1},
      {"6E", 1, 0, "outsb", 1},     {"90", 1, 0, "nop", 1},       {"9B", 1, 0, "wait", 1},
      {"9E", 1, 0, "sahf", 1},      {"9F", 1, 0, "lahf", 1},      {"A4", 1, 0, "movsb", 1},
      {"A6", 1, 0, "cmpsb", 1},     {"AA", 1, 0, "stosb", 1},     {"AC", 1, 0, "lodsb", 1},
      {"AE", 1, 0, "scasb", 1},     {"C3", 1, 0, "ret", 1},       {"C9", 1, 0, "leave", 1},
      {"CB", 1, 0, "retf", 1},      {"CC", 1, 0, "int 03", 1},    {"CE", 1, 0, "into", 1},
      {"CF", 1, 0, "iret", 1},      {"D6", 1, 0, "BYTE 0d6h", 1}, {"D7", 1, 0, "xlat", 1},
      {"EC", 1, 0, "in al, dx", 1}, {"ED", 1, 0, "in eax, dx", 1}, {"EE", 1, 0, "out dx, al", 1},
      {"EF", 1, 0, "out dx, eax", 1}, {"F0", 1, 0, "lock", 1},     {"F1", 1, 0, "BYTE 0f1h", 1},
      {"F2", 1, 0, "repnz", 1},     {"F3", 1, 0, "repz", 1},      {"F4", 1, 0, "hlt", 1},
      {"F5", 1, 0, "cmc", 1},       {"F8", 1, 0, "clc", 1},       {"F9", 1, 0, "stc", 1},
      {"FA", 1, 0, "cli", 1},       {"FB", 1, 0, "sti", 1},       {"FC", 1, 0, "cld", 1},
      {"FD", 1, 0, "std", 1},
      // Texts by operand size: 32-bit pass, 32-bit pass under 66h, 16-bit pass.
      {"40", 1, 0, "inc eax", 1},   {"66 47", 1, 0, "inc di", 2}, {"41", 0, 0, "inc cx", 1},
      {"4B", 1, 0, "dec ebx", 1},   {"4C", 0, 0, "dec sp", 1},    {"66 4F", 0, 0, "dec edi", 2},
      {"55", 1, 0, "push ebp", 1},  {"50", 0, 0, "push ax", 1},   {"5D", 1, 0, "pop ebp", 1},
      {"5E", 0, 0, "pop si", 1},    {"60", 1, 0, "pushad", 1},    {"61", 0, 0, "popa", 1},
      {"6D", 1, 0, "inswd", 1},     {"6D", 0, 0, "insw", 1},      {"6F", 1, 0, "outsd", 1},
      {"66 6F", 1, 0, "outsw", 2},  {"91", 1, 0, "xchg eax,ecx", 1}, {"66 91", 1, 0, "xchg ax,cx", 2},
      {"97", 0, 0, "xchg ax,di", 1}, {"98", 1, 0, "cwde", 1},     {"99", 0, 0, "cwd", 1},
      {"9C", 1, 0, "pushfd", 1},    {"9D", 0, 0, "popf", 1},      {"A5", 1, 0, "movsd", 1},
      {"A7", 0, 0, "cmpsw", 1},     {"AB", 1, 0, "stosd", 1},     {"AD", 0, 0, "lodsw", 1},
      {"AF", 1, 0, "scasd", 1},     {"66 ED", 1, 0, "in ax, dx", 2}, {"EF", 0, 0, "out dx, ax", 1},
      {"66 EF", 0, 0, "out dx, eax", 2},
  };
  EXPECT_DECODES(cases);
}

TEST_F(OneByteMap, ImmediateMovesPushesAndMultiplies) {
  // 6Ah and 6Bh sign-extend their byte to the operand size, so 80h is pushed as FFFFFF80 in mode 1
  // and as FF80 in mode 0. For 69h the immediate comes after the whole address: 69 44 24 08 10 00
  // 00 00 is opcode, ModRM, SIB, a one-byte displacement and four immediate bytes, eight in all.
  const DecodeCase cases[] = {
      {"B0 12", 1, 0, "mov al, 12", 2},
      {"B7 FF", 1, 0, "mov bh, FF", 2},
      {"B8 78 56 34 12", 1, 0, "mov eax, 12345678", 5},
      {"BF 01 00 00 00", 1, 0, "mov edi, 00000001", 5},
      {"66 B9 34 12", 1, 0, "mov cx, 1234", 4},
      {"BB 00 02", 0, 0, "mov bx, 0200", 3},
      {"68 00 10 40 00", 1, 0, "push 00401000", 5},
      {"68 34 12", 0, 0, "push 1234", 3},
      {"6A 80", 1, 0, "push FFFFFF80", 2},
      {"6A 80", 0, 0, "push FF80", 2},
      {"6A 12", 1, 0, "push 00000012", 2},
      {"6B C1 12", 1, 0, "imul eax, ecx, 00000012", 3},
      {"66 6B C1 12", 1, 0, "imul ax, cx, 0012", 4},
      {"6B C1 F2", 1, 0, "imul eax, ecx, FFFFFFF2", 3},
      {"69 C1 78 56 34 12", 1, 0, "imul eax, ecx, 12345678", 6},
      {"66 69 C1 34 12", 1, 0, "imul ax, cx, 1234", 5},
      {"69 44 24 08 10 00 00 00", 1, 0, "imul eax, [esp + 08], 00000010", 8},
      // 16-bit addressing under 67h, and still a 32-bit immediate without 66h.
      {"67 69 46 F0 78 56 34 12", 1, 0, "imul eax, [bp-10], 12345678", 8},
  };
  EXPECT_DECODES(cases);
}

TEST_F(OneByteMap, BranchesPrintAbsoluteTargets) {
  // A target is the address plus the full length, prefixes included, plus the signed displacement.
  // 7F 80 at 10000000h gives 10000002h - 80h = 0FFFFF82h. With a 16-bit operand size only the low
  // word is kept: 66 74 10 at 12345h gives 12358h, printed as 2358. The count register goes by the
  // address size, so 67h turns jecxz into jcxz. Far forms store the offset before the selector but
  // print the selector first, and 66h changes only the width of the offset.
  const DecodeCase cases[] = {
      {"74 FE", 1, 0x10000000, "je 10000000", 2},
      {"70 10", 1, 0x10000000, "jo 10000012", 2},
      {"71 00", 1, 0x10000000, "jno 10000002", 2},
      {"72 00", 1, 0, "jb 00000002", 2},
      {"73 00", 1, 0, "jnb 00000002", 2},
      {"75 00", 1, 0, "jne 00000002", 2},
      {"76 00", 1, 0, "jbe 00000002", 2},
      {"77 00", 1, 0, "ja 00000002", 2},
      {"78 00", 1, 0, "js 00000002", 2},
      {"79 00", 1, 0, "jns 00000002", 2},
      {"7A 00", 1, 0, "jpe 00000002", 2},
      {"7B 00", 1, 0, "jpo 00000002", 2},
      {"7C 00", 1, 0, "jl 00000002", 2},
      {"7D 00", 1, 0, "jge 00000002", 2},
      {"7E 00", 1, 0, "jle 00000002", 2},
      {"7F 80", 1, 0x10000000, "jg 0FFFFF82", 2},
      {"74 FE", 0, 0, "je 0000", 2},
      {"75 F0", 0, 0x0008, "jne FFFA", 2},  // modulo 65,536
      {"E0 FE", 1, 0x1000, "loopnz 00001000", 2},
      {"E1 10", 1, 0x1000, "loopz 00001012", 2},
      {"E2 F0", 1, 0x1000, "loop 00000FF2", 2},
      {"E3 00", 1, 0x1000, "jecxz 00001002", 2},
      {"67 E3 00", 1, 0x1000, "jcxz 00001003", 3},
      {"66 74 10", 1, 0x12345, "je 2358", 3},       // the processor keeps 16 bits of EIP
      {"66 E2 FE", 1, 0x12345, "loop 2346", 3},
      {"66 EB 00", 1, 0x1FFFE, "jmp 0001", 3},
      {"EB 05", 1, 0x401000, "jmp 00401007", 2},
      {"E8 FB FF FF FF", 1, 0x401000, "call 00401000", 5},
      {"E9 00 01 00 00", 1, 0x401000, "jmp 00401105", 5},
      {"E8 00 00 00 F0", 1, 0x20000000, "call 10000005", 5},  // wraps modulo 2^32
      {"66 E8 00 80", 1, 0x401000, "call 9004", 4},           // target of the opcode byte
      {"66 E9 FD FF", 1, 0x401000, "jmp 1001", 4},
      {"9A 78 56 34 12 08 00", 1, 0, "call 0008:12345678", 7},
      {"66 9A 34 12 08 00", 1, 0, "call 0008:1234", 6},
      {"9A 34 12 02 00", 0, 0, "call 0002:1234", 5},
      {"66 9A 78 56 34 12 02 00", 0, 0, "call 0002:12345678", 8},
      {"EA 78 56 34 12 08 00", 1, 0, "jmp 0008:12345678", 7},
      {"66 EA 34 12 08 00", 1, 0, "jmp 0008:1234", 6},
  };
  EXPECT_DECODES(cases);
}

TEST_F(OneByteMap, MoffsAndOtherOperands) {
  // Two sizes act independently on A0h to A3h: 67h sets the width of the offset and 66h that of
  // the register. So 66 A1 still reads a four-byte offset into ax, and 67 A1 reads a two-byte
  // offset into eax. The base of aam and aad is printed unless it is 0Ah, and a base of zero is
  // printed as 00.
  const DecodeCase cases[] = {
      {"A0 78 56 34 12", 1, 0, "mov al, [12345678]", 5},
      {"67 A0 34 12", 1, 0, "mov al, [1234]", 4},
      {"64 A0 00 00 00 00", 1, 0, "mov al, fs:[00000000]", 6},
      {"A1 00 00 00 00", 1, 0, "mov eax, [00000000]", 5},
      {"66 A1 10 00 00 00", 1, 0, "mov ax, [00000010]", 6},
      {"67 A1 34 12", 1, 0, "mov eax, [1234]", 4},
      {"A1 34 12", 0, 0, "mov ax, [1234]", 3},
      {"67 A1 78 56 34 12", 0, 0, "mov ax, [12345678]", 6},
      {"2E A1 34 12", 0, 0, "mov ax, cs:[1234]", 4},
      {"A2 78 56 34 12", 1, 0, "mov [12345678], al", 5},
      {"A2 34 12", 0, 0, "mov [1234], al", 3},
      {"A3 78 56 34 12", 1, 0, "mov [12345678], eax", 5},
      {"66 67 A3 34 12", 1, 0, "mov [1234], ax", 5},
      {"A3 34 12", 0, 0, "mov [1234], ax", 3},
      {"C2 08 00", 1, 0, "ret 0008", 3},
      {"CA 04 00", 1, 0, "retf 0004", 3},
      {"C8 10 00 01", 1, 0, "enter 0010, 01", 4},
      {"CD 21", 0, 0, "int 21", 2},
      {"D4 0A", 1, 0, "aam", 2},
      {"D4 10", 1, 0, "aam 10", 2},
      {"D5 0A", 1, 0, "aad", 2},
      {"D5 00", 0, 0, "aad 00", 2},
      {"E4 60", 1, 0, "in al, 60", 2},
      {"E5 60", 1, 0, "in eax, 60", 2},
      {"66 E5 60", 1, 0, "in ax, 60", 3},
      {"E5 60", 0, 0, "in ax, 60", 2},
      {"66 E5 60", 0, 0, "in eax, 60", 3},
      {"E6 20", 1, 0, "out 20, al", 2},
      {"E7 20", 1, 0, "out 20, eax", 2},
      {"66 E7 20", 1, 0, "out 20, ax", 3},
      {"E7 20", 0, 0, "out 20, ax", 2},
  };
  EXPECT_DECODES(cases);
}

// aam and aad take any base: D4 0B is one item, and 40h starts the next.
TEST_F(OneByteMap, AamWithAnotherBaseIsOneItem) {
  Load(HexBytes("D4 0B 40"));
  // DecodeItem takes the index of the first byte and the address, and returns the index of the
  // last byte it used, not a length. D4 0B therefore returns 1 and the next item starts at index
  // 2.
  int32_t last = decoder_test::DecodeItem(*app, CoreDispatchTable(), 0, 0, codeLength);
  EXPECT_STREQ(app->instructionText, "aam 0B");
  EXPECT_EQ(last, 1);
  last = decoder_test::DecodeItem(*app, CoreDispatchTable(), 2, 0, codeLength);
  EXPECT_STREQ(app->instructionText, "inc eax");
  // The index counts from the start of the buffer, so a one-byte item at index 2 returns 2.
  EXPECT_EQ(last, 2);
}

// Operand bytes past the end of the code buffer read as zero, whatever
// lies beyond it in memory (FFh here).
TEST_F(OneByteMap, BytesPastTheBufferReadAsZero) {
  // The length is that of the complete encoding, even when the buffer ends earlier: B8 11 22 has
  // three bytes but still counts as five, with the two absent bytes read as zero.
  const DecodeCase cases[] = {
      {"B8 11 22", 1, 0, "mov eax, 00002211", 5},
      {"B8 11 22 33", 1, 0, "mov eax, 00332211", 5},
      {"66 B8 11", 1, 0, "mov ax, 0011", 4},
  };
  for (const DecodeCase& c : cases) {
    Load(HexBytes(c.bytes));
    // This has to run before codeBufferSize is reduced, because the old size marks the end of the
    // range to fill. With FFh behind the code, a read past the end would print FFFF2211 in the
    // first case instead of 00002211.
    std::fill(app->codeBuffer + codeLength, app->codeBuffer + app->codeBufferSize, 0xFF);
    // Only the recorded size shrinks, to the exact number of code bytes. The decoder has to
    // respect this limit although the memory behind it can still be read.
    app->codeBufferSize = static_cast<uint32_t>(codeLength);
    app->engineMode = c.mode;
    int32_t last = decoder_test::DecodeItem(*app, CoreDispatchTable(), 0, c.address, codeLength);
    // The item starts at index 0, so the last index plus one is its length.
    EXPECT_EQ((Item{app->instructionText, last + 1}), (Item{c.text, c.length})) << c;
  }
}

TEST_F(OneByteMap, ReferenceFlagsByForm) {
  struct FlagCase {
    const char* bytes;
    int mode;
    // Pointers to the members that must be set after the decode. Unused places hold nullptr, and a
    // row with three of them expects no flag at all.
    int32_t DecoderState::*flags[3];
  };
  using S = DecoderState;
  // The flag's width follows the immediate: 68h raises the Imm32 or Imm16 set by operand size,
  // while 6Ah raises the Imm8 set in both modes. A push or a mov to esi may refer to a string, a
  // menu or a dialog; cmp raises only the menu and dialog flags, and add raises none. 8B 0D counts
  // as an indirect value because mod 00 with rm 101 is a bare 32-bit address, while [ebp+08] does
  // not.
  const FlagCase cases[] = {
      {"3D 00 01 00 00", 1, {&S::menuRefImm32, &S::dialogRefImm32, nullptr}},
      {"3D 00 01", 0, {&S::menuRefImm16, &S::dialogRefImm16, nullptr}},
      {"68 00 10 40 00", 1, {&S::stringRefImm32, &S::menuRefImm32, &S::dialogRefImm32}},
      {"68 00 10", 0, {&S::stringRefImm16, &S::menuRefImm16, &S::dialogRefImm16}},
      {"6A 10", 1, {&S::stringRefImm8, &S::menuRefImm8, &S::dialogRefImm8}},
      {"6A 10", 0, {&S::stringRefImm8, &S::menuRefImm8, &S::dialogRefImm8}},
      {"BE 00 10 40 00", 1, {&S::stringRefImm32, &S::menuRefImm32, &S::dialogRefImm32}},
      {"BE 00 10", 0, {&S::stringRefImm16, &S::menuRefImm16, &S::dialogRefImm16}},
      {"E8 00 00 00 00", 1, {&S::directBranchFlag, nullptr, nullptr}},
      {"E9 00 00 00 00", 1, {&S::directBranchFlag, nullptr, nullptr}},
      {"8B 0D 00 20 40 00", 1, {&S::indirectValueFlag, nullptr, nullptr}},
      {"A1 00 20 40 00", 1, {&S::indirectValueFlag, nullptr, nullptr}},
      {"05 00 01 00 00", 1, {nullptr, nullptr, nullptr}},
      {"A1 00 00 00 00", 1, {nullptr, nullptr, nullptr}},       // address 0: no value
      {"67 8B 0E 00 20", 1, {nullptr, nullptr, nullptr}},       // 16-bit addressing
      {"8B 45 08", 1, {nullptr, nullptr, nullptr}},
      {"66 E8 00 00", 1, {nullptr, nullptr, nullptr}},
  };
  // Every flag a row can expect has to be listed here, since only listed flags are cleared and
  // checked. directAddressFlag and indirectBranchFlag are expected by no row and are listed to
  // catch a handler that raises them by mistake.
  int32_t S::*all[] = {&S::stringRefImm32, &S::menuRefImm32, &S::dialogRefImm32, &S::stringRefImm16,
                       &S::menuRefImm16,   &S::dialogRefImm16, &S::stringRefImm8, &S::menuRefImm8,
                       &S::dialogRefImm8,  &S::directBranchFlag, &S::indirectValueFlag,
                       &S::directAddressFlag, &S::indirectBranchFlag};
  for (const FlagCase& c : cases) {
    // The flags start from zero for each row, so one raised by an earlier row cannot count for
    // this one. The get() call is needed because the standard smart pointers overload -> but not
    // ->*.
    for (auto flag : all) app.get()->*flag = 0;
    Decode(c.bytes, c.mode);
    for (auto flag : all) {
      // A nullptr place never equals a pointer to a real member, so unused places cannot turn an
      // unexpected flag into an expected one.
      bool expected = flag == c.flags[0] || flag == c.flags[1] || flag == c.flags[2];
      EXPECT_EQ(app.get()->*flag, expected ? 1 : 0) << c.bytes << " mode " << c.mode;
    }
  }
}

TEST_F(OneByteMap, DirectAddressRecords) {
  Decode("8B 0D 78 56 34 12");
  EXPECT_EQ(app->lastDirectAddress, 0x12345678u);
  // A1h has no ModRM byte, yet its offset goes into the same record as the address of 8B 0D.
  Decode("A1 00 20 40 00");
  EXPECT_EQ(app->lastDirectAddress, 0x00402000u);
  // mov reg, [disp32] clears the record first: a later register operand
  // leaves no stale address behind.
  app->lastDirectAddress = 0x1234;
  // The flag is cleared by hand because the decodes above use direct addresses, which can leave it
  // set. ModRM C1h has mod 11, a register operand, so it has to stay zero.
  app->indirectValueFlag = 0;
  Decode("8B C1");
  EXPECT_EQ(app->lastDirectAddress, 0u);
  EXPECT_EQ(app->indirectValueFlag, 0);
}

TEST_F(OneByteMap, WordOperandRecords) {
  struct WordCase {
    const char* bytes;
    int mode;
    uint16_t word;
    int hasWord;
  };
  // The word and the flag are separate records: each row stores a word, but only the add, mov,
  // push and far call rows set hasWordOperand. The ret, enter and offset forms store the word
  // without the flag. C8 10 00 01 keeps the frame size 0010h and not the nesting byte, and 66 E8
  // 00 80 keeps the raw displacement 8000h and not the target.
  const WordCase cases[] = {
      {"05 34 12", 0, 0x1234, 1},          {"66 05 34 12", 1, 0x1234, 1},
      {"B8 34 12", 0, 0x1234, 1},          {"68 34 12", 0, 0x1234, 1},
      {"9A 34 12 02 00", 0, 0x1234, 1},    {"C2 08 00", 1, 0x0008, 0},
      {"CA 04 00", 0, 0x0004, 0},          {"C8 10 00 01", 0, 0x0010, 0},
      {"67 A0 34 12", 1, 0x1234, 0},       {"A1 34 12", 0, 0x1234, 0},
      {"A2 34 12", 0, 0x1234, 0},          {"A3 34 12", 0, 0x1234, 0},
      {"66 E8 00 80", 1, 0x8000, 0},       {"66 EA 34 12 08 00", 1, 0x1234, 0},
  };
  for (const WordCase& c : cases) {
    // No row expects FFFFh, so a handler that does not store its word is noticed.
    app->lastWordOperand = 0xFFFF;
    app->hasWordOperand = 0;
    Decode(c.bytes, c.mode);
    EXPECT_EQ(app->lastWordOperand, c.word) << c.bytes;
    EXPECT_EQ(app->hasWordOperand, c.hasWord) << c.bytes;
  }
  // mov bx, imm16 also keeps its value for the jump-table collector.
  Decode("BB 00 02", 0);
  EXPECT_EQ(app->lastBxValue, 0x0200);
  Decode("66 BB 00 03", 1);
  EXPECT_EQ(app->lastBxValue, 0x0300);
  // B9h loads cx, so the record must still hold the 0300h of the previous mov to bx.
  Decode("B9 00 04", 0);
  EXPECT_EQ(app->lastBxValue, 0x0300);
}

TEST_F(OneByteMap, JumpMarksOnlyWithMarkMemory) {
  // 16-bit pass: conditional jumps mark their 16-bit target, FFFFh included.
  UseMarkMemory();
  // The target is 0 + 2 - 2 = 0. Each check in this test uses a different entry, so a mark left by
  // one decode cannot satisfy another.
  Decode("74 FE", 0, 0x0000);
  EXPECT_EQ(app->jumpMarkMemory[0x0000], 1);
  // 0 + 2 - 3 is -1, which wraps to FFFFh. The mark memory therefore needs 65,536 entries.
  Decode("74 FD", 0, 0x0000);
  EXPECT_EQ(app->jumpMarkMemory[0xFFFF], 1);
  // Far call: only a selector of the current segment marks its offset.
  app->currentSegment = 1;
  // With currentSegment at 1, selector 0002 counts as the current segment and 0003 does not.
  Decode("9A 00 10 02 00", 0);
  EXPECT_EQ(app->jumpMarkMemory[0x1000], 1);
  Decode("9A 00 20 03 00", 0);
  EXPECT_EQ(app->jumpMarkMemory[0x2000], 0);
  // In mode 1 the 66h prefix makes the offset 16 bits wide, and the far jump then marks by the
  // same selector rule.
  Decode("66 EA 00 30 02 00", 1);
  EXPECT_EQ(app->jumpMarkMemory[0x3000], 1);
  Decode("66 E8 FD 3F", 1, 0x0000);  // opcode at 0001: 0001 + 3 + 3FFD
  EXPECT_EQ(app->jumpMarkMemory[0x4001], 1);
  // The loop forms mark nothing.
  Decode("E2 FE", 0, 0x5000);
  EXPECT_EQ(app->jumpMarkMemory[0x5000], 0);

  // 32-bit pass: no mark memory exists, so nothing is marked and nothing
  // crashes.
  FreeHostBuffer(*app, app->jumpMarkMemory);
  // The handlers still have to print the right targets when they cannot mark them: 0 + 4 + 8000h =
  // 8004h for the call, and 0 + 2 + 10h = 0012h for the je below.
  EXPECT_EQ(Decode("66 E8 00 80", 1), (Item{"call 8004", 4}));
  EXPECT_EQ(Decode("9A 00 10 01 00", 0), (Item{"call 0001:1000", 5}));
  EXPECT_EQ(Decode("74 10", 0), (Item{"je 0012", 2}));
}

TEST_F(OneByteMap, CoreDispatchTableCoversEveryOpcodeButThePrefixes) {
  const DispatchTable& table = CoreDispatchTable();
  for (int b = 0; b < 256; ++b) {
    // The segment overrides and the two size prefixes have no handler, so the table must not be
    // called through for them. F0h, F2h and F3h do have handlers, which matches their decoding as
    // separate items.
    bool prefix = b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65 ||
                  b == 0x66 || b == 0x67;
    // The check covers both directions: a gap at an ordinary opcode fails, and so does a handler
    // placed on one of the eight prefix bytes.
    EXPECT_EQ(table[b] == nullptr, prefix) << std::hex << b;
  }
  // 82h is an alias of 80h and shares its handler, so a change to that handler affects both
  // opcodes.
  EXPECT_EQ(table[0x82], &HandleOp80);
  EXPECT_EQ(Decode("82 C0 05"), (Item{"add al, 05", 3}));
}

}  // namespace
