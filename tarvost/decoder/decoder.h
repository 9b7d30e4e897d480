// The x86 decoder: one handler per first opcode byte, the bodies that write
// group and escape instructions with 16-bit addressing, and the operand
// decoders they share.
//
// Handler contract: a handler gets the opcode byte and the index of that
// byte in codeBuffer (counted from segmentBufferOffset), writes the
// instruction text into instructionText and returns the index of the
// instruction's last byte; the listing pass continues one byte further.
// Every byte sequence gives a text and at least one consumed byte. Bytes
// past the end of codeBuffer read as zero, so no input makes a handler read
// outside the buffer.
//
// Operand decoders get the index of the instruction's last opcode byte,
// read the ModR/M byte after it, write rmOperandText (and regOperandText)
// and return that index advanced over the SIB byte, the displacement and,
// for the immediate forms, the immediate, but not over the ModR/M byte.
#pragma once

#include <array>
#include <cstdint>

#include "app_state.h"

using OpcodeHandler = int32_t (*)(kesdrunState& app, uint8_t opcode, int32_t index);
using AddressingBody = int32_t (*)(kesdrunState& app, int32_t index);
using OperandDecoder = int32_t (*)(kesdrunState& app, int32_t index);

// 256 handlers indexed by the first opcode byte. A pass owns one; entries of
// bytes the pass handles itself (the prefixes) are null.
using DispatchTable = std::array<OpcodeHandler, 256>;

// The table of the 32-bit pass: the handler named after each byte, HandleOp80
// for 82h, and null for 26h, 2Eh, 36h, 3Eh, 64h, 65h, 66h and 67h.
const DispatchTable& CoreDispatchTable();

// The table of the 16-bit pass: the core table with the 16-bit twins (the
// handlers named ...Use16) for the 88 opcode bytes that have one. 00h and
// FFh reach their twins only when the pass does not take them as filler.
const DispatchTable& Use16DispatchTable();

// The text a segment prefix byte puts in front of a memory operand ("es:"
// for 26h, ... "gs:" for 65h); null for any other byte.
inline const char* SegmentOverrideText(uint8_t prefix) {
  // The results are string literals, so the caller neither frees nor changes them. Null also
  // answers for 66h and 67h, which are prefixes but name no segment, so the result must be tested
  // before it is put in front of an operand.
  switch (prefix) {
    case 0x26: return "es:";
    case 0x2E: return "cs:";
    case 0x36: return "ss:";
    case 0x3E: return "ds:";
    case 0x64: return "fs:";
    case 0x65: return "gs:";
    default: return nullptr;
  }
}

