// Differential test against GNU objdump: byte strings covering every first
// opcode byte, every ModR/M value of the ModR/M opcodes (with SIB variants
// and displacements and immediates of both signs), every second byte of the
// 0Fh page, every group reg field, the 66h/67h prefixes and segment
// overrides are decoded by both passes' dispatch tables and by objdump (-m
// i386 for the 32-bit pass, -m i8086 for the 16-bit pass). Every item must
// have the processor's length, mnemonic, operands, operand order and sizes:
// the texts are compared after the listing's own presentation (number
// format, blanks, mnemonic aliases, size words the listing leaves out) is
// normalised away on both sides. Where objdump has no instruction for a
// case ("(bad)", whose length objdump itself does not keep to, or
// ".byte"), ndisasm of the same blob is the reference for the length. The
// encodings left out of a comparison are listed in Exclusion, one reason
// each: presentation the listing keeps, and encodings the Pentium refuses
// or that only later processors know.
//
// Layout of one case in the blob: five 90h, the case bytes, ten filler
// bytes (the displacement and immediate bytes: 05h, or F8h for the
// negative ones), then 32 zero bytes. objdump skips runs of zeros in steps
// of four bytes, ndisasm reads them two by two; whatever zeros they leave
// and whatever they made of the case before, "00 90 90 90 90 90" (a disp32
// form), "00 90 90 90" (a disp16 form) or plain nops end exactly at the
// next case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "decode_driver.h"
#include "memory_host.h"

namespace {

struct Case {
  uint32_t start;  // offset of the first case byte in the blob
  std::vector<uint8_t> bytes;
  size_t prefixes;  // leading prefix bytes (66h, 67h, segment)
};

struct Listed {
  int length;
  std::string text;
};

// One-byte opcodes that carry a ModR/M byte on the processor.
bool HasModRm(uint8_t op) {
  if (op < 0x40) return (op & 7) < 4 && op != 0x0F;
  return op == 0x62 || op == 0x63 || op == 0x69 || op == 0x6B || (op >= 0x80 && op <= 0x8F) ||
         op == 0xC0 || op == 0xC1 || (op >= 0xC4 && op <= 0xC7) || (op >= 0xD0 && op <= 0xD3) ||
         (op >= 0xD8 && op <= 0xDF) || op == 0xF6 || op == 0xF7 || op == 0xFE || op == 0xFF;
}

// Second bytes of the 0Fh page that carry a ModR/M byte on the Pentium.
bool HasModRm0F(uint8_t op2) {
  return op2 <= 0x03 || (op2 >= 0x20 && op2 <= 0x26) || (op2 >= 0x90 && op2 <= 0x9F) || op2 == 0xA3 ||
         op2 == 0xA4 || op2 == 0xA5 || (op2 >= 0xAB && op2 <= 0xAD) || (op2 >= 0xAF && op2 <= 0xB7) ||
         (op2 >= 0xBA && op2 <= 0xC1) || op2 == 0xC7;
}

// Second bytes of the 0Fh page that the Pentium executes (0F 05 loadall of
// the 80286, and the test-register moves of the 80386 and 80486 included:
// the listing keeps their decode).
bool OnPentium0FPage(uint8_t op2) {
  return HasModRm0F(op2) || op2 == 0x05 || op2 == 0x06 || op2 == 0x08 || op2 == 0x09 ||
         (op2 >= 0x30 && op2 <= 0x32) || (op2 >= 0x80 && op2 <= 0x8F) || (op2 >= 0xA0 && op2 <= 0xA2) ||
         (op2 >= 0xA8 && op2 <= 0xAA) || (op2 >= 0xC8 && op2 <= 0xCF);
}

// What one case is, as the exclusions see it.
struct Form {
  int mode;  // engineMode: 1 the 32-bit pass's table, 0 the 16-bit pass's
  bool opsize, addrsize;
  uint8_t segment;  // the segment prefix byte, or 0
  uint8_t op, next, modrm;  // opcode, the byte after it, the byte after that
  int Reg() const { return (next >> 3) & 7; }
  int Mod() const { return next >> 6; }
};

// Why a case is left out of the comparison, and whether its length must
// still agree.
struct Exclusion {
  const char* reason;
  bool lengthAgrees;
};

// The one exclusion list: the presentation the listing keeps, and
// encodings the Pentium refuses or that only later processors know (the
// listing keeps the decode its tables give them, or lists them as data and
// may lose step after them). Returns null for a case that must agree in
// length and text.
const Exclusion* Excluded(const Form& f) {
  // Presentation the listing keeps.
  static const Exclusion kPrefix{"prefix bytes are split off by the listing pass", false};
  static const Exclusion kOwnLine{"lock, repnz and repz are items of their own; objdump joins them to the next",
                                  false};
  static const Exclusion kSegReg{"8Ch/8Eh name the 16-bit register: only its word moves on the Pentium", true};
  static const Exclusion kData16{"D6h (setalc in the 16-bit pass) and F1h (int1) are undocumented: one data byte",
                                 false};
  // Encodings the Pentium refuses.
  static const Exclusion kVex{"bound, les and lds with a register operand are refused and keep their decode; "
                              "objdump reads them as an EVEX or VEX prefix", false};
  static const Exclusion kXop{"8Fh /1-/7 are refused and keep the pop decode; objdump reads an XOP prefix", false};
  static const Exclusion kRegisterOperand{"bound, lss, lfs and lgs with a register operand are refused and keep "
                                          "their decode", true};
  static const Exclusion kNoSreg{"8Ch/8Eh with segment register 6 or 7 are refused: the listing names it xx", true};
  static const Exclusion kMovImm{"C6h/C7h with a reg field other than 0 are refused and keep the mov decode", true};
  static const Exclusion kGroupData{"FEh /2-/5, /7 and FFh /7 are refused: one data byte", false};
  static const Exclusion kRefused0F{"0F 00 /6, /7, 0F 01 /5, the register forms of 0F 01 /0-/3, /7, 0F BA /0-/3 "
                                    "and 0F C7 but for /1 with memory are refused: one data byte", false};
  // Instructions of other processors.
  static const Exclusion kLater0F{"second bytes of the 0Fh page that only later processors know: one data byte",
                                  false};
  static const Exclusion kLoadall{"0F 05, the 80286's loadall, keeps its two-byte decode; objdump reads a later "
                                  "instruction", true};
  // x87 escapes: their texts are compared by the floating-point cases
  // below (ObjdumpFpu), with the refused encodings the Pentium has there.
  static const Exclusion kEscape{"x87 escape texts (held to objdump by ObjdumpFpu)", true};

  const uint8_t op = f.op;
  switch (op) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65: case 0x66: case 0x67:
      return &kPrefix;
    case 0xF0: case 0xF2: case 0xF3:
      return &kOwnLine;
    case 0x62: case 0xC4: case 0xC5:
      if (f.Mod() == 3) return op == 0x62 && f.mode == 0 ? &kRegisterOperand : &kVex;
      break;
    case 0x8F:
      if (f.Reg() != 0) return &kXop;
      break;
    case 0x8C: case 0x8E:
      if (f.Reg() >= 6) return &kNoSreg;
      if (f.Mod() == 3) return &kSegReg;
      break;
    case 0xC6: case 0xC7:
      if (f.Reg() != 0) return &kMovImm;
      break;
    case 0xD6: case 0xF1:
      return &kData16;
    case 0xFE:
      if (f.Reg() != 0 && f.Reg() != 1 && f.Reg() != 6) return &kGroupData;
      break;
    case 0xFF:
      if (f.Reg() == 7) return &kGroupData;
      break;
    case 0x0F: {
      const uint8_t op2 = f.next, reg = (f.modrm >> 3) & 7;
      const bool regForm = (f.modrm >> 6) == 3;
      if (op2 == 0x05) return &kLoadall;
      if (!OnPentium0FPage(op2)) return &kLater0F;
      if ((op2 == 0x00 && reg >= 6) || (op2 == 0x01 && (reg == 5 || (regForm && reg != 4 && reg != 6))) ||
          (op2 == 0xBA && reg < 4) || (op2 == 0xC7 && (reg != 1 || regForm)))
        return &kRefused0F;
      if ((op2 == 0xB2 || op2 == 0xB4 || op2 == 0xB5) && regForm) return &kRegisterOperand;
      break;
    }
    default:
      break;
  }
  if (op >= 0xD8 && op <= 0xDF) return &kEscape;
  return nullptr;
}

