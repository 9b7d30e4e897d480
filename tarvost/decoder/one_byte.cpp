// Handlers of the one-byte opcodes that are neither prefixes, group opcodes,
// the 0Fh page nor floating-point escapes. Each handler is one line naming
// its family and texts, so it can be checked against the opcode map row by
// row.
#include "decoder.h"
#include "decoder_util.h"

using namespace decoder;

// Turns one-byte x86 opcodes and their operands into text in app.instructionText. An opcode's
// handler passes its texts to a helper shared by its family, which reads operand bytes relative to
// index, writes the text from left to right and may leave values, reference flags or jump marks in
// app for later use. The return value is the index of the last byte consumed, not of the next one:
// a fixed text returns index itself, an 8-bit immediate index + 1. Prefix flags,
// segmentOverrideText and engineMode (0 in the 16-bit pass) must be set before a handler runs,
// since they select sizes, registers and lengths.
#define HANDLER(name) int32_t name(kesdrunState& app, uint8_t, int32_t index)

namespace {

// --- Family 1: two operands through a ModR/M byte. A core handler and its
// 16-bit twin differ only by the decoder they pick.
int32_t ModRm(kesdrunState& app, int32_t index, const char* mnemonic, Operands kind, Order order) {
  // The decoder is picked anew on each call because the choice depends on the state in app as well
  // as on kind. The order argument affects just the text: the same ModR/M byte serves both "add
  // r/m, reg" and "add reg, r/m".
  return WriteModRm(app, index, mnemonic, CoreDecoder(app, kind), order);
}

int32_t ModRmUse16(kesdrunState& app, int32_t index, const char* mnemonic, Operands kind, Order order) {
  return WriteModRm(app, index, mnemonic, Use16Decoder(app, kind), order);
}

// Short names keep each row of the handler tables on one line. Note that kReg is an operand order,
// while kReg8, kReg16 and kReg32 are tables of register names.
constexpr Operands kB = Operands::Byte;
constexpr Operands kW = Operands::Word;
constexpr Operands kS = Operands::Sreg;
constexpr Order kRm = Order::RmFirst;
constexpr Order kReg = Order::RegFirst;

// bound: the register, then the pair of bounds in memory (two words, or two
// dwords under the 32-bit operand size).
int32_t Bound(kesdrunState& app, int32_t index, bool addr16) {
  // The size text names the whole pair, so it is twice the operand size. DecodeRm has to come
  // before the text is written, because it fills rmOperandText.
  int32_t result = DecodeRm(app, index, addr16, WordOperands(app) ? "dword ptr " : "qword ptr ", WordRegs(app));
  // Bits 3 to 5 of the ModR/M byte number the register: 1Eh is 00 011 110 in binary, so the shift
  // and mask give 3, which is ebx or bx.
  WriteOperands(app, "bound ", WordRegs(app)[(Byte(app, index, 1) >> 3) & 7], app.rmOperandText);
  // The value from DecodeRm grows with the displacement but leaves out the ModR/M byte itself,
  // hence the 1. Without a displacement the instruction ends at index + 1.
  return result + 1;
}

// arpl: a selector, a word in memory or a 16-bit register, and a 16-bit
// register, whatever the operand size.
int32_t Arpl(kesdrunState& app, int32_t index, bool addr16) {
  // Passing kReg16 instead of WordRegs keeps a register operand at 16 bits even when the operand
  // size is 32.
  int32_t result = DecodeRm(app, index, addr16, "word ptr ", kReg16);
  // The r/m operand comes first because arpl adjusts that selector; the register supplies the
  // privilege level to compare with.
  WriteOperands(app, "arpl ", app.rmOperandText, kReg16[(Byte(app, index, 1) >> 3) & 7]);
  return result + 1;
}

// --- Family 2: accumulator with an immediate.
int32_t AccImm8(kesdrunState& app, int32_t index, const char* text) {
  // Put and the PutHex functions return the place where their output ends, so nested calls append
  // in reading order, the innermost first.
  PutHex2(Put(app.instructionText, text), Byte(app, index, 1));
  return index + 1;
}

// The word form: 16-bit immediate (recorded for the 16-bit pass) or 32-bit.
int32_t AccImmWord(kesdrunState& app, int32_t index, const char* text32, const char* text16) {
  if (WordOperands(app)) {
    uint16_t imm = Word(app, index, 1);
    // The value and its flag are set together: hasWordOperand tells a reader that lastWordOperand
    // belongs to this instruction.
    app.lastWordOperand = imm;
    app.hasWordOperand = 1;
    PutHex4(Put(app.instructionText, text16), imm);
    // Opcode plus two immediate bytes: the last one is at index + 2.
    return index + 2;
  }
  // The 32-bit form touches neither lastWordOperand nor hasWordOperand, so a value from an earlier
  // instruction may still be in the former.
  PutHex8(Put(app.instructionText, text32), Dword(app, index, 1));
  return index + 4;
}

// cmp eax, imm: the immediate may be a menu or dialog id.
int32_t CmpAccImmWord(kesdrunState& app, int32_t index) {
  if (WordOperands(app)) {
    // The flags exist per immediate width, and the width is chosen by the same WordOperands test
    // that AccImmWord makes below. The two must agree, or the flag would announce a width that was
    // not decoded. No string flag is set, unlike for mov reg, imm and push imm.
    app.menuRefImm16 = 1;
    app.dialogRefImm16 = 1;
  } else {
    app.menuRefImm32 = 1;
    app.dialogRefImm32 = 1;
  }
  return AccImmWord(app, index, "cmp eax, ", "cmp ax, ");
}

// --- Family 3: fixed texts of one byte.
int32_t Fixed(kesdrunState& app, int32_t index, const char* text) {
  WriteText(app, text);
  return index;
}

// --- Family 4: one byte whose text depends on the operand size.
int32_t Sized(kesdrunState& app, int32_t index, const char* text32, const char* text16) {
  // Both texts have the same type, so the compiler cannot catch a swapped pair: the 32-bit text
  // comes first throughout the tables.
  WriteText(app, WordOperands(app) ? text16 : text32);
  return index;
}

// The string instructions that read through ds:[esi] (and xlat through
// ds:[ebx]): a segment override applies to that source and follows the
// mnemonic, with the address register of the address size ("lodsb cs:[si]").
int32_t SourceOverride(kesdrunState& app, int32_t index, const char* text, const char* reg16, const char* reg32) {
  // Without an override the mnemonic stands alone, and p is kept just for the case where a source
  // operand follows.
  char* p = Put(app.instructionText, text);
  if (app.segmentOverrideText[0]) {
    // Equality covers both passes with one test. In the 16-bit pass engineMode is 0, so no 67h
    // gives 0 == 0 and 16-bit addressing, while 67h gives 32-bit. In the 32-bit pass the result
    // flips, which requires a set prefix flag to hold the same nonzero value as engineMode.
    const bool addr16 = app.addressSizePrefix == app.engineMode;
    // The register texts carry their opening bracket, so the segment text fits directly before it
    // and only the closing one is added here. For xlat with an es override and 32-bit addressing
    // the pieces join to "xlat es:[ebx]".
    Put(Put(Put(Put(p, " "), app.segmentOverrideText), addr16 ? reg16 : reg32), "]");
  }
  return index;
}

int32_t StringSource(kesdrunState& app, int32_t index, const char* text) {
  return SourceOverride(app, index, text, "[si", "[esi");
}

int32_t SizedStringSource(kesdrunState& app, int32_t index, const char* text32, const char* text16) {
  // Operand size and address size are independent: 66h changes the mnemonic chosen here, 67h the
  // register chosen in SourceOverride.
  return StringSource(app, index, WordOperands(app) ? text16 : text32);
}

// --- Family 5: mov reg, imm.
int32_t MovReg8Imm(kesdrunState& app, int32_t index, int reg) {
  // The register number is the low three bits of the opcode. For byte registers 4 to 7 are ah, ch,
  // dh and bh, so the tables for wider registers cannot stand in for kReg8.
  char* p = Put(Put(Put(app.instructionText, "mov "), kReg8[reg]), ", ");
  PutHex2(p, Byte(app, index, 1));
  return index + 1;
}

int32_t MovRegImm(kesdrunState& app, int32_t index, int reg) {
  if (WordOperands(app)) {
    uint16_t imm = Word(app, index, 1);
    // A loaded constant can be the offset of a string or the id of a menu or dialog, so all three
    // kinds are announced for the 16-bit width.
    app.stringRefImm16 = app.menuRefImm16 = app.dialogRefImm16 = 1;
    app.lastWordOperand = imm;
    app.hasWordOperand = 1;
    // Register 3 is reached from opcode BBh. Loads of other registers, and the 32-bit form of this
    // one, leave lastBxValue as it was.
    if (reg == 3) app.lastBxValue = imm;  // mov bx, imm16
    PutHex4(Put(Put(Put(app.instructionText, "mov "), kReg16[reg]), ", "), imm);
    return index + 2;
  }
  app.stringRefImm32 = app.menuRefImm32 = app.dialogRefImm32 = 1;
  // The dword goes into the text alone; this path keeps no copy of it in app and marks it just by
  // the three flags above.
  PutHex8(Put(Put(Put(app.instructionText, "mov "), kReg32[reg]), ", "), Dword(app, index, 1));
  return index + 4;
}

// --- Family 7: imul reg, r/m, imm, with the word decoder of the handler's
// address-size rule.
int32_t ImulImm(kesdrunState& app, int32_t index, OperandDecoder decoder, bool byteImm) {
  // The decoder has to run first: it fills both operand texts, and its result shows where the
  // immediate begins, since the displacement lies between the ModR/M byte and the immediate.
  int32_t result = decoder(app, index);
  char* p = Put(Put(Put(app.instructionText, app.regOperandText), ", "), app.rmOperandText);
  p = Put(p, ", ");
  bool word = WordOperands(app);
  int32_t last;
  if (byteImm) {
    // The byte is sign-extended before printing, so the text shows the value the processor
    // multiplies by: FEh is -2 and prints as FFFE or FFFFFFFE, not as FE.
    int32_t imm = static_cast<int8_t>(Byte(app, result, 2));
    if (word) {
      PutHex4(p, static_cast<uint16_t>(imm));
    } else {
      PutHex8(p, static_cast<uint32_t>(imm));
    }
    // For 6B C3 FE at index 0 there is no displacement, so result is 0, the immediate is at 2 and
    // 2 is returned. An 8-bit displacement moves result, immediate and return value up by one.
    last = result + 2;
  } else if (word) {
    PutHex4(p, Word(app, result, 2));
    last = result + 3;
  } else {
    PutHex8(p, Dword(app, result, 2));
    // The immediate occupies result + 2 to result + 5. The prefix 66h shortens it to two bytes, so
    // a wrong size here would put the decoding of the following instructions out of step.
    last = result + 5;
  }
  // The operands were written from the start of instructionText, so the mnemonic is joined to them
  // once they are complete.
  JoinMnemonic(app, "imul ");
  return last;
}

// --- Family 8: relative branches. Under the 16-bit operand size the
// processor keeps only the low 16 bits of the target; under the 32-bit one
// (66h in the 16-bit pass) all 32.
uint32_t Target8(const kesdrunState& app, int32_t index) {
  // The 2 counts the opcode and its displacement byte, because the processor adds the displacement
  // to the address of the next instruction. The cast to int8_t makes backward jumps work: at 1000h
  // a displacement of FEh gives 1000h + 2 - 2, a jump to itself. Sums past either end wrap in 32
  // bits.
  return app.instructionAddress + 2 + static_cast<uint32_t>(static_cast<int8_t>(Byte(app, index, 1)));
}

// A 16-bit target in four digits, marked where mark memory exists.
void PutTarget16(kesdrunState& app, char* p, uint32_t target) {
  // Masking comes before both uses, so the printed target and the mark agree. At FFF0h a
  // displacement of 20h gives 10012h, which becomes 0012h.
  target &= 0xFFFF;
  PutHex4(p, target);
  MarkJumpTarget(app, target);
}

// Conditional jumps of both passes: the 16-bit pass marks every target
// within the segment.
int32_t Jcc8(kesdrunState& app, int32_t index, const char* mnemonic) {
  const uint32_t target = Target8(app, index);
  char* p = Put(app.instructionText, mnemonic);
  // WordOperands takes the pass into account, which lets one helper serve both. Branch8 and
  // Branch8Use16 test the prefix alone and so are each tied to one pass.
  if (WordOperands(app)) {
    PutTarget16(app, p, target);
  } else {
    PutHex8(p, target);
    // Reached in the 16-bit pass under 66h, where the target is not cut. A target above FFFFh lies
    // outside the segment's marks and is only printed; the 32-bit pass marks nothing on this path.
    if (app.engineMode == 0 && target <= 0xFFFF) MarkJumpTarget(app, target);
  }
  return index + 1;
}

// The 32-bit pass's loop forms and jmp short.
int32_t Branch8(kesdrunState& app, int32_t index, const char* mnemonic) {
  const uint32_t target = Target8(app, index);
  char* p = Put(app.instructionText, mnemonic);
  // The bare prefix test is enough because the opcodes that come here have twins for the 16-bit
  // pass. There the same flag means the opposite size, so this helper must not be shared with
  // them.
  if (app.operandSizePrefix) {
    PutTarget16(app, p, target);
  } else {
    PutHex8(p, target);
  }
  return index + 1;
}

// jcxz tests cx under 16-bit addressing, jecxz ecx under 32-bit.
inline const char* JumpIfCountZero(const kesdrunState& app) {
  // The address size decides, not the operand size: 66h changes the width of the target but leaves
  // the counter register alone.
  return app.addressSizePrefix != app.engineMode ? "jecxz " : "jcxz ";
}

// The 16-bit pass's loop forms and jmp short: a 16-bit target in four
// digits, or under 66h a 32-bit one in eight. Returns the target.
uint32_t Branch8Use16(kesdrunState& app, int32_t index, const char* mnemonic) {
  uint32_t target = Target8(app, index);
  char* p = Put(app.instructionText, mnemonic);
  if (app.operandSizePrefix) {
    PutHex8(p, target);
  } else {
    // The local target itself is cut, not just the printed digits, so a caller that marks the
    // returned value gets an offset within the segment.
    target &= 0xFFFF;
    PutHex4(p, target);
  }
  return target;
}

int32_t LoopUse16(kesdrunState& app, int32_t index, const char* mnemonic) {
  // The returned target is dropped on purpose, as loop forms set no mark; only the length goes
  // back to the caller.
  Branch8Use16(app, index, mnemonic);
  return index + 1;
}

// The 16-bit pass's call and jmp near: a 16-bit displacement (kept in
// lastWordOperand) whose target is marked and kept in branchTargetWord, or
// under 66h a 32-bit displacement, whose target keeps its 32 bits, with
// neither mark nor flag.
int32_t BranchNearUse16(kesdrunState& app, int32_t index, const char* mnemonic) {
  if (app.operandSizePrefix) {
    // The 5 is the opcode plus a four-byte displacement. No sign extension is needed, because
    // unsigned 32-bit addition wraps: a displacement of FFFFFFFBh leads back to the instruction's
    // own address.
    uint32_t target = app.instructionAddress + 5 + Dword(app, index, 1);
    PutHex8(Put(app.instructionText, mnemonic), target);
    return index + 4;
  }
  uint16_t disp = Word(app, index, 1);
  app.lastWordOperand = disp;
  // The cast keeps the target inside the segment and also handles negative displacements. At 0100h
  // a displacement of FFFDh adds up to 10100h, which is cut to 0100h, a jump to itself.
  uint16_t target = static_cast<uint16_t>(app.instructionAddress + 3 + disp);
  app.branchTargetWord = target;
  app.hasWordOperand = 1;
  PutHex4(Put(app.instructionText, mnemonic), target);
  // The mark uses the reduced target, the same value that was printed and stored in
  // branchTargetWord.
  MarkJumpTarget(app, target);
  return index + 2;
}

// call/jmp near: rel32, or rel16 under 66h (marked while mark memory exists).
int32_t BranchNear(kesdrunState& app, int32_t index, const char* mnemonic) {
  if (app.operandSizePrefix) {
    uint16_t disp = Word(app, index, 1);
    app.lastWordOperand = disp;
    // The upper half of the address is dropped, as the processor does for a 16-bit target: at
    // 00401234h a displacement of 0010h gives 1234h + 3 + 10h = 1247h. The outer mask catches a
    // carry out of the low word.
    uint32_t target = ((app.instructionAddress & 0xFFFF) + 3 + disp) & 0xFFFF;
    PutHex4(Put(app.instructionText, mnemonic), target);
    MarkJumpTarget(app, target);
    return index + 2;
  }
  uint32_t target = app.instructionAddress + 5 + Dword(app, index, 1);
  // Set for the 32-bit displacement alone; the 66h form above leaves by its own return with a jump
  // mark and no flag.
  app.directBranchFlag = 1;
  PutHex8(Put(app.instructionText, mnemonic), target);
  return index + 4;
}

// --- Family 9: far branches with a 16-bit offset; a target in the current
// segment is marked.
int32_t FarBranch16(kesdrunState& app, int32_t index, const char* mnemonic) {
  // In the instruction bytes the offset comes before the selector, while the text has the selector
  // first, so both are read before anything is written.
  uint16_t offset = Word(app, index, 1);
  uint16_t selector = Word(app, index, 3);
  app.lastWordOperand = offset;
  PutHex4(Put(PutHex4(Put(app.instructionText, mnemonic), selector), ":"), offset);
  // currentSegment counts from 0 and the selector field from 1: with currentSegment 2, selector 3
  // means the segment being decoded. Offsets into other segments are printed but not marked,
  // because the marks of this segment would then point at unrelated code.
  if (static_cast<uint32_t>(selector) == static_cast<uint32_t>(app.currentSegment) + 1) MarkJumpTarget(app, offset);
  return index + 4;
}

int32_t FarBranch32(kesdrunState& app, int32_t index, const char* mnemonic) {
  // A four-byte offset puts the selector at index + 5, so the instruction is seven bytes long.
  // Nothing is marked or recorded here; the result is text only.
  uint32_t offset = Dword(app, index, 1);
  uint16_t selector = Word(app, index, 5);
  PutHex8(Put(PutHex4(Put(app.instructionText, mnemonic), selector), ":"), offset);
  return index + 6;
}

// --- Family 10: moffs moves. Addresses print behind the segment text.
char* PutMoffs(kesdrunState& app, char* p, int32_t index, bool addr16) {
  // Segment text, when present, stands outside the bracket. With no override nothing is put before
  // "[".
  p = Put(Put(p, app.segmentOverrideText), "[");
  if (addr16) {
    // The width of the address field follows the address size, not the size of the data moved:
    // "mov eax" can have a two-byte address and "mov ax" a four-byte one. Callers must pass the
    // same addr16 they use for their return value.
    uint16_t address = Word(app, index, 1);
    app.lastWordOperand = address;
    p = PutHex4(p, address);
  } else {
    p = PutHex8(p, Dword(app, index, 1));
  }
  // The end position is returned so that the store forms can append their source register after
  // the bracket.
  return Put(p, "]");
}

inline const char* Accumulator(const kesdrunState& app) { return WordOperands(app) ? "ax" : "eax"; }

int32_t MovAlMoffs(kesdrunState& app, int32_t index, bool addr16) {
  PutMoffs(app, Put(app.instructionText, "mov al, "), index, addr16);
  // Two or four address bytes follow the opcode, and the data size does not matter, since al has
  // just one.
  return index + (addr16 ? 2 : 4);
}

// ret and retf with the 16-bit count of bytes to release.
int32_t RetImm(kesdrunState& app, int32_t index, const char* mnemonic) {
  // The count is kept in lastWordOperand without setting hasWordOperand, so it is not announced as
  // a word operand the way immediates and near branches of the 16-bit pass are. The operand size
  // has no influence: the count is 16 bits in both passes.
  app.lastWordOperand = Word(app, index, 1);
  PutHex4(Put(app.instructionText, mnemonic), app.lastWordOperand);
  return index + 2;
}

// --- Family 11: aam and aad with their base, written only where it is
// not the usual 0Ah.
int32_t AsciiAdjust(kesdrunState& app, int32_t index, const char* mnemonic) {
  const uint8_t base = Byte(app, index, 1);
  char* p = Put(app.instructionText, mnemonic);
  // The base byte is consumed whether or not it is printed: D4 0A becomes "aam", D4 10 becomes
  // "aam 10", and both are two bytes long.
  if (base != 0x0A) PutHex2(Put(p, " "), base);
  return index + 1;
}

int32_t PortImm(kesdrunState& app, int32_t index, const char* before, const char* after) {
  // The number sits between two fixed texts, so one helper serves "in" with the port last, "out"
  // with the port first, and int with its vector.
  Put(PutHex2(Put(app.instructionText, before), Byte(app, index, 1)), after);
  return index + 1;
}

}  // namespace

