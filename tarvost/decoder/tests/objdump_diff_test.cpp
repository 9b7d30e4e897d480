// Differential length test against GNU objdump: byte strings covering every
// first opcode byte, every ModR/M value of the ModR/M opcodes (with SIB
// variants), the whole 0Fh page and the 66h/67h prefixes are decoded by both
// passes' dispatch tables and by objdump (-m i386 for the 32-bit pass,
// -m i8086 for the 16-bit pass), and the lengths must agree wherever this
// decoder defines an encoding the same way as the processor. Where objdump
// has no instruction for a case ("(bad)", whose length objdump itself does
// not keep to, or ".byte"), ndisasm of the same blob is the reference. The
// deliberate differences are listed in LengthExclusion, one reason each.
//
// Layout of one case in the blob: five 90h, the case bytes, 05h filler (the
// displacement and immediate bytes), then 32 zero bytes. objdump skips runs
// of zeros in steps of four bytes, ndisasm reads them two by two; whatever
// zeros they leave and whatever they made of the case before,
// "00 90 90 90 90 90" (a disp32 form), "00 90 90 90" (a disp16 form) or
// plain nops end exactly at the next case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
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
  size_t prefixes;  // leading 66h/67h bytes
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

// Second bytes of the 0Fh page decoded here through a ModR/M byte; the
// 16-bit pass's page (mode 0) also decodes those of its system, setcc,
// control-register, shld/shrd and xadd forms.
bool HasModRm0F(int mode, uint8_t op2) {
  switch (op2) {
    case 0xA3: case 0xAB: case 0xAF: case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4:
    case 0xB5: case 0xB6: case 0xB7: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
      return true;
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x20: case 0x21: case 0x22: case 0x23:
    case 0x24: case 0x26: case 0xA4: case 0xA5: case 0xAC: case 0xAD: case 0xC0: case 0xC1:
      return mode == 0;
    default:
      return mode == 0 && op2 >= 0x90 && op2 <= 0x9F;
  }
}

// Second bytes of the 0Fh page that this decoder takes as an instruction.
bool On0FPage(int mode, uint8_t op2) {
  if (HasModRm0F(mode, op2) || (op2 >= 0x80 && op2 <= 0x9F) || (op2 >= 0xC8 && op2 <= 0xCF)) return true;
  switch (op2) {
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x05: case 0x06: case 0x08: case 0x09:
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x26:
    case 0xA0: case 0xA1: case 0xA4: case 0xA5: case 0xA8: case 0xA9: case 0xAC: case 0xAD:
    case 0xC0: case 0xC1:
      return true;
    case 0x30: case 0x31: case 0x32: case 0xA2: case 0xAA:
      return mode == 0;
    default:
      return false;
  }
}

// The encodings whose length here differs from the processor's on purpose
// (or that the references read as something else). Returns the reason, or
// null when the lengths must agree. `mode` is engineMode: 1 for the 32-bit
// pass's table, 0 for the 16-bit pass's.
const char* LengthExclusion(int mode, bool opsize, bool addrsize, const std::vector<uint8_t>& b,
                            size_t at) {
  uint8_t op = b[at];
  uint8_t next = at + 1 < b.size() ? b[at + 1] : 0x05;
  uint8_t reg = (next >> 3) & 7, mod = next >> 6;
  // The group and escape handlers write 16-bit addressing through their
  // bodies (under 67h in the 32-bit pass, without it in the 16-bit pass)
  // and the other path through the operand decoders.
  const bool body = addrsize == (mode == 1);
  const bool wordOperands = opsize == (mode == 1);
  switch (op) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65: case 0x66: case 0x67:
      return "prefix bytes are split off by the listing pass";
    case 0xF0: case 0xF2: case 0xF3:
      return "lock, repnz and repz are items of their own; objdump joins them to the next";
    case 0x62: case 0xC4: case 0xC5:
      if (mod == 3) return "objdump reads mod 11 after 62h, C4h, C5h as an EVEX or VEX prefix";
      break;
    case 0x8F:
      if (reg != 0) return "8Fh pops for every reg field; objdump reads reg > 0 as an XOP prefix";
      break;
    case 0xD4: case 0xD5:
      if (next != 0x0A) return "aam/aad take only the base 0Ah; other bases are one data byte";
      break;
    case 0xC0: case 0xC1: case 0xD0: case 0xD1: case 0xD2: case 0xD3:
      if (reg == 6 && !body) return "shift reg field 6 with 32-bit addressing is one data byte";
      break;
    case 0xF6: case 0xF7:
      if (reg == 1) return "F6h/F7h /1 is not taken: one data byte, or no immediate in the body";
      if (op == 0xF7 && reg == 0 && body && !wordOperands)
        return "the F7h body always takes a 16-bit immediate";
      break;
    case 0xC7:
      if (mode == 1 && body && !wordOperands)
        return "the 32-bit pass's C7h body always takes a 16-bit immediate";
      break;
    case 0xFE:
      if (reg != 0 && reg != 1 && reg != 6) return "FEh /2-/5 and /7 are one data byte";
      break;
    case 0xFF:
      if (reg == 7) return "FFh /7 is one data byte";
      break;
    case 0x0F: {
      uint8_t op2 = next;
      if (!On0FPage(mode, op2)) return "second bytes off the 0Fh page are one data byte";
      if (mode == 0) {
        uint8_t modrm = at + 2 < b.size() ? b[at + 2] : 0x05;
        if (op2 == 0x00 && ((modrm >> 3) & 7) >= 6) return "0F 00 /6 and /7 are one data byte";
        if ((op2 <= 0x03 || (op2 >= 0x90 && op2 <= 0x9F)) && addrsize && (modrm >> 6) != 3)
          return "the 16-bit page's system and setcc forms keep 16-bit addressing under 67h";
        break;
      }
      if (op2 <= 0x03 || op2 == 0xC0 || op2 == 0xC1) return "fixed six-byte forms of 0F 00-03, C0, C1";
      if (op2 >= 0x20 && op2 <= 0x26) return "fixed two-byte moves of 0F 20-26";
      if (op2 >= 0x90 && op2 <= 0x9F) return "setcc is a fixed three-byte form";
      if (op2 == 0xA4 || op2 == 0xA5 || op2 == 0xAC || op2 == 0xAD) return "fixed two-byte shld/shrd";
      if (op2 >= 0x80 && op2 <= 0x8F && opsize) return "0F 80-8F always take a 32-bit displacement";
      break;
    }
    default:
      break;
  }
  return nullptr;
}

