// The two-byte page 0Fh, the Pentium's, shared by both passes: they differ
// in the address size they take by default, in their two-operand decoders
// and in their near conditional jumps (the 16-bit pass's mark their
// targets). Second bytes off the page are one data byte.
#include "decoder.h"
#include "decoder_util.h"

using namespace decoder;

namespace {

const char* const kJcc32[16] = {"jo ", "jno ", "jb ", "jnb ", "je ", "jne ", "jbe ", "ja ",
                                "js ", "jns ", "jp ", "jnp ", "jl ", "jnl ", "jle ", "jg "};

const char* const kSetcc[16] = {"seto ", "setno ", "setb ", "setnb ", "sete ", "setne ", "setbe ", "seta ",
                                "sets ", "setns ", "setp ", "setnp ", "setl ", "setnl ", "setle ", "setg "};

constexpr Operands kB = Operands::Byte;
constexpr Operands kW = Operands::Word;
constexpr Order kRm = Order::RmFirst;
constexpr Order kReg = Order::RegFirst;

int32_t Fixed(kesdrunState& app, int32_t index, const char* text, int bytes) {
  WriteText(app, text);
  return index + bytes - 1;
}

int32_t NotOnPage(kesdrunState& app, int32_t index) { return Fixed(app, index, "BYTE 0fh", 1); }

// The address size of an instruction on each page: the 32-bit pass takes
// 16-bit addressing under 67h, the 16-bit pass without it.
inline bool Addr16(const kesdrunState& app, bool use16) { return (app.addressSizePrefix != 0) != use16; }

inline int RegField(const kesdrunState& app, int32_t index) { return (Byte(app, index, 2) >> 3) & 7; }

inline OperandDecoder Decoder(const kesdrunState& app, bool use16, Operands kind) {
  return use16 ? Use16Decoder(app, kind) : CoreDecoder(app, kind);
}

// ModR/M forms: the decoder reads its ModR/M byte after the second byte.
int32_t ModRm(kesdrunState& app, int32_t index, bool use16, const char* mnemonic, Operands kind, Order order) {
  return WriteModRm(app, index + 1, mnemonic, Decoder(app, use16, kind), order);
}

// Near conditional jumps: a 32-bit displacement, or under 66h a 16-bit one
// whose target keeps only its low 16 bits (marked where mark memory exists).
int32_t Jcc(kesdrunState& app, int32_t index, uint8_t second) {
  char* p = Put(app.instructionText, kJcc32[second & 15]);
  if (app.operandSizePrefix) {
    const uint32_t target = (app.instructionAddress + 4 + Word(app, index, 2)) & 0xFFFF;
    PutHex4(p, target);
    MarkJumpTarget(app, target);
    return index + 3;
  }
  PutHex8(p, app.instructionAddress + 6 + Dword(app, index, 2));
  return index + 5;
}

// shld and shrd: the r/m operand, the register and the count, an
// immediate byte or cl.
int32_t ShiftDouble(kesdrunState& app, int32_t index, bool use16, const char* mnemonic, bool immediateCount) {
  int32_t last = WriteModRm(app, index + 1, mnemonic, Decoder(app, use16, kW), kRm);
  char* p = app.instructionText + std::strlen(app.instructionText);
  if (!immediateCount) {
    Put(p, ", cl");
    return last;
  }
  PutHex2(Put(p, ", "), Byte(app, last, 1));
  return last + 1;
}

// One r/m operand behind the mnemonic: a register of `regs`, or the memory
// form with `sizeWord`.
int32_t Single(kesdrunState& app, int32_t index, bool use16, const char* mnemonic, const char* sizeWord,
               const char* const* regs) {
  int32_t result = DecodeRm(app, index + 1, Addr16(app, use16), sizeWord, regs);
  WriteOperands(app, mnemonic, app.rmOperandText, nullptr);
  return result + 1;
}

// setcc writes a byte register or a byte in memory.
int32_t Setcc(kesdrunState& app, int32_t index, bool use16, uint8_t second) {
  return Single(app, index, use16, kSetcc[second & 15], "byte ptr ", kReg8);
}

// A register by the operand size and a source of a size of its own: a
// register of `sourceRegs`, or the memory form with `sizeWord`.
int32_t RegisterAndSource(kesdrunState& app, int32_t index, bool use16, const char* mnemonic, const char* sizeWord,
                          const char* const* sourceRegs) {
  int32_t result = DecodeRm(app, index + 1, Addr16(app, use16), sizeWord, sourceRegs);
  WriteOperands(app, mnemonic, WordRegs(app)[RegField(app, index)], app.rmOperandText);
  return result + 1;
}

// movzx and movsx: the source a byte or a word.
int32_t MoveExtended(kesdrunState& app, int32_t index, bool use16, const char* mnemonic, bool byteSource) {
  return byteSource ? RegisterAndSource(app, index, use16, mnemonic, "byte ptr ", kReg8)
                    : RegisterAndSource(app, index, use16, mnemonic, "word ptr ", kReg16);
}

// lar and lsl: the selector in a register of the operand size or a word
// in memory.
int32_t LoadSegmentInfo(kesdrunState& app, int32_t index, bool use16, const char* mnemonic) {
  return RegisterAndSource(app, index, use16, mnemonic, "word ptr ", WordRegs(app));
}

// bt, bts, btr and btc with an immediate bit number (0F BA /4 to /7): the
// r/m operand and the number. The other reg fields are refused.
int32_t BitTestImmediate(kesdrunState& app, int32_t index, bool use16) {
  static const char* const kBitTests[8] = {nullptr, nullptr, nullptr, nullptr, "bt ", "bts ", "btr ", "btc "};
  const char* mnemonic = kBitTests[RegField(app, index)];
  if (!mnemonic) return NotOnPage(app, index);
  int32_t result =
      DecodeRm(app, index + 1, Addr16(app, use16), WordOperands(app) ? "word ptr " : "dword ptr ", WordRegs(app));
  PutHex2(app.regOperandText, Byte(app, result, 2));
  WriteOperands(app, mnemonic, app.rmOperandText, app.regOperandText);
  return result + 2;
}

// cmpxchg8b (0F C7 /1) takes a qword in memory; every other form of 0F C7
// is refused.
int32_t CompareExchange8(kesdrunState& app, int32_t index, bool use16) {
  const uint8_t modrm = Byte(app, index, 2);
  if ((modrm >> 6) == 3 || ((modrm >> 3) & 7) != 1) return NotOnPage(app, index);
  return Single(app, index, use16, "cmpxchg8b ", "qword ptr ", kReg32);
}

// bswap names the register of the operand size.
int32_t ByteSwap(kesdrunState& app, int32_t index, uint8_t second) {
  Put(Put(app.instructionText, "bswap "), WordRegs(app)[second & 7]);
  return index + 1;
}

// The moves to and from control, debug and test registers: the special
// register by the reg field, the general register by the r/m field with
// its 32-bit name whatever the mod bits and prefixes say; three bytes.
int32_t ControlMove(kesdrunState& app, int32_t index, uint8_t second) {
  const uint8_t modrm = Byte(app, index, 2);
  const char* general = kReg32[modrm & 7];
  const char special[2] = {kHexDigits[(modrm >> 3) & 7], 0};
  char* p = Put(app.instructionText, "mov ");
  switch (second) {
    case 0x20: Put(Put(Put(p, general), ", cr"), special); break;
    case 0x21: Put(Put(Put(p, general), ", dr"), special); break;
    case 0x22: Put(Put(Put(Put(p, "cr"), special), ", "), general); break;
    case 0x23: Put(Put(Put(Put(p, "dr"), special), ", "), general); break;
    case 0x24: Put(Put(Put(p, general), ", tr"), special); break;
    default: Put(Put(Put(Put(p, "tr"), special), ", "), general); break;
  }
  return index + 2;
}

// The system forms of 0F 00 and 0F 01 by reg field: the mnemonic (null:
// refused), the size word of a memory operand, and the register of a
// register operand: by the operand size (sized), 16-bit, or none (the
// memory-only forms, whose register encodings are refused).
struct SystemForm {
  const char* mnemonic;
  const char* sizeWord;
  enum { kSized, kWord, kMemoryOnly } registers;
};
const SystemForm kSystem00[8] = {
    {"sldt ", "word ptr ", SystemForm::kSized}, {"str ", "word ptr ", SystemForm::kSized},
    {"lldt ", "word ptr ", SystemForm::kWord},  {"ltr ", "word ptr ", SystemForm::kWord},
    {"verr ", "word ptr ", SystemForm::kWord},  {"verw ", "word ptr ", SystemForm::kWord},
    {nullptr, nullptr, SystemForm::kWord},      {nullptr, nullptr, SystemForm::kWord},
};
const SystemForm kSystem01[8] = {
    {"sgdt ", "", SystemForm::kMemoryOnly},     {"sidt ", "", SystemForm::kMemoryOnly},
    {"lgdt ", "", SystemForm::kMemoryOnly},     {"lidt ", "", SystemForm::kMemoryOnly},
    {"smsw ", "word ptr ", SystemForm::kSized}, {nullptr, nullptr, SystemForm::kWord},
    {"lmsw ", "word ptr ", SystemForm::kWord},  {"invlpg ", "", SystemForm::kMemoryOnly},
};

int32_t System(kesdrunState& app, int32_t index, bool use16, uint8_t second) {
  const uint8_t modrm = Byte(app, index, 2);
  const SystemForm& form = (second == 0 ? kSystem00 : kSystem01)[(modrm >> 3) & 7];
  const bool registerForm = (modrm >> 6) == 3;
  if (!form.mnemonic || (registerForm && form.registers == SystemForm::kMemoryOnly)) {
    return NotOnPage(app, index);
  }
  return Single(app, index, use16, form.mnemonic, form.sizeWord,
                form.registers == SystemForm::kSized ? WordRegs(app) : kReg16);
}

// Near conditional jumps of the 16-bit pass: a 16-bit displacement whose
// target is marked, or under 66h a 32-bit one whose target keeps its 32
// bits; of those only jno, jb and je mark their target, when it lies in
// the segment.
int32_t JccUse16(kesdrunState& app, int32_t index, uint8_t second) {
  char* p = Put(app.instructionText, kJcc32[second & 15]);
  if (!app.operandSizePrefix) {
    uint32_t target = (app.instructionAddress + 4 + Word(app, index, 2)) & 0xFFFF;
    PutHex4(p, target);
    MarkJumpTarget(app, target);
    return index + 3;
  }
  uint32_t target = app.instructionAddress + 6 + Dword(app, index, 2);
  PutHex8(p, target);
  if ((second == 0x81 || second == 0x82 || second == 0x84) && target <= 0xFFFF) MarkJumpTarget(app, target);
  return index + 5;
}

// movzx: with the 16-bit pass's 16-bit addressing its decoder writes the
// source, told so by the source flag.
int32_t Movzx(kesdrunState& app, int32_t index, bool use16, bool byteSource) {
  if (!use16 || app.addressSizePrefix) return MoveExtended(app, index, use16, "movzx ", byteSource);
  (byteSource ? app.byteSourceFlag : app.wordSourceFlag) = 1;
  return ModRm(app, index, use16, "movzx ", kW, kReg);
}

int32_t Page(kesdrunState& app, int32_t index, bool use16) {
  const uint8_t second = Byte(app, index, 1);
  if (second >= 0x80 && second <= 0x8F) return use16 ? JccUse16(app, index, second) : Jcc(app, index, second);
  if (second >= 0x90 && second <= 0x9F) return Setcc(app, index, use16, second);
  if (second >= 0xC8 && second <= 0xCF) return ByteSwap(app, index, second);
  switch (second) {
    case 0x00: case 0x01: return System(app, index, use16, second);
    case 0x02: return LoadSegmentInfo(app, index, use16, "lar ");
    case 0x03: return LoadSegmentInfo(app, index, use16, "lsl ");
    case 0x05: return Fixed(app, index, "loadall", 2);
    case 0x06: return Fixed(app, index, "clts", 2);
    case 0x08: return Fixed(app, index, "invd", 2);
    case 0x09: return Fixed(app, index, "wbinvd", 2);
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x26: return ControlMove(app, index, second);
    case 0x30: return Fixed(app, index, "wrmsr", 2);
    case 0x31: return Fixed(app, index, "rdtsc", 2);
    case 0x32: return Fixed(app, index, "rdmsr", 2);
    case 0xA0: return Fixed(app, index, "push fs", 2);
    case 0xA1: return Fixed(app, index, "pop fs", 2);
    case 0xA2: return Fixed(app, index, "cpuid", 2);
    case 0xA3: return ModRm(app, index, use16, "bt ", kW, kRm);
    case 0xA4: return ShiftDouble(app, index, use16, "shld ", true);
    case 0xA5: return ShiftDouble(app, index, use16, "shld ", false);
    case 0xA8: return Fixed(app, index, "push gs", 2);
    case 0xA9: return Fixed(app, index, "pop gs", 2);
    case 0xAA: return Fixed(app, index, "rsm", 2);
    case 0xAB: return ModRm(app, index, use16, "bts ", kW, kRm);
    case 0xAC: return ShiftDouble(app, index, use16, "shrd ", true);
    case 0xAD: return ShiftDouble(app, index, use16, "shrd ", false);
    case 0xAF: return ModRm(app, index, use16, "imul ", kW, kReg);
    case 0xB0: return ModRm(app, index, use16, "cmpxchg ", kB, kRm);
    case 0xB1: return ModRm(app, index, use16, "cmpxchg ", kW, kRm);
    case 0xB2: return ModRm(app, index, use16, "lss ", kW, kReg);
    case 0xB3: return ModRm(app, index, use16, "btr ", kW, kRm);
    case 0xB4: return ModRm(app, index, use16, "lfs ", kW, kReg);
    case 0xB5: return ModRm(app, index, use16, "lgs ", kW, kReg);
    case 0xB6: return Movzx(app, index, use16, true);
    case 0xB7: return Movzx(app, index, use16, false);
    case 0xBA: return BitTestImmediate(app, index, use16);
    case 0xBB: return ModRm(app, index, use16, "btc ", kW, kRm);
    case 0xBC: return ModRm(app, index, use16, "bsf ", kW, kReg);
    case 0xBD: return ModRm(app, index, use16, "bsr ", kW, kReg);
    case 0xBE: return MoveExtended(app, index, use16, "movsx ", true);
    case 0xBF: return MoveExtended(app, index, use16, "movsx ", false);
    case 0xC0: return ModRm(app, index, use16, "xadd ", kB, kRm);
    case 0xC1: return ModRm(app, index, use16, "xadd ", kW, kRm);
    case 0xC7: return CompareExchange8(app, index, use16);
    default: return NotOnPage(app, index);
  }
}

}  // namespace

int32_t HandleOp0F(kesdrunState& app, uint8_t, int32_t index) { return Page(app, index, false); }

int32_t HandleOp0FUse16(kesdrunState& app, uint8_t, int32_t index) { return Page(app, index, true); }

// The 16-bit page's parts, by the index of the second byte.

int32_t HandleOp0F00Use16(kesdrunState& app, uint8_t second, int32_t index) {
  return System(app, index - 1, true, second);
}

int32_t HandleOp0F02Use16(kesdrunState& app, uint8_t second, int32_t index) {
  return LoadSegmentInfo(app, index - 1, true, second == 0x02 ? "lar " : "lsl ");
}

int32_t HandleOp0F20Use16(kesdrunState& app, uint8_t second, int32_t index) {
  return ControlMove(app, index - 1, second);
}

int32_t HandleOp0F90Use16(kesdrunState& app, uint8_t second, int32_t index) {
  return Setcc(app, index - 1, true, second);
}
