// The two-byte page 0Fh of the 32-bit pass: near conditional jumps, the
// ModR/M forms, and fixed texts whose lengths do not follow their encoding.
#include "decoder.h"
#include "decoder_util.h"

using namespace decoder;

namespace {

const char* const kJcc32[16] = {"jo ", "jno ", "jb ", "jnb ", "je ", "jne ", "jbe ", "ja ",
                                "js ", "jns ", "jp ", "jnp ", "jl ", "jnl ", "jle ", "jg "};

const char* const kSetcc[16] = {"seto al", "setno al", "setb al", "setnb al", "sete al", "setne al",
                                "setbe al", "seta al", "sets al", "setns al", "setp al", "setnp al",
                                "setl al", "setnl al", "setle al", "setg al"};

const char* const kBswap[8] = {"bswap eax", "bswap ecx", "bswap edx", "bswap ebx",
                               "bswap esp", "bswap ebp", "bswap esi", "bswap edi"};

enum class Order { RmFirst, RegFirst };

// ModR/M forms: the decoder reads its ModR/M byte after the second byte.
int32_t ModRm(kesdrunState& app, int32_t index, const char* mnemonic, bool byteOperands, Order order) {
  bool addr16 = app.addressSizePrefix != 0;
  OperandDecoder decoder = byteOperands ? (addr16 ? DecodeModRmByteAddr16 : DecodeModRmByteAddr32)
                                        : (addr16 ? DecodeModRmWordAddr16 : DecodeModRmWordAddr32);
  int32_t result = decoder(app, index + 1);
  if (order == Order::RmFirst) {
    WriteOperands(app, mnemonic, app.rmOperandText, app.regOperandText);
  } else {
    WriteOperands(app, mnemonic, app.regOperandText, app.rmOperandText);
  }
  return result + 1;
}

// "<mnemonic> <seg>[ebx + <dword>]<tail>": the dword after the second byte,
// whatever it encodes; six bytes.
int32_t FixedEbx(kesdrunState& app, int32_t index, const char* mnemonic, const char* tail) {
  char* p = Put(Put(Put(app.instructionText, mnemonic), app.segmentOverrideText), "[ebx + ");
  Put(Put(PutHex8(p, Dword(app, index, 2)), "]"), tail);
  return index + 5;
}

int32_t Fixed(kesdrunState& app, int32_t index, const char* text, int bytes) {
  WriteText(app, text);
  return index + bytes - 1;
}

int32_t NotOnPage(kesdrunState& app, int32_t index) { return Fixed(app, index, "BYTE 0fh", 1); }

}  // namespace

int32_t HandleOp0F(kesdrunState& app, uint8_t, int32_t index) {
  uint8_t second = Byte(app, index, 1);
  if (second >= 0x80 && second <= 0x8F) {
    uint32_t target = app.instructionAddress + 6 + Dword(app, index, 2);
    PutHex8(Put(app.instructionText, kJcc32[second & 15]), target);
    return index + 5;
  }
  if (second >= 0x90 && second <= 0x9F) return Fixed(app, index, kSetcc[second & 15], 3);
  if (second >= 0xC8 && second <= 0xCF) return Fixed(app, index, kBswap[second & 7], 2);
  constexpr Order kRm = Order::RmFirst, kReg = Order::RegFirst;
  switch (second) {
    case 0x00: return FixedEbx(app, index, "sldt ", "");
    case 0x01: return FixedEbx(app, index, "sgdt ", "");
    case 0x02: return FixedEbx(app, index, "lar ", "");
    case 0x03: return FixedEbx(app, index, "lsl ", "");
    case 0x05: return Fixed(app, index, "loadall", 2);
    case 0x06: return Fixed(app, index, "clts", 2);
    case 0x08: return Fixed(app, index, "invd", 2);
    case 0x09: return Fixed(app, index, "wbinvd", 2);
    case 0x20: return Fixed(app, index, "mov eax, cr0", 2);
    case 0x21: return Fixed(app, index, "mov eax, dr0", 2);
    case 0x22: return Fixed(app, index, "mov cr0, eax", 2);
    case 0x23: return Fixed(app, index, "mov dr0, eax", 2);
    case 0x24: return Fixed(app, index, "mov eax, tr0", 2);
    case 0x26: return Fixed(app, index, "mov tr0, eax", 2);
    case 0xA0: return Fixed(app, index, "push fs", 2);
    case 0xA1: return Fixed(app, index, "pop fs", 2);
    case 0xA3: return ModRm(app, index, "bt ", false, kRm);
    case 0xA4: return Fixed(app, index, "shld [eax], eax, byte", 2);
    case 0xA5: return Fixed(app, index, "shld [eax], eax, cl", 2);
    case 0xA8: return Fixed(app, index, "push gs", 2);
    case 0xA9: return Fixed(app, index, "pop gs", 2);
    case 0xAB: return ModRm(app, index, "bts ", false, kRm);
    case 0xAC: return Fixed(app, index, "shrd [eax], eax, byte", 2);
    case 0xAD: return Fixed(app, index, "shrd [eax], eax, cl", 2);
    case 0xAF: return ModRm(app, index, "imul ", false, kReg);
    case 0xB0: return ModRm(app, index, "cmpxchg ", true, kRm);
    case 0xB1: return ModRm(app, index, "cmpxchg ", false, kRm);
    case 0xB2: return ModRm(app, index, "lss ", false, kReg);
    case 0xB3: return ModRm(app, index, "btr ", false, kRm);
    case 0xB4: return ModRm(app, index, "lfs ", false, kReg);
    case 0xB5: return ModRm(app, index, "lgs ", false, kReg);
    // movzx and movsx put the source size in front of the destination.
    case 0xB6: return ModRm(app, index, "movzx byte ptr ", false, kReg);
    case 0xB7: return ModRm(app, index, "movzx word ptr ", false, kReg);
    case 0xBB: return ModRm(app, index, "btc ", false, kRm);
    case 0xBC: return ModRm(app, index, "bsf ", false, kReg);
    case 0xBD: return ModRm(app, index, "bsr ", false, kReg);
    case 0xBE: return ModRm(app, index, "movsx byte ptr ", false, kReg);
    case 0xBF: return ModRm(app, index, "movsx word ptr ", false, kReg);
    case 0xC0: return FixedEbx(app, index, "xadd ", ",al");
    case 0xC1: return FixedEbx(app, index, "xadd ", ",eax");
    default: return NotOnPage(app, index);
  }
}
