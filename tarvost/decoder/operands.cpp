// Operand decoders: ModR/M and SIB with 32-bit addressing, the immediate
// forms and the decoders with 16-bit addressing.
#include "decoder.h"
#include "decoder_util.h"

namespace decoder {

const char kHexDigits[17] = "0123456789ABCDEF";
const char* const kReg8[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
const char* const kReg16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char* const kReg32[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
const char* const kSreg[8] = {"es", "cs", "ss", "ds", "fs", "gs", "xx", "xx"};

void JoinMnemonic(kesdrunState& app, const char* mnemonic) {
  char* p = Put(app.mnemonicScratch, mnemonic);
  p = PutLimited(p, app.instructionText, kOperandLimit);
  std::memcpy(app.instructionText, app.mnemonicScratch, static_cast<size_t>(p - app.mnemonicScratch) + 1);
}

namespace {

// Appends at most `limit` characters of an operand text; the state's
// operand buffers are copied eight bytes at a time.
inline size_t AppendOperand(const kesdrunState& app, char* p, const char* s, size_t limit) {
  if (s == app.rmOperandText || s == app.regOperandText || s == app.sibOperandText) {
    return CopyTextWords(p, s, limit);
  }
  return static_cast<size_t>(PutLimited(p, s, limit) - p);
}

}  // namespace

void WriteOperands(kesdrunState& app, const char* mnemonic, const char* op1, const char* op2) {
  // The same text as formatting the operands into instructionText and
  // joining them: the mnemonic, then "op1, op2" cut to 80 characters.
  char* operands = Put(app.instructionText, mnemonic);
  size_t length = AppendOperand(app, operands, op1, kOperandLimit);
  if (op2 && length < kOperandLimit) {
    operands[length] = ',';
    operands[length + 1] = ' ';
    length += 2;
    if (length < kOperandLimit) length += AppendOperand(app, operands + length, op2, kOperandLimit - length);
    if (length > kOperandLimit) length = kOperandLimit;
  }
  operands[length] = '\0';
}

namespace {

// Bracketed 16-bit forms by r/m; r/m 110 of mod 00 is the bare address.
// Each is copied as one 8-byte block (the operand texts have room to spare)
// and the text then ends at its length.
struct Base16 {
  char text[8];
  int length;
};
const Base16 kBase16[8] = {{"[bx+si", 6}, {"[bx+di", 6}, {"[bp+si", 6}, {"[bp+di", 6},
                           {"[si", 3},    {"[di", 3},    {"[bp", 3},    {"[bx", 3}};

// "+hh" / "-hh" with the magnitude of a signed value in its width.
inline char* PutSigned8(char* p, uint8_t v) {
  if (v & 0x80) {
    *p++ = '-';
    return PutHex2(p, static_cast<uint8_t>(-v));
  }
  *p++ = '+';
  return PutHex2(p, v);
}
inline char* PutSigned16(char* p, uint16_t v) {
  if (v & 0x8000) {
    *p++ = '-';
    return PutHex4(p, static_cast<uint16_t>(-v));
  }
  *p++ = '+';
  return PutHex4(p, v);
}
inline char* PutSigned32(char* p, uint32_t v) {
  if (v & 0x80000000u) {
    *p++ = '-';
    return PutHex8(p, 0u - v);
  }
  *p++ = '+';
  return PutHex8(p, v);
}

// Scale prefixes of a SIB index.
const char* const kScale[4] = {"", "2*", "4*", "8*"};

// Writes sibIndexText: the scaled index, or empty for index 100.
inline bool BuildSibIndex(kesdrunState& app, uint8_t sib) {
  uint8_t idx = (sib >> 3) & 7;
  if (idx == 4) {
    app.sibIndexText[0] = 0;
    return false;
  }
  Put(Put(app.sibIndexText, kScale[sib >> 6]), kReg32[idx]);
  return true;
}

// The SIB forms of mod 01 and mod 10: [base + index sign part].
int32_t SibWithDisplacement(kesdrunState& app, int32_t index, uint32_t disp, bool wide) {
  uint8_t sib = Byte(app, index, 2);
  bool hasIndex = BuildSibIndex(app, sib);
  char* d = app.sibDisplacementText;
  const char* sign = "";
  if (disp != 0) {
    bool negative = wide ? (disp & 0x80000000u) != 0 : (disp & 0x80) != 0;
    sign = negative ? " - " : " + ";
    uint32_t magnitude = negative ? (wide ? 0u - disp : static_cast<uint8_t>(-disp)) : disp;
    d = wide ? PutHex8(d, magnitude) : PutHex2(d, magnitude);
  }
  *d = 0;
  char* p = Put(app.sibOperandText, "[");
  p = Put(p, kReg32[sib & 7]);
  if (hasIndex) p = Put(Put(p, " + "), app.sibIndexText);
  p = Put(Put(p, sign), app.sibDisplacementText);
  Put(p, "]");
  return index + (wide ? 5 : 2);
}

}  // namespace

char* PutMem16(kesdrunState& app, char* p, int32_t index, uint8_t modrm, const char* sizeWord,
               int* dispBytes) {
  uint8_t mod = modrm >> 6, rm = modrm & 7;
  p = Put(Put(p, sizeWord), app.segmentOverrideText);
  if (mod == 0 && rm == 6) {
    uint16_t address = Word(app, index, 2);
    app.lastWordOperand = address;
    *dispBytes = 2;
    return Put(PutHex4(Put(p, "["), address), "]");
  }
  std::memcpy(p, kBase16[rm].text, sizeof kBase16[rm].text);
  p += kBase16[rm].length;
  if (mod == 1) {
    p = PutSigned8(p, Byte(app, index, 2));
    *dispBytes = 1;
  } else if (mod == 2) {
    uint16_t disp = Word(app, index, 2);
    app.lastWordOperand = disp;
    p = PutSigned16(p, disp);
    *dispBytes = 2;
  } else {
    *dispBytes = 0;
  }
  return Put(p, "]");
}

char* PutRm16(kesdrunState& app, char* p, int32_t index, const char* sizeWord,
              const char* const* regs, int* dispBytes) {
  uint8_t modrm = Byte(app, index, 1);
  if ((modrm >> 6) == 3) {
    *dispBytes = 0;
    return Put(p, regs[modrm & 7]);
  }
  return PutMem16(app, p, index, modrm, sizeWord, dispBytes);
}

int32_t PutMem32(kesdrunState& app, char* p, int32_t index, uint8_t modrm, const char* sizeWord,
                 bool* bare, uint32_t* bareAddress) {
  uint8_t mod = modrm >> 6, rm = modrm & 7;
  *bare = false;
  p = Put(Put(p, sizeWord), app.segmentOverrideText);
  int32_t result = index;
  if (rm == 4) {
    result = mod == 0 ? DecodeSib(app, index) : mod == 1 ? DecodeSibDisp8(app, index) : DecodeSibDisp32(app, index);
    Put(p, app.sibOperandText);
    return result;
  }
  if (mod == 0) {
    if (rm == 5) {
      uint32_t address = Dword(app, index, 2);
      *bare = true;
      *bareAddress = address;
      Put(PutHex8(Put(p, "["), address), "]");
      return index + 4;
    }
    Put(Put(Put(p, "["), kReg32[rm]), "]");
    return result;
  }
  p = Put(Put(p, "["), kReg32[rm]);
  if (mod == 1) {
    p = PutSigned8(p, Byte(app, index, 2));
    result = index + 1;
  } else {
    p = PutSigned32(p, Dword(app, index, 2));
    result = index + 4;
  }
  Put(p, "]");
  return result;
}

int32_t DecodeRm(kesdrunState& app, int32_t index, bool addr16, const char* sizeWord, const char* const* regs) {
  const uint8_t modrm = Byte(app, index, 1);
  if ((modrm >> 6) == 3) {
    Put(app.rmOperandText, regs[modrm & 7]);
    return index;
  }
  if (addr16) {
    int n;
    PutMem16(app, app.rmOperandText, index, modrm, sizeWord, &n);
    return index + n;
  }
  bool bare;
  uint32_t address;
  return PutMem32(app, app.rmOperandText, index, modrm, sizeWord, &bare, &address);
}

}  // namespace decoder

using namespace decoder;

// --- SIB decoders. The SIB byte is at index + 2, a displacement follows it.

int32_t DecodeSib(kesdrunState& app, int32_t index) {
  uint8_t sib = Byte(app, index, 2);
  bool hasIndex = BuildSibIndex(app, sib);
  uint8_t base = sib & 7;
  app.sibDisplacementText[0] = 0;
  char* p = Put(app.sibOperandText, "[");
  if (base == 5) {
    uint32_t disp = Dword(app, index, 3);
    PutHex8(app.sibDisplacementText, disp);
    if (hasIndex) {
      p = Put(Put(p, app.sibIndexText), " + ");
      // An indexed jmp through a table at an absolute address announces a
      // jump table to the listing pass.
      if (app.jumpTableState == 1) {
        app.jumpTableStarts[0] = disp;
        app.jumpTableState = 2;
      }
    }
    Put(Put(p, app.sibDisplacementText), "]");
    return index + 5;
  }
  p = Put(p, kReg32[base]);
  if (hasIndex) p = Put(Put(p, " + "), app.sibIndexText);
  Put(p, "]");
  return index + 1;
}

int32_t DecodeSibDisp8(kesdrunState& app, int32_t index) {
  return SibWithDisplacement(app, index, Byte(app, index, 3), false);
}

int32_t DecodeSibDisp32(kesdrunState& app, int32_t index) {
  return SibWithDisplacement(app, index, Dword(app, index, 3), true);
}

// --- Two-operand decoders with 32-bit addressing

namespace {

// r/m from rmRegs or the memory form, reg from regRegs. With recordBare the
// address of the bare [disp32] form goes to lastDirectAddress.
inline int32_t TwoOperand32(kesdrunState& app, int32_t index, const char* const* rmRegs,
                            const char* const* regRegs, bool recordBare) {
  uint8_t modrm = Byte(app, index, 1);
  int32_t result = index;
  if ((modrm >> 6) == 3) {
    Put(app.rmOperandText, rmRegs[modrm & 7]);
  } else {
    bool bare;
    uint32_t address;
    result = PutMem32(app, app.rmOperandText, index, modrm, "", &bare, &address);
    if (recordBare && bare) app.lastDirectAddress = address;
  }
  Put(app.regOperandText, regRegs[(modrm >> 3) & 7]);
  return result;
}

}  // namespace

int32_t DecodeModRmWordAddr32(kesdrunState& app, int32_t index) {
  const char* const* regs = WordRegs(app);
  return TwoOperand32(app, index, regs, regs, true);
}

int32_t DecodeModRmByteAddr32(kesdrunState& app, int32_t index) {
  return TwoOperand32(app, index, kReg8, kReg8, false);
}

int32_t DecodeModRmSregAddr32(kesdrunState& app, int32_t index) {
  return TwoOperand32(app, index, kReg16, kSreg, false);
}

// --- Single-operand decoders with 32-bit addressing

namespace {

// The r/m operand with a size word; returns the decoder result and whether
// the bare [disp32] form was read.
int32_t SingleRm32(kesdrunState& app, int32_t index, const char* sizeWord,
                   const char* const* regs, bool* bare) {
  uint8_t modrm = Byte(app, index, 1);
  *bare = false;
  if ((modrm >> 6) == 3) {
    Put(app.rmOperandText, regs[modrm & 7]);
    return index;
  }
  uint32_t address;
  return PutMem32(app, app.rmOperandText, index, modrm, sizeWord, bare, &address);
}

inline const char* WordSize(const kesdrunState& app) {
  return WordOperands(app) ? "word ptr " : "dword ptr ";
}

}  // namespace

int32_t DecodeRmWordAddr32(kesdrunState& app, int32_t index) {
  bool bare;
  int32_t result = SingleRm32(app, index, WordSize(app), WordRegs(app), &bare);
  if (bare) app.directAddressFlag = 1;
  return result;
}

int32_t DecodeRmWordAddr32Use16(kesdrunState& app, int32_t index) {
  bool bare;
  return SingleRm32(app, index, WordSize(app), WordRegs(app), &bare);
}

namespace {

// A far pointer, offset and selector: six bytes under the 32-bit operand
// size, four under the 16-bit one.
inline const char* FarSize(const kesdrunState& app) {
  return WordOperands(app) ? "dword ptr " : "fword ptr ";
}

}  // namespace

int32_t DecodeRmFarAddr32(kesdrunState& app, int32_t index) {
  bool bare;
  int32_t result = SingleRm32(app, index, FarSize(app), WordRegs(app), &bare);
  if (bare) app.directAddressFlag = 1;
  return result;
}

int32_t DecodeRmFarAddr32Use16(kesdrunState& app, int32_t index) {
  bool bare;
  return SingleRm32(app, index, FarSize(app), WordRegs(app), &bare);
}

int32_t DecodeRmByteAddr32(kesdrunState& app, int32_t index) {
  bool bare;
  return SingleRm32(app, index, "byte ptr ", kReg8, &bare);
}

int32_t DecodeFpuMemAddr32(kesdrunState& app, int32_t index) {
  bool bare;
  int32_t result = SingleRm32(app, index, "", kReg32, &bare);
  if (bare) app.directAddressFlag = 1;
  return result;
}

// --- Immediate forms with 32-bit addressing. The immediate follows the
// r/m operand: at index + 2 + n, n the SIB and displacement bytes.

int32_t DecodeRmByteImm8Addr32(kesdrunState& app, int32_t index) {
  bool bare;
  int32_t result = SingleRm32(app, index, "byte ptr ", kReg8, &bare);
  PutHex2(app.regOperandText, Byte(app, result, 2));
  return result + 1;
}

namespace {

// r/m16/32 with an imm16/32; a 32-bit immediate is reported to the 32-bit
// pass as a possible pointer, menu or dialog id when `report` is set.
int32_t RmWordImm(kesdrunState& app, int32_t index, bool report) {
  bool bare;
  int32_t result = SingleRm32(app, index, WordSize(app), WordRegs(app), &bare);
  if (WordOperands(app)) {
    PutHex4(app.regOperandText, Word(app, result, 2));
    return result + 2;
  }
  PutHex8(app.regOperandText, Dword(app, result, 2));
  if (report) {
    app.pendingMenuRefImm = 1;
    app.pendingDialogRefImm = 1;
    app.stringRefImm32 = 1;
  }
  return result + 4;
}

}  // namespace

int32_t DecodeRmWordImmAddr32(kesdrunState& app, int32_t index) { return RmWordImm(app, index, true); }

int32_t DecodeRmWordImmAddr32Use16(kesdrunState& app, int32_t index) { return RmWordImm(app, index, false); }

int32_t DecodeRmWordImm8Addr32(kesdrunState& app, int32_t index) {
  bool bare;
  int32_t result = SingleRm32(app, index, WordSize(app), WordRegs(app), &bare);
  int32_t imm = static_cast<int8_t>(Byte(app, result, 2));
  if (WordOperands(app)) {
    PutHex4(app.regOperandText, static_cast<uint16_t>(imm));
  } else {
    PutHex8(app.regOperandText, static_cast<uint32_t>(imm));
  }
  return result + 1;
}

int32_t DecodeRmWordCount8Addr32(kesdrunState& app, int32_t index) {
  bool bare;
  int32_t result = SingleRm32(app, index, WordSize(app), WordRegs(app), &bare);
  PutHex2(app.regOperandText, Byte(app, result, 2));
  return result + 1;
}

// These two record nothing in either pass: the 16-bit pass's own names for
// the same decoding.
int32_t DecodeRmWordImm8Addr32Use16(kesdrunState& app, int32_t index) {
  return DecodeRmWordImm8Addr32(app, index);
}

int32_t DecodeRmWordCount8Addr32Use16(kesdrunState& app, int32_t index) {
  return DecodeRmWordCount8Addr32(app, index);
}

// --- Two-operand decoders with 16-bit addressing

namespace {

int32_t TwoOperand16(kesdrunState& app, int32_t index, const char* sizeWord, const char* const* rmRegs,
                     const char* const* regRegs) {
  int n;
  PutRm16(app, app.rmOperandText, index, sizeWord, rmRegs, &n);
  Put(app.regOperandText, regRegs[(Byte(app, index, 1) >> 3) & 7]);
  return index + n;
}

}  // namespace

int32_t DecodeModRmByteAddr16(kesdrunState& app, int32_t index) {
  return TwoOperand16(app, index, "", kReg8, kReg8);
}

int32_t DecodeModRmWordAddr16(kesdrunState& app, int32_t index) {
  return TwoOperand16(app, index, "", WordRegs(app), WordRegs(app));
}

int32_t DecodeModRmSregAddr16(kesdrunState& app, int32_t index) {
  return TwoOperand16(app, index, "", kReg16, kSreg);
}

int32_t DecodeModRmWordAddr16Use16(kesdrunState& app, int32_t index) {
  // The source of movzx: a byte or word memory operand, or an 8-bit or
  // 16-bit register; the destination keeps the operand size.
  const char* const* regs = WordRegs(app);
  if (app.byteSourceFlag) return TwoOperand16(app, index, "byte ptr ", kReg8, regs);
  if (app.wordSourceFlag) return TwoOperand16(app, index, "word ptr ", kReg16, regs);
  return TwoOperand16(app, index, "", regs, regs);
}