// --- Family 1
HANDLER(HandleOp00) { return ModRm(app, index, "add ", kB, kRm); }
// In these arithmetic rows bit 0 of the opcode selects byte or word operands and bit 1 the order.
// 03h has both bits set, hence kW and kReg; 01h has only the first, hence kW and kRm. The rows can
// be checked against this rule.
HANDLER(HandleOp01) { return ModRm(app, index, "add ", kW, kRm); }
HANDLER(HandleOp02) { return ModRm(app, index, "add ", kB, kReg); }
HANDLER(HandleOp03) { return ModRm(app, index, "add ", kW, kReg); }
HANDLER(HandleOp08) { return ModRm(app, index, "or ", kB, kRm); }
HANDLER(HandleOp09) { return ModRm(app, index, "or ", kW, kRm); }
HANDLER(HandleOp0A) { return ModRm(app, index, "or ", kB, kReg); }
HANDLER(HandleOp0B) { return ModRm(app, index, "or ", kW, kReg); }
HANDLER(HandleOp10) { return ModRm(app, index, "adc ", kB, kRm); }
HANDLER(HandleOp11) { return ModRm(app, index, "adc ", kW, kRm); }
HANDLER(HandleOp12) { return ModRm(app, index, "adc ", kB, kReg); }
HANDLER(HandleOp13) { return ModRm(app, index, "adc ", kW, kReg); }
HANDLER(HandleOp18) { return ModRm(app, index, "sbb ", kB, kRm); }
HANDLER(HandleOp19) { return ModRm(app, index, "sbb ", kW, kRm); }
HANDLER(HandleOp1A) { return ModRm(app, index, "sbb ", kB, kReg); }
HANDLER(HandleOp1B) { return ModRm(app, index, "sbb ", kW, kReg); }
HANDLER(HandleOp20) { return ModRm(app, index, "and ", kB, kRm); }
HANDLER(HandleOp21) { return ModRm(app, index, "and ", kW, kRm); }
HANDLER(HandleOp22) { return ModRm(app, index, "and ", kB, kReg); }
HANDLER(HandleOp23) { return ModRm(app, index, "and ", kW, kReg); }
HANDLER(HandleOp28) { return ModRm(app, index, "sub ", kB, kRm); }
HANDLER(HandleOp29) { return ModRm(app, index, "sub ", kW, kRm); }
HANDLER(HandleOp2A) { return ModRm(app, index, "sub ", kB, kReg); }
HANDLER(HandleOp2B) { return ModRm(app, index, "sub ", kW, kReg); }
HANDLER(HandleOp30) { return ModRm(app, index, "xor ", kB, kRm); }
HANDLER(HandleOp31) { return ModRm(app, index, "xor ", kW, kRm); }
HANDLER(HandleOp32) { return ModRm(app, index, "xor ", kB, kReg); }
HANDLER(HandleOp33) { return ModRm(app, index, "xor ", kW, kReg); }
HANDLER(HandleOp38) { return ModRm(app, index, "cmp ", kB, kRm); }
HANDLER(HandleOp39) { return ModRm(app, index, "cmp ", kW, kRm); }
HANDLER(HandleOp3A) { return ModRm(app, index, "cmp ", kB, kReg); }
HANDLER(HandleOp3B) { return ModRm(app, index, "cmp ", kW, kReg); }
// This handler has a twin for the 16-bit pass, so a 67h here can only mean 16-bit addressing and
// engineMode need not be consulted. The same holds for arpl below.
HANDLER(HandleOp62) { return Bound(app, index, app.addressSizePrefix != 0); }
HANDLER(HandleOp63) { return Arpl(app, index, app.addressSizePrefix != 0); }
HANDLER(HandleOp84) { return ModRm(app, index, "test ", kB, kRm); }
HANDLER(HandleOp85) { return ModRm(app, index, "test ", kW, kRm); }
HANDLER(HandleOp86) { return ModRm(app, index, "xchg ", kB, kRm); }
HANDLER(HandleOp87) { return ModRm(app, index, "xchg ", kW, kRm); }
HANDLER(HandleOp88) { return ModRm(app, index, "mov ", kB, kRm); }
HANDLER(HandleOp89) { return ModRm(app, index, "mov ", kW, kRm); }
HANDLER(HandleOp8A) { return ModRm(app, index, "mov ", kB, kReg); }
HANDLER(HandleOp8B) {
  // mov reg, [disp32]: the listing pass takes the dword stored there as the
  // instruction's reference value.
  if (app.addressSizePrefix) return ModRm(app, index, "mov ", kW, kReg);
  // The decoder reports a fixed address through this field. It is cleared first, since an address
  // left by an earlier instruction would otherwise set indirectValueFlag for an operand such as
  // [ebx].
  app.lastDirectAddress = 0;
  int32_t result = ModRm(app, index, "mov ", kW, kReg);
  // Zero doubles as "no fixed address", so an operand at address 0 sets no flag either.
  if (app.lastDirectAddress != 0) app.indirectValueFlag = 1;
  return result;
}
// The segment register operand needs its own kind, because its three-bit number selects es, cs,
// ss, ds and so on instead of a general register.
HANDLER(HandleOp8C) { return ModRm(app, index, "mov ", kS, kRm); }
HANDLER(HandleOp8D) { return ModRm(app, index, "lea ", kW, kReg); }
HANDLER(HandleOp8E) { return ModRm(app, index, "mov ", kS, kReg); }
HANDLER(HandleOpC4) { return ModRm(app, index, "les ", kW, kReg); }
HANDLER(HandleOpC5) { return ModRm(app, index, "lds ", kW, kReg); }