// --- Texts reduced to their meaning. An operand is its size word (empty
// where the text has none) and its body: a register, a number "#hex", a
// far pointer "#sel:#off", or a memory operand "seg[regs+#disp]".

struct Operand {
  std::string size;
  std::string body;
};

struct Meaning {
  std::string mnemonic;
  std::vector<Operand> operands;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string Hex(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "#%X", v);
  return s;
}

// A number as each side writes it: the listing upper-case hexadecimal
// without prefix, objdump "0x..." or decimal.
bool ParseNumber(const std::string& s, bool ours, uint32_t* value) {
  if (s.empty()) return false;
  if (ours) {
    for (char c : s) {
      if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'A' || c > 'F')) return false;
    }
    *value = static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 16));
    return true;
  }
  if (s.size() > 2 && s[0] == '0' && s[1] == 'x') {
    for (size_t i = 2; i < s.size(); ++i) {
      if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    *value = static_cast<uint32_t>(std::strtoul(s.c_str() + 2, nullptr, 16));
    return true;
  }
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  *value = static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 10));
  return true;
}

// What a text is read against.
struct Context {
  bool ours;
  bool addr16;      // addressing of the memory operands
  bool keepDs;      // a 3Eh prefix: "ds:" is the case's own
  uint32_t branchMask;  // the bits of a branch target both sides must agree on
};

// "[bx+si-08]", "[ebp + 4*ecx - 08]", "[eax+ecx*4+0x10]": the registers
// (index scaled, scale 1 left out, objdump's eiz dropped) in their order and
// the displacement as a value of the address size.
std::string MemoryBody(const std::string& inner, const Context& c) {
  std::vector<std::string> regs;
  uint32_t disp = 0;
  bool hasDisp = false;
  std::string term;
  int sign = 1;
  auto flush = [&](int nextSign) {
    std::string t;
    for (char ch : term) {
      if (ch != ' ') t += ch;
    }
    term.clear();
    if (!t.empty()) {
      size_t star = t.find('*');
      uint32_t v;
      if (star != std::string::npos) {
        std::string a = t.substr(0, star), b = t.substr(star + 1);
        if (ParseNumber(a, c.ours, &v)) std::swap(a, b);
        a = Lower(a);
        if (a != "eiz" && a != "riz") regs.push_back(b == "1" ? a : a + "*" + b);
      } else if (ParseNumber(t, c.ours, &v)) {
        disp += sign > 0 ? v : 0u - v;
        hasDisp = true;
      } else if (Lower(t) != "eiz" && Lower(t) != "riz") {
        regs.push_back(Lower(t));
      }
    }
    sign = nextSign;
  };
  for (char ch : inner) {
    if (ch == '+' || ch == '-') {
      flush(ch == '+' ? 1 : -1);
    } else {
      term += ch;
    }
  }
  flush(1);
  if (c.addr16) disp &= 0xFFFF;
  std::string out = "[";
  for (size_t i = 0; i < regs.size(); ++i) out += (i ? "+" : "") + regs[i];
  if (regs.empty() || (hasDisp && disp != 0)) out += (regs.empty() ? "" : "+") + Hex(disp);
  return out + "]";
}

