// Group opcodes: the mnemonic comes from the reg field of the ModR/M byte.
// With 32-bit addressing a handler joins its mnemonic with the operand
// decoder's texts; with 16-bit addressing it hands the whole instruction to
// its body, which writes the memory forms of its own.
#include "decoder.h"
#include "decoder_util.h"

using namespace decoder;

#define HANDLER(name) int32_t name(kesdrunState& app, uint8_t, int32_t index)

namespace decoder {
const char* const kGroup1[8] = {"add ", "or ", "adc ", "sbb ", "and ", "sub ", "xor ", "cmp "};
}

namespace {

// Mnemonic tables by reg field; null marks a reg field that is not accepted.
// The processor takes the shifts' reg field 6 as shl and group 3's reg
// field 1 as test.
const char* const kShift[8] = {"rol ", "ror ", "rcl ", "rcr ", "shl ", "shr ", "shl ", "sar "};
const char* const kGroup3[8] = {"test ", "test ", "not ", "neg ", "mul ", "imul ", "div ", "idiv "};
const char* const kGroup4[8] = {"inc ", "dec ", nullptr, nullptr, nullptr, nullptr, "push ", nullptr};
const char* const kGroup5[8] = {"inc ", "dec ", "call ", "call far ", "jmp ", "jmp far ", "push ", nullptr};

inline int RegField(const kesdrunState& app, int32_t index) { return (Byte(app, index, 1) >> 3) & 7; }

// What follows the operand in a body.
enum class Tail {
  None,
  Imm8,           // ", %02X"
  Imm8Extended,   // the sign-extended byte: ", %04X" for word operands, else ", %08X"
  Imm16,          // ", %04X"
  Imm16Recorded,  // ", %04X", kept in lastWordOperand
  Imm32,          // ", %08X"
  CountOne,       // ", 01"
  CountCl,        // ", cl "
};

// Size word and register names of a body's operand.
struct OperandForm {
  const char* sizeWord;
  const char* const* regs;
};
const OperandForm kByteForm{"byte ptr ", kReg8};
const OperandForm kWordForm{"word ptr ", kReg16};
const OperandForm kDwordForm{"dword ptr ", kReg32};
inline OperandForm WordForm(bool word) { return word ? kWordForm : kDwordForm; }
// The far pointer of call far and jmp far: offset and selector.
inline OperandForm FarForm(bool word) {
  return word ? OperandForm{"dword ptr ", kReg16} : OperandForm{"fword ptr ", kReg32};
}

// A body with 16-bit addressing: mnemonic, then the operand text (size
// word, segment text and memory form, or the register) and its tail,
// appended with the 80-character limit. Returns the index of the last byte.
int32_t Body16(kesdrunState& app, int32_t index, const char* mnemonic, OperandForm form, Tail tail) {
  char operand[kOperandTextSize];
  int n;
  char* p = PutRm16(app, operand, index, form.sizeWord, form.regs, &n);
  int immBytes = 0;
  switch (tail) {
    case Tail::None: break;
    case Tail::Imm8:
      PutHex2(Put(p, ", "), Byte(app, index, 2 + n));
      immBytes = 1;
      break;
    case Tail::Imm8Extended: {
      const int32_t imm = static_cast<int8_t>(Byte(app, index, 2 + n));
      p = Put(p, ", ");
      if (WordOperands(app)) {
        PutHex4(p, static_cast<uint16_t>(imm));
      } else {
        PutHex8(p, static_cast<uint32_t>(imm));
      }
      immBytes = 1;
      break;
    }
    case Tail::Imm16:
      PutHex4(Put(p, ", "), Word(app, index, 2 + n));
      immBytes = 2;
      break;
    case Tail::Imm16Recorded:
      app.lastWordOperand = Word(app, index, 2 + n);
      PutHex4(Put(p, ", "), app.lastWordOperand);
      immBytes = 2;
      break;
    case Tail::Imm32:
      PutHex8(Put(p, ", "), Dword(app, index, 2 + n));
      immBytes = 4;
      break;
    case Tail::CountOne: Put(p, ", 01"); break;
    case Tail::CountCl: Put(p, ", cl "); break;
  }
  PutLimited(Put(app.instructionText, mnemonic), operand, kOperandLimit);
  return index + 1 + n + immBytes;
}

int32_t ShiftBody16(kesdrunState& app, int32_t index, OperandForm form, Tail tail) {
  return Body16(app, index, kShift[RegField(app, index)], form, tail);
}

// The word-sized bodies of 81h and C7h: a 16-bit immediate with word
// operands, a 32-bit one with dword operands.
int32_t ImmediateBody16(kesdrunState& app, int32_t index, const char* mnemonic, bool word, Tail tail16) {
  return Body16(app, index, mnemonic, WordForm(word), word ? tail16 : Tail::Imm32);
}

// Core path: mnemonic joined with the decoder's r/m text (and immediate).
int32_t Core(kesdrunState& app, int32_t index, const char* mnemonic, OperandDecoder decoder,
             bool withImmediate) {
  int32_t result = decoder(app, index);
  WriteOperands(app, mnemonic, app.rmOperandText, withImmediate ? app.regOperandText : nullptr);
  return result + 1;
}

// Core path with a fixed second operand ("%s, 1", "%s, cl").
int32_t CoreWithCount(kesdrunState& app, int32_t index, const char* mnemonic, OperandDecoder decoder,
                      const char* count) {
  int32_t result = decoder(app, index);
  Put(Put(app.instructionText, app.rmOperandText), count);
  JoinMnemonic(app, mnemonic);
  return result + 1;
}

// A reg field that is not accepted: a data byte, one byte consumed.
int32_t DataByte(kesdrunState& app, int32_t index, const char* text) {
  WriteText(app, text);
  return index;
}

// The paths with 32-bit addressing, shared by the core handlers and the
// twins, which differ only by the decoders they pass.
int32_t ShiftCore(kesdrunState& app, int32_t index, OperandDecoder decoder) {
  return Core(app, index, kShift[RegField(app, index)], decoder, true);
}

int32_t ShiftCountCore(kesdrunState& app, int32_t index, OperandDecoder decoder, const char* count) {
  return CoreWithCount(app, index, kShift[RegField(app, index)], decoder, count);
}

// F6h/F7h: test (/0 and /1) takes an immediate.
int32_t Group3Core(kesdrunState& app, int32_t index, OperandDecoder testDecoder, OperandDecoder decoder) {
  int reg = RegField(app, index);
  if (reg <= 1) return Core(app, index, "test ", testDecoder, true);
  return Core(app, index, kGroup3[reg], decoder, false);
}

int32_t Group4Core(kesdrunState& app, int32_t index) {
  const char* mnemonic = kGroup4[RegField(app, index)];
  if (!mnemonic) return DataByte(app, index, "BYTE 0feh");
  return Core(app, index, mnemonic, DecodeRmByteAddr32, false);
}

// FFh: call and jmp through r/m are indirect branches; in the 32-bit pass
// jmp also arms the jump-table detector, and the SIB decoder captures
// [index*4 + table] and moves it to 2. call far and jmp far take a far
// pointer through `farDecoder`.
int32_t Group5Core(kesdrunState& app, int32_t index, OperandDecoder decoder, OperandDecoder farDecoder,
                   bool jumpTables) {
  int reg = RegField(app, index);
  switch (reg) {
    case 2: app.indirectBranchFlag = 1; break;
    case 4:
      if (jumpTables && app.jumpTableState != 2) app.jumpTableState = 1;
      app.indirectBranchFlag = 1;
      break;
    case 7: return DataByte(app, index, "BYTE 0ffh");
    default: break;
  }
  int32_t result = (reg == 3 || reg == 5 ? farDecoder : decoder)(app, index);
  if (jumpTables && app.jumpTableState != 2) app.jumpTableState = 0;
  WriteOperands(app, kGroup5[reg], app.rmOperandText, nullptr);
  return result + 1;
}

}  // namespace