// --- Family 2
HANDLER(HandleOp04) { return AccImm8(app, index, "add al, "); }
HANDLER(HandleOp05) { return AccImmWord(app, index, "add eax, ", "add ax, "); }
HANDLER(HandleOp0C) { return AccImm8(app, index, "or al, "); }
HANDLER(HandleOp0D) { return AccImmWord(app, index, "or eax, ", "or ax, "); }
HANDLER(HandleOp14) { return AccImm8(app, index, "adc al, "); }
HANDLER(HandleOp15) { return AccImmWord(app, index, "adc eax, ", "adc ax, "); }
HANDLER(HandleOp1C) { return AccImm8(app, index, "sbb al, "); }
HANDLER(HandleOp1D) { return AccImmWord(app, index, "sbb eax, ", "sbb ax, "); }
HANDLER(HandleOp24) { return AccImm8(app, index, "and al, "); }
HANDLER(HandleOp25) { return AccImmWord(app, index, "and eax, ", "and ax, "); }
HANDLER(HandleOp2C) { return AccImm8(app, index, "sub al, "); }
HANDLER(HandleOp2D) { return AccImmWord(app, index, "sub eax, ", "sub ax, "); }
HANDLER(HandleOp34) { return AccImm8(app, index, "xor al, "); }
HANDLER(HandleOp35) { return AccImmWord(app, index, "xor eax, ", "xor ax, "); }
HANDLER(HandleOp3C) { return AccImm8(app, index, "cmp al, "); }
// Separate from the other accumulator rows because a compare can test for a menu or dialog id,
// which needs the reference flags before the common text is written.
HANDLER(HandleOp3D) { return CmpAccImmWord(app, index); }
HANDLER(HandleOpA8) { return AccImm8(app, index, "test al, "); }
HANDLER(HandleOpA9) { return AccImmWord(app, index, "test eax, ", "test ax, "); }