Operand ReadOperand(std::string s, const Context& c, bool branch) {
  Operand o;
  s = Trim(s);
  static const char* const kSizes[] = {"byte", "word", "dword", "fword", "qword", "tbyte"};
  for (const char* size : kSizes) {
    std::string word = std::string(size) + " ptr ";
    if (Lower(s.substr(0, word.size())) == word) {
      o.size = size;
      s = Trim(s.substr(word.size()));
      break;
    }
  }
  std::string segment;
  if (s.size() > 3 && s[2] == ':' && std::strchr("cdefgs", std::tolower(static_cast<unsigned char>(s[0]))) &&
      std::tolower(static_cast<unsigned char>(s[1])) == 's') {
    segment = Lower(s.substr(0, 3));
    s = s.substr(3);
  }
  const bool hasSegment = !segment.empty();
  if (segment == "ds:" && !c.keepDs) segment.clear();
  uint32_t v;
  if (!s.empty() && s[0] == '[') {
    o.body = segment + MemoryBody(s.substr(1, s.find(']') - 1), c);
  } else if (hasSegment) {
    o.body = segment + MemoryBody(s, c);  // objdump's "cs:0x1234"
  } else if (ParseNumber(s, c.ours, &v)) {
    o.body = Hex(branch ? v & c.branchMask : v);
  } else if (s.find(':') != std::string::npos) {
    uint32_t sel, off;
    std::string a = s.substr(0, s.find(':')), b = s.substr(s.find(':') + 1);
    if (ParseNumber(a, c.ours, &sel) && ParseNumber(b, c.ours, &off)) {
      o.body = Hex(sel) + ":" + Hex(off);
    } else {
      o.body = Lower(s);
    }
  } else {
    o.body = Lower(s);
  }
  return o;
}

// Mnemonics written differently for the same instruction.
std::string CanonicalMnemonic(const std::string& m) {
  static const std::map<std::string, std::string> kAliases = {
      {"jz", "je"},         {"jnz", "jne"},       {"jc", "jb"},         {"jnae", "jb"},
      {"jae", "jnb"},       {"jnc", "jnb"},       {"jna", "jbe"},       {"jnbe", "ja"},
      {"jpe", "jp"},        {"jpo", "jnp"},       {"jnge", "jl"},       {"jnl", "jge"},
      {"jng", "jle"},       {"jnle", "jg"},       {"setz", "sete"},     {"setnz", "setne"},
      {"setc", "setb"},     {"setnae", "setb"},   {"setae", "setnb"},   {"setnc", "setnb"},
      {"setna", "setbe"},   {"setnbe", "seta"},   {"setpe", "setp"},    {"setpo", "setnp"},
      {"setnge", "setl"},   {"setge", "setnl"},   {"setng", "setle"},   {"setnle", "setg"},
      {"loopne", "loopnz"}, {"loope", "loopz"},   {"fwait", "wait"},    {"sal", "shl"},
      {"callw", "call"},    {"calld", "call"},    {"jmpw", "jmp"},      {"jmpd", "jmp"},
      {"retw", "ret"},      {"retd", "ret"},      {"retfw", "retf"},    {"retfd", "retf"},
      {"leavew", "leave"},  {"leaved", "leave"},  {"iretw", "iret"},    {"iretd", "iret"},
      {"sgdtw", "sgdt"},    {"sgdtd", "sgdt"},    {"sidtw", "sidt"},    {"sidtd", "sidt"},
      {"lgdtw", "lgdt"},    {"lgdtd", "lgdt"},    {"lidtw", "lidt"},    {"lidtd", "lidt"},
      {"inswd", "insd"},    {"pushaw", "pusha"},  {"popaw", "popa"},    {"pushfw", "pushf"},
      {"popfw", "popf"},    {"pushal", "pushad"}, {"popal", "popad"},
      // The operand size objdump adds under 66h where the listing's text
      // has no operand to show it (its item shows the prefix byte).
      {"pushw", "push"},    {"pushd", "push"},    {"popw", "pop"},      {"popd", "pop"},
      {"enterw", "enter"},  {"enterd", "enter"},
  };
  auto it = kAliases.find(m);
  return it == kAliases.end() ? m : it->second;
}

// objdump's string instructions and xlat carry their operands; the listing
// writes the size in the mnemonic ("movsw") and a segment override of the
// source behind it ("lodsb cs:[si]", "xlat cs:[bx]"). The destination
// es:[di] and the source ds:[si] (ds:[bx]) are the defaults either way.
void StringInstruction(Meaning& m) {
  static const char* const kBases[] = {"movs", "cmps", "lods", "stos", "scas", "ins", "outs", "xlat"};
  bool found = false;
  for (const char* base : kBases) found = found || m.mnemonic == base;
  if (!found) return;
  std::string suffix = "b", source;
  for (const Operand& o : m.operands) {
    if (o.size == "word") suffix = "w";
    if (o.size == "dword") suffix = "d";
    const bool sourceRegister = o.body.find("si]") != std::string::npos || o.body.find("bx]") != std::string::npos;
    if (sourceRegister && o.body[0] != '[') source = o.body;  // with a segment of its own
  }
  if (m.mnemonic != "xlat") m.mnemonic += suffix;
  m.operands.clear();
  if (!source.empty()) m.operands.push_back(Operand{"", source});
}

bool IsBranch(const std::string& m) { return m[0] == 'j' || m == "call" || m.compare(0, 4, "loop") == 0; }