// --- One-byte opcodes
int32_t HandleOp00(kesdrunState& app, uint8_t opcode, int32_t index);
// In 00h to 3Dh the low three bits fix the operand layout: 0 and 1 write the r/m operand, 2 and 3
// write the register, 4 and 5 pair the accumulator with an immediate. Even values are byte-sized,
// odd ones use the operand size. So 01 D8 is add eax, ebx, while 03 D8 is add ebx, eax.
int32_t HandleOp01(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp02(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp03(kesdrunState& app, uint8_t opcode, int32_t index);
// An opcode byte and an 8-bit immediate: with the opcode at index 10, the result is 11. The
// operand size prefix does not change this length.
int32_t HandleOp04(kesdrunState& app, uint8_t opcode, int32_t index);
// The immediate follows the operand size: four bytes give index + 4, two bytes give index + 2. The
// byte has no 16-bit twin, so this one handler serves both passes.
int32_t HandleOp05(kesdrunState& app, uint8_t opcode, int32_t index);
// A one-byte instruction returns index unchanged. That still makes progress, because the pass
// continues one byte further.
int32_t HandleOp06(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp07(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp08(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp09(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp0A(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp0B(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp0C(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp0D(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp0E(kesdrunState& app, uint8_t opcode, int32_t index);
// The second byte selects the instruction, and the result must cover it too. 0F A2 (cpuid) ends at
// index + 1; a near conditional jump such as 0F 84 with a 32-bit displacement ends at index + 5.
int32_t HandleOp0F(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp10(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp11(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp12(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp13(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp14(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp15(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp17(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp18(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp19(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp1A(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp1B(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp1C(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp1D(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp1E(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp1F(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp20(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp21(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp22(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp23(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp24(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp25(kesdrunState& app, uint8_t opcode, int32_t index);
// There is no handler for 26h before this one, nor for 2Eh, 36h and 3Eh further down: those
// segment prefixes are null in the table, and calling through a null entry would crash.
int32_t HandleOp27(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp28(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp29(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp2A(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp2B(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp2C(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp2D(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp2F(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp30(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp31(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp32(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp33(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp34(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp35(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp37(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp38(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp39(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp3A(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp3B(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp3C(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp3D(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp3F(kesdrunState& app, uint8_t opcode, int32_t index);
// From 40h to 5Fh the low three bits of the opcode name the register and no operand byte follows.
// 45h has low bits 5, so it is inc ebp, or inc bp with a 16-bit operand.
int32_t HandleOp40(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp41(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp42(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp43(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp44(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp45(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp46(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp47(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp48(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp49(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp4A(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp4B(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp4C(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp4D(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp4E(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp4F(kesdrunState& app, uint8_t opcode, int32_t index);
// The same register numbering goes on for push (50h to 57h) and pop (58h to 5Fh): 55h is push ebp
// and 5Dh is pop ebp.
int32_t HandleOp50(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp51(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp52(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp53(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp54(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp55(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp56(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp57(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp58(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp59(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp5A(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp5B(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp5C(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp5D(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp5E(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp5F(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp60(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp61(kesdrunState& app, uint8_t opcode, int32_t index);
// bound needs a memory operand, yet a ModR/M byte with mod 3 can still turn up in data decoded as
// code. Under the handler contract it too must give a text and a length.
int32_t HandleOp62(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp63(kesdrunState& app, uint8_t opcode, int32_t index);
// The immediate has the operand size, so the instruction ends at index + 4 or index + 2. Compare
// 6Ah, whose immediate is one sign-extended byte and which ends at index + 1 for either size.
int32_t HandleOp68(kesdrunState& app, uint8_t opcode, int32_t index);
// The immediate comes after the whole ModR/M operand, so its place depends on the addressing form.
// 69 C0 E8 03 00 00 is imul eax, eax, 3E8h: with the opcode at 10, the ModR/M byte is at 11, the
// immediate at 12 to 15, and the result is 15.
int32_t HandleOp69(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp6A(kesdrunState& app, uint8_t opcode, int32_t index);
// As 69h, but with a one-byte sign-extended immediate: 6B C0 0A ends at index + 2.
int32_t HandleOp6B(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp6C(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp6D(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp6E(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp6F(kesdrunState& app, uint8_t opcode, int32_t index);
// Short conditional jumps, 70h to 7Fh, are two bytes long. The displacement is signed and counts
// from the next instruction: 75 05 at 401000h goes to 401002h + 5 = 401007h. None of them has a
// 16-bit twin, so both passes use these handlers.
int32_t HandleOp70(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp71(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp72(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp73(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp74(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp75(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp76(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp77(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp78(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp79(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp7A(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp7B(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp7C(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp7D(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp7E(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp7F(kesdrunState& app, uint8_t opcode, int32_t index);
// The table also sends 82h here, so opcode may be 80h or 82h. Both have the same layout, with the
// reg field choosing among add, or, adc, sbb, and, sub, xor and cmp (0 to 7) and one immediate
// byte at the end.
int32_t HandleOp80(kesdrunState& app, uint8_t opcode, int32_t index);
// Same eight operations as 80h, but the immediate has the operand size. 81 C3 with a 32-bit
// immediate ends at index + 5, with a 16-bit one at index + 3.
int32_t HandleOp81(kesdrunState& app, uint8_t opcode, int32_t index);
// One immediate byte, sign-extended to the operand size: 83 C0 FF adds -1 to eax, not 255.
int32_t HandleOp83(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp84(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp85(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp86(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp87(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp88(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp89(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp8A(kesdrunState& app, uint8_t opcode, int32_t index);
// Shows how a decoder's result becomes the handler's. For 8B 45 08 (mov eax, [ebp+8]) at index 10,
// the operand decoder steps over the displacement only and returns 11. One more for the ModR/M
// byte gives 12, the last byte.
int32_t HandleOp8B(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp8C(kesdrunState& app, uint8_t opcode, int32_t index);
// lea computes an address and reads no memory, so its memory operand has no access size of its
// own.
int32_t HandleOp8D(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp8E(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp8F(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp90(kesdrunState& app, uint8_t opcode, int32_t index);
// The low three bits name the register exchanged with the accumulator: 93h is xchg eax, ebx. By
// the same rule 90h would exchange eax with itself, which is the encoding of nop.
int32_t HandleOp91(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp92(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp93(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp94(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp95(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp96(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp97(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp98(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp99(kesdrunState& app, uint8_t opcode, int32_t index);
// The offset comes first in the bytes, then the two-byte selector. A 32-bit offset makes the
// instruction end at index + 6, a 16-bit one at index + 4. With no twin for 9Ah, both passes come
// here.
int32_t HandleOp9A(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp9B(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp9C(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp9D(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp9E(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp9F(kesdrunState& app, uint8_t opcode, int32_t index);
// In A0h to A3h the operand is a plain address without a ModR/M byte. Its length follows the
// address size (67h), not the operand size (66h): a 32-bit address ends at index + 4, a 16-bit one
// at index + 2.
int32_t HandleOpA0(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpA1(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpA2(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpA3(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpA4(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpA5(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpA6(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpA7(kesdrunState& app, uint8_t opcode, int32_t index);
// test al with a byte ends at index + 1. A9h, its accumulator form with a full operand, ends at
// index + 4 or index + 2.
int32_t HandleOpA8(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpA9(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpAA(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpAB(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpAC(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpAD(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpAE(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpAF(kesdrunState& app, uint8_t opcode, int32_t index);
// From B0h to B7h the low three bits name a byte register, so 4 to 7 mean ah, ch, dh and bh. B4 4C
// is mov ah, 4Ch, not a move to a part of esp.
int32_t HandleOpB0(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpB1(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpB2(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpB3(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpB4(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpB5(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpB6(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpB7(kesdrunState& app, uint8_t opcode, int32_t index);
// From B8h to BFh the register is again in the low three bits, here a full one, and the immediate
// has the operand size. BB 34 12 00 00 is mov ebx, 1234h and ends at index + 4; under a 16-bit
// operand size only two immediate bytes belong to it.
int32_t HandleOpB8(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpB9(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpBA(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpBB(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpBC(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpBD(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpBE(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpBF(kesdrunState& app, uint8_t opcode, int32_t index);
// C0h and C1h end with a one-byte shift count that stays one byte for each operand size. The reg
// field picks the rotate or shift.
int32_t HandleOpC0(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpC1(kesdrunState& app, uint8_t opcode, int32_t index);
// The operand is a 16-bit count of stack bytes in both passes, so the instruction ends at index +
// 2 whatever the operand size.
int32_t HandleOpC2(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpC3(kesdrunState& app, uint8_t opcode, int32_t index);
// In les and lds the r/m operand is a far pointer in memory. A ModR/M byte with mod 3 names no
// memory, but must still give a text and a length.
int32_t HandleOpC4(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpC5(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpC6(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpC7(kesdrunState& app, uint8_t opcode, int32_t index);
// enter has two immediates, a 16-bit frame size followed by an 8-bit nesting level: C8 10 00 00
// ends at index + 3.
int32_t HandleOpC8(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpC9(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpCA(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpCB(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpCC(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpCD(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpCE(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpCF(kesdrunState& app, uint8_t opcode, int32_t index);
// D0h to D3h carry no count byte: D0h and D1h shift by one, D2h and D3h by cl. D1 E0 (shl eax, 1)
// ends at index + 1, while the C1h form of the same shift needs one byte more.
int32_t HandleOpD0(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpD1(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpD2(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpD3(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpD4(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpD5(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpD6(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpD7(kesdrunState& app, uint8_t opcode, int32_t index);
// In the coprocessor escapes, D8h to DFh, mod decides how the second byte is read. Below 3 it
// describes a memory operand, perhaps with a SIB byte and a displacement. With mod 3 the whole
// byte selects a register form or an instruction without operands, and the result is index + 1: D9
// EE is fldz.
int32_t HandleOpD8(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpD9(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpDA(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpDB(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpDC(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpDD(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpDE(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpDF(kesdrunState& app, uint8_t opcode, int32_t index);
// E0h to E3h are two bytes with a signed displacement from the next instruction. The address size,
// not the operand size, picks the counter: ecx with 32 bits, cx with 16.
int32_t HandleOpE0(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpE1(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpE2(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpE3(kesdrunState& app, uint8_t opcode, int32_t index);
// E4h to E7h name the port in an immediate byte and end at index + 1. ECh to EFh take it from dx
// and end at index.
int32_t HandleOpE4(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpE5(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpE6(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpE7(kesdrunState& app, uint8_t opcode, int32_t index);
// The displacement counts from the byte after the instruction. With 32 bits, E8 00 00 00 00 at
// 401000h is five bytes long and calls 401005h. The addition wraps, which is how a backward call
// is encoded: a displacement of FFFFFFFBh leads back to 401000h.
int32_t HandleOpE8(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpE9(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpEA(kesdrunState& app, uint8_t opcode, int32_t index);
// A one-byte displacement with the same base rule: EB FE jumps to itself, since the two bytes of
// the instruction and the -2 cancel out.
int32_t HandleOpEB(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpEC(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpED(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpEE(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpEF(kesdrunState& app, uint8_t opcode, int32_t index);
// F0h, F2h and F3h are prefixes in the x86 encoding too, but unlike the segment and size prefixes
// they have handlers and are not null in the table.
int32_t HandleOpF0(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpF1(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpF2(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpF3(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpF4(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpF5(kesdrunState& app, uint8_t opcode, int32_t index);
// The length depends on the reg field: only test has an immediate. F6 C1 01 (test cl, 1) ends at
// index + 2, F6 D1 (not cl) at index + 1. A wrong choice here would shift every following
// instruction.
int32_t HandleOpF6(kesdrunState& app, uint8_t opcode, int32_t index);
// As F6h, but the immediate of test has the operand size, four bytes or two.
int32_t HandleOpF7(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpF8(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpF9(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpFA(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpFB(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpFC(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpFD(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpFE(kesdrunState& app, uint8_t opcode, int32_t index);
// The reg field picks inc, dec, call, call far, jmp, jmp far and push for 0 to 6; 7 is unassigned
// but still needs a text. The two far forms read a pointer with a selector, so they need an
// operand decoder of their own.
int32_t HandleOpFF(kesdrunState& app, uint8_t opcode, int32_t index);

// --- Twins of the 16-bit pass (called by it only, engineMode 0): the same
// texts as the core handler of the byte, but 16-bit addressing unless 67h,
// the pass's own operand decoders, 16-bit branch targets and jump marks.
int32_t HandleOp00Use16(kesdrunState& app, uint8_t opcode, int32_t index);
// The same bytes mean other operands here: 01 D8 is add ax, bx, and becomes add eax, ebx under
// 66h. The memory form 01 07 adds to [bx], but under 67h to [edi].
int32_t HandleOp01Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp02Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp03Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp08Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp09Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp0AUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp0BUse16(kesdrunState& app, uint8_t opcode, int32_t index);
// index is the 0Fh byte, while the page handlers declared further down expect the index of the
// second byte. A call to one of them must pass index + 1.
int32_t HandleOp0FUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp10Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp11Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp12Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp13Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp18Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp19Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp1AUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp1BUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp20Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp21Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp22Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp23Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp28Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp29Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp2AUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp2BUse16(kesdrunState& app, uint8_t opcode, int32_t index);
// 30h decodes like 00h with "xor ".
int32_t HandleOp30Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp31Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp32Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp33Use16(kesdrunState& app, uint8_t opcode, int32_t index);
// 35h is the only one of the accumulator and immediate opcodes with a twin; 05h, 0Dh, 15h and the
// others run the core handler in both passes. 35 34 12 is xor ax, 1234h and ends at index + 2, or
// at index + 4 under 66h.
int32_t HandleOp35Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp38Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp39Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp3AUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp3BUse16(kesdrunState& app, uint8_t opcode, int32_t index);
// Only 50h has a twin among the register pushes and pops. 51h to 5Fh go through the core handlers
// in the 16-bit pass as well, so a change to those shows in both listings.
int32_t HandleOp50Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp62Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp63Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp69Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp6BUse16(kesdrunState& app, uint8_t opcode, int32_t index);
// 80h has no twin, so in this pass 80h and 82h still go to HandleOp80. 81h needs one because its
// immediate is two bytes by default and four under 66h.
int32_t HandleOp81Use16(kesdrunState& app, uint8_t opcode, int32_t index);
// The single immediate byte is sign-extended to a word by default: 83 C4 FE adds -2 to sp and ends
// at index + 2.
int32_t HandleOp83Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp84Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp85Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp86Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp87Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp88Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp89Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp8AUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp8BUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp8CUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp8DUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp8EUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOp8FUse16(kesdrunState& app, uint8_t opcode, int32_t index);
// The address is two bytes by default, so A0 34 12 reads the byte at 1234h and ends at index + 2;
// under 67h it is four bytes and the result is index + 4. A1h to A3h have no twin and stay with
// the core handlers.
int32_t HandleOpA0Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpC0Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpC1Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpC2Use16(kesdrunState& app, uint8_t opcode, int32_t index);
// With the default operand size the far pointer in memory is four bytes, an offset word and a
// selector word. C4 5E 06 is les bx, [bp+6] and ends at index + 2.
int32_t HandleOpC4Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpC5Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpC6Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpC7Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpCAUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpD0Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpD1Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpD2Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpD3Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpD6Use16(kesdrunState& app, uint8_t opcode, int32_t index);
// The eight escape twins are separate from the core handlers because a memory operand has another
// length here: D9 46 FC uses [bp-4], and D9 06 is followed by a two-byte address.
int32_t HandleOpD8Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpD9Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpDAUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpDBUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpDCUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpDDUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpDEUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpDFUse16(kesdrunState& app, uint8_t opcode, int32_t index);
// The target is an offset within the 64 KB segment. E2 FE at 0100h loops to itself: 0102h - 2 =
// 0100h.
int32_t HandleOpE0Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpE1Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpE2Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpE3Use16(kesdrunState& app, uint8_t opcode, int32_t index);
// The default displacement is 16 bits and the sum wraps at 64 KB. E8 FD FF at 0100h is three bytes
// long, so the target is 0103h + FFFDh = 0100h after the carry is dropped.
int32_t HandleOpE8Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpE9Use16(kesdrunState& app, uint8_t opcode, int32_t index);
// By default a two-byte offset and a two-byte selector follow, so the result is index + 4; under
// 66h the offset takes four bytes and the result is index + 6.
int32_t HandleOpEAUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpEBUse16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpF1Use16(kesdrunState& app, uint8_t opcode, int32_t index);
// As in the core handler, only test carries an immediate, so the reg field must be looked at
// before the length is known.
int32_t HandleOpF6Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpF7Use16(kesdrunState& app, uint8_t opcode, int32_t index);
int32_t HandleOpFEUse16(kesdrunState& app, uint8_t opcode, int32_t index);
// A far call or jump through memory reads four bytes by default, offset then selector, and six
// under 66h.
int32_t HandleOpFFUse16(kesdrunState& app, uint8_t opcode, int32_t index);

// Parts of the 16-bit 0Fh page: (application, second opcode byte, index of
// the second byte) -> index of the instruction's last byte.
using PageHandler = int32_t (*)(kesdrunState& app, uint8_t second, int32_t index);
// index is already the second opcode byte. For 0F 00 at 10 and 11 the handler gets 11 and finds
// the ModR/M byte at 12.
int32_t HandleOp0F00Use16(kesdrunState& app, uint8_t second, int32_t index);  // 00h, 01h
// lar is second byte 02h and lsl is 03h, so the name covers only the first of the two.
int32_t HandleOp0F02Use16(kesdrunState& app, uint8_t second, int32_t index);  // lar, lsl
// In these moves the reg field numbers a control, debug or test register and r/m a general one. 0F
// 20 C0 is mov eax, cr0 and ends one byte after index. The general register is 32 bits wide even
// in 16-bit code.
int32_t HandleOp0F20Use16(kesdrunState& app, uint8_t second, int32_t index);  // 20h-24h, 26h
// The low four bits are the condition, numbered as in the short jumps 70h to 7Fh: 94h tests the
// same condition as 74h. 0F 94 C0 is sete al and ends at index + 1, counted from the second byte.
int32_t HandleOp0F90Use16(kesdrunState& app, uint8_t second, int32_t index);  // setcc

// --- Bodies with 16-bit addressing: (application, index of the opcode byte)
// -> index of the instruction's last byte; each writes the whole text.
int32_t FormatOp80Addr16(kesdrunState& app, int32_t index);
// AddressingBody and OperandDecoder are the same function type to the compiler, but their results
// differ. A body returns the instruction's last byte, ready to pass on; a decoder's result still
// lacks the ModR/M byte. Swapping one for the other compiles and leaves the listing one byte off.
int32_t FormatOp81Addr16(kesdrunState& app, int32_t index);
int32_t FormatOp83Addr16(kesdrunState& app, int32_t index);
int32_t FormatOp8FAddr16(kesdrunState& app, int32_t index);
// The count byte follows the displacement, if there is one: C0 66 FE 03 is shl byte ptr [bp-2], 3
// and ends at index + 3.
int32_t FormatOpC0Addr16(kesdrunState& app, int32_t index);
int32_t FormatOpC1Addr16(kesdrunState& app, int32_t index);
int32_t FormatOpC6Addr16(kesdrunState& app, int32_t index);
int32_t FormatOpC7Addr16(kesdrunState& app, int32_t index);
// With no count byte, the end depends on the addressing form alone: D0 66 FE ends at index + 2.
int32_t FormatOpD0Addr16(kesdrunState& app, int32_t index);
int32_t FormatOpD1Addr16(kesdrunState& app, int32_t index);
int32_t FormatOpD2Addr16(kesdrunState& app, int32_t index);
int32_t FormatOpD3Addr16(kesdrunState& app, int32_t index);
// 16-bit addressing has no SIB byte, so a memory form is at most four bytes here: opcode, ModR/M
// and a two-byte displacement.
int32_t FormatOpD8Addr16(kesdrunState& app, int32_t index);
int32_t FormatOpD9Addr16(kesdrunState& app, int32_t index);
int32_t FormatOpDAAddr16(kesdrunState& app, int32_t index);
int32_t FormatOpDBAddr16(kesdrunState& app, int32_t index);
int32_t FormatOpDCAddr16(kesdrunState& app, int32_t index);
int32_t FormatOpDDAddr16(kesdrunState& app, int32_t index);
int32_t FormatOpDEAddr16(kesdrunState& app, int32_t index);
int32_t FormatOpDFAddr16(kesdrunState& app, int32_t index);
// Of the reg values only test adds an immediate byte: F6 46 FE 01 tests byte ptr [bp-2] with 1 and
// ends at index + 3, while not on the same operand ends at index + 2.
int32_t FormatOpF6Addr16(kesdrunState& app, int32_t index);
int32_t FormatOpF7Addr16(kesdrunState& app, int32_t index);
int32_t FormatOpFEAddr16(kesdrunState& app, int32_t index);
// A far call or jump and a near one can share the same address bytes, so only the text, not the
// length, tells them apart.
int32_t FormatOpFFAddr16(kesdrunState& app, int32_t index);

// --- Bodies of the 16-bit pass's group and escape twins. Those of 81h, 8Fh,
// C1h, C7h, D1h and D3h take their operand size from the 66h prefix (word
// by default); the escapes decode every reg field with its true length.
int32_t FormatOp81Addr16Use16(kesdrunState& app, int32_t index);
// 66h widens the operand but not the immediate, which stays one sign-extended byte: 83 46 FE 01
// ends at index + 3 with or without the prefix.
int32_t FormatOp83Addr16Use16(kesdrunState& app, int32_t index);
int32_t FormatOp8FAddr16Use16(kesdrunState& app, int32_t index);
int32_t FormatOpC0Addr16Use16(kesdrunState& app, int32_t index);
int32_t FormatOpC1Addr16Use16(kesdrunState& app, int32_t index);
int32_t FormatOpC6Addr16Use16(kesdrunState& app, int32_t index);
// The immediate sits behind the displacement and follows the operand size. C7 46 FE 34 12 moves
// 1234h to word ptr [bp-2] and ends at index + 4; under 66h it takes two more bytes and the end is
// index + 6.
int32_t FormatOpC7Addr16Use16(kesdrunState& app, int32_t index);
int32_t FormatOpD0Addr16Use16(kesdrunState& app, int32_t index);
int32_t FormatOpD1Addr16Use16(kesdrunState& app, int32_t index);
int32_t FormatOpD2Addr16Use16(kesdrunState& app, int32_t index);
int32_t FormatOpD3Addr16Use16(kesdrunState& app, int32_t index);
// For these escape bodies a register form ends at index + 1, and a memory form one or two
// displacement bytes later, or none.
int32_t FormatOpD8Addr16Use16(kesdrunState& app, int32_t index);
int32_t FormatOpD9Addr16Use16(kesdrunState& app, int32_t index);
int32_t FormatOpDAAddr16Use16(kesdrunState& app, int32_t index);
int32_t FormatOpDBAddr16Use16(kesdrunState& app, int32_t index);
int32_t FormatOpDCAddr16Use16(kesdrunState& app, int32_t index);
int32_t FormatOpDDAddr16Use16(kesdrunState& app, int32_t index);
int32_t FormatOpDEAddr16Use16(kesdrunState& app, int32_t index);
int32_t FormatOpDFAddr16Use16(kesdrunState& app, int32_t index);
// The escape notation of an escape's ModR/M byte: "1r, " (r the reg field)
// and the r/m operand (8-bit register, or the memory form without size
// word), written into rmOperandText; returns the index of the last byte.
int32_t FormatFpuEscUse16(kesdrunState& app, int32_t index);

// --- Operand decoders with 32-bit addressing
int32_t DecodeModRmWordAddr32(kesdrunState& app, int32_t index);
// The size in the name is that of the data, not of the address. With register operands the numbers
// 4 to 7 mean ah, ch, dh and bh here, where a full-size operand has esp, ebp, esi and edi.
int32_t DecodeModRmByteAddr32(kesdrunState& app, int32_t index);
// The reg field numbers a segment register: es, cs, ss, ds, fs and gs for 0 to 5. Values 6 and 7
// name none, but can still occur in the input.
int32_t DecodeModRmSregAddr32(kesdrunState& app, int32_t index);
// Meant for group instructions, where the reg field picks the operation and only r/m names an
// operand. FF 75 08 (push dword ptr [ebp+8]) at index 10 gives 11, and the ModR/M byte makes the
// last byte 12.
int32_t DecodeRmWordAddr32(kesdrunState& app, int32_t index);
int32_t DecodeRmByteAddr32(kesdrunState& app, int32_t index);
// The far pointer of call far and jmp far (FFh /3, /5): as
// DecodeRmWordAddr32 with "fword ptr", or "dword ptr" under the 16-bit
// operand size.
int32_t DecodeRmFarAddr32(kesdrunState& app, int32_t index);
// Escapes have a memory operand only while mod is below 3; with mod 3 the r/m field means a
// coprocessor register instead.
int32_t DecodeFpuMemAddr32(kesdrunState& app, int32_t index);
// An r/m field of 4 with mod below 3 announces a SIB byte, and mod says which displacement follows
// it. Without one the SIB byte alone is added, except that a base field of 5 with mod 0 stands for
// a 32-bit displacement in place of a base register.
int32_t DecodeSib(kesdrunState& app, int32_t index);
// For 8B 44 24 08 (mov eax, [esp+8]) the SIB byte 24h has base 4, esp, and index 4, which means no
// index register. The SIB byte and the signed displacement add two to the index.
int32_t DecodeSibDisp8(kesdrunState& app, int32_t index);
// The displacement is four bytes, so together with the SIB byte the index grows by five.
int32_t DecodeSibDisp32(kesdrunState& app, int32_t index);

// --- Immediate forms with 32-bit addressing
int32_t DecodeRmByteImm8Addr32(kesdrunState& app, int32_t index);
// The immediate is counted as well. For C7 45 FC 01 00 00 00 at index 10, one displacement byte
// and four immediate bytes give 15; with the ModR/M byte the instruction ends at 16. A 16-bit
// operand size takes two bytes off.
int32_t DecodeRmWordImmAddr32(kesdrunState& app, int32_t index);
// The immediate is always one byte, sign-extended to the operand: for 83 EC 10 (sub esp, 10h) the
// result is index + 1.
int32_t DecodeRmWordImm8Addr32(kesdrunState& app, int32_t index);
// Reads the same bytes as the form above, but the last one is a shift count and not a signed
// value: C1 E0 04 is shl eax, 4.
int32_t DecodeRmWordCount8Addr32(kesdrunState& app, int32_t index);

// --- Operand decoders with 16-bit addressing
int32_t DecodeModRmByteAddr16(kesdrunState& app, int32_t index);
// There is no SIB byte; r/m picks a fixed combination such as [bx+si] or [di]. r/m 6 is [bp] plus
// a displacement, except with mod 0, where it is a plain 16-bit address. So 8B 46 FE adds one to
// the index, and 8B 06 34 12 adds two.
int32_t DecodeModRmWordAddr16(kesdrunState& app, int32_t index);
// Segment registers use the same numbering as with 32-bit addressing: 8E D8 has reg 3 and is mov
// ds, ax.
int32_t DecodeModRmSregAddr16(kesdrunState& app, int32_t index);

// --- Operand decoders of the 16-bit pass: 16-bit operands by default,
// 32-bit ones under 66h; none leaves a record for the listing pass.
// 16-bit addressing; with byteSourceFlag or wordSourceFlag set the r/m
// operand is the byte or word source of movzx.
int32_t DecodeModRmWordAddr16Use16(kesdrunState& app, int32_t index);
// 32-bit addressing (the 67h forms of the group twins).
int32_t DecodeRmWordImmAddr32Use16(kesdrunState& app, int32_t index);
// Address and operand sizes are independent here: 67h has chosen 32-bit addressing, yet the
// operand remains a word unless 66h is there too. The immediate is one byte in both cases.
int32_t DecodeRmWordImm8Addr32Use16(kesdrunState& app, int32_t index);
// The count byte comes after any SIB byte and displacement, and is included in the returned index.
int32_t DecodeRmWordCount8Addr32Use16(kesdrunState& app, int32_t index);
// With 67h in front, FF 75 08 pushes word ptr [ebp+8]; adding 66h makes it dword ptr, with the
// same number of bytes after the prefixes.
int32_t DecodeRmWordAddr32Use16(kesdrunState& app, int32_t index);
// The pointer is an offset and a two-byte selector, so it has four bytes by default and six under
// 66h. The instruction's own length is the same for both.
int32_t DecodeRmFarAddr32Use16(kesdrunState& app, int32_t index);