// --- Bodies with 16-bit addressing

// The word-sized bodies follow the operand-size rule: dword operands by
// default in the 32-bit pass (under 67h) and word operands by default in
// the 16-bit pass. The immediate of 81h is kept in lastWordOperand by the
// core body only.

int32_t FormatOp80Addr16(kesdrunState& app, int32_t index) {
  return Body16(app, index, kGroup1[RegField(app, index)], kByteForm, Tail::Imm8);
}

int32_t FormatOp81Addr16(kesdrunState& app, int32_t index) {
  return ImmediateBody16(app, index, kGroup1[RegField(app, index)], app.operandSizePrefix != 0,
                         Tail::Imm16Recorded);
}

int32_t FormatOp81Addr16Use16(kesdrunState& app, int32_t index) {
  return ImmediateBody16(app, index, kGroup1[RegField(app, index)], WordOperands(app), Tail::Imm16);
}

int32_t FormatOp83Addr16(kesdrunState& app, int32_t index) {
  return Body16(app, index, kGroup1[RegField(app, index)], WordForm(WordOperands(app)), Tail::Imm8Extended);
}

// Follows the operand-size rule in both passes already.
int32_t FormatOp83Addr16Use16(kesdrunState& app, int32_t index) { return FormatOp83Addr16(app, index); }