Meaning Read(const std::string& text, const Context& c, int mode, bool opsize) {
  Meaning m;
  std::string s = Trim(text);
  std::string mnemonic;
  // objdump names prefixes that change nothing in front of the mnemonic.
  static const char* const kPrefixWords[] = {"data16", "data32", "addr16", "addr32", "cs", "ds", "es", "ss",
                                             "fs",     "gs",     "notrack", "bnd"};
  for (;;) {
    size_t blank = s.find(' ');
    mnemonic = Lower(s.substr(0, blank));
    s = blank == std::string::npos ? "" : Trim(s.substr(blank));
    bool prefix = false;
    for (const char* w : kPrefixWords) prefix = prefix || (!c.ours && mnemonic == w && !s.empty());
    if (!prefix) break;
  }
  if (c.ours && s.compare(0, 4, "far ") == 0) s = s.substr(4);  // "call far dword ptr [...]"
  // objdump writes the default-size forms bare.
  static const std::map<std::string, std::string> kSized = {
      {"pusha", "pushad"}, {"popa", "popad"}, {"pushf", "pushfd"}, {"popf", "popfd"}};
  if (!c.ours && mode == 1 && !opsize && kSized.count(mnemonic)) mnemonic = kSized.at(mnemonic);
  if (!c.ours && mnemonic == "int3") {
    mnemonic = "int";
    s = "3";
  }
  m.mnemonic = CanonicalMnemonic(mnemonic);
  const bool branch = IsBranch(m.mnemonic);
  std::string operand;
  int depth = 0;
  for (char ch : s) {
    if (ch == '[' || ch == '(') ++depth;
    if (ch == ']' || ch == ')') --depth;
    if (ch == ',' && depth == 0) {
      m.operands.push_back(ReadOperand(operand, c, branch));
      operand.clear();
    } else {
      operand += ch;
    }
  }
  if (!Trim(operand).empty()) m.operands.push_back(ReadOperand(operand, c, branch));
  if (!c.ours) StringInstruction(m);
  // The listing writes the base of aam and aad where it is not 0Ah.
  if (!c.ours && (m.mnemonic == "aam" || m.mnemonic == "aad") && m.operands.size() == 1 && m.operands[0].body == "#A")
    m.operands.clear();
  // xchg is the same either way round; objdump writes 66 90 as an xchg.
  if (m.mnemonic == "xchg" && m.operands.size() == 2 && m.operands[1].body < m.operands[0].body)
    std::swap(m.operands[0], m.operands[1]);
  if (m.mnemonic == "xchg" && m.operands.size() == 2 && m.operands[0].body == m.operands[1].body &&
      (m.operands[0].body == "ax" || m.operands[0].body == "eax"))
    m = Meaning{"nop", {}};
  return m;
}

std::string Show(const Meaning& m) {
  std::string s = m.mnemonic;
  for (size_t i = 0; i < m.operands.size(); ++i) {
    s += (i ? ", " : " ") + (m.operands[i].size.empty() ? "" : m.operands[i].size + " ") + m.operands[i].body;
  }
  return s;
}

// The listing's text means what objdump's does: same mnemonic, operands in
// the same order, each with the same body and, where the listing writes a
// size word, the same size.
bool SameMeaning(const Meaning& ours, const Meaning& theirs) {
  if (ours.mnemonic != theirs.mnemonic || ours.operands.size() != theirs.operands.size()) return false;
  for (size_t i = 0; i < ours.operands.size(); ++i) {
    const Operand& a = ours.operands[i];
    const Operand& b = theirs.operands[i];
    if (a.body != b.body) return false;
    if (!a.size.empty() && a.size != b.size) return false;
  }
  return true;
}

bool IsDataItem(const std::string& text) { return text.compare(0, 5, "BYTE ") == 0 || text == "BYTE"; }

class ObjdumpDiff : public ::testing::Test {
 protected:
  MemoryHost host;
  std::unique_ptr<kesdrunState> app = std::make_unique<kesdrunState>(host);
  std::vector<uint8_t> blob;
  std::vector<Case> cases;

  void Add(const std::vector<uint8_t>& bytes, size_t prefixes, uint8_t filler) {
    blob.insert(blob.end(), 5, 0x90);
    cases.push_back(Case{static_cast<uint32_t>(blob.size()), bytes, prefixes});
    blob.insert(blob.end(), bytes.begin(), bytes.end());
    blob.insert(blob.end(), 10, filler);
    blob.insert(blob.end(), 32, 0x00);
  }

  // Every first byte (and every 0Fh second byte) under each prefix set; the
  // ModR/M opcodes with every ModR/M value, and SIB variants where a SIB byte
  // follows. Displacements and immediates are positive (05h) for half the
  // ModR/M values of each form and negative (F8h) for the other half. The
  // segment prefixes go in front of the string instructions and of a spread
  // of memory forms.
  void Generate(const DispatchTable& table) {
    const std::vector<std::vector<uint8_t>> prefixSets = {{}, {0x66}, {0x67}, {0x66, 0x67}};
    const uint8_t sibs[] = {0x90, 0x05, 0x25, 0x24, 0x64};
    for (const auto& prefixes : prefixSets) {
      for (int op = 0; op < 256; ++op) {
        bool prefix = SegmentOverrideText(static_cast<uint8_t>(op)) || op == 0x66 || op == 0x67;
        if (prefix && !prefixes.empty()) continue;
        if (!table[op] && !prefix) continue;
        std::vector<std::vector<uint8_t>> heads;
        if (op == 0x0F) {
          for (int op2 = 0; op2 < 256; ++op2) heads.push_back({0x0F, static_cast<uint8_t>(op2)});
        } else {
          heads.push_back({static_cast<uint8_t>(op)});
        }
        for (const auto& head : heads) {
          bool modrm = head.size() == 1 ? HasModRm(head[0]) : HasModRm0F(head[1]);
          std::vector<uint8_t> base = prefixes;
          base.insert(base.end(), head.begin(), head.end());
          if (!modrm) {
            Add(base, prefixes.size(), 0x05);
            Add(base, prefixes.size(), 0xF8);
            continue;
          }
          for (int m = 0; m < 256; ++m) {
            const uint8_t filler = (((m >> 3) ^ m) & 1) ? 0xF8 : 0x05;
            std::vector<uint8_t> bytes = base;
            bytes.push_back(static_cast<uint8_t>(m));
            if ((m >> 6) != 3 && (m & 7) == 4) {
              for (uint8_t sib : sibs) {
                std::vector<uint8_t> withSib = bytes;
                withSib.push_back(sib);
                Add(withSib, prefixes.size(), filler);
              }
            } else {
              Add(bytes, prefixes.size(), filler);
            }
          }
        }
      }
    }
    const uint8_t segments[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65};
    for (uint8_t segment : segments) {
      for (uint8_t op : {0xA4, 0xA5, 0xA6, 0xA7, 0xAC, 0xAD, 0x6E, 0x6F, 0xD7}) {
        for (const auto& prefixes : prefixSets) {
          std::vector<uint8_t> bytes = prefixes;
          bytes.push_back(segment);
          bytes.push_back(op);
          Add(bytes, bytes.size() - 1, 0x05);
        }
      }
      for (uint8_t op : {0x01, 0x8B, 0x8F, 0xC7, 0xF7, 0xFF}) {
        for (int m : {0x06, 0x05, 0x44, 0x86, 0x18, 0x2D}) {
          Add({segment, op, static_cast<uint8_t>(m), 0x24}, 1, 0xF8);
          Add({0x67, segment, op, static_cast<uint8_t>(m)}, 2, 0x05);
        }
      }
    }
  }

