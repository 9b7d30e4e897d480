// Floating-point escapes D8h to DFh, as the Pentium executes them: the
// memory mnemonic and its size come from the reg field; mod 11 names stack
// registers, or in some rows an instruction without operands of its own per
// r/m field. Encodings the Pentium refuses (reserved fields, undocumented
// aliases and the instructions of later processors: fcmovcc, fcomi, fucomi,
// fcomip, fucomip, fisttp) are written "ESCXXX", a memory form with its
// operand, and take the escape byte and its ModR/M operand like any other;
// DAh's register forms keep the escape notation "esc 1r, reg8".
#include "decoder.h"
#include "decoder_util.h"

using namespace decoder;

namespace {

// Memory forms by escape (D8h to DFh) and reg field: mnemonic and size word;
// null = ESCXXX.
const char* const kMemory[8][8] = {
    {"fadd dword ptr ", "fmul dword ptr ", "fcom dword ptr ", "fcomp dword ptr ", "fsub dword ptr ",
     "fsubr dword ptr ", "fdiv dword ptr ", "fdivr dword ptr "},
    {"fld dword ptr ", nullptr, "fst dword ptr ", "fstp dword ptr ", "fldenv ", "fldcw word ptr ",
     "fnstenv ", "fnstcw word ptr "},
    {"fiadd dword ptr ", "fimul dword ptr ", "ficom dword ptr ", "ficomp dword ptr ",
     "fisub dword ptr ", "fisubr dword ptr ", "fidiv dword ptr ", "fidivr dword ptr "},
    {"fild dword ptr ", nullptr, "fist dword ptr ", "fistp dword ptr ", nullptr, "fld tbyte ptr ",
     nullptr, "fstp tbyte ptr "},
    {"fadd qword ptr ", "fmul qword ptr ", "fcom qword ptr ", "fcomp qword ptr ", "fsub qword ptr ",
     "fsubr qword ptr ", "fdiv qword ptr ", "fdivr qword ptr "},
    {"fld qword ptr ", nullptr, "fst qword ptr ", "fstp qword ptr ", "frstor ", nullptr, "fnsave ",
     "fnstsw word ptr "},
    {"fiadd word ptr ", "fimul word ptr ", "ficom word ptr ", "ficomp word ptr ", "fisub word ptr ",
     "fisubr word ptr ", "fidiv word ptr ", "fidivr word ptr "},
    {"fild word ptr ", nullptr, "fist word ptr ", "fistp word ptr ", "fbld tbyte ptr ",
     "fild qword ptr ", "fbstp tbyte ptr ", "fistp qword ptr "},
};

// Register forms (mod 11): one reg field names one instruction on the stack
// register st(i) of the r/m field, written in one of three ways, or an
// instruction of its own per r/m field.
enum class Stack : uint8_t {
  First,  // "fadd st, st(i)"
  Last,   // "fadd st(i), st"
  Alone,  // "ffree st(i)"
  ByRm,   // whole texts by r/m field
};
struct RegisterField {
  const char* mnemonic;     // null = ESCXXX for every r/m field
  Stack stack;
  const char* const* byRm;  // Stack::ByRm: eight texts, null = ESCXXX
};

const char* const kD9Nop[8] = {"fnop", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
const char* const kD9Sign[8] = {"fchs", "fabs", nullptr, nullptr, "ftst", "fxam", nullptr, nullptr};
const char* const kD9Constants[8] = {"fld1", "fldl2t", "fldl2e", "fldpi", "fldlg2", "fldln2", "fldz", nullptr};
const char* const kD9Functions[8] = {"f2xm1", "fyl2x", "fptan", "fpatan", "fxtract", "fprem1", "fdecstp", "fincstp"};
const char* const kD9MoreFunctions[8] = {"fprem", "fyl2xp1", "fsqrt", "fsincos", "frndint", "fscale", "fsin", "fcos"};
const char* const kDAUnordered[8] = {nullptr, "fucompp ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
const char* const kDBControl[8] = {"fneni", "fndisi", "fnclex", "fninit", "fnsetpm", nullptr, nullptr, nullptr};
const char* const kDECompare[8] = {nullptr, "fcompp", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
const char* const kDFStatus[8] = {"fnstsw ax", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

constexpr RegisterField Op(const char* mnemonic, Stack stack) { return {mnemonic, stack, nullptr}; }
constexpr RegisterField ByRm(const char* const* texts) { return {nullptr, Stack::ByRm, texts}; }
constexpr RegisterField kEscXxx = Op(nullptr, Stack::First);  // refused for every r/m field

const RegisterField kRegister[8][8] = {
    // D8h
    {Op("fadd", Stack::First), Op("fmul", Stack::First), Op("fcom", Stack::First), Op("fcomp", Stack::First),
     Op("fsub", Stack::First), Op("fsubr", Stack::First), Op("fdiv", Stack::First), Op("fdivr", Stack::First)},
    // D9h (D8-DF, an undocumented fstp, is refused)
    {Op("fld", Stack::First), Op("fxch", Stack::First), ByRm(kD9Nop), kEscXxx, ByRm(kD9Sign),
     ByRm(kD9Constants), ByRm(kD9Functions), ByRm(kD9MoreFunctions)},
    // DAh (C0-DF: fcmovcc of later processors)
    {kEscXxx, kEscXxx, kEscXxx, kEscXxx, kEscXxx, ByRm(kDAUnordered), kEscXxx, kEscXxx},
    // DBh (C0-DF: fcmovcc, E8-F7: fucomi and fcomi of later processors)
    {kEscXxx, kEscXxx, kEscXxx, kEscXxx, ByRm(kDBControl), kEscXxx, kEscXxx, kEscXxx},
    // DCh (D0-DF, undocumented fcom and fcomp, are refused)
    {Op("fadd", Stack::Last), Op("fmul", Stack::Last), kEscXxx, kEscXxx, Op("fsubr", Stack::Last),
     Op("fsub", Stack::Last), Op("fdivr", Stack::Last), Op("fdiv", Stack::Last)},
    // DDh (C8-CF, an undocumented fxch, is refused)
    {Op("ffree", Stack::Alone), kEscXxx, Op("fst", Stack::First), Op("fstp", Stack::First),
     Op("fucom", Stack::First), Op("fucomp", Stack::First), kEscXxx, kEscXxx},
    // DEh (D0-D7, an undocumented fcomp, is refused)
    {Op("faddp", Stack::Last), Op("fmulp", Stack::Last), kEscXxx, ByRm(kDECompare), Op("fsubrp", Stack::Last),
     Op("fsubp", Stack::Last), Op("fdivrp", Stack::Last), Op("fdivp", Stack::Last)},
    // DFh (C8-DF, undocumented fxch and fstp, are refused; E8-F7: fucomip
    // and fcomip of later processors)
    {Op("ffreep", Stack::Alone), kEscXxx, kEscXxx, kEscXxx, ByRm(kDFStatus), kEscXxx, kEscXxx, kEscXxx},
};

const char* const kStackRegs[8] = {"st(0)", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)"};

// A register form the Pentium refuses: DAh's escape notation, or ESCXXX.
void WriteRefusedRegisterForm(kesdrunState& app, int32_t index, int esc) {
  if (esc == 2) {
    FormatFpuEscUse16(app, index);
    Put(Put(app.instructionText, "esc "), app.rmOperandText);
  } else {
    WriteText(app, "ESCXXX");
  }
}

}  // namespace

namespace decoder {

int32_t WriteFpuRegisterForm(kesdrunState& app, int32_t index, int esc, uint8_t modrm) {
  const RegisterField& field = kRegister[esc][(modrm >> 3) & 7];
  const int rm = modrm & 7;
  const char* mnemonic = field.stack == Stack::ByRm ? field.byRm[rm] : field.mnemonic;
  if (!mnemonic) {
    WriteRefusedRegisterForm(app, index, esc);
    return index + 1;
  }
  char* p = Put(app.instructionText, mnemonic);
  switch (field.stack) {
    case Stack::First: Put(Put(p, " st, "), kStackRegs[rm]); break;
    case Stack::Last: Put(Put(Put(p, " "), kStackRegs[rm]), ", st"); break;
    case Stack::Alone: Put(Put(p, " "), kStackRegs[rm]); break;
    case Stack::ByRm: break;
  }
  return index + 1;
}

int32_t WriteFpuEscapeAddr32(kesdrunState& app, int32_t index, int esc) {
  uint8_t modrm = Byte(app, index, 1);
  if ((modrm >> 6) == 3) return WriteFpuRegisterForm(app, index, esc, modrm);
  const char* mnemonic = kMemory[esc][(modrm >> 3) & 7];
  int32_t result = DecodeFpuMemAddr32(app, index);
  Put(app.instructionText, app.rmOperandText);
  JoinMnemonic(app, mnemonic ? mnemonic : "ESCXXX ");
  return result + 1;
}

}  // namespace decoder

namespace {

// The core handlers take their body under 67h, the 16-bit pass's twins
// without it.
int32_t Escape(kesdrunState& app, int32_t index, int esc, AddressingBody body) {
  app.indirectBranchFlag = 0;
  if (app.addressSizePrefix) return body(app, index);
  return WriteFpuEscapeAddr32(app, index, esc);
}

int32_t EscapeUse16(kesdrunState& app, int32_t index, int esc, AddressingBody body) {
  app.indirectBranchFlag = 0;
  if (!app.addressSizePrefix) return body(app, index);
  return WriteFpuEscapeAddr32(app, index, esc);
}

// An escape with 16-bit addressing: the register form, or the memory form
// of the same table with the 16-bit operand.
int32_t Body16(kesdrunState& app, int32_t index, int esc) {
  uint8_t modrm = Byte(app, index, 1);
  if ((modrm >> 6) == 3) return WriteFpuRegisterForm(app, index, esc, modrm);
  const char* mnemonic = kMemory[esc][(modrm >> 3) & 7];
  char operand[kOperandTextSize];
  int n;
  PutMem16(app, operand, index, modrm, "", &n);
  PutLimited(Put(app.instructionText, mnemonic ? mnemonic : "ESCXXX "), operand, kOperandLimit);
  return index + 1 + n;
}

}  // namespace

int32_t FormatOpD8Addr16(kesdrunState& app, int32_t index) { return Body16(app, index, 0); }
int32_t FormatOpD9Addr16(kesdrunState& app, int32_t index) { return Body16(app, index, 1); }
int32_t FormatOpDAAddr16(kesdrunState& app, int32_t index) { return Body16(app, index, 2); }
int32_t FormatOpDBAddr16(kesdrunState& app, int32_t index) { return Body16(app, index, 3); }
int32_t FormatOpDCAddr16(kesdrunState& app, int32_t index) { return Body16(app, index, 4); }
int32_t FormatOpDDAddr16(kesdrunState& app, int32_t index) { return Body16(app, index, 5); }
int32_t FormatOpDEAddr16(kesdrunState& app, int32_t index) { return Body16(app, index, 6); }
int32_t FormatOpDFAddr16(kesdrunState& app, int32_t index) { return Body16(app, index, 7); }

int32_t HandleOpD8(kesdrunState& app, uint8_t, int32_t index) { return Escape(app, index, 0, FormatOpD8Addr16); }
int32_t HandleOpD9(kesdrunState& app, uint8_t, int32_t index) { return Escape(app, index, 1, FormatOpD9Addr16); }
int32_t HandleOpDA(kesdrunState& app, uint8_t, int32_t index) { return Escape(app, index, 2, FormatOpDAAddr16); }
int32_t HandleOpDB(kesdrunState& app, uint8_t, int32_t index) { return Escape(app, index, 3, FormatOpDBAddr16); }
int32_t HandleOpDC(kesdrunState& app, uint8_t, int32_t index) { return Escape(app, index, 4, FormatOpDCAddr16); }
int32_t HandleOpDD(kesdrunState& app, uint8_t, int32_t index) { return Escape(app, index, 5, FormatOpDDAddr16); }
int32_t HandleOpDE(kesdrunState& app, uint8_t, int32_t index) { return Escape(app, index, 6, FormatOpDEAddr16); }
int32_t HandleOpDF(kesdrunState& app, uint8_t, int32_t index) { return Escape(app, index, 7, FormatOpDFAddr16); }

int32_t FormatFpuEscUse16(kesdrunState& app, int32_t index) {
  uint8_t modrm = Byte(app, index, 1);
  char* p = Put(app.rmOperandText, "1");
  *p++ = kHexDigits[(modrm >> 3) & 7];
  int n;
  PutRm16(app, Put(p, ", "), index, "", kReg8, &n);
  return index + 1 + n;
}

int32_t FormatOpD8Addr16Use16(kesdrunState& app, int32_t index) { return Body16(app, index, 0); }
int32_t FormatOpD9Addr16Use16(kesdrunState& app, int32_t index) { return Body16(app, index, 1); }
int32_t FormatOpDAAddr16Use16(kesdrunState& app, int32_t index) { return Body16(app, index, 2); }
int32_t FormatOpDBAddr16Use16(kesdrunState& app, int32_t index) { return Body16(app, index, 3); }
int32_t FormatOpDCAddr16Use16(kesdrunState& app, int32_t index) { return Body16(app, index, 4); }
int32_t FormatOpDDAddr16Use16(kesdrunState& app, int32_t index) { return Body16(app, index, 5); }
int32_t FormatOpDEAddr16Use16(kesdrunState& app, int32_t index) { return Body16(app, index, 6); }
int32_t FormatOpDFAddr16Use16(kesdrunState& app, int32_t index) { return Body16(app, index, 7); }

int32_t HandleOpD8Use16(kesdrunState& app, uint8_t, int32_t index) {
  return EscapeUse16(app, index, 0, FormatOpD8Addr16Use16);
}
int32_t HandleOpD9Use16(kesdrunState& app, uint8_t, int32_t index) {
  return EscapeUse16(app, index, 1, FormatOpD9Addr16Use16);
}
int32_t HandleOpDAUse16(kesdrunState& app, uint8_t, int32_t index) {
  return EscapeUse16(app, index, 2, FormatOpDAAddr16Use16);
}
int32_t HandleOpDBUse16(kesdrunState& app, uint8_t, int32_t index) {
  return EscapeUse16(app, index, 3, FormatOpDBAddr16Use16);
}
int32_t HandleOpDCUse16(kesdrunState& app, uint8_t, int32_t index) {
  return EscapeUse16(app, index, 4, FormatOpDCAddr16Use16);
}
int32_t HandleOpDDUse16(kesdrunState& app, uint8_t, int32_t index) {
  return EscapeUse16(app, index, 5, FormatOpDDAddr16Use16);
}
int32_t HandleOpDEUse16(kesdrunState& app, uint8_t, int32_t index) {
  return EscapeUse16(app, index, 6, FormatOpDEAddr16Use16);
}
int32_t HandleOpDFUse16(kesdrunState& app, uint8_t, int32_t index) {
  return EscapeUse16(app, index, 7, FormatOpDFAddr16Use16);
}
