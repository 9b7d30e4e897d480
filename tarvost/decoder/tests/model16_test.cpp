// A second, independent description of the 16-bit pass's decoding, written
// as plain formatting over the bytes, set against the 16-bit dispatch table
// over a systematic set of encodings: every first byte and every 0Fh second
// byte, every ModR/M byte, SIB bytes under 67h, displacements and immediates
// at their sign edges, with and without 66h and 67h, with segment prefixes.
// Texts, lengths and the records the 16-bit pass reads afterwards (word
// operand, last word, branch target, jump mark, movzx source flags,
// reference flags, jump-table candidates) must agree.
//
// The model knows nothing of the handlers: it takes one byte string and the
// prefix state and says what the item is. TV_MODEL16_FULL=1 runs the whole
// set (several million items); by default a stride of it runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decoder.h"
#include "memory_host.h"

namespace {

const char* const R8[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
const char* const R16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char* const R32[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
// Codes 6 and 7 name no segment register. They still get a text, so a mov with such a reg field is
// printed with its full length and not refused.
const char* const SR[8] = {"es", "cs", "ss", "ds", "fs", "gs", "xx", "xx"};
const char* const ALU[8] = {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"};
// Code 6 repeats the shl of code 4, so C0 F0 05, with reg 6, is shl al, 05.
const char* const SHIFT[8] = {"rol", "ror", "rcl", "rcr", "shl", "shr", "shl", "sar"};
const char* const JCC8[16] = {"jo", "jno", "jb", "jnb", "je", "jne", "jbe", "ja",
                              "js", "jns", "jpe", "jpo", "jl", "jge", "jle", "jg"};
// The near forms after 0Fh spell three conditions differently from the short ones: code 10 is jp
// here and jpe in JCC8, 11 is jnp and jpo, 13 is jnl and jge. The two tables therefore can't be
// merged.
const char* const JCC16[16] = {"jo", "jno", "jb", "jnb", "je", "jne", "jbe", "ja",
                               "js", "jns", "jp", "jnp", "jl", "jnl", "jle", "jg"};

// digits is a minimum and not a limit: a value above FFFFh printed with 4 comes out longer, so
// code that needs exactly four digits cuts the value to 16 bits first.
std::string X(uint32_t v, int digits) {
  char s[16];
  std::snprintf(s, sizeof s, "%0*X", digits, v);
  return s;
}

// Prefix and pass state of one item.
struct In {
  const uint8_t* b;  // the opcode byte on, zeros after the item
  bool o32 = false, a32 = false;
  std::string seg;
  uint32_t addr = 0;  // offset of the opcode byte
  int curSeg = 1;
  int pass = 1;
  // The last value moved into bx before this item. It matters just for a jmp through
  // cs:[bx+disp8], where it is added to the displacement.
  uint16_t bx = 0;
};

// What the 16-bit pass finds after the item. -1: left as it was.
struct Out {
  std::string text;
  // Counted from the opcode byte, so the 66h, 67h and segment prefixes held in In are not part of
  // it.
  int len = 0;
  int hasWord = 0;
  int lastWord = -1;
  int target = -1;
  // The model gives an offset or -1. Real can also report -2, for several marks or for a mark
  // whose value is not 1, and that equals nothing the model says.
  int mark = -1;
  int byteSrc = 0, wordSrc = 0;
  int ref8 = 0, ref16 = 0, ref32 = 0;  // bits: 1 string, 2 menu, 4 dialog
  int indirectValue = 0, directAddress = 0, indirectBranch = 0;
  int bx = -1;
  int candidates = 0;  // 1: one jump-table candidate recorded
  int candidate = 0;
};

// One Model describes one item: the caller fills in, calls Run and reads o. What an item does not
// record keeps its default in o, and that default is itself compared. Positions count from the
// opcode byte, so the ModR/M byte is at 1 for one-byte opcodes and at 2 after 0Fh.
struct Model {
  In in;
  Out o;

  uint8_t B(int k) const { return in.b[k]; }
  uint16_t W(int k) const { return static_cast<uint16_t>(B(k) | B(k + 1) << 8); }
  // The high word is widened to unsigned before the shift, so a value of 8000h or more does not
  // run into the sign bit of an int.
  uint32_t D(int k) const { return W(k) | static_cast<uint32_t>(W(k + 2)) << 16; }
  const char* const* WR() const { return in.o32 ? R32 : R16; }
  std::string WSize() const { return in.o32 ? "dword ptr " : "word ptr "; }

  // Memory operand with 16-bit addressing, ModR/M byte at p; n gets the
  // displacement bytes. A disp16 (and the bare address) is the last word.
  std::string Mem16(int p, const std::string& size, int& n) {
    static const char* const base[8] = {"bx+si", "bx+di", "bp+si", "bp+di", "si", "di", "bp", "bx"};
    int mod = B(p) >> 6, rm = B(p) & 7;
    std::string s = size + in.seg + "[";
    // mod 0 with rm 6 is a bare address and not [bp]. A plain [bp] has to be coded as mod 1 with a
    // zero byte and prints as [bp+00].
    if (mod == 0 && rm == 6) {
      n = 2;
      o.lastWord = W(p + 1);
      return s + X(W(p + 1), 4) + "]";
    }
    s += base[rm];
    if (mod == 0) {
      n = 0;
      return s + "]";
    }
    if (mod == 1) {
      n = 1;
      int d = static_cast<int8_t>(B(p + 1));
      return s + (d < 0 ? "-" : "+") + X(std::abs(d), 2) + "]";
    }
    n = 2;
    o.lastWord = W(p + 1);
    // The word is read as signed for the text, while lastWord keeps it raw: F8 FF prints as -0008
    // and is recorded as FFF8.
    int d = static_cast<int16_t>(W(p + 1));
    return s + (d < 0 ? "-" : "+") + X(std::abs(d), 4) + "]";
  }

  // Memory operand with 32-bit addressing; n gets the SIB and displacement
  // bytes, bare is set for [disp32].
  std::string Mem32(int p, const std::string& size, int& n, bool& bare) {
    static const char* const scale[4] = {"", "2*", "4*", "8*"};
    int mod = B(p) >> 6, rm = B(p) & 7;
    std::string s = size + in.seg;
    bare = false;
    if (rm == 4) {
      uint8_t sib = B(p + 1);
      int idx = (sib >> 3) & 7, base = sib & 7;
      // Index 4 means no index, whatever the scale bits say. SIB 24h has base 4 and index 4 and
      // gives plain [esp].
      std::string index = idx == 4 ? "" : std::string(scale[sib >> 6]) + R32[idx];
      if (mod == 0) {
        // With mod 0 a base of 5 stands for no base and a four-byte address, hence n is 5: the SIB
        // byte and the address. SIB 85h followed by 00402000 gives [4*eax + 00402000]. bare stays
        // false here, even if there is no index either.
        if (base == 5) {
          n = 5;
          return s + "[" + (index.empty() ? "" : index + " + ") + X(D(p + 2), 8) + "]";
        }
        n = 1;
        return s + "[" + R32[base] + (index.empty() ? "" : " + " + index) + "]";
      }
      // Behind a SIB byte a zero displacement is left out and a nonzero one has blanks around its
      // sign. Without a SIB byte, further down, zero is printed as +00 and there are no blanks, so
      // the two paths can't share this code.
      std::string part;
      if (mod == 1) {
        n = 2;
        int d = static_cast<int8_t>(B(p + 2));
        if (d) part = (d < 0 ? " - " : " + ") + X(std::abs(d), 2);
      } else {
        n = 5;
        uint32_t d = D(p + 2);
        // The magnitude is formed by unsigned subtraction: FFFFFFF8h prints as 00000008 after the
        // minus sign. This is also defined for 80000000h, which comes out as itself.
        if (d) part = (d & 0x80000000u) ? " - " + X(0u - d, 8) : " + " + X(d, 8);
      }
      return s + "[" + R32[base] + (index.empty() ? "" : " + " + index) + part + "]";
    }
    // mod 0 with rm 5 is a four-byte address and not [ebp]. It is the one form that sets bare.
    if (mod == 0 && rm == 5) {
      n = 4;
      bare = true;
      return s + "[" + X(D(p + 1), 8) + "]";
    }
    if (mod == 0) {
      n = 0;
      return s + "[" + R32[rm] + "]";
    }
    if (mod == 1) {
      n = 1;
      int d = static_cast<int8_t>(B(p + 1));
      return s + "[" + R32[rm] + (d < 0 ? "-" : "+") + X(std::abs(d), 2) + "]";
    }
    n = 4;
    uint32_t d = D(p + 1);
    return s + "[" + R32[rm] + ((d & 0x80000000u) ? "-" + X(0u - d, 8) : "+" + X(d, 8)) + "]";
  }

  // One r/m operand with a size word: the register for mod 11, else the
  // memory form of the address size. A bare [disp32] raises the direct
  // address flag where the decoder is one that records it.
  std::string Rm(int p, const std::string& size, const char* const* regs, bool a32, int& n,
                 bool recordBare = false) {
    // A register operand drops the size word and the segment, takes no bytes after the ModR/M byte
    // and leaves the records in o alone.
    if ((B(p) >> 6) == 3) {
      n = 0;
      return regs[B(p) & 7];
    }
    if (!a32) return Mem16(p, size, n);
    bool bare;
    std::string s = Mem32(p, size, n, bare);
    // Fpu is the one caller that asks for this. For the others a bare address must leave
    // directAddress at 0.
    if (bare && recordBare) o.directAddress = 1;
    return s;
  }

  enum Kind { kByte, kWord, kSreg };

  // Two operands of the ModR/M byte at p: r/m and reg texts; returns the
  // bytes after the ModR/M byte.
  int Two(int p, Kind k, std::string& rm, std::string& reg) {
    // Beside a segment register the r/m operand is 16 bits wide whatever 66h says, so 66 8C D8 is
    // mov ax, ds.
    const char* const* rmRegs = k == kByte ? R8 : k == kSreg ? R16 : WR();
    const char* const* regRegs = k == kByte ? R8 : k == kSreg ? SR : WR();
    std::string size;
    if (k == kWord && !in.a32 && o.byteSrc) {
      rmRegs = R8;
      size = "byte ptr ";
    } else if (k == kWord && !in.a32 && o.wordSrc) {
      rmRegs = R16;
      size = "word ptr ";
    }
    int n;
    rm = Rm(p, size, rmRegs, in.a32, n);
    reg = regRegs[(B(p) >> 3) & 7];
    return n;
  }

  // "mnemonic op, op" from the ModR/M byte at p.
  void ModRm(int p, const char* mnemonic, Kind k, bool regFirst) {
    std::string rm, reg;
    int n = Two(p, k, rm, reg);
    o.text = std::string(mnemonic) + " " + (regFirst ? reg + ", " + rm : rm + ", " + reg);
    // p + 1 counts the bytes up to and including the ModR/M byte and n those of SIB and
    // displacement. The register form of 0F AF has p = 2 and n = 0 and so is 3 long. The sum is
    // also the index of the next byte, which shld and shrd use to find their count.
    o.len = p + 1 + n;
  }

  void Text(const std::string& text, int len) {
    o.text = text;
    o.len = len;
  }

  // The offset is cut to 16 bits here. Callers that must not wrap, such as the short jumps under
  // 66h, test the target against FFFFh before they call.
  void Mark(uint32_t target) { o.mark = static_cast<int>(target & 0xFFFF); }

  // Group opcodes: the body (16-bit addressing) or the 32-bit-addressing
  // path; `tail` follows the operand.
  void Group(const std::string& mnemonic, const std::string& size, const char* const* regs,
             const std::string& tail, int tailBytes) {
    int n;
    std::string rm = Rm(1, size, regs, in.a32, n);
    Text(mnemonic + " " + rm + tail, 2 + n + tailBytes);
  }

  // Bytes after the ModR/M byte at 1 (where an immediate starts), leaving
  // the records alone.
  int RmBytes() {
    int n;
    // Rm writes the last word into o while it measures. The copy undoes that, so the records come
    // from the one call in Group that also makes the text.
    Out save = o;
    Rm(1, "", R16, in.a32, n);
    o = save;
    return n;
  }

  // A segment override of a string source (or of xlat's table) follows the
  // mnemonic.
  std::string Source(const std::string& reg = "si") const {
    // Without an override nothing follows the mnemonic. With es: the text of lodsb is "lodsb
    // es:[si]", and under 67h "lodsb es:[esi]".
    if (in.seg.empty()) return "";
    return " " + in.seg + "[" + (in.a32 ? "e" : "") + reg + "]";
  }

  void Fpu(uint8_t op);
  void Page0F();
  void Run();
};

// The Pentium's x87 register forms, DAh's register forms in the escape
// notation and every other refused one as ESCXXX.
std::string FpuRegisterForm(int esc, int reg, int rm) {
  const std::string st = "st(" + std::to_string(rm) + ")";
  // D9 D0 to D9 FF by second byte.
  static const char* const d9[48] = {
      "fnop",  nullptr, nullptr,  nullptr,  nullptr,   nullptr,  nullptr,   nullptr,
      nullptr, nullptr, nullptr,  nullptr,  nullptr,   nullptr,  nullptr,   nullptr,
      "fchs",  "fabs",  nullptr,  nullptr,  "ftst",    "fxam",   nullptr,   nullptr,
      "fld1",  "fldl2t", "fldl2e", "fldpi", "fldlg2",  "fldln2", "fldz",    nullptr,
      "f2xm1", "fyl2x", "fptan",  "fpatan", "fxtract", "fprem1", "fdecstp", "fincstp",
      "fprem", "fyl2xp1", "fsqrt", "fsincos", "frndint", "fscale", "fsin",   "fcos"};
  static const char* const arith[8] = {"fadd", "fmul", "fcom", "fcomp", "fsub", "fsubr", "fdiv", "fdivr"};
  // In DCh and DEh the reversed forms change places against arith. With reg 4, D8 E1 is fsub st,
  // st(1), but DC E1 is fsubr st(1), st.
  static const char* const toSt[8] = {"fadd", "fmul", nullptr, nullptr, "fsubr", "fsub", "fdivr", "fdiv"};
  static const char* const pop[8] = {"faddp", "fmulp", nullptr, nullptr, "fsubrp", "fsubp", "fdivrp", "fdivp"};
  // Five names are given for eight slots. The rest are null, so rm 5 to 7 print as ESCXXX; store
  // below relies on the same filling for codes 6 and 7.
  static const char* const control[8] = {"fneni", "fndisi", "fnclex", "fninit", "fnsetpm"};
  static const char* const store[8] = {nullptr, nullptr, "fst", "fstp", "fucom", "fucomp"};
  switch (esc) {
    case 0: return std::string(arith[reg]) + " st, " + st;
    case 1:
      if (reg < 2) return std::string(reg ? "fxch" : "fld") + " st, " + st;
      // The table starts at reg 2 because fld and fxch took 0 and 1 above. D9 E8 is reg 5, rm 0,
      // so the index is (5 - 2) * 8 + 0 = 24, which is fld1.
      return d9[(reg - 2) * 8 + rm] ? d9[(reg - 2) * 8 + rm] : "ESCXXX";
    case 2:
      // The blank after the name is part of the text and is compared like the rest.
      if (reg == 5 && rm == 1) return "fucompp ";
      // The digit after the 1 is the reg field and the operand is a byte register: DA C1, with reg
      // 0 and rm 1, gives "esc 10, cl".
      return "esc 1" + std::to_string(reg) + ", " + R8[rm];
    case 3: return reg == 4 && control[rm] ? control[rm] : "ESCXXX";
    case 4: return toSt[reg] ? std::string(toSt[reg]) + " " + st + ", st" : "ESCXXX";
    case 5:
      if (reg == 0) return "ffree " + st;
      return store[reg] ? std::string(store[reg]) + " st, " + st : "ESCXXX";
    case 6:
      if (reg == 3) return rm == 1 ? "fcompp" : "ESCXXX";
      return pop[reg] ? std::string(pop[reg]) + " " + st + ", st" : "ESCXXX";
    default:
      if (reg == 0) return "ffreep " + st;
      return reg == 4 && rm == 0 ? "fnstsw ax" : "ESCXXX";
  }
}

void Model::Fpu(uint8_t op) {
  // Gives 0 to 7, the row of the memory table below and the case of the register forms.
  int esc = op - 0xD8;
  uint8_t m = B(1);
  int reg = (m >> 3) & 7;
  if ((m >> 6) == 3) return Text(FpuRegisterForm(esc, reg, m & 7), 2);
  // Memory forms, the same with either addressing; null = ESCXXX.
  static const char* const mem[8][8] = {
      {"fadd dword ptr ", "fmul dword ptr ", "fcom dword ptr ", "fcomp dword ptr ", "fsub dword ptr ",
       "fsubr dword ptr ", "fdiv dword ptr ", "fdivr dword ptr "},
      {"fld dword ptr ", nullptr, "fst dword ptr ", "fstp dword ptr ", "fldenv ", "fldcw word ptr ", "fnstenv ",
       "fnstcw word ptr "},
      {"fiadd dword ptr ", "fimul dword ptr ", "ficom dword ptr ", "ficomp dword ptr ", "fisub dword ptr ",
       "fisubr dword ptr ", "fidiv dword ptr ", "fidivr dword ptr "},
      {"fild dword ptr ", nullptr, "fist dword ptr ", "fistp dword ptr ", nullptr, "fld tbyte ptr ", nullptr,
       "fstp tbyte ptr "},
      {"fadd qword ptr ", "fmul qword ptr ", "fcom qword ptr ", "fcomp qword ptr ", "fsub qword ptr ",
       "fsubr qword ptr ", "fdiv qword ptr ", "fdivr qword ptr "},
      {"fld qword ptr ", nullptr, "fst qword ptr ", "fstp qword ptr ", "frstor ", nullptr, "fnsave ",
       "fnstsw word ptr "},
      {"fiadd word ptr ", "fimul word ptr ", "ficom word ptr ", "ficomp word ptr ", "fisub word ptr ",
       "fisubr word ptr ", "fidiv word ptr ", "fidivr word ptr "},
      {"fild word ptr ", nullptr, "fist word ptr ", "fistp word ptr ", "fbld tbyte ptr ", "fild qword ptr ",
       "fbstp tbyte ptr ", "fistp qword ptr "},
  };
  int n;
  std::string operand = Rm(1, "", R32, in.a32, n, true);
  // The table entries hold the size word, so Rm gets none. A refused form still decodes its
  // operand and counts its bytes: D9 0E 34 12 has reg 1, prints as ESCXXX [1234] and is 4 long.
  Text((mem[esc][reg] ? mem[esc][reg] : "ESCXXX ") + operand, 2 + n);
}

// Handles what follows 0Fh, with the second opcode byte at 1 and the ModR/M byte at 2. A form that
// is not accepted gives length 1, so that only the 0Fh becomes data and the second byte is decoded
// again as an opcode of its own.
void Model::Page0F() {
  uint8_t op2 = B(1);
  const int p = 2;  // the ModR/M byte
  auto fixed = [&](const char* text) { Text(text, 2); };
  // One r/m operand of the system forms: a register or a word in memory.
  auto system = [&](const std::string& front, const std::string& size, const char* const* regs) {
    int n;
    std::string rm = Rm(p, size, regs, in.a32, n);
    Text(front + rm, 3 + n);
  };
  if (op2 >= 0x80 && op2 <= 0x8F) {
    std::string mn = std::string(JCC16[op2 & 15]) + " ";
    if (!in.o32) {
      // The displacement counts from the end of the item, 4 bytes after the 0Fh, and the sum wraps
      // within 64K. At FFF0 with the word 1234 the target is FFF0 + 4 + 1234 = 11228, cut to 1228.
      uint32_t target = (in.addr + 4 + W(2)) & 0xFFFF;
      Mark(target);
      return Text(mn + X(target, 4), 4);
    }
    uint32_t target = in.addr + 6 + D(2);
    // With 32-bit operands just these three conditions leave a mark, and only if the target fits
    // in 16 bits. The other thirteen print the same way and mark nothing.
    if ((op2 == 0x81 || op2 == 0x82 || op2 == 0x84) && target <= 0xFFFF) Mark(target);
    return Text(mn + X(target, 8), 6);
  }
  if (op2 >= 0x90 && op2 <= 0x9F) {
    static const char* const set[16] = {"seto", "setno", "setb", "setnb", "sete", "setne", "setbe", "seta",
                                        "sets", "setns", "setp", "setnp", "setl", "setnl", "setle", "setg"};
    int n;
    std::string rm = Rm(p, "byte ptr ", R8, in.a32, n);
    return Text(std::string(set[op2 & 15]) + " " + rm, 3 + n);
  }
  if (op2 >= 0xC8 && op2 <= 0xCF) return Text(std::string("bswap ") + WR()[op2 & 7], 2);
  int reg = (B(p) >> 3) & 7;
  switch (op2) {
    case 0x00: {
      static const char* const names[8] = {"sldt", "str", "lldt", "ltr", "verr", "verw", nullptr, nullptr};
      if (!names[reg]) return Text("BYTE 0fh", 1);
      // sldt and str name a register of the operand size, the four others a 16-bit one. In memory
      // it is a word in each case.
      return system(std::string(names[reg]) + " ", "word ptr ", reg < 2 ? WR() : R16);
    }
    case 0x01: {
      // sgdt, sidt, lgdt, lidt and invlpg take memory only, with no size word.
      static const char* const names[8] = {"sgdt", "sidt", "lgdt", "lidt", "smsw", nullptr, "lmsw", "invlpg"};
      bool memoryOnly = reg < 4 || reg == 7;
      if (!names[reg] || (memoryOnly && (B(p) >> 6) == 3)) return Text("BYTE 0fh", 1);
      return system(std::string(names[reg]) + " ", memoryOnly ? "" : "word ptr ", reg == 4 ? WR() : R16);
    }
    case 0x02: return system(std::string("lar ") + WR()[reg] + ", ", "word ptr ", WR());
    case 0x03: return system(std::string("lsl ") + WR()[reg] + ", ", "word ptr ", WR());
    case 0x05: return fixed("loadall");
    case 0x06: return fixed("clts");
    case 0x08: return fixed("invd");
    case 0x09: return fixed("wbinvd");
    // For the control, debug and test registers the mod bits are not looked at and no displacement
    // is read. The length is 3 for any ModR/M byte, and the general register is a 32-bit one
    // without 66h too.
    case 0x20: return Text(std::string("mov ") + R32[B(p) & 7] + ", cr" + X(reg, 1), 3);
    case 0x21: return Text(std::string("mov ") + R32[B(p) & 7] + ", dr" + X(reg, 1), 3);
    case 0x22: return Text("mov cr" + X(reg, 1) + ", " + R32[B(p) & 7], 3);
    case 0x23: return Text("mov dr" + X(reg, 1) + ", " + R32[B(p) & 7], 3);
    case 0x24: return Text(std::string("mov ") + R32[B(p) & 7] + ", tr" + X(reg, 1), 3);
    case 0x26: return Text("mov tr" + X(reg, 1) + ", " + R32[B(p) & 7], 3);
    case 0x30: return fixed("wrmsr");
    case 0x31: return fixed("rdtsc");
    case 0x32: return fixed("rdmsr");
    case 0xA0: return fixed("push fs");
    case 0xA1: return fixed("pop fs");
    case 0xA2: return fixed("cpuid");
    case 0xBA: {
      static const char* const names[8] = {nullptr, nullptr, nullptr, nullptr, "bt", "bts", "btr", "btc"};
      if (!names[reg]) return Text("BYTE 0fh", 1);
      int n;
      std::string rm = Rm(p, WSize(), WR(), in.a32, n);
      // The bit number stands after the displacement, at 3 + n. In 0F BA E0 05 the reg field is 4
      // and n is 0, so the text is bt ax, 05 and the length 4.
      return Text(std::string(names[reg]) + " " + rm + ", " + X(B(3 + n), 2), 4 + n);
    }
    case 0xC7: {
      if (reg != 1 || (B(p) >> 6) == 3) return Text("BYTE 0fh", 1);
      return system("cmpxchg8b ", "qword ptr ", R32);
    }
    case 0xA3: return ModRm(p, "bt", kWord, false);
    case 0xA4: case 0xAC: case 0xA5: case 0xAD:
      // r/m, reg and the count: an immediate byte or cl.
      ModRm(p, op2 & 8 ? "shrd" : "shld", kWord, false);
      if (op2 & 1) {
        o.text += ", cl";
        return;
      }
      // ModRm left o.len at the first byte after the operand, which is the count. It has to be
      // read before the length is raised to include it.
      o.text += ", " + X(B(o.len), 2);
      ++o.len;
      return;
    case 0xA8: return fixed("push gs");
    case 0xA9: return fixed("pop gs");
    case 0xAA: return fixed("rsm");
    case 0xAB: return ModRm(p, "bts", kWord, false);
    case 0xAF: return ModRm(p, "imul", kWord, true);
    case 0xB0: return ModRm(p, "cmpxchg", kByte, false);
    case 0xB1: return ModRm(p, "cmpxchg", kWord, false);
    case 0xB2: return ModRm(p, "lss", kWord, true);
    case 0xB3: return ModRm(p, "btr", kWord, false);
    case 0xB4: return ModRm(p, "lfs", kWord, true);
    case 0xB5: return ModRm(p, "lgs", kWord, true);
    case 0xB6: case 0xB7: case 0xBE: case 0xBF: {
      // movzx and movsx: a byte or word source; with 16-bit addressing
      // movzx tells the pass's decoder so through its source flags.
      const bool byteSource = !(op2 & 1);
      // The condition chooses which of the two flags is assigned. movsx and the forms with 32-bit
      // addressing set neither, and both must then still read 0 after the real decoder.
      if (op2 <= 0xB7 && !in.a32) (byteSource ? o.byteSrc : o.wordSrc) = 1;
      int n;
      std::string rm = Rm(p, byteSource ? "byte ptr " : "word ptr ", byteSource ? R8 : R16, in.a32, n);
      return Text(std::string(op2 <= 0xB7 ? "movzx " : "movsx ") + WR()[reg] + ", " + rm, 3 + n);
    }
    case 0xBB: return ModRm(p, "btc", kWord, false);
    case 0xBC: return ModRm(p, "bsf", kWord, true);
    case 0xBD: return ModRm(p, "bsr", kWord, true);
    case 0xC0: return ModRm(p, "xadd", kByte, false);
    case 0xC1: return ModRm(p, "xadd", kWord, false);
    default: return Text("BYTE 0fh", 1);
  }
}

// The ranges are tested before the switch, and each returns. Below 40h the rows of eight are split
// by their low three bits: 0 to 3 are ModR/M forms, 4 and 5 take al, ax or eax with an immediate,
// and 6 and 7 fall through to the switch, where push es or daa are found.
void Model::Run() {
  uint8_t op = B(0);
  const bool w = !in.o32;  // 16-bit operands
  const int reg = (B(1) >> 3) & 7;
  // Bit 0 chooses word over byte and bit 1 puts the register operand first. 2Bh is row 5 with low
  // bits 3, so it is sub with word operands and the register in front.
  if (op < 0x40 && (op & 7) < 4) return ModRm(1, ALU[op >> 3], (op & 1) ? kWord : kByte, (op & 2) != 0);
  if (op < 0x40 && (op & 7) == 4) return Text(std::string(ALU[op >> 3]) + " al, " + X(B(1), 2), 2);
  if ((op < 0x40 && (op & 7) == 5) || op == 0xA9) {
    std::string mn = op == 0xA9 ? "test" : ALU[op >> 3];
    // Of the accumulator forms with an immediate only cmp counts as a reference, and as menu and
    // dialog (2 + 4), not as string.
    if (op == 0x3D) {
      if (w) o.ref16 = 6;
      else o.ref32 = 6;
    }
    if (!w) return Text(mn + " eax, " + X(D(1), 8), 5);
    o.lastWord = W(1);
    o.hasWord = 1;
    return Text(mn + " ax, " + X(W(1), 4), 3);
  }
  if (op >= 0x40 && op < 0x60) {
    static const char* const names[4] = {"inc ", "dec ", "push ", "pop "};
    return Text(names[(op - 0x40) >> 3] + std::string(w ? R16[op & 7] : R32[op & 7]), 1);
  }
  if (op >= 0x70 && op < 0x80) {
    // Under 66h the target keeps its 32 bits, marked within the segment.
    uint32_t target = in.addr + 2 + static_cast<int8_t>(B(1));
    if (!w) {
      // A target above FFFFh is printed in full but leaves no mark. At 100F8 with the byte 34 it
      // is 100F8 + 2 + 34 = 1012E; without 66h the same bytes print and mark 012E.
      if (target <= 0xFFFF) Mark(target);
      return Text(std::string(JCC8[op & 15]) + " " + X(target, 8), 2);
    }
    Mark(target);
    return Text(std::string(JCC8[op & 15]) + " " + X(target & 0xFFFF, 4), 2);
  }
  // These texts have no blank after the comma, unlike the ModR/M forms of xchg. 90h is left out of
  // the range because it prints as nop.
  if (op >= 0x91 && op <= 0x97) return Text(std::string("xchg ") + (w ? "ax," : "eax,") + WR()[op & 7], 1);
  if (op >= 0xB0 && op <= 0xB7) return Text(std::string("mov ") + R8[op & 7] + ", " + X(B(1), 2), 2);
  if (op >= 0xB8 && op <= 0xBF) {
    if (!w) {
      o.ref32 = 7;
      return Text(std::string("mov ") + R32[op & 7] + ", " + X(D(1), 8), 5);
    }
    o.ref16 = 7;
    o.lastWord = W(1);
    o.hasWord = 1;
    // The decoder keeps this value for a later jmp through cs:[bx+disp8]. The 32-bit form above
    // returns earlier and so leaves it alone.
    if (op == 0xBB) o.bx = W(1);
    return Text(std::string("mov ") + R16[op & 7] + ", " + X(W(1), 4), 3);
  }
  if (op >= 0xD8 && op <= 0xDF) return Fpu(op);
  int n;
  switch (op) {
    case 0x06: return Text("push es", 1);
    case 0x07: return Text("pop es", 1);
    case 0x0E: return Text("push cs", 1);
    case 0x0F: return Page0F();
    case 0x16: return Text("push ss", 1);
    case 0x17: return Text("pop ss", 1);
    case 0x1E: return Text("push ds", 1);
    case 0x1F: return Text("pop ds", 1);
    case 0x27: return Text("daa", 1);
    case 0x2F: return Text("das", 1);
    case 0x37: return Text("aaa", 1);
    case 0x3F: return Text("aas", 1);
    case 0x60: return Text(w ? "pusha" : "pushad", 1);
    case 0x61: return Text(w ? "popa" : "popad", 1);
    case 0x62: {
      std::string rm = Rm(1, w ? "dword ptr " : "qword ptr ", WR(), in.a32, n);
      return Text(std::string("bound ") + WR()[reg] + ", " + rm, 2 + n);
    }
    case 0x63: {
      std::string rm = Rm(1, "word ptr ", R16, in.a32, n);
      return Text("arpl " + rm + ", " + R16[reg], 2 + n);
    }
    case 0x68:
      if (!w) {
        o.ref32 = 7;
        return Text("push " + X(D(1), 8), 5);
      }
      o.ref16 = 7;
      o.lastWord = W(1);
      o.hasWord = 1;
      return Text("push " + X(W(1), 4), 3);
    case 0x6A: {
      o.ref8 = 7;
      // The byte is sign-extended to the operand size, so 6A F8 prints as push FFF8 and under 66h
      // as push FFFFFFF8. The length is 2 in both cases.
      int32_t v = static_cast<int8_t>(B(1));
      return Text("push " + (w ? X(static_cast<uint16_t>(v), 4) : X(static_cast<uint32_t>(v), 8)), 2);
    }
    case 0x69: case 0x6B: {
      std::string rm, r;
      // The operand has to come first because its length tells where the immediate starts. In 69
      // 06 34 12 78 56 n is 2, the immediate is the word at 4, and the text is imul ax, [1234],
      // 5678 with length 6.
      n = Two(1, kWord, rm, r);
      std::string imm;
      int immBytes;
      if (op == 0x69) {
        imm = w ? X(W(2 + n), 4) : X(D(2 + n), 8);
        immBytes = w ? 2 : 4;
      } else {
        int32_t v = static_cast<int8_t>(B(2 + n));
        imm = w ? X(static_cast<uint16_t>(v), 4) : X(static_cast<uint32_t>(v), 8);
        immBytes = 1;
      }
      return Text("imul " + r + ", " + rm + ", " + imm, 2 + n + immBytes);
    }
    case 0x6C: return Text("insb", 1);
    case 0x6D: return Text(w ? "insw" : "inswd", 1);
    case 0x6E: return Text("outsb" + Source(), 1);
    case 0x6F: return Text((w ? "outsw" : "outsd") + Source(), 1);
    case 0x80: case 0x82: {
      // Group 1 with a byte immediate: the shared handler.
      std::string rm = Rm(1, "byte ptr ", R8, in.a32, n);
      return Text(std::string(ALU[reg]) + " " + rm + ", " + X(B(2 + n), 2), 3 + n);
    }
    case 0x81: {
      std::string rm = Rm(1, WSize(), WR(), in.a32, n);
      if (w) return Text(std::string(ALU[reg]) + " " + rm + ", " + X(W(2 + n), 4), 4 + n);
      return Text(std::string(ALU[reg]) + " " + rm + ", " + X(D(2 + n), 8), 6 + n);
    }
    case 0x83: {
      std::string rm = Rm(1, WSize(), WR(), in.a32, n);
      int32_t v = static_cast<int8_t>(B(2 + n));
      return Text(std::string(ALU[reg]) + " " + rm + ", " +
                      (w ? X(static_cast<uint16_t>(v), 4) : X(static_cast<uint32_t>(v), 8)),
                  3 + n);
    }
    case 0x84: return ModRm(1, "test", kByte, false);
    case 0x85: return ModRm(1, "test", kWord, false);
    case 0x86: return ModRm(1, "xchg", kByte, false);
    case 0x87: return ModRm(1, "xchg", kWord, false);
    case 0x88: return ModRm(1, "mov", kByte, false);
    case 0x89: return ModRm(1, "mov", kWord, false);
    case 0x8A: return ModRm(1, "mov", kByte, true);
    case 0x8B: return ModRm(1, "mov", kWord, true);
    case 0x8C: return ModRm(1, "mov", kSreg, false);
    case 0x8D: return ModRm(1, "lea", kWord, true);
    case 0x8E: return ModRm(1, "mov", kSreg, true);
    case 0x8F: return Group("pop", WSize(), WR(), "", 0);
    case 0x90: return Text("nop", 1);
    case 0x98: return Text(w ? "cbw" : "cwde", 1);
    case 0x99: return Text(w ? "cwd" : "cdq", 1);
    case 0x9A:
      if (!w) return Text("call " + X(W(5), 4) + ":" + X(D(1), 8), 7);
      o.lastWord = W(1);
      o.hasWord = 1;
      // The offset comes first in the bytes and the selector second, but the text turns them
      // round. A target is marked only when the selector is one above the current segment number:
      // with curSeg 1, the bytes 9A 34 12 02 00 print as call 0002:1234 and mark 1234.
      if (W(3) == in.curSeg + 1) Mark(W(1));
      return Text("call " + X(W(3), 4) + ":" + X(W(1), 4), 5);
    case 0x9B: return Text("wait", 1);
    case 0x9C: return Text(w ? "pushf" : "pushfd", 1);
    case 0x9D: return Text(w ? "popf" : "popfd", 1);
    case 0x9E: return Text("sahf", 1);
    case 0x9F: return Text("lahf", 1);
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: {
      // The address size fixes the width of the address and with it the length, 3 or 5, while the
      // operand size picks ax or eax. So 66h alone changes the register but not the number of
      // bytes.
      std::string moffs = in.seg + "[" + (in.a32 ? X(D(1), 8) : X(W(1), 4)) + "]";
      // Of the four forms only the load into ax or eax raises this flag, and not for an address of
      // zero.
      if (in.a32 && op == 0xA1 && D(1) != 0) o.indirectValue = 1;
      if (!in.a32) o.lastWord = W(1);
      std::string acc = op == 0xA0 || op == 0xA2 ? "al" : w ? "ax" : "eax";
      int len = in.a32 ? 5 : 3;
      if (op <= 0xA1) return Text("mov " + acc + ", " + moffs, len);
      return Text("mov " + moffs + ", " + acc, len);
    }
    case 0xA4: return Text("movsb" + Source(), 1);
    case 0xA5: return Text((w ? "movsw" : "movsd") + Source(), 1);
    case 0xA6: return Text("cmpsb" + Source(), 1);
    case 0xA7: return Text((w ? "cmpsw" : "cmpsd") + Source(), 1);
    case 0xA8: return Text("test al, " + X(B(1), 2), 2);
    case 0xAA: return Text("stosb", 1);
    case 0xAB: return Text(w ? "stosw" : "stosd", 1);
    case 0xAC: return Text("lodsb" + Source(), 1);
    case 0xAD: return Text((w ? "lodsw" : "lodsd") + Source(), 1);
    case 0xAE: return Text("scasb", 1);
    case 0xAF: return Text(w ? "scasw" : "scasd", 1);
    case 0xC0: case 0xC1: {
      bool word = op == 0xC1;
      std::string rm = Rm(1, word ? WSize() : "byte ptr ", word ? WR() : R8, in.a32, n);
      return Text(std::string(SHIFT[reg]) + " " + rm + ", " + X(B(2 + n), 2), 3 + n);
    }
    // The word is recorded as the last one read, but hasWord stays 0. The returns and enter differ
    // in this from push and mov with a word immediate.
    case 0xC2: o.lastWord = W(1); return Text("ret " + X(W(1), 4), 3);
    case 0xC3: return Text("ret", 1);
    case 0xC4: return ModRm(1, "les", kWord, true);
    case 0xC5: return ModRm(1, "lds", kWord, true);
    case 0xC6: {
      std::string rm = Rm(1, "byte ptr ", R8, in.a32, n);
      return Text("mov " + rm + ", " + X(B(2 + n), 2), 3 + n);
    }
    case 0xC7: {
      // Set for the register form as well, and under 66h too; the address size alone decides.
      if (!in.a32) o.hasWord = 1;
      std::string rm = Rm(1, WSize(), WR(), in.a32, n);
      if (w) return Text("mov " + rm + ", " + X(W(2 + n), 4), 4 + n);
      return Text("mov " + rm + ", " + X(D(2 + n), 8), 6 + n);
    }
    case 0xC8:
      o.lastWord = W(1);
      return Text("enter " + X(W(1), 4) + ", " + X(B(3), 2), 4);
    case 0xC9: return Text("leave", 1);
    case 0xCA: o.lastWord = W(1); return Text("retf " + X(W(1), 4), 3);
    case 0xCB: return Text("retf", 1);
    case 0xCC: return Text("int 03", 1);
    case 0xCD: return Text("int " + X(B(1), 2), 2);
    case 0xCE: return Text("into", 1);
    case 0xCF: return Text("iret", 1);
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: {
      bool word = op & 1, cl = op & 2;
      // The bodies write the count as "01" and "cl " (with its blank), the
      // 32-bit-addressing path as "1" and "cl".
      std::string count = in.a32 ? (cl ? ", cl" : ", 1") : (cl ? ", cl " : ", 01");
      return Group(SHIFT[reg], word ? WSize() : "byte ptr ", word ? WR() : R8, count, 0);
    }
    // 0Ah is the usual base of the decimal adjustment and is left out of the text. The length is 2
    // either way.
    case 0xD4: return Text(B(1) == 0x0A ? "aam" : "aam " + X(B(1), 2), 2);
    case 0xD5: return Text(B(1) == 0x0A ? "aad" : "aad " + X(B(1), 2), 2);
    case 0xD6: return Text("setalc", 1);
    case 0xD7: return Text("xlat" + Source("bx"), 1);
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xEB: {
      static const char* const names[4] = {"loopnz ", "loopz ", "loop ", "jcxz "};
      uint32_t target = in.addr + 2 + static_cast<int8_t>(B(1));
      if (w) target &= 0xFFFF;
      // The address size chooses between cx and ecx as the counter, hence the other name under
      // 67h. The number of digits still follows the operand size.
      if (op == 0xE3 && in.a32) return Text("jecxz " + X(target, w ? 4 : 8), 2);
      // Of these five opcodes just the short jmp with 16-bit operands leaves records. The loops
      // and jcxz print their target and mark nothing.
      if (op == 0xEB && w) {
        o.hasWord = 1;
        Mark(target);
      }
      return Text((op == 0xEB ? "jmp " : names[op & 3]) + X(target, w ? 4 : 8), 2);
    }
    case 0xE4: return Text("in al, " + X(B(1), 2), 2);
    case 0xE5: return Text(std::string("in ") + (w ? "ax, " : "eax, ") + X(B(1), 2), 2);
    case 0xE6: return Text("out " + X(B(1), 2) + ", al", 2);
    case 0xE7: return Text("out " + X(B(1), 2) + (w ? ", ax" : ", eax"), 2);
    case 0xE8: case 0xE9: {
      std::string mn = op == 0xE8 ? "call " : "jmp ";
      if (!w) {
        return Text(mn + X(in.addr + 5 + D(1), 8), 5);
      }
      // The displacement counts from the end of the three-byte item: at 1000 with the word 1234
      // the target is 1000 + 3 + 1234 = 2237. lastWord keeps the displacement, target and mark the
      // sum.
      uint32_t target = (in.addr + 3 + W(1)) & 0xFFFF;
      o.lastWord = W(1);
      o.target = static_cast<int>(target);
      o.hasWord = 1;
      Mark(target);
      return Text(mn + X(target, 4), 3);
    }
    case 0xEA:
      if (!w) return Text("jmp " + X(W(5), 4) + ":" + X(D(1), 8), 7);
      o.lastWord = W(1);
      o.hasWord = 1;
      if (W(3) == in.curSeg + 1) Mark(W(1));
      return Text("jmp " + X(W(3), 4) + ":" + X(W(1), 4), 5);
    case 0xEC: return Text("in al, dx", 1);
    case 0xED: return Text(w ? "in ax, dx" : "in eax, dx", 1);
    case 0xEE: return Text("out dx, al", 1);
    case 0xEF: return Text(w ? "out dx, ax" : "out dx, eax", 1);
    // lock and the repeat prefixes are items of one byte, and the instruction after them is
    // decoded on its own.
    case 0xF0: return Text("lock", 1);
    case 0xF1: return Text("BYTE 0f1h", 1);
    case 0xF2: return Text("repnz", 1);
    case 0xF3: return Text("repz", 1);
    case 0xF4: return Text("hlt", 1);
    case 0xF5: return Text("cmc", 1);
    case 0xF6: case 0xF7: {
      static const char* const names[8] = {"test", "test", "not", "neg", "mul", "imul", "div", "idiv"};
      bool word = op == 0xF7;
      std::string size = !word ? "byte ptr " : WSize();
      const char* const* regs = !word ? R8 : WR();
      bool wordImm = w;
      std::string tail;
      int tailBytes = 0;
      if (reg <= 1) {
        // The tail has to be ready before Group formats the operand, so the operand is measured
        // first. In F7 06 34 12 78 56 RmBytes gives 2, which puts the immediate 5678 at 4.
        int k = 2 + RmBytes();
        tail = ", " + (!word ? X(B(k), 2) : wordImm ? X(W(k), 4) : X(D(k), 8));
        tailBytes = !word ? 1 : wordImm ? 2 : 4;
      }
      return Group(names[reg], size, regs, tail, tailBytes);
    }
    case 0xF8: return Text("clc", 1);
    case 0xF9: return Text("stc", 1);
    case 0xFA: return Text("cli", 1);
    case 0xFB: return Text("sti", 1);
    case 0xFC: return Text("cld", 1);
    case 0xFD: return Text("std", 1);
    case 0xFE: {
      static const char* const names[8] = {"inc", "dec", nullptr, nullptr, nullptr, nullptr, "push", nullptr};
      if (!names[reg]) return Text("BYTE 0feh", 1);
      return Group(names[reg], "byte ptr ", R8, "", 0);
    }
    case 0xFF: {
      static const char* const names[8] = {"inc", "dec", "call", "call far", "jmp", "jmp far", "push", nullptr};
      if (!names[reg]) return Text("BYTE 0ffh", 1);
      // call far and jmp far take a far pointer: offset and selector.
      std::string size = reg == 3 || reg == 5 ? (w ? "dword ptr " : "fword ptr ") : WSize();
      // With 32-bit addressing near call and jmp raise the branch flag and no candidate is looked
      // for. With 16-bit addressing, below, it is the other way round.
      if (in.a32) {
        if (reg == 2 || reg == 4) o.indirectBranch = 1;
        return Group(names[reg], size, WR(), "", 0);
      }
      Group(names[reg], size, WR(), "", 0);
      int mod = B(1) >> 6;
      if (in.pass == 0 && in.seg == "cs:" && (B(1) & 7) == 7 && (mod == 1 || mod == 2) && reg == 4) {
        // The displacement byte is added without its sign and the sum is cut to 16 bits: F8 with
        // bx 0200 gives 02F8. A displacement word counts alone. A zero result is not recorded.
        uint16_t candidate = mod == 1 ? static_cast<uint16_t>(B(2) + in.bx) : W(2);
        if (candidate) {
          o.candidates = 1;
          o.candidate = candidate;
        }
      }
      return;
    }
    // Only the segment override bytes and 66h and 67h end up here. The test never passes them as a
    // first byte, because their effect is given in In.
    default: return Text("?", 0);
  }
}

// --- The comparison

struct Encoding {
  std::vector<uint8_t> bytes;  // the opcode byte on
  // Holds the prefix and pass state. Compare fills in the byte pointer of its own copy, once the
  // padded bytes exist.
  In in;
};

std::string Describe(const Encoding& e) {
  std::string s;
  if (e.in.o32) s += "66 ";
  if (e.in.a32) s += "67 ";
  if (!e.in.seg.empty()) s += e.in.seg + " ";
  for (size_t i = 0; i < e.bytes.size(); ++i) s += X(e.bytes[i], 2) + " ";
  s += "at " + X(e.in.addr, 4);
  if (e.in.pass == 0) s += " pass 0, bx " + X(e.in.bx, 4);
  return s;
}

class Model16 : public ::testing::Test {
 protected:
  // Declared before app, which is built with a reference to it. Members are destroyed in reverse
  // order, so the host outlives the state.
  MemoryHost host;
  std::unique_ptr<kesdrunState> app = std::make_unique<kesdrunState>(host);
  std::vector<uint8_t> zeros = std::vector<uint8_t>(kJumpMarkMemorySize, 0);
  long compared = 0;
  // Goes on counting after the 60 reports that are printed at most, so the check at the end of the
  // test sees the full number.
  int differences = 0;

  void SetUp() override {
    app->jumpMarkMemory = static_cast<uint8_t*>(host.Allocate(kJumpMarkMemorySize));
    app->engineMode = 0;
    app->currentSegment = 1;
  }

  // The item through the 16-bit dispatch table, in a buffer of the item's
  // bytes and the loader's zero slack. `expectedMark` is the one offset of
  // the mark memory looked at; -2 scans all of it (slow). The two word
  // records start at `untouched`, which reads back as -1.
  Out Real(const Encoding& e, int expectedMark, uint16_t untouched = 0xA5A5) {
    kesdrunState& a = *app;
    // Each item gets a fresh buffer, sized to its own bytes and the slack, so nothing of the item
    // before it can be read.
    FreeHostBuffer(a, a.codeBuffer);
    a.codeBufferSize = static_cast<uint32_t>(e.bytes.size()) + kCodeBufferSlack;
    a.codeBuffer = static_cast<uint8_t*>(host.Allocate(a.codeBufferSize));
    std::memset(a.codeBuffer, 0, a.codeBufferSize);
    std::memcpy(a.codeBuffer, e.bytes.data(), e.bytes.size());
    a.segmentBufferOffset = 0;
    // The prefix bytes are not in the buffer. Their effect is set here, as if they had just been
    // read, and the opcode stands at index 0.
    a.operandSizePrefix = e.in.o32;
    a.addressSizePrefix = e.in.a32;
    std::strcpy(a.segmentOverrideText, e.in.seg.c_str());
    a.segmentPrefixTaken = !e.in.seg.empty();
    a.instructionAddress = e.in.addr;
    a.passNumber = e.in.pass;
    a.lastBxValue = e.in.bx;
    a.currentSegment = e.in.curSeg;
    // The records are cleared for each item, because a handler writes only what it has to record.
    // A flag left from the item before would look like one raised by this one.
    a.hasWordOperand = 0;
    a.lastWordOperand = untouched;
    a.branchTargetWord = untouched;
    a.byteSourceFlag = a.wordSourceFlag = 0;
    a.stringRefImm8 = a.menuRefImm8 = a.dialogRefImm8 = 0;
    a.stringRefImm16 = a.menuRefImm16 = a.dialogRefImm16 = 0;
    a.stringRefImm32 = a.menuRefImm32 = a.dialogRefImm32 = 0;
    a.pendingMenuRefImm = a.pendingDialogRefImm = 0;
    a.indirectValueFlag = a.directAddressFlag = a.indirectBranchFlag = a.directBranchFlag = 0;
    a.jumpTableState = 0;
    a.jumpTableCandidateCount16 = 0;
    a.jumpTableCandidates16[0] = 0;
    a.jumpTableCandidateState16[0] = 0;
    uint8_t op = e.bytes[0];
    a.opcodeByte = op;
    int32_t last = Use16DispatchTable()[op](a, op, 0);

    Out r;
    r.text = a.instructionText;
    // The handler returns the index of the last byte it used, so the length is one more.
    r.len = last + 1;
    r.hasWord = a.hasWordOperand;
    r.lastWord = a.lastWordOperand == untouched ? -1 : a.lastWordOperand;
    r.target = a.branchTargetWord == untouched ? -1 : a.branchTargetWord;
    if (expectedMark >= 0) {
      if (a.jumpMarkMemory[expectedMark] == 1) r.mark = expectedMark;
      // The expected mark is taken away once it is seen. What is left in the memory after a batch
      // is then a mark nobody expected, which is what Flush looks for.
      a.jumpMarkMemory[expectedMark] = 0;
    } else if (expectedMark == -2) {
      for (uint32_t i = 0; i < kJumpMarkMemorySize; ++i) {
        if (!a.jumpMarkMemory[i]) continue;
        // The first mark with value 1 gives its offset. A second mark or another value turns the
        // result into -2, and it stays -2 from then on.
        r.mark = r.mark == -1 && a.jumpMarkMemory[i] == 1 ? static_cast<int>(i) : -2;
        a.jumpMarkMemory[i] = 0;
      }
    }
    r.byteSrc = a.byteSourceFlag;
    r.wordSrc = a.wordSourceFlag;
    r.ref8 = a.stringRefImm8 | a.menuRefImm8 << 1 | a.dialogRefImm8 << 2;
    r.ref16 = a.stringRefImm16 | a.menuRefImm16 << 1 | a.dialogRefImm16 << 2;
    // The pending flags take the bits 8 and 16, which the model never sets. One that is left
    // standing therefore shows up as a difference in ref32.
    r.ref32 = a.stringRefImm32 | a.menuRefImm32 << 1 | a.dialogRefImm32 << 2 | a.pendingMenuRefImm << 3 |
              a.pendingDialogRefImm << 4;
    r.indirectValue = a.indirectValueFlag;
    r.directAddress = a.directAddressFlag;
    // The model expects 0 or 1 here. A direct branch flag or a jump table state adds 2 or more, so
    // either one is reported through this one field.
    r.indirectBranch = a.indirectBranchFlag | a.directBranchFlag << 1 | a.jumpTableState << 2;
    r.bx = a.lastBxValue == e.in.bx ? -1 : a.lastBxValue;
    r.candidates = a.jumpTableCandidateCount16;
    r.candidate = a.jumpTableCandidates16[0];
    // A candidate stored with the wrong state becomes -1, which the model never gives, so the
    // state needs no field of its own.
    if (r.candidates == 1 && a.jumpTableCandidateState16[0] != 12) r.candidates = -1;
    return r;
  }

  // Marks other than the expected one stay in the mark memory; it is
  // scanned after every batch, and a batch that left one is run again with
  // whole scans to name the item.
  std::vector<Encoding> batch;

  void Add(const Encoding& e) {
    batch.push_back(e);
    // The item is compared at once. Its copy in the batch is needed only if the batch turns out to
    // have left a stray mark.
    Compare(e, false);
    if (batch.size() == 256) Flush();
  }

  void Flush() {
    if (std::memcmp(app->jumpMarkMemory, zeros.data(), kJumpMarkMemorySize) != 0) {
      // The memory has to be zero before the second round, or the first item run again would be
      // blamed for every mark left by the batch.
      std::memset(app->jumpMarkMemory, 0, kJumpMarkMemorySize);
      for (const Encoding& e : batch) Compare(e, true);
    }
    batch.clear();
  }

  void Compare(const Encoding& e, bool scanMarks) {
    std::vector<uint8_t> padded = e.bytes;
    // Short items are read past their end by the model, for a displacement or an immediate. The
    // zeros match the slack that Real puts behind the item.
    padded.resize(padded.size() + 32, 0);
    Model m;
    m.in = e.in;
    m.in.b = padded.data();
    m.Run();
    Out want = m.o;
    // Real can't tell a write of the same value from no write and gives -1 for both. The model's
    // value is brought to the same form.
    if (want.bx == e.in.bx) want.bx = -1;
    Out got = Real(e, scanMarks ? -2 : want.mark);
    // A word that happens to be A5A5 reads back as untouched. The second run uses 5A5A as its
    // filler, so the written value shows; the other fields keep the results of the first run.
    if (want.lastWord == 0xA5A5 || want.target == 0xA5A5) {
      Out again = Real(e, scanMarks ? -2 : want.mark, 0x5A5A);
      got.lastWord = again.lastWord;
      got.target = again.target;
    }
    if (scanMarks) {
      // In this mode only the mark is judged, since the other fields were compared when the item
      // was added.
      if (got.mark != want.mark && ++differences <= 60)
        ADD_FAILURE() << Describe(e) << ": mark: " << got.mark << " vs " << want.mark;
      return;
    }
    ++compared;
#define FIELD(f) \
  if (got.f != want.f) diff += std::string(" " #f ": ") + std::to_string(got.f) + " vs " + std::to_string(want.f);
    std::string diff;
    if (got.text != want.text) diff += " text: \"" + got.text + "\" vs \"" + want.text + "\"";
    FIELD(len) FIELD(hasWord) FIELD(lastWord) FIELD(target) FIELD(mark) FIELD(byteSrc) FIELD(wordSrc)
    FIELD(ref8) FIELD(ref16) FIELD(ref32) FIELD(indirectValue) FIELD(directAddress) FIELD(indirectBranch)
    FIELD(bx) FIELD(candidates) FIELD(candidate)
#undef FIELD
    if (!diff.empty() && ++differences <= 60) ADD_FAILURE() << Describe(e) << ":" << diff;
  }
};

TEST_F(Model16, EveryEncodingAgreesWithTheModel) {
  // The variable only has to exist; its value is not looked at.
  const bool full = std::getenv("TV_MODEL16_FULL") != nullptr;
  // Bytes after the ModR/M (or opcode) byte: displacements and immediates
  // at their sign edges, zero, and a selector of the current segment.
  const std::vector<std::vector<uint8_t>> tails = {
      {0x34, 0x12, 0x78, 0x56, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22},
      {0xF8, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0x80, 0xFF},
      {0x80, 0x00, 0x00, 0x80, 0x7F, 0x00, 0x00, 0x80, 0x02, 0x00},
      {0x00, 0x80, 0x02, 0x00, 0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00},
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
  };
  const char* const segs[] = {"", "cs:", "es:", "ss:", "ds:", "fs:", "gs:"};
  // Offsets of the opcode byte; a .com-style file's items stand 100h above
  // their index, so an offset can pass FFFFh.
  const uint32_t addresses[] = {0x0000, 0x1000, 0xFFF0, 0x7FFE, 0x8000, 0x100F8};
  long counter = 0;
  auto run = [&](std::vector<uint8_t> bytes, bool o32, bool a32, const char* seg) {
    Encoding e;
    e.bytes = std::move(bytes);
    e.in.o32 = o32;
    e.in.a32 = a32;
    e.in.seg = seg;
    // The address changes with each item and the pass after every five, so neighbouring encodings
    // are tried at different places and in both passes.
    e.in.addr = addresses[counter % 6];
    e.in.pass = (counter / 5) % 2;
    e.in.bx = static_cast<uint16_t>(counter * 0x9E37);
    // Every other item is in the segment its far branch names.
    if (counter % 2 && e.bytes.size() > 4) e.in.curSeg = (e.bytes[3] | e.bytes[4] << 8) - 1;
    ++counter;
    Add(e);
  };
  const int stride = full ? 1 : 5;
  for (int prefixes = 0; prefixes < 4; ++prefixes) {
    const bool o32 = prefixes & 1, a32 = prefixes & 2;
    for (int head = 0; head < 512; ++head) {
      std::vector<uint8_t> h;
      if (head < 256) {
        // Prefix bytes are covered by the loop over prefixes and the segment texts, and 0Fh by the
        // heads from 256 on.
        if (SegmentOverrideText(static_cast<uint8_t>(head)) || head == 0x66 || head == 0x67 || head == 0x0F) continue;
        h = {static_cast<uint8_t>(head)};
      } else {
        h = {0x0F, static_cast<uint8_t>(head - 256)};
      }
      // m is the second byte for opcodes without a ModR/M byte too. There it runs through the
      // values of an immediate or a branch displacement.
      for (int m = 0; m < 256; ++m) {
        for (size_t t = 0; t < tails.size(); ++t) {
          // With a stride of 5 and five tails, each m meets exactly one tail: m 0 takes tail 0, m
          // 1 tail 4, m 2 tail 3. A full run combines each m with all five.
          if ((m + static_cast<int>(t)) % stride != 0) continue;
          std::vector<uint8_t> bytes = h;
          bytes.push_back(static_cast<uint8_t>(m));
          bytes.insert(bytes.end(), tails[t].begin(), tails[t].end());
          run(bytes, o32, a32, t == 0 ? segs[(m / 8) % 7] : "");
          // A spread of SIB bytes where one follows (all of them once in a
          // full run).
          if (a32 && (m >> 6) != 3 && (m & 7) == 4 && (!full || t == 0)) {
            // By default every eleventh value is tried, from 0 to 253. As 11 is odd, the base
            // field in the low three bits still takes all its eight values.
            for (int sib = static_cast<int>(t); sib < 256; sib += full ? 1 : 11) {
              std::vector<uint8_t> withSib = h;
              withSib.push_back(static_cast<uint8_t>(m));
              withSib.push_back(static_cast<uint8_t>(sib));
              withSib.insert(withSib.end(), tails[sib % 5].begin(), tails[sib % 5].end());
              run(withSib, o32, a32, segs[sib % 7]);
            }
          }
        }
      }
    }
  }
  // Jump-table candidates: jmp and call through cs:[bx+disp] in both
  // passes, under every segment prefix.
  for (int m = 0; m < 256; ++m) {
    for (const char* seg : segs) {
      for (size_t t = 0; t < tails.size(); ++t) {
        std::vector<uint8_t> bytes = {0xFF, static_cast<uint8_t>(m)};
        bytes.insert(bytes.end(), tails[t].begin(), tails[t].end());
        // Odd m with the last tail goes through 67h, where no candidate may be recorded. In the
        // other cases both calls pass the same bytes, but the running counter gives them different
        // addresses and bx values.
        run(bytes, false, t == 4 && m % 2, seg);
        run(bytes, false, false, seg);
      }
    }
  }
  // Random items.
  uint32_t seed = 12345;
  // The seed is fixed, so a difference turns up again at the same item. The comma first moves the
  // seed on and then returns its upper 16 bits.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  for (int i = 0; i < (full ? 2000000 : 100000); ++i) {
    std::vector<uint8_t> bytes(12);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(next());
    // A first byte that is a prefix becomes 0Fh, so the prefix state comes from r alone and the
    // item stays one the model can describe.
    if (SegmentOverrideText(bytes[0]) || bytes[0] == 0x66 || bytes[0] == 0x67) bytes[0] = 0x0F;
    uint32_t r = next();
    run(bytes, r & 1, r & 2, segs[(r >> 2) % 7]);
  }
  // The last batch is rarely full. Without this call, stray marks left by its items would go
  // unnoticed.
  Flush();
  std::printf("16-bit model: %ld encodings compared, %d differences\n", compared, differences);
  EXPECT_EQ(differences, 0);
}

}  // namespace