  // Writes the blob to a file of its own for the reference tools.
  std::string WriteBlob(const char* machine) {
    std::string path = std::string(TV_BINARY_DIR) + "/decoder_reference_" + machine + ".bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!f) return path;
    std::fwrite(blob.data(), 1, blob.size(), f);
    std::fclose(f);
    return path;
  }

  // Runs objdump over the blob; returns address -> listed instruction.
  std::map<uint32_t, Listed> Objdump(const std::string& path, const char* machine) {
    std::string command = std::string("objdump -D -b binary -m ") + machine +
                          " -M intel --insn-width=16 " + path + " 2>&1";
    std::map<uint32_t, Listed> listed;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe) return listed;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
      // "   1a:\t66 05 05 05    \tadd    ax,0x505"
      char* colon = std::strchr(line, ':');
      char* tab1 = colon ? std::strchr(colon, '\t') : nullptr;
      char* tab2 = tab1 ? std::strchr(tab1 + 1, '\t') : nullptr;
      if (!tab2) continue;
      char* end;
      unsigned long address = std::strtoul(line, &end, 16);
      if (end != colon) continue;
      int count = 0;
      for (char* p = tab1 + 1; p < tab2; ++p) {
        if (std::isxdigit(static_cast<unsigned char>(p[0])) && std::isxdigit(static_cast<unsigned char>(p[1]))) {
          ++count;
          ++p;
        }
      }
      std::string text(tab2 + 1);
      while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
      listed[static_cast<uint32_t>(address)] = Listed{count, text};
    }
    pclose(pipe);
    return listed;
  }

  // Runs ndisasm over the blob: "0000001B  66778805  text", long byte
  // columns continued on lines of their own ("         -0506").
  std::map<uint32_t, Listed> Ndisasm(const std::string& path, int bits) {
    std::string command = "ndisasm -b " + std::to_string(bits) + " " + path + " 2>&1";
    std::map<uint32_t, Listed> listed;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe) return listed;
    char line[512];
    Listed* last = nullptr;
    while (std::fgets(line, sizeof line, pipe)) {
      char hex[128], text[384] = "";
      unsigned long address;
      if (line[0] == ' ') {
        if (last && std::sscanf(line, " -%127s", hex) == 1) last->length += static_cast<int>(std::strlen(hex) / 2);
        continue;
      }
      if (std::sscanf(line, "%lx %127s %383[^\n]", &address, hex, text) < 2) continue;
      last = &listed[static_cast<uint32_t>(address)];
      *last = Listed{static_cast<int>(std::strlen(hex) / 2), text};
    }
    pclose(pipe);
    return listed;
  }

  static bool NoInstruction(const std::string& text) {
    return text.empty() || text.find("(bad)") != std::string::npos || text.find(".byte") == 0 ||
           text.find("db ") == 0;
  }

  static std::string Bytes(const Case& c) {
    std::ostringstream s;
    for (uint8_t b : c.bytes) s << std::hex << (b < 16 ? "0" : "") << int(b) << ' ';
    return s.str();
  }

  void Compare(int mode, const DispatchTable& table, const char* machine, int bits, int minimumCompared) {
    Generate(table);
    std::string path = WriteBlob(machine);
    std::map<uint32_t, Listed> listed = Objdump(path, machine);
    std::map<uint32_t, Listed> second = Ndisasm(path, bits);
    std::remove(path.c_str());
    ASSERT_FALSE(listed.empty()) << "objdump gave no listing";
    ASSERT_FALSE(second.empty()) << "ndisasm gave no listing";

    app->codeBuffer = static_cast<uint8_t*>(host.Allocate(blob.size() + kCodeBufferSlack));
    app->codeBufferSize = static_cast<uint32_t>(blob.size() + kCodeBufferSlack);
    std::copy(blob.begin(), blob.end(), app->codeBuffer);
    app->engineMode = mode;

    const bool all = std::getenv("TV_OBJDUMP_DIFF_ALL") != nullptr;
    int compared = 0, textCompared = 0, byNdisasm = 0, excluded = 0, invalid = 0, missing = 0;
    int lengthDiffs = 0, textDiffs = 0;
    std::ostringstream lengthReport, textReport;
    std::map<std::string, int> byReason;
    for (const Case& c : cases) {
      Form f{mode, false, false, 0, 0, 0, 0};
      size_t at = c.prefixes;
      for (size_t k = 0; k < at; ++k) {
        uint8_t b = c.bytes[k];
        if (b == 0x66) f.opsize = true;
        else if (b == 0x67) f.addrsize = true;
        else f.segment = b;
      }
      f.op = c.bytes[at];
      f.next = at + 1 < c.bytes.size() ? c.bytes[at + 1] : 0x05;
      f.modrm = at + 2 < c.bytes.size() ? c.bytes[at + 2] : 0x05;
      const Exclusion* exclusion = Excluded(f);
      if (exclusion) ++byReason[exclusion->reason];
      if (exclusion && !exclusion->lengthAgrees) {
        ++excluded;
        continue;
      }
      auto it = listed.find(c.start);
      bool byObjdump = true;
      if (it == listed.end() || NoInstruction(it->second.text)) {
        byObjdump = false;
        auto other = second.find(c.start);
        // ndisasm lists a prefix alone ("o32", one byte) when it has no
        // instruction for what follows.
        if (other != second.end() && !NoInstruction(other->second.text) &&
            other->second.length > static_cast<int>(c.prefixes)) {
          it = other;
          ++byNdisasm;
        } else if (it == listed.end() && other == second.end()) {
          ++missing;
          continue;
        } else {
          ++invalid;  // no instruction for either reference
          continue;
        }
      }
      int32_t last = decoder_test::DecodeItem(*app, table, static_cast<int32_t>(c.start), 0,
                                              static_cast<int32_t>(blob.size()));
      const std::string text = app->instructionText;
      int ours = last - static_cast<int32_t>(c.start) + 1;
      ++compared;
      if (ours != it->second.length) {
        if (++lengthDiffs <= 40 || all) {
          lengthReport << "  " << Bytes(c) << "-> ours " << ours << " \"" << text << "\", "
                       << (byObjdump ? "objdump " : "ndisasm ") << it->second.length << " \"" << it->second.text
                       << "\"\n";
        }
        continue;
      }
      if (exclusion || !byObjdump) continue;
      // A branch target of the 16-bit pass is an offset: objdump counts on
      // past 64K in this long blob, the processor does not (66h keeps the
      // 32 bits of EIP). Under 66h in the 32-bit pass objdump reduces some
      // targets to 16 bits and not others.
      const bool addr16 = f.addrsize == (mode == 1);
      uint32_t branchMask = 0xFFFFFFFFu;
      if (f.opsize || mode == 0) branchMask = (mode == 0 && f.opsize) ? 0xFFFFFFFFu : 0xFFFFu;
      Context oursContext{true, addr16, f.segment == 0x3E, branchMask};
      Context theirsContext = oursContext;
      theirsContext.ours = false;
      Meaning a = Read(text, oursContext, mode, f.opsize);
      Meaning b = Read(it->second.text, theirsContext, mode, f.opsize);
      ++textCompared;
      if (IsDataItem(text) || !SameMeaning(a, b)) {
        if (++textDiffs <= 60 || all) {
          textReport << "  " << Bytes(c) << "-> \"" << text << "\" (" << Show(a) << "), objdump \""
                     << it->second.text << "\" (" << Show(b) << ")\n";
        }
      }
    }
    std::printf("%s: %zu cases, %d compared (%d lengths against ndisasm), %d texts, %d excluded, "
                "%d invalid for both\n",
                machine, cases.size(), compared, byNdisasm, textCompared, excluded, invalid);
    for (const auto& reason : byReason) std::printf("  excluded %6d: %s\n", reason.second, reason.first.c_str());
    EXPECT_EQ(lengthDiffs, 0) << "length differences (first 40):\n" << lengthReport.str();
    EXPECT_EQ(textDiffs, 0) << "text differences (first 60):\n" << textReport.str();
    EXPECT_EQ(missing, 0) << "cases neither reference listed at their start";
    EXPECT_GE(compared, minimumCompared);
  }
};