int32_t FormatOp8FAddr16(kesdrunState& app, int32_t index) {
  return Body16(app, index, "pop ", WordForm(WordOperands(app)), Tail::None);
}

int32_t FormatOp8FAddr16Use16(kesdrunState& app, int32_t index) { return FormatOp8FAddr16(app, index); }

int32_t FormatOpC0Addr16(kesdrunState& app, int32_t index) {
  return ShiftBody16(app, index, kByteForm, Tail::Imm8);
}

int32_t FormatOpC0Addr16Use16(kesdrunState& app, int32_t index) { return FormatOpC0Addr16(app, index); }

int32_t FormatOpC1Addr16(kesdrunState& app, int32_t index) {
  return ShiftBody16(app, index, WordForm(WordOperands(app)), Tail::Imm8);
}

int32_t FormatOpC1Addr16Use16(kesdrunState& app, int32_t index) { return FormatOpC1Addr16(app, index); }

int32_t FormatOpC6Addr16(kesdrunState& app, int32_t index) {
  return Body16(app, index, "mov ", kByteForm, Tail::Imm8);
}

int32_t FormatOpC6Addr16Use16(kesdrunState& app, int32_t index) { return FormatOpC6Addr16(app, index); }

int32_t FormatOpC7Addr16(kesdrunState& app, int32_t index) {
  return ImmediateBody16(app, index, "mov ", WordOperands(app), Tail::Imm16);
}

int32_t FormatOpC7Addr16Use16(kesdrunState& app, int32_t index) { return FormatOpC7Addr16(app, index); }

int32_t FormatOpD0Addr16(kesdrunState& app, int32_t index) {
  return ShiftBody16(app, index, kByteForm, Tail::CountOne);
}

int32_t FormatOpD0Addr16Use16(kesdrunState& app, int32_t index) { return FormatOpD0Addr16(app, index); }

int32_t FormatOpD1Addr16(kesdrunState& app, int32_t index) {
  return ShiftBody16(app, index, WordForm(WordOperands(app)), Tail::CountOne);
}

int32_t FormatOpD1Addr16Use16(kesdrunState& app, int32_t index) { return FormatOpD1Addr16(app, index); }

int32_t FormatOpD2Addr16(kesdrunState& app, int32_t index) {
  return ShiftBody16(app, index, kByteForm, Tail::CountCl);
}

int32_t FormatOpD2Addr16Use16(kesdrunState& app, int32_t index) { return FormatOpD2Addr16(app, index); }

int32_t FormatOpD3Addr16(kesdrunState& app, int32_t index) {
  return ShiftBody16(app, index, WordForm(WordOperands(app)), Tail::CountCl);
}

int32_t FormatOpD3Addr16Use16(kesdrunState& app, int32_t index) { return FormatOpD3Addr16(app, index); }

int32_t FormatOpF6Addr16(kesdrunState& app, int32_t index) {
  const int reg = RegField(app, index);
  return Body16(app, index, kGroup3[reg], kByteForm, reg <= 1 ? Tail::Imm8 : Tail::None);
}

int32_t FormatOpF7Addr16(kesdrunState& app, int32_t index) {
  const int reg = RegField(app, index);
  const bool word = WordOperands(app);
  return Body16(app, index, kGroup3[reg], WordForm(word), reg > 1 ? Tail::None : word ? Tail::Imm16 : Tail::Imm32);
}

int32_t FormatOpFEAddr16(kesdrunState& app, int32_t index) {
  const char* mnemonic = kGroup4[RegField(app, index)];
  if (!mnemonic) return DataByte(app, index, "BYTE 0feh");
  return Body16(app, index, mnemonic, kByteForm, Tail::None);
}