class ObjdumpLengths : public ::testing::Test {
 protected:
  MemoryHost host;
  std::unique_ptr<kesdrunState> app = std::make_unique<kesdrunState>(host);
  std::vector<uint8_t> blob;
  std::vector<Case> cases;

  void Add(const std::vector<uint8_t>& bytes, size_t prefixes) {
    blob.insert(blob.end(), 5, 0x90);
    cases.push_back(Case{static_cast<uint32_t>(blob.size()), bytes, prefixes});
    blob.insert(blob.end(), bytes.begin(), bytes.end());
    blob.insert(blob.end(), 10, 0x05);
    blob.insert(blob.end(), 32, 0x00);
  }

  // Every first byte (and every 0Fh second byte) under each prefix set; the
  // ModR/M opcodes with every ModR/M value, and SIB variants where a SIB byte
  // follows.
  void Generate(int mode, const DispatchTable& table) {
    const std::vector<std::vector<uint8_t>> prefixSets = {{}, {0x66}, {0x67}, {0x66, 0x67}};
    const uint8_t sibs[] = {0x90, 0x05, 0x25};
    for (const auto& prefixes : prefixSets) {
      for (int op = 0; op < 256; ++op) {
        bool prefix = SegmentOverrideText(static_cast<uint8_t>(op)) || op == 0x66 || op == 0x67;
        if (prefix && !prefixes.empty()) continue;
        if (!table[op] && !prefix) continue;
        std::vector<std::vector<uint8_t>> heads;
        if (op == 0x0F) {
          for (int op2 = 0; op2 < 256; ++op2) {
            heads.push_back({0x0F, static_cast<uint8_t>(op2)});
          }
        } else {
          heads.push_back({static_cast<uint8_t>(op)});
        }
        for (const auto& head : heads) {
          bool modrm = head.size() == 1 ? HasModRm(head[0]) : HasModRm0F(mode, head[1]);
          std::vector<uint8_t> base = prefixes;
          base.insert(base.end(), head.begin(), head.end());
          if (!modrm) {
            Add(base, prefixes.size());
            continue;
          }
          for (int m = 0; m < 256; ++m) {
            std::vector<uint8_t> bytes = base;
            bytes.push_back(static_cast<uint8_t>(m));
            if ((m >> 6) != 3 && (m & 7) == 4) {
              for (uint8_t sib : sibs) {
                std::vector<uint8_t> withSib = bytes;
                withSib.push_back(sib);
                Add(withSib, prefixes.size());
              }
            } else {
              Add(bytes, prefixes.size());
            }
          }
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

  void Compare(int mode, const DispatchTable& table, const char* machine, int bits, int minimumCompared) {
    Generate(mode, table);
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

    int compared = 0, byNdisasm = 0, excluded = 0, invalid = 0, mismatches = 0, missing = 0;
    std::ostringstream report;
    for (const Case& c : cases) {
      size_t at = c.prefixes;
      bool opsize = false, addrsize = false;
      for (size_t k = 0; k < at; ++k) (c.bytes[k] == 0x66 ? opsize : addrsize) = true;
      if (LengthExclusion(mode, opsize, addrsize, c.bytes, at)) {
        ++excluded;
        continue;
      }
      auto it = listed.find(c.start);
      const char* reference = "objdump";
      if (it == listed.end() || NoInstruction(it->second.text)) {
        auto other = second.find(c.start);
        // ndisasm lists a prefix alone ("o32", one byte) when it has no
        // instruction for what follows.
        if (other != second.end() && !NoInstruction(other->second.text) &&
            other->second.length > static_cast<int>(c.prefixes)) {
          it = other;
          reference = "ndisasm";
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
      int ours = last - static_cast<int32_t>(c.start) + 1;
      ++compared;
      if (ours != it->second.length) {
        if (++mismatches <= 40) {
          report << "  ";
          for (uint8_t b : c.bytes) report << std::hex << (b < 16 ? "0" : "") << int(b) << ' ';
          report << std::dec << "-> ours " << ours << " \"" << app->instructionText << "\", " << reference << " "
                 << it->second.length << " \"" << it->second.text << "\"\n";
        }
      }
    }
    std::printf("%s: %zu cases, %d compared (%d against ndisasm), %d excluded, %d invalid for both\n", machine,
                cases.size(), compared, byNdisasm, excluded, invalid);
    EXPECT_EQ(mismatches, 0) << "length differences (first 40):\n" << report.str();
    EXPECT_EQ(missing, 0) << "cases neither reference listed at their start";
    EXPECT_GE(compared, minimumCompared);
  }
};

TEST_F(ObjdumpLengths, ThirtyTwoBitPass) {
  Compare(1, CoreDispatchTable(), "i386", 32, 90000);
}

TEST_F(ObjdumpLengths, SixteenBitPass) {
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

class ObjdumpFpu : public ObjdumpLengths {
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
              Add(bytes, prefixes.size());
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