TEST_F(ObjdumpDiff, ThirtyTwoBitPass) {
  Compare(1, CoreDispatchTable(), "i386", 32, 90000);
}

TEST_F(ObjdumpDiff, SixteenBitPass) {
  Compare(0, Use16DispatchTable(), "i8086", 16, 90000);
}

// ---------------------------------------------------------------------------
// Floating-point escapes D8h-DFh: texts and lengths against objdump.
//
// Every escape with every ModR/M byte (so every second byte of the register
// rows and every reg field of the memory rows), SIB bytes and three
// displacements (positive, negative, the sign edge) on the memory forms,
// under no prefix, 66h, 67h, both, and segment prefixes, through both
// passes' tables. A case holds exactly the bytes of its instruction: the
// listing must take all of them, and objdump too where it names an
// instruction. Texts are compared after both are brought to one form.
//
// Presentation that stays the listing's own, normalised away here:
// - hexadecimal numbers without "0x" and zero-padded; a displacement is
//   compared as its value modulo the address width;
// - SIB forms "[base + 4*index]" (objdump "[base+index*4]", with "eiz" for
//   no index) and objdump's "ds:" in front of a bare address;
// - the two-operand x87 style "fcom st, st(1)" (objdump "fcom st(1)");
// - no size suffix on fldenv, fnstenv, frstor and fnsave under 66h
//   (objdump "fldenvw", "fnsaved"); objdump's "data16", "data32",
//   "addr16" and "addr32" words, the segment prefix it names on its own
//   in front of a register form, and its "(8087 only)", "(287 only)" notes;
// - the trailing blank of "fucompp ".
//
// Encodings the Pentium refuses must be listed as refused (ESCXXX, or DAh's
// escape notation "esc 1r, reg8"), a memory form with its operand: those
// objdump calls "(bad)" (reserved fields, and the undocumented aliases of
// fcom, fcomp, fxch and fstp in the register rows) and these, which objdump
// names by the mnemonics starting so:
const char* const kRefusedOnThePentium[] = {
    "fcmov",   // fcmovb ... fcmovnu (DA C0-DF, DB C0-DF): later processors
    "fcomi",   // fcomi, fcomip (DB F0-F7, DF F0-F7): later processors
    "fucomi",  // fucomi, fucomip (DB E8-EF, DF E8-EF): later processors
    "fisttp",  // DB /1, DD /1, DF /1 memory forms: later processors
    "frstpm",  // DB E5: the 80287XL's only
};