// --- Family 3
HANDLER(HandleOp06) { return Fixed(app, index, "push es"); }
HANDLER(HandleOp07) { return Fixed(app, index, "pop es"); }
HANDLER(HandleOp0E) { return Fixed(app, index, "push cs"); }
HANDLER(HandleOp16) { return Fixed(app, index, "push ss"); }
HANDLER(HandleOp17) { return Fixed(app, index, "pop ss"); }
HANDLER(HandleOp1E) { return Fixed(app, index, "push ds"); }
HANDLER(HandleOp1F) { return Fixed(app, index, "pop ds"); }
HANDLER(HandleOp27) { return Fixed(app, index, "daa"); }
HANDLER(HandleOp2F) { return Fixed(app, index, "das"); }
HANDLER(HandleOp37) { return Fixed(app, index, "aaa"); }
HANDLER(HandleOp3F) { return Fixed(app, index, "aas"); }
HANDLER(HandleOp6C) { return Fixed(app, index, "insb"); }
// outs reads its data from ds:[esi] and so can show a segment override. ins, in the row above,
// writes to es:[edi], which no prefix can change, and keeps a fixed text.
HANDLER(HandleOp6E) { return StringSource(app, index, "outsb"); }
HANDLER(HandleOp90) { return Fixed(app, index, "nop"); }
HANDLER(HandleOp9B) { return Fixed(app, index, "wait"); }
HANDLER(HandleOp9E) { return Fixed(app, index, "sahf"); }
HANDLER(HandleOp9F) { return Fixed(app, index, "lahf"); }
HANDLER(HandleOpA4) { return StringSource(app, index, "movsb"); }
HANDLER(HandleOpA6) { return StringSource(app, index, "cmpsb"); }
// stos and scas use es:[edi] alone, so they take fixed or sized texts without an override; movs,
// cmps and lods have a source that can be overridden.
HANDLER(HandleOpAA) { return Fixed(app, index, "stosb"); }
HANDLER(HandleOpAC) { return StringSource(app, index, "lodsb"); }
HANDLER(HandleOpAE) { return Fixed(app, index, "scasb"); }
HANDLER(HandleOpC3) { return Fixed(app, index, "ret"); }
HANDLER(HandleOpC9) { return Fixed(app, index, "leave"); }
HANDLER(HandleOpCB) { return Fixed(app, index, "retf"); }
HANDLER(HandleOpCC) { return Fixed(app, index, "int 03"); }
HANDLER(HandleOpCE) { return Fixed(app, index, "into"); }
HANDLER(HandleOpCF) { return Fixed(app, index, "iret"); }
HANDLER(HandleOpD6) { return Fixed(app, index, "BYTE 0d6h"); }
// xlat goes straight to SourceOverride because its table base is bx or ebx, not the si or esi that
// StringSource supplies.
HANDLER(HandleOpD7) { return SourceOverride(app, index, "xlat", "[bx", "[ebx"); }
HANDLER(HandleOpEC) { return Fixed(app, index, "in al, dx"); }
HANDLER(HandleOpED) { return Sized(app, index, "in eax, dx", "in ax, dx"); }
HANDLER(HandleOpEE) { return Fixed(app, index, "out dx, al"); }
HANDLER(HandleOpEF) { return Sized(app, index, "out dx, eax", "out dx, ax"); }
// lock, repnz and repz consume just their own byte and write just their own word; the instruction
// they apply to is not read here.
HANDLER(HandleOpF0) { return Fixed(app, index, "lock"); }
HANDLER(HandleOpF1) { return Fixed(app, index, "BYTE 0f1h"); }
HANDLER(HandleOpF2) { return Fixed(app, index, "repnz"); }
HANDLER(HandleOpF3) { return Fixed(app, index, "repz"); }
HANDLER(HandleOpF4) { return Fixed(app, index, "hlt"); }
HANDLER(HandleOpF5) { return Fixed(app, index, "cmc"); }
HANDLER(HandleOpF8) { return Fixed(app, index, "clc"); }
HANDLER(HandleOpF9) { return Fixed(app, index, "stc"); }
HANDLER(HandleOpFA) { return Fixed(app, index, "cli"); }
HANDLER(HandleOpFB) { return Fixed(app, index, "sti"); }
HANDLER(HandleOpFC) { return Fixed(app, index, "cld"); }
HANDLER(HandleOpFD) { return Fixed(app, index, "std"); }