int32_t FormatOpFFAddr16(kesdrunState& app, int32_t index) {
  uint8_t modrm = Byte(app, index, 1);
  int reg = (modrm >> 3) & 7;
  const char* mnemonic = kGroup5[reg];
  if (!mnemonic) return DataByte(app, index, "BYTE 0ffh");
  const bool far = reg == 3 || reg == 5;
  int32_t result = Body16(app, index, mnemonic, (far ? FarForm : WordForm)(WordOperands(app)), Tail::None);

  // The pre-processing pass of a 16-bit segment collects the starts of
  // jump tables from jmp cs:[bx+disp]. At most 100 are kept.
  uint8_t mod = modrm >> 6;
  if (app.passNumber == 0 && std::strcmp(app.segmentOverrideText, "cs:") == 0 && (modrm & 7) == 7 &&
      (mod == 1 || mod == 2) && app.jumpTableCandidateCount16 >= 0 &&
      app.jumpTableCandidateCount16 < kMaxJumpTableCandidates16) {
    uint16_t candidate = mod == 1 ? static_cast<uint16_t>(Byte(app, index, 2) + app.lastBxValue)
                                  : Word(app, index, 2);
    int slot = app.jumpTableCandidateCount16;
    app.jumpTableCandidates16[slot] = candidate;
    if (reg == 4 && candidate != 0) {
      app.jumpTableCandidateState16[slot] = 12;
      ++app.jumpTableCandidateCount16;
    } else {
      app.jumpTableCandidates16[slot] = 0;
    }
  }
  return result;
}

// --- Handlers

HANDLER(HandleOp80) {
  // Shared by both passes: 16-bit addressing is the default of the 16-bit
  // pass and the 67h form of the 32-bit pass.
  if (app.addressSizePrefix == app.engineMode) return FormatOp80Addr16(app, index);
  return Core(app, index, kGroup1[RegField(app, index)], DecodeRmByteImm8Addr32, true);
}

HANDLER(HandleOp81) {
  if (app.addressSizePrefix) return FormatOp81Addr16(app, index);
  int reg = RegField(app, index);
  int32_t result = Core(app, index, kGroup1[reg], DecodeRmWordImmAddr32, true);
  // cmp r/m, imm32: the immediate may also be a menu or dialog id.
  if (reg == 7) {
    if (app.pendingMenuRefImm) app.menuRefImm32 = 1;
    if (app.pendingDialogRefImm) app.dialogRefImm32 = 1;
  }
  app.pendingMenuRefImm = 0;
  app.pendingDialogRefImm = 0;
  return result;
}

HANDLER(HandleOp83) {
  if (app.addressSizePrefix) return FormatOp83Addr16(app, index);
  return Core(app, index, kGroup1[RegField(app, index)], DecodeRmWordImm8Addr32, true);
}

HANDLER(HandleOp8F) {
  if (app.addressSizePrefix) return FormatOp8FAddr16(app, index);
  return Core(app, index, "pop ", DecodeRmWordAddr32, false);
}

HANDLER(HandleOpC0) {
  if (app.addressSizePrefix) return FormatOpC0Addr16(app, index);
  return ShiftCore(app, index, DecodeRmByteImm8Addr32);
}

HANDLER(HandleOpC1) {
  if (app.addressSizePrefix) return FormatOpC1Addr16(app, index);
  return ShiftCore(app, index, DecodeRmWordCount8Addr32);
}

HANDLER(HandleOpC6) {
  if (app.addressSizePrefix) return FormatOpC6Addr16(app, index);
  return Core(app, index, "mov ", DecodeRmByteImm8Addr32, true);
}

HANDLER(HandleOpC7) {
  if (app.addressSizePrefix) return FormatOpC7Addr16(app, index);
  int32_t result = Core(app, index, "mov ", DecodeRmWordImmAddr32, true);
  if (app.pendingMenuRefImm) {
    app.menuRefImm32 = 1;
    app.pendingMenuRefImm = 0;
  }
  if (app.pendingDialogRefImm) {
    app.dialogRefImm32 = 1;
    app.pendingDialogRefImm = 0;
  }
  return result;
}

HANDLER(HandleOpD0) {
  if (app.addressSizePrefix) return FormatOpD0Addr16(app, index);
  return ShiftCountCore(app, index, DecodeRmByteAddr32, ", 1");
}

HANDLER(HandleOpD1) {
  if (app.addressSizePrefix) return FormatOpD1Addr16(app, index);
  return ShiftCountCore(app, index, DecodeRmWordAddr32, ", 1");
}

HANDLER(HandleOpD2) {
  if (app.addressSizePrefix) return FormatOpD2Addr16(app, index);
  return ShiftCountCore(app, index, DecodeRmByteAddr32, ", cl");
}

HANDLER(HandleOpD3) {
  if (app.addressSizePrefix) return FormatOpD3Addr16(app, index);
  return ShiftCountCore(app, index, DecodeRmWordAddr32, ", cl");
}

HANDLER(HandleOpF6) {
  if (app.addressSizePrefix) return FormatOpF6Addr16(app, index);
  return Group3Core(app, index, DecodeRmByteImm8Addr32, DecodeRmByteAddr32);
}