namespace x87 {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string WithoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

bool IsRegister(const std::string& t) {
  static const char* const names[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi", "eiz",
                                      "ax",  "cx",  "dx",  "bx",  "sp",  "bp",  "si",  "di"};
  for (const char* n : names)
    if (t == n) return true;
  return false;
}

// The inside of a memory operand (either tool's form, without blanks) as
// "[reg+reg*scale+0xN]": registers in their order, without "eiz" and "*1",
// the displacement summed modulo the address width, last and only when it
// is not zero.
std::string Memory(const std::string& inside, uint32_t mask) {
  std::string regs;
  uint32_t disp = 0;
  size_t i = 0;
  while (i < inside.size()) {
    bool negative = false;
    if (inside[i] == '+' || inside[i] == '-') negative = inside[i++] == '-';
    size_t end = inside.find_first_of("+-", i);
    if (end == std::string::npos) end = inside.size();
    std::string term = inside.substr(i, end - i);
    i = end;
    size_t star = term.find('*');
    if (star != std::string::npos) {
      std::string a = term.substr(0, star), b = term.substr(star + 1);
      const std::string& reg = IsRegister(a) ? a : b;
      const std::string& scale = IsRegister(a) ? b : a;
      if (reg != "eiz") regs += (regs.empty() ? "" : "+") + reg + (scale == "1" ? "" : "*" + scale);
    } else if (IsRegister(term)) {
      if (term != "eiz") regs += (regs.empty() ? "" : "+") + term;
    } else {
      const char* digits = term.c_str() + (term.compare(0, 2, "0x") == 0 ? 2 : 0);
      uint32_t v = static_cast<uint32_t>(std::strtoul(digits, nullptr, 16));
      disp += negative ? 0u - v : v;
    }
  }
  disp &= mask;
  char number[16] = "";
  if (disp) std::snprintf(number, sizeof number, "%s0x%x", regs.empty() ? "" : "+", disp);
  return "[" + regs + number + "]";
}

// One operand: size word and segment text kept, memory forms as above,
// objdump's bare "seg:0xN" as "seg:[0xN]" and its implied "ds:" dropped.
std::string Operand(const std::string& text, uint32_t mask) {
  std::string op = WithoutBlanks(text);
  size_t open = op.find('[');
  if (open != std::string::npos) {
    size_t close = op.find(']', open);
    if (close == std::string::npos) close = op.size();
    return op.substr(0, open) + Memory(op.substr(open + 1, close - open - 1), mask);
  }
  size_t bare = op.find(":0x");
  if (bare != std::string::npos) {
    std::string front = op.substr(0, bare + 1);
    if (front.size() >= 3 && front.compare(front.size() - 3, 3, "ds:") == 0) front.resize(front.size() - 3);
    return front + Memory(op.substr(bare + 1), mask);
  }
  return op;
}

struct Item {
  std::string mnemonic;
  std::vector<std::string> operands;
  bool operator==(const Item& o) const { return mnemonic == o.mnemonic && operands == o.operands; }
};

Item Canonical(const std::string& text, uint32_t mask) {
  std::string t = Lower(text);
  for (const char* note : {"(8087 only)", "(287 only)"}) {
    size_t at = t.find(note);
    if (at != std::string::npos) t.erase(at, std::strlen(note));
  }
  std::istringstream words(t);
  Item item;
  static const std::set<std::string> prefixWords = {"data16", "data32", "addr16", "addr32", "cs",
                                                    "ds",     "es",     "ss",     "fs",     "gs"};
  while (words >> item.mnemonic && prefixWords.count(item.mnemonic)) {
  }
  for (const char* m : {"fldenv", "fnstenv", "frstor", "fnsave"}) {
    const size_t n = std::strlen(m);
    if (item.mnemonic.size() == n + 1 && item.mnemonic.compare(0, n, m) == 0) item.mnemonic.resize(n);
  }
  std::string rest;
  std::getline(words, rest);
  size_t from = 0;
  while (rest.find_first_not_of(' ', from) != std::string::npos) {
    size_t comma = rest.find(',', from);
    if (comma == std::string::npos) comma = rest.size();
    item.operands.push_back(Operand(rest.substr(from, comma - from), mask));
    from = comma + 1;
  }
  if (item.operands.size() == 2 && item.operands[0] == "st" && item.operands[1].compare(0, 3, "st(") == 0)
    item.operands.erase(item.operands.begin());
  return item;
}

std::string Show(const Item& item) {
  std::string s = item.mnemonic;
  for (size_t k = 0; k < item.operands.size(); ++k) s += (k ? "," : " ") + item.operands[k];
  return s;
}

bool RefusedOnThePentium(const std::string& mnemonic) {
  if (mnemonic == "(bad)") return true;
  for (const char* m : kRefusedOnThePentium)
    if (mnemonic.compare(0, std::strlen(m), m) == 0) return true;
  return false;
}

// The listing's refused forms.
bool ListedAsRefused(const std::string& text) {
  return text.compare(0, 6, "ESCXXX") == 0 || text.compare(0, 5, "esc 1") == 0;
}

// The operand objdump writes for an encoding it refuses or the Pentium
// does, without its size word ("(bad) [eax]", "fisttp DWORD PTR [eax]").
std::vector<std::string> RefusedOperands(Item item) {
  for (std::string& op : item.operands) {
    size_t ptr = op.find("ptr");
    if (ptr != std::string::npos) op.erase(0, ptr + 3);
  }
  return item.operands;
}

bool IsMemoryForm(uint8_t modrm) { return (modrm >> 6) != 3; }

// Bytes after the ModR/M byte, SIB and displacement, by the processor's
// rule.
size_t OperandBytes(uint8_t modrm, uint8_t sib, bool addr16) {
  const int mod = modrm >> 6, rm = modrm & 7;
  if (mod == 3) return 0;
  if (addr16) return mod == 0 ? (rm == 6 ? 2 : 0) : static_cast<size_t>(mod);
  if (mod == 0 && rm == 5) return 4;
  size_t n = rm == 4 ? 1 : 0;
  if (rm == 4 && mod == 0 && (sib & 7) == 5) n += 4;
  return n + (mod == 1 ? 1 : mod == 2 ? 4 : 0);
}

}  // namespace x87