// --- Family 4
HANDLER(HandleOp40) { return Sized(app, index, "inc eax", "inc ax"); }
// The low three bits give the register in processor order: eax, ecx, edx, ebx, esp, ebp, esi, edi.
// 41h therefore means ecx, and the order is not alphabetical. The same sequence repeats for dec,
// push, pop and xchg.
HANDLER(HandleOp41) { return Sized(app, index, "inc ecx", "inc cx"); }
HANDLER(HandleOp42) { return Sized(app, index, "inc edx", "inc dx"); }
HANDLER(HandleOp43) { return Sized(app, index, "inc ebx", "inc bx"); }
HANDLER(HandleOp44) { return Sized(app, index, "inc esp", "inc sp"); }
HANDLER(HandleOp45) { return Sized(app, index, "inc ebp", "inc bp"); }
HANDLER(HandleOp46) { return Sized(app, index, "inc esi", "inc si"); }
HANDLER(HandleOp47) { return Sized(app, index, "inc edi", "inc di"); }
HANDLER(HandleOp48) { return Sized(app, index, "dec eax", "dec ax"); }
HANDLER(HandleOp49) { return Sized(app, index, "dec ecx", "dec cx"); }
HANDLER(HandleOp4A) { return Sized(app, index, "dec edx", "dec dx"); }
HANDLER(HandleOp4B) { return Sized(app, index, "dec ebx", "dec bx"); }
HANDLER(HandleOp4C) { return Sized(app, index, "dec esp", "dec sp"); }
HANDLER(HandleOp4D) { return Sized(app, index, "dec ebp", "dec bp"); }
HANDLER(HandleOp4E) { return Sized(app, index, "dec esi", "dec si"); }
HANDLER(HandleOp4F) { return Sized(app, index, "dec edi", "dec di"); }
HANDLER(HandleOp50) { return Sized(app, index, "push eax", "push ax"); }
HANDLER(HandleOp51) { return Sized(app, index, "push ecx", "push cx"); }
HANDLER(HandleOp52) { return Sized(app, index, "push edx", "push dx"); }
HANDLER(HandleOp53) { return Sized(app, index, "push ebx", "push bx"); }
HANDLER(HandleOp54) { return Sized(app, index, "push esp", "push sp"); }
HANDLER(HandleOp55) { return Sized(app, index, "push ebp", "push bp"); }
HANDLER(HandleOp56) { return Sized(app, index, "push esi", "push si"); }
HANDLER(HandleOp57) { return Sized(app, index, "push edi", "push di"); }
HANDLER(HandleOp58) { return Sized(app, index, "pop eax", "pop ax"); }
HANDLER(HandleOp59) { return Sized(app, index, "pop ecx", "pop cx"); }
HANDLER(HandleOp5A) { return Sized(app, index, "pop edx", "pop dx"); }
HANDLER(HandleOp5B) { return Sized(app, index, "pop ebx", "pop bx"); }
HANDLER(HandleOp5C) { return Sized(app, index, "pop esp", "pop sp"); }
HANDLER(HandleOp5D) { return Sized(app, index, "pop ebp", "pop bp"); }
HANDLER(HandleOp5E) { return Sized(app, index, "pop esi", "pop si"); }
HANDLER(HandleOp5F) { return Sized(app, index, "pop edi", "pop di"); }
HANDLER(HandleOp60) { return Sized(app, index, "pushad", "pusha"); }
HANDLER(HandleOp61) { return Sized(app, index, "popad", "popa"); }
HANDLER(HandleOp6D) { return Sized(app, index, "inswd", "insw"); }
HANDLER(HandleOp6F) { return SizedStringSource(app, index, "outsd", "outsw"); }
HANDLER(HandleOp91) { return Sized(app, index, "xchg eax,ecx", "xchg ax,cx"); }
HANDLER(HandleOp92) { return Sized(app, index, "xchg eax,edx", "xchg ax,dx"); }
HANDLER(HandleOp93) { return Sized(app, index, "xchg eax,ebx", "xchg ax,bx"); }
HANDLER(HandleOp94) { return Sized(app, index, "xchg eax,esp", "xchg ax,sp"); }
HANDLER(HandleOp95) { return Sized(app, index, "xchg eax,ebp", "xchg ax,bp"); }
HANDLER(HandleOp96) { return Sized(app, index, "xchg eax,esi", "xchg ax,si"); }
HANDLER(HandleOp97) { return Sized(app, index, "xchg eax,edi", "xchg ax,di"); }
// The mnemonic itself changes with the operand size: cbw widens al to ax, cwde ax to eax. In the
// next row cwd and cdq extend the accumulator into dx or edx.
HANDLER(HandleOp98) { return Sized(app, index, "cwde", "cbw"); }
HANDLER(HandleOp99) { return Sized(app, index, "cdq", "cwd"); }
HANDLER(HandleOp9C) { return Sized(app, index, "pushfd", "pushf"); }
HANDLER(HandleOp9D) { return Sized(app, index, "popfd", "popf"); }
HANDLER(HandleOpA5) { return SizedStringSource(app, index, "movsd", "movsw"); }
HANDLER(HandleOpA7) { return SizedStringSource(app, index, "cmpsd", "cmpsw"); }
HANDLER(HandleOpAB) { return Sized(app, index, "stosd", "stosw"); }
HANDLER(HandleOpAD) { return SizedStringSource(app, index, "lodsd", "lodsw"); }
HANDLER(HandleOpAF) { return Sized(app, index, "scasd", "scasw"); }

