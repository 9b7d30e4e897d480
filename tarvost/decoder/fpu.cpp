// Floating-point escapes D8h to DFh: the memory mnemonic and its size come
// from the reg field; mod 11 names stack registers. Reserved memory fields
// are written "ESCXXX" and taken as seven bytes whatever they hold.
#include "decoder.h"
#include "decoder_util.h"

using namespace decoder;

namespace {

// Memory forms by escape (D8h to DFh) and reg field; null = ESCXXX.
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
    // DD /5 is reserved but decoded with its operand and its true length.
    {"fld qword ptr ", nullptr, "fst qword ptr ", "fstp qword ptr ", "frstor ", "ESCXXX ", "fnsave ",
     "fnstsw word ptr "},
    {"fiadd word ptr ", "fimul word ptr ", "ficom word ptr ", "ficomp word ptr ", "fisub word ptr ",
     "fisubr word ptr ", "fidiv word ptr ", "fidivr word ptr "},
    {"fild word ptr ", nullptr, "fist word ptr ", "fistp word ptr ", "fbld tbyte ptr ",
     "fild qword ptr ", "fbstp tbyte ptr ", "fistp qword ptr "},
};

// Register forms (mod 11) by escape and reg field. stFirst: "st, st(i)";
// otherwise "st(i), st". DAh is written by its own rule.
struct RegisterForms {
  const char* mnemonic[8];
  bool stFirst;
};
const RegisterForms kRegister[8] = {
    {{"fadd", "fmul", "fcom", "fcomp", "fsub", "fsubr", "fdiv", "fdivr"}, true},
    {{"fld", "esc", "fst", "fstp", "fldenv", "fldcw", "fnstenv", "fnstcw"}, true},
    {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, false},
    {{"faddp", "fmulp", "ESC XXX", "fcompp", "fsubrp", "fsubp", "fdivrp", "fdivp"}, false},
    {{"fadd", "fmul", "fcom", "fcomp", "fsubr", "fsub", "fdivr", "fdiv"}, false},
    {{"fld", "esc", "fst", "fstp", "fsub", "esc", "fnsave", "fnstsw"}, true},
    {{"faddp", "fmulp", "fcomp", "fcompp", "fsubrp", "fsubp", "fdivrp", "fdivp"}, false},
    {{"faddp", "fmulp", "ESC XXX", "fcompp", "fsubrp", "fsubp", "fdivrp", "fdivp"}, false},
};

// The bodies with 16-bit addressing: memory mnemonics by escape and reg
// field, and the escape's one size word, which follows the mnemonic even
// where the mnemonic names a size of its own ("fld qword dword ptr ").
// The 32-bit pass has working bodies for D8h and D9h only.
const char* const kBody16[8][8] = {
    {"fadd ", "fmul ", "fcom ", "fcomp ", "fsub ", "fsubr ", "fdiv ", "fdivr "},
    {"fld ", "esc ", "fst ", "fstp ", "fldenv ", "fldcw ", "fnstenv ", "fnstcw "},
    {"fiadd ", "fimul ", "ficom ", "ficomp ", "fisub ", "fisubr ", "fidiv ", "fidivr "},
    {"fild ", "ESCXXX ", "fist ", "fistp ", "ESCXXX ", "fld qword ", "ESCXXX ", "fstp qword "},
    {"fadd ", "fmul ", "fcom ", "fcomp ", "fsub ", "fsubr ", "fdiv ", "fdivr "},
    {"fld ", "esc ", "fst ", "fstp ", "fsub ", "esc ", "fnsave ", "fnstsw "},
    {"fiadd ", "fimul ", "ficom ", "ficomp ", "fisub ", "fisubr ", "fidiv ", "fidivr "},
    {"fild ", "ESCXXX ", "fist ", "fistp ", "fbld tbyte ", "fild qword ", "fbstp tbye ", "fistp qword "},
};
const char* const kBody16Size[8] = {"dword ptr ", "dword ptr ", "dword ptr ", "dword ptr ",
                                    "qword ptr ", "qword ptr ", "word ptr ",  "word ptr "};

const char* const kStackRegs[8] = {"st(0)", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)"};

}  // namespace

namespace decoder {

int32_t WriteFpuRegisterForm(kesdrunState& app, int32_t index, int esc, uint8_t modrm) {
  int reg = (modrm >> 3) & 7, rm = modrm & 7;
  char* p = app.instructionText;
  if (esc == 2) {
    // DAh: reg field 5 is fucompp; the other fields have no mnemonic and
    // get the escape notation "esc 1r, reg8".
    if (reg == 5) {
      Put(p, "fucompp ");
    } else {
      FormatFpuEscUse16(app, index);
      Put(Put(p, "esc "), app.rmOperandText);
    }
    return index + 1;
  }
  const RegisterForms& forms = kRegister[esc];
  p = Put(Put(p, forms.mnemonic[reg]), " ");
  if (forms.stFirst) {
    Put(Put(p, "st, "), kStackRegs[rm]);
  } else {
    Put(Put(p, kStackRegs[rm]), ", st");
  }
  return index + 1;
}

int32_t WriteFpuEscapeAddr32(kesdrunState& app, int32_t index, int esc) {
  uint8_t modrm = Byte(app, index, 1);
  if ((modrm >> 6) == 3) return WriteFpuRegisterForm(app, index, esc, modrm);
  const char* mnemonic = kMemory[esc][(modrm >> 3) & 7];
  if (!mnemonic) {
    WriteText(app, "ESCXXX");
    return index + 6;
  }
  int32_t result = DecodeFpuMemAddr32(app, index);
  Put(app.instructionText, app.rmOperandText);
  JoinMnemonic(app, mnemonic);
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

// A body with 16-bit addressing: the register form, or every reg field's
// memory mnemonic with the escape's size word and the operand.
int32_t Body16(kesdrunState& app, int32_t index, int esc) {
  uint8_t modrm = Byte(app, index, 1);
  if ((modrm >> 6) == 3) return WriteFpuRegisterForm(app, index, esc, modrm);
  char operand[kOperandTextSize];
  int n;
  PutMem16(app, operand, index, modrm, kBody16Size[esc], &n);
  PutLimited(Put(app.instructionText, kBody16[esc][(modrm >> 3) & 7]), operand, kOperandLimit);
  return index + 1 + n;
}

int32_t DataByte(kesdrunState& app, int32_t index, const char* text) {
  WriteText(app, text);
  return index;
}

}  // namespace

int32_t FormatOpD8Addr16(kesdrunState& app, int32_t index) { return Body16(app, index, 0); }
int32_t FormatOpD9Addr16(kesdrunState& app, int32_t index) { return Body16(app, index, 1); }
int32_t FormatOpDAAddr16(kesdrunState& app, int32_t index) { return DataByte(app, index, "BYTE 0dah"); }
int32_t FormatOpDBAddr16(kesdrunState& app, int32_t index) { return DataByte(app, index, "BYTE 0dbh"); }
int32_t FormatOpDCAddr16(kesdrunState& app, int32_t index) { return DataByte(app, index, "BYTE 0dch"); }
int32_t FormatOpDDAddr16(kesdrunState& app, int32_t index) { return DataByte(app, index, "BYTE 0ddh"); }
int32_t FormatOpDEAddr16(kesdrunState& app, int32_t index) { return DataByte(app, index, "BYTE 0deh"); }
int32_t FormatOpDFAddr16(kesdrunState& app, int32_t index) { return DataByte(app, index, "BYTE 0dfh"); }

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