class ObjdumpFpu : public ObjdumpDiff {
 protected:
  // Every escape and ModR/M byte under each prefix set, with exactly the
  // bytes its operand takes.
  void GenerateFpu(int mode) {
    const std::vector<std::vector<uint8_t>> prefixSets = {{},     {0x66},       {0x67},      {0x66, 0x67},
                                                         {0x2E}, {0x26, 0x67}, {0x64, 0x66}};
    // Displacements by width: positive, negative, the sign edge.
    const uint32_t displacements[3][3] = {{0x12, 0xF0, 0x80},
                                          {0x3412, 0xFFF0, 0x8000},
                                          {0x78563412, 0xFFFFFFF0, 0x80000000}};
    const std::vector<uint8_t> sibs = {0x24, 0x88, 0x25, 0x8D, 0x64, 0xFD};
    for (const auto& prefixes : prefixSets) {
      const bool has67 = std::find(prefixes.begin(), prefixes.end(), 0x67) != prefixes.end();
      const bool addr16 = has67 == (mode == 1);
      for (int op = 0xD8; op <= 0xDF; ++op) {
        for (int m = 0; m < 256; ++m) {
          const uint8_t modrm = static_cast<uint8_t>(m);
          const bool withSib = !addr16 && (m >> 6) != 3 && (m & 7) == 4;
          for (uint8_t sib : withSib ? sibs : std::vector<uint8_t>{0}) {
            const size_t width = x87::OperandBytes(modrm, sib, addr16) - (withSib ? 1 : 0);
            for (int d = 0; d < (width ? 3 : 1); ++d) {
              std::vector<uint8_t> bytes = prefixes;
              bytes.insert(bytes.end(), {static_cast<uint8_t>(op), modrm});
              if (withSib) bytes.push_back(sib);
              const uint32_t value = width ? displacements[width == 1 ? 0 : width == 2 ? 1 : 2][d] : 0;
              for (size_t k = 0; k < width; ++k) bytes.push_back(static_cast<uint8_t>(value >> (8 * k)));
              Add(bytes, prefixes.size(), 0x05);
            }
          }
        }
      }
    }
  }

  void CompareFpu(int mode, const DispatchTable& table, const char* machine) {
    GenerateFpu(mode);
    // A file of its own: the length test may run at the same time.
    std::string path = WriteBlob((std::string("x87_") + machine).c_str());
    std::map<uint32_t, Listed> listed = Objdump(path, machine);
    std::remove(path.c_str());
    ASSERT_FALSE(listed.empty()) << "objdump gave no listing";

    app->codeBuffer = static_cast<uint8_t*>(host.Allocate(blob.size() + kCodeBufferSlack));
    app->codeBufferSize = static_cast<uint32_t>(blob.size() + kCodeBufferSlack);
    std::copy(blob.begin(), blob.end(), app->codeBuffer);
    app->engineMode = mode;

    int named = 0, refused = 0, differences = 0, missing = 0;
    std::ostringstream report;
    for (const Case& c : cases) {
      const bool has67 = std::find(c.bytes.begin(), c.bytes.begin() + c.prefixes, 0x67) != c.bytes.begin() + c.prefixes;
      const uint32_t mask = has67 == (mode == 1) ? 0xFFFF : 0xFFFFFFFF;
      auto it = listed.find(c.start);
      if (it == listed.end()) {
        ++missing;
        continue;
      }
      int32_t last = decoder_test::DecodeItem(*app, table, static_cast<int32_t>(c.start), 0,
                                              static_cast<int32_t>(blob.size()));
      const int ours = last - static_cast<int32_t>(c.start) + 1;
      const std::string text = app->instructionText;
      const x87::Item reference = x87::Canonical(it->second.text, mask);
      std::string problem;
      if (ours != static_cast<int>(c.bytes.size())) problem = "length " + std::to_string(ours);
      if (x87::RefusedOnThePentium(reference.mnemonic)) {
        ++refused;
        const x87::Item mine = x87::Canonical(text, mask);
        if (!x87::ListedAsRefused(text)) {
          problem += " not listed as refused";
        } else if (x87::IsMemoryForm(c.bytes[c.prefixes + 1]) && x87::RefusedOperands(reference) != mine.operands) {
          problem += " operand";
        }
      } else {
        ++named;
        if (it->second.length != static_cast<int>(c.bytes.size())) problem += " objdump's length";
        if (!(x87::Canonical(text, mask) == reference)) problem += " text";
      }
      if (!problem.empty() && ++differences <= 40) {
        report << "  ";
        for (uint8_t b : c.bytes) report << std::hex << (b < 16 ? "0" : "") << int(b) << ' ';
        report << std::dec << "->" << problem << ": ours \"" << text << "\" ("
               << x87::Show(x87::Canonical(text, mask)) << "), objdump \"" << it->second.text << "\" ("
               << x87::Show(reference) << ")\n";
      }
    }
    std::printf("%s x87: %zu cases, %d named, %d refused on the Pentium\n", machine, cases.size(), named, refused);
    EXPECT_EQ(differences, 0) << "differences (first 40):\n" << report.str();
    EXPECT_EQ(missing, 0) << "cases objdump did not list at their start";
    EXPECT_GT(named, 20000);
    EXPECT_GT(refused, 2000);
  }
};

TEST_F(ObjdumpFpu, ThirtyTwoBitPass) {
  CompareFpu(1, CoreDispatchTable(), "i386");
}

TEST_F(ObjdumpFpu, SixteenBitPass) {
  CompareFpu(0, Use16DispatchTable(), "i8086");
}
// ---------------------------------------------------------------------------

}  // namespace