// --- Family 5
HANDLER(HandleOpB0) { return MovReg8Imm(app, index, 0); }
HANDLER(HandleOpB1) { return MovReg8Imm(app, index, 1); }
HANDLER(HandleOpB2) { return MovReg8Imm(app, index, 2); }
HANDLER(HandleOpB3) { return MovReg8Imm(app, index, 3); }
// B4h loads ah: register number 4 means sp or esp only in the word and dword forms.
HANDLER(HandleOpB4) { return MovReg8Imm(app, index, 4); }
HANDLER(HandleOpB5) { return MovReg8Imm(app, index, 5); }
HANDLER(HandleOpB6) { return MovReg8Imm(app, index, 6); }
HANDLER(HandleOpB7) { return MovReg8Imm(app, index, 7); }
HANDLER(HandleOpB8) { return MovRegImm(app, index, 0); }
HANDLER(HandleOpB9) { return MovRegImm(app, index, 1); }
HANDLER(HandleOpBA) { return MovRegImm(app, index, 2); }
// The word form of this row also updates lastBxValue, through the register number 3.
HANDLER(HandleOpBB) { return MovRegImm(app, index, 3); }
HANDLER(HandleOpBC) { return MovRegImm(app, index, 4); }
HANDLER(HandleOpBD) { return MovRegImm(app, index, 5); }
HANDLER(HandleOpBE) { return MovRegImm(app, index, 6); }
HANDLER(HandleOpBF) { return MovRegImm(app, index, 7); }

// --- Family 6
HANDLER(HandleOp68) {
  if (WordOperands(app)) {
    uint16_t imm = Word(app, index, 1);
    // A pushed constant is often an argument, so it gets the same three reference flags as mov
    // reg, imm. The flags for one width are set and those of the other widths are left alone.
    app.stringRefImm16 = app.menuRefImm16 = app.dialogRefImm16 = 1;
    app.lastWordOperand = imm;
    app.hasWordOperand = 1;
    PutHex4(Put(app.instructionText, "push "), imm);
    return index + 2;
  }
  app.stringRefImm32 = app.menuRefImm32 = app.dialogRefImm32 = 1;
  PutHex8(Put(app.instructionText, "push "), Dword(app, index, 1));
  return index + 4;
}
HANDLER(HandleOp6A) {
  // The processor sign-extends the byte to the operand size before pushing it. 80h is therefore
  // shown as FF80 or FFFFFF80, and 05h as 0005 or 00000005.
  int32_t imm = static_cast<int8_t>(Byte(app, index, 1));
  // The flags name the encoded width, one byte, and not the width printed, so they are the same
  // for both operand sizes.
  app.stringRefImm8 = app.menuRefImm8 = app.dialogRefImm8 = 1;
  char* p = Put(app.instructionText, "push ");
  if (WordOperands(app)) {
    PutHex4(p, static_cast<uint16_t>(imm));
  } else {
    PutHex8(p, static_cast<uint32_t>(imm));
  }
  return index + 1;
}

// --- Family 7
HANDLER(HandleOp69) { return ImulImm(app, index, CoreDecoder(app, kW), false); }
// The last argument selects the one-byte, sign-extended immediate; 69h passes false and reads an
// immediate of the full operand size.
HANDLER(HandleOp6B) { return ImulImm(app, index, CoreDecoder(app, kW), true); }