HANDLER(HandleOpF7) {
  if (app.addressSizePrefix) return FormatOpF7Addr16(app, index);
  // test r/m, imm32 leaves the flags its decoder raised as they are.
  return Group3Core(app, index, DecodeRmWordImmAddr32, DecodeRmWordAddr32);
}

HANDLER(HandleOpFE) {
  if (app.addressSizePrefix) return FormatOpFEAddr16(app, index);
  return Group4Core(app, index);
}

HANDLER(HandleOpFF) {
  app.indirectBranchFlag = 0;
  if (app.addressSizePrefix) return FormatOpFFAddr16(app, index);
  return Group5Core(app, index, DecodeRmWordAddr32, DecodeRmFarAddr32, true);
}

// --- Twins of the 16-bit pass: the body without 67h; under 67h the core
// path with the pass's own 32-bit-addressing decoders, which raise no
// reference flag and capture no jump table.

HANDLER(HandleOp81Use16) {
  if (!app.addressSizePrefix) return FormatOp81Addr16Use16(app, index);
  return Core(app, index, kGroup1[RegField(app, index)], DecodeRmWordImmAddr32Use16, true);
}

HANDLER(HandleOp83Use16) {
  if (!app.addressSizePrefix) return FormatOp83Addr16Use16(app, index);
  return Core(app, index, kGroup1[RegField(app, index)], DecodeRmWordImm8Addr32Use16, true);
}

HANDLER(HandleOp8FUse16) {
  if (!app.addressSizePrefix) return FormatOp8FAddr16Use16(app, index);
  return Core(app, index, "pop ", DecodeRmWordAddr32Use16, false);
}

HANDLER(HandleOpC0Use16) {
  if (!app.addressSizePrefix) return FormatOpC0Addr16Use16(app, index);
  return ShiftCore(app, index, DecodeRmByteImm8Addr32);
}

HANDLER(HandleOpC1Use16) {
  if (!app.addressSizePrefix) return FormatOpC1Addr16Use16(app, index);
  return ShiftCore(app, index, DecodeRmWordCount8Addr32Use16);
}

HANDLER(HandleOpC6Use16) {
  if (!app.addressSizePrefix) return FormatOpC6Addr16Use16(app, index);
  return Core(app, index, "mov ", DecodeRmByteImm8Addr32, true);
}

HANDLER(HandleOpC7Use16) {
  if (!app.addressSizePrefix) {
    // Every mov r/m, imm without 67h is looked up for a relocation.
    app.hasWordOperand = 1;
    return FormatOpC7Addr16Use16(app, index);
  }
  return Core(app, index, "mov ", DecodeRmWordImmAddr32Use16, true);
}

HANDLER(HandleOpD0Use16) {
  if (!app.addressSizePrefix) return FormatOpD0Addr16Use16(app, index);
  return ShiftCountCore(app, index, DecodeRmByteAddr32, ", 1");
}

HANDLER(HandleOpD1Use16) {
  if (!app.addressSizePrefix) return FormatOpD1Addr16Use16(app, index);
  return ShiftCountCore(app, index, DecodeRmWordAddr32Use16, ", 1");
}

HANDLER(HandleOpD2Use16) {
  if (!app.addressSizePrefix) return FormatOpD2Addr16Use16(app, index);
  return ShiftCountCore(app, index, DecodeRmByteAddr32, ", cl");
}

HANDLER(HandleOpD3Use16) {
  if (!app.addressSizePrefix) return FormatOpD3Addr16Use16(app, index);
  return ShiftCountCore(app, index, DecodeRmWordAddr32Use16, ", cl");
}

// F6h, F7h, FEh and FFh without 67h go to the core bodies, fixed at their
// byte and word forms whatever 66h says.
HANDLER(HandleOpF6Use16) {
  if (!app.addressSizePrefix) return FormatOpF6Addr16(app, index);
  return Group3Core(app, index, DecodeRmByteImm8Addr32, DecodeRmByteAddr32);
}

HANDLER(HandleOpF7Use16) {
  if (!app.addressSizePrefix) return FormatOpF7Addr16(app, index);
  return Group3Core(app, index, DecodeRmWordImmAddr32Use16, DecodeRmWordAddr32Use16);
}

HANDLER(HandleOpFEUse16) {
  if (!app.addressSizePrefix) return FormatOpFEAddr16(app, index);
  return Group4Core(app, index);
}

HANDLER(HandleOpFFUse16) {
  app.indirectBranchFlag = 0;
  if (!app.addressSizePrefix) return FormatOpFFAddr16(app, index);
  return Group5Core(app, index, DecodeRmWordAddr32Use16, DecodeRmFarAddr32Use16, false);
}