// --- Family 8
HANDLER(HandleOp70) { return Jcc8(app, index, "jo "); }
HANDLER(HandleOp71) { return Jcc8(app, index, "jno "); }
HANDLER(HandleOp72) { return Jcc8(app, index, "jb "); }
HANDLER(HandleOp73) { return Jcc8(app, index, "jnb "); }
HANDLER(HandleOp74) { return Jcc8(app, index, "je "); }
HANDLER(HandleOp75) { return Jcc8(app, index, "jne "); }
HANDLER(HandleOp76) { return Jcc8(app, index, "jbe "); }
HANDLER(HandleOp77) { return Jcc8(app, index, "ja "); }
HANDLER(HandleOp78) { return Jcc8(app, index, "js "); }
HANDLER(HandleOp79) { return Jcc8(app, index, "jns "); }
HANDLER(HandleOp7A) { return Jcc8(app, index, "jpe "); }
HANDLER(HandleOp7B) { return Jcc8(app, index, "jpo "); }
HANDLER(HandleOp7C) { return Jcc8(app, index, "jl "); }
HANDLER(HandleOp7D) { return Jcc8(app, index, "jge "); }
HANDLER(HandleOp7E) { return Jcc8(app, index, "jle "); }
HANDLER(HandleOp7F) { return Jcc8(app, index, "jg "); }
HANDLER(HandleOpE0) { return Branch8(app, index, "loopnz "); }
HANDLER(HandleOpE1) { return Branch8(app, index, "loopz "); }
HANDLER(HandleOpE2) { return Branch8(app, index, "loop "); }
// The counter register follows the address size while Branch8 sizes the target by 66h, so the two
// prefixes act separately on this opcode.
HANDLER(HandleOpE3) { return Branch8(app, index, JumpIfCountZero(app)); }
HANDLER(HandleOpEB) { return Branch8(app, index, "jmp "); }
HANDLER(HandleOpE8) { return BranchNear(app, index, "call "); }
HANDLER(HandleOpE9) { return BranchNear(app, index, "jmp "); }

// --- Family 9
HANDLER(HandleOp9A) {
  // This handler serves both passes, so it compares with engineMode: 66h selects the 32-bit
  // pointer in the 16-bit pass and the 16-bit pointer in the 32-bit pass. A bare test of the
  // prefix would choose the wrong length in one of them.
  if (app.operandSizePrefix != app.engineMode) return FarBranch32(app, index, "call ");
  app.hasWordOperand = 1;
  return FarBranch16(app, index, "call ");
}
HANDLER(HandleOpEA) {
  // Here the prefix alone decides, because the 16-bit pass has its own handler for EAh with the
  // opposite sense.
  if (app.operandSizePrefix) return FarBranch16(app, index, "jmp ");
  return FarBranch32(app, index, "jmp ");
}

// --- Family 10. A0h tests the 67h flag itself (the 16-bit pass has its own
// A0h); A1h to A3h follow the shared address-size rule.
HANDLER(HandleOpA0) { return MovAlMoffs(app, index, app.addressSizePrefix != 0); }
HANDLER(HandleOpA1) {
  bool addr16 = app.addressSizePrefix == app.engineMode;
  // The register follows the operand size and the address its own size, so all four combinations
  // of 66h and 67h give a correct text and length.
  char* p = Put(Put(Put(app.instructionText, "mov "), Accumulator(app)), ", ");
  PutMoffs(app, p, index, addr16);
  if (addr16) return index + 2;
  // mov eax, [address]: the dword stored there is the reference value.
  app.lastDirectAddress = Dword(app, index, 1);
  // An address of 0 counts as none and raises no flag. With 16-bit addressing the method has
  // already returned, leaving both fields unchanged.
  if (app.lastDirectAddress != 0) app.indirectValueFlag = 1;
  return index + 4;
}
HANDLER(HandleOpA2) {
  bool addr16 = app.addressSizePrefix == app.engineMode;
  // PutMoffs returns the end of "[address]", and the source register is appended there because the
  // store forms name memory first.
  Put(PutMoffs(app, Put(app.instructionText, "mov "), index, addr16), ", al");
  return index + (addr16 ? 2 : 4);
}
HANDLER(HandleOpA3) {
  bool addr16 = app.addressSizePrefix == app.engineMode;
  Put(Put(PutMoffs(app, Put(app.instructionText, "mov "), index, addr16), ", "), Accumulator(app));
  return index + (addr16 ? 2 : 4);
}

// --- Family 11
HANDLER(HandleOpC2) { return RetImm(app, index, "ret "); }
HANDLER(HandleOpCA) { return RetImm(app, index, "retf "); }
HANDLER(HandleOpC8) {
  app.lastWordOperand = Word(app, index, 1);
  // The frame size is a word at index + 1, the nesting level a byte at index + 3, which makes four
  // bytes in all. For C8 10 00 01 the text has 0010 and then 01.
  PutHex2(Put(PutHex4(Put(app.instructionText, "enter "), app.lastWordOperand), ", "), Byte(app, index, 3));
  return index + 3;
}
HANDLER(HandleOpCD) { return PortImm(app, index, "int ", ""); }
HANDLER(HandleOpD4) { return AsciiAdjust(app, index, "aam"); }
HANDLER(HandleOpD5) { return AsciiAdjust(app, index, "aad"); }
HANDLER(HandleOpE4) { return PortImm(app, index, "in al, ", ""); }
// The operand size changes just the accumulator's name; the port number stays one byte, so the
// length is the same for ax and eax.
HANDLER(HandleOpE5) { return PortImm(app, index, WordOperands(app) ? "in ax, " : "in eax, ", ""); }
HANDLER(HandleOpE6) { return PortImm(app, index, "out ", ", al"); }
HANDLER(HandleOpE7) { return PortImm(app, index, "out ", WordOperands(app) ? ", ax" : ", eax"); }

// --- Twins of the 16-bit pass: 16-bit addressing by default and 32-bit
// addressing under 67h, 16-bit operands by default and 32-bit ones under
// 66h, 16-bit branch targets with their jump marks.

HANDLER(HandleOp00Use16) { return ModRmUse16(app, index, "add ", kB, kRm); }
HANDLER(HandleOp01Use16) { return ModRmUse16(app, index, "add ", kW, kRm); }
HANDLER(HandleOp02Use16) { return ModRmUse16(app, index, "add ", kB, kReg); }
HANDLER(HandleOp03Use16) { return ModRmUse16(app, index, "add ", kW, kReg); }
HANDLER(HandleOp08Use16) { return ModRmUse16(app, index, "or ", kB, kRm); }
HANDLER(HandleOp09Use16) { return ModRmUse16(app, index, "or ", kW, kRm); }
HANDLER(HandleOp0AUse16) { return ModRmUse16(app, index, "or ", kB, kReg); }
HANDLER(HandleOp0BUse16) { return ModRmUse16(app, index, "or ", kW, kReg); }
HANDLER(HandleOp10Use16) { return ModRmUse16(app, index, "adc ", kB, kRm); }
HANDLER(HandleOp11Use16) { return ModRmUse16(app, index, "adc ", kW, kRm); }
HANDLER(HandleOp12Use16) { return ModRmUse16(app, index, "adc ", kB, kReg); }
HANDLER(HandleOp13Use16) { return ModRmUse16(app, index, "adc ", kW, kReg); }
HANDLER(HandleOp18Use16) { return ModRmUse16(app, index, "sbb ", kB, kRm); }
HANDLER(HandleOp19Use16) { return ModRmUse16(app, index, "sbb ", kW, kRm); }
HANDLER(HandleOp1AUse16) { return ModRmUse16(app, index, "sbb ", kB, kReg); }
HANDLER(HandleOp1BUse16) { return ModRmUse16(app, index, "sbb ", kW, kReg); }
HANDLER(HandleOp20Use16) { return ModRmUse16(app, index, "and ", kB, kRm); }
HANDLER(HandleOp21Use16) { return ModRmUse16(app, index, "and ", kW, kRm); }
HANDLER(HandleOp22Use16) { return ModRmUse16(app, index, "and ", kB, kReg); }
HANDLER(HandleOp23Use16) { return ModRmUse16(app, index, "and ", kW, kReg); }
HANDLER(HandleOp28Use16) { return ModRmUse16(app, index, "sub ", kB, kRm); }
HANDLER(HandleOp29Use16) { return ModRmUse16(app, index, "sub ", kW, kRm); }
HANDLER(HandleOp2AUse16) { return ModRmUse16(app, index, "sub ", kB, kReg); }
HANDLER(HandleOp2BUse16) { return ModRmUse16(app, index, "sub ", kW, kReg); }
HANDLER(HandleOp30Use16) { return ModRmUse16(app, index, "xor ", kB, kRm); }
HANDLER(HandleOp31Use16) { return ModRmUse16(app, index, "xor ", kW, kRm); }
HANDLER(HandleOp32Use16) { return ModRmUse16(app, index, "xor ", kB, kReg); }
HANDLER(HandleOp33Use16) { return ModRmUse16(app, index, "xor ", kW, kReg); }
HANDLER(HandleOp38Use16) { return ModRmUse16(app, index, "cmp ", kB, kRm); }
HANDLER(HandleOp39Use16) { return ModRmUse16(app, index, "cmp ", kW, kRm); }
HANDLER(HandleOp3AUse16) { return ModRmUse16(app, index, "cmp ", kB, kReg); }
HANDLER(HandleOp3BUse16) { return ModRmUse16(app, index, "cmp ", kW, kReg); }
// The condition is the reverse of the core handler's: without 67h this pass addresses with 16
// bits.
HANDLER(HandleOp62Use16) { return Bound(app, index, app.addressSizePrefix == 0); }
HANDLER(HandleOp63Use16) { return Arpl(app, index, app.addressSizePrefix == 0); }
HANDLER(HandleOp84Use16) { return ModRmUse16(app, index, "test ", kB, kRm); }
HANDLER(HandleOp85Use16) { return ModRmUse16(app, index, "test ", kW, kRm); }
HANDLER(HandleOp86Use16) { return ModRmUse16(app, index, "xchg ", kB, kRm); }
HANDLER(HandleOp87Use16) { return ModRmUse16(app, index, "xchg ", kW, kRm); }
HANDLER(HandleOp88Use16) { return ModRmUse16(app, index, "mov ", kB, kRm); }
HANDLER(HandleOp89Use16) { return ModRmUse16(app, index, "mov ", kW, kRm); }
HANDLER(HandleOp8AUse16) { return ModRmUse16(app, index, "mov ", kB, kReg); }
// No reference flag: the 16-bit pass takes no value from a fixed address.
HANDLER(HandleOp8BUse16) { return ModRmUse16(app, index, "mov ", kW, kReg); }
HANDLER(HandleOp8CUse16) { return ModRmUse16(app, index, "mov ", kS, kRm); }
HANDLER(HandleOp8DUse16) { return ModRmUse16(app, index, "lea ", kW, kReg); }
HANDLER(HandleOp8EUse16) { return ModRmUse16(app, index, "mov ", kS, kReg); }
HANDLER(HandleOpC4Use16) { return ModRmUse16(app, index, "les ", kW, kReg); }
HANDLER(HandleOpC5Use16) { return ModRmUse16(app, index, "lds ", kW, kReg); }

// The same as the core handlers once engineMode is 0.
HANDLER(HandleOp35Use16) { return HandleOp35(app, 0x35, index); }
HANDLER(HandleOp50Use16) { return HandleOp50(app, 0x50, index); }
HANDLER(HandleOpC2Use16) { return HandleOpC2(app, 0xC2, index); }
HANDLER(HandleOpCAUse16) { return HandleOpCA(app, 0xCA, index); }
HANDLER(HandleOpF1Use16) { return HandleOpF1(app, 0xF1, index); }

// The 16-bit decoder must be paired with this pass, but ImulImm sizes the immediate itself through
// WordOperands, so 66h gives a four-byte immediate here.
HANDLER(HandleOp69Use16) { return ImulImm(app, index, Use16Decoder(app, kW), false); }
HANDLER(HandleOp6BUse16) { return ImulImm(app, index, Use16Decoder(app, kW), true); }
// A0h tests 67h in the reverse sense of the core handler: a plain A0 34 12 is three bytes long and
// reads [1234].
HANDLER(HandleOpA0Use16) { return MovAlMoffs(app, index, app.addressSizePrefix == 0); }
// The 16-bit pass prints a mnemonic for D6h, where the core handler writes the opcode as a data
// byte.
HANDLER(HandleOpD6Use16) { return Fixed(app, index, "setalc"); }

// loop and jcxz mark nothing; jmp short marks its target and, for the
// relocation lookup of the pass, announces a word operand.
HANDLER(HandleOpE0Use16) { return LoopUse16(app, index, "loopnz "); }
HANDLER(HandleOpE1Use16) { return LoopUse16(app, index, "loopz "); }
HANDLER(HandleOpE2Use16) { return LoopUse16(app, index, "loop "); }
// The same helper serves both passes: with engineMode 0 and no 67h it yields "jcxz ", with 67h
// "jecxz ".
HANDLER(HandleOpE3Use16) { return LoopUse16(app, index, JumpIfCountZero(app)); }
HANDLER(HandleOpEBUse16) {
  uint32_t target = Branch8Use16(app, index, "jmp ");
  if (!app.operandSizePrefix) {
    // Only the form without 66h gets the flag and the mark, since its target has already been cut
    // to 16 bits by Branch8Use16. The 32-bit target is printed and nothing more.
    app.hasWordOperand = 1;
    MarkJumpTarget(app, target);
  }
  return index + 1;
}
HANDLER(HandleOpE8Use16) { return BranchNearUse16(app, index, "call "); }
HANDLER(HandleOpE9Use16) { return BranchNearUse16(app, index, "jmp "); }
HANDLER(HandleOpEAUse16) {
  // The prefix selects the longer pointer here, the reverse of the core EAh. That path leaves
  // before hasWordOperand is set, because FarBranch32 records no word.
  if (app.operandSizePrefix) return FarBranch32(app, index, "jmp ");
  // FarBranch16 stores the offset in lastWordOperand but leaves the announcement to its caller, so
  // the flag is set here.
  app.hasWordOperand = 1;
  return FarBranch16(app, index, "jmp ");
}
