// Building blocks of the handlers and operand decoders: bounded reads of the
// code buffer, text appenders (the decoder's inner loop formats without the
// printf family), the register-name tables and the memory-operand forms.
// The 16-bit pass's own handlers build on the same pieces.
#pragma once

#include <cstdint>
#include <cstring>

#include "app_state.h"
#include "decoder.h"

namespace decoder {

// --- Reading the instruction. Byte k of the instruction at index is
// codeBuffer[segmentBufferOffset + index + k]; bytes outside the buffer read
// as zero, exactly like the zero-filled slack after the code.
inline uint8_t Byte(const kesdrunState& app, int32_t index, int k) {
  uint32_t pos = app.segmentBufferOffset + static_cast<uint32_t>(index) + static_cast<uint32_t>(k);
  return (pos < app.codeBufferSize && app.codeBuffer) ? app.codeBuffer[pos] : 0;
}

inline uint16_t Word(const kesdrunState& app, int32_t index, int k) {
  uint32_t pos = app.segmentBufferOffset + static_cast<uint32_t>(index) + static_cast<uint32_t>(k);
  if (app.codeBuffer && pos < app.codeBufferSize && app.codeBufferSize - pos >= 2) {
    const uint8_t* b = app.codeBuffer + pos;
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  return static_cast<uint16_t>(Byte(app, index, k) | (Byte(app, index, k + 1) << 8));
}

inline uint32_t Dword(const kesdrunState& app, int32_t index, int k) {
  uint32_t pos = app.segmentBufferOffset + static_cast<uint32_t>(index) + static_cast<uint32_t>(k);
  if (app.codeBuffer && pos < app.codeBufferSize && app.codeBufferSize - pos >= 4) {
    const uint8_t* b = app.codeBuffer + pos;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  return Byte(app, index, k) | (Byte(app, index, k + 1) << 8) | (Byte(app, index, k + 2) << 16) |
         (static_cast<uint32_t>(Byte(app, index, k + 3)) << 24);
}

// --- Operand size and address size (see decoder.h).
// The 16-bit form is written when the 66h flag equals engineMode.
inline bool WordOperands(const kesdrunState& app) { return app.operandSizePrefix == app.engineMode; }

// Sets bit 0 of the jump mark of a 16-bit target, when mark memory exists
// (only while the 16-bit pass runs).
inline void MarkJumpTarget(kesdrunState& app, uint32_t target) {
  if (app.jumpMarkMemory) app.jumpMarkMemory[target & 0xFFFF] |= 1;
}

// --- Text appenders. Each writes a terminating NUL and returns the position
// of that NUL, so calls chain.
extern const char kHexDigits[17];

inline char* Put(char* p, const char* s) {
  while ((*p = *s) != 0) {
    ++p;
    ++s;
  }
  return p;
}

// "%02X" of every byte value, two characters each.
struct HexPairTable {
  char text[256][2];
};
constexpr HexPairTable MakeHexPairs() {
  HexPairTable table{};
  for (int v = 0; v < 256; ++v) {
    table.text[v][0] = "0123456789ABCDEF"[v >> 4];
    table.text[v][1] = "0123456789ABCDEF"[v & 15];
  }
  return table;
}
inline constexpr HexPairTable kHexPairs = MakeHexPairs();

inline char* PutHex2(char* p, uint32_t v) {
  p[0] = kHexDigits[(v >> 4) & 15];
  p[1] = kHexDigits[v & 15];
  p[2] = 0;
  return p + 2;
}

inline char* PutHex4(char* p, uint32_t v) {
  p[0] = kHexDigits[(v >> 12) & 15];
  p[1] = kHexDigits[(v >> 8) & 15];
  p[2] = kHexDigits[(v >> 4) & 15];
  p[3] = kHexDigits[v & 15];
  p[4] = 0;
  return p + 4;
}

inline char* PutHex8(char* p, uint32_t v) {
  for (int i = 0; i < 8; ++i) p[i] = kHexDigits[(v >> (28 - 4 * i)) & 15];
  p[8] = 0;
  return p + 8;
}

// Appends at most `limit` characters of s.
inline char* PutLimited(char* p, const char* s, size_t limit) {
  while (limit-- > 0 && *s) *p++ = *s++;
  *p = 0;
  return p;
}

// Copies at most `limit` characters of the text at s to p, eight bytes at
// a time, and returns the count copied; p gets no terminator. Both must
// hold `limit` bytes rounded up to a multiple of eight: whatever follows
// the text's end in its last eight bytes is copied too.
inline size_t CopyTextWords(char* p, const char* s, size_t limit) {
  for (size_t n = 0; n < limit; n += 8) {
    uint64_t w;
    std::memcpy(&w, s + n, 8);
    std::memcpy(p + n, &w, 8);
    // The lowest byte of w that is zero (the bits above it may be wrong).
    const uint64_t zero = (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
    if (zero) {
      const size_t length = n + static_cast<size_t>(__builtin_ctzll(zero)) / 8;
      return length < limit ? length : limit;
    }
  }
  return limit;
}

// Operand text appended to a mnemonic is limited to this many characters.
constexpr size_t kOperandLimit = 80;
static_assert(kOperandTextSize >= kOperandLimit + 8 && kDecoderTextSize >= 2 * kOperandLimit + 8,
              "operand and instruction texts are copied eight bytes at a time");

// Steps 3 to 5 of a ModR/M instruction: the operand text already formatted
// into instructionText is appended (at most 80 characters) behind the
// mnemonic in mnemonicScratch, and the result becomes instructionText.
void JoinMnemonic(kesdrunState& app, const char* mnemonic);

// Formats "op1, op2" (or "op1" when op2 is null) into instructionText and
// joins it behind the mnemonic. The operand texts may not lie in
// instructionText.
void WriteOperands(kesdrunState& app, const char* mnemonic, const char* op1, const char* op2);

// Writes a whole text of its own into instructionText.
inline void WriteText(kesdrunState& app, const char* text) { Put(app.instructionText, text); }

// --- Register names by field 0 to 7.
extern const char* const kReg8[8];
extern const char* const kReg16[8];
extern const char* const kReg32[8];
extern const char* const kSreg[8];
// Group 1 mnemonics by reg field.
extern const char* const kGroup1[8];

inline const char* const* WordRegs(const kesdrunState& app) {
  return WordOperands(app) ? kReg16 : kReg32;
}

// --- Two operands through a ModR/M byte (add to cmp, mov, lea, the 0Fh
// pages): the decoder by operand kind and address size, the operands in
// the instruction's order.
enum class Operands { Byte, Word, Sreg };
enum class Order { RmFirst, RegFirst };

// Core handlers that only the 32-bit pass calls: the 67h prefix selects
// 16-bit addressing.
inline OperandDecoder CoreDecoder(const kesdrunState& app, Operands kind) {
  const bool addr16 = app.addressSizePrefix != 0;
  switch (kind) {
    case Operands::Byte: return addr16 ? DecodeModRmByteAddr16 : DecodeModRmByteAddr32;
    case Operands::Word: return addr16 ? DecodeModRmWordAddr16 : DecodeModRmWordAddr32;
    case Operands::Sreg: break;
  }
  return addr16 ? DecodeModRmSregAddr16 : DecodeModRmSregAddr32;
}

// The 16-bit pass's twins: 16-bit addressing, the 67h prefix selects 32-bit
// addressing; word operands through the pass's own decoder.
inline OperandDecoder Use16Decoder(const kesdrunState& app, Operands kind) {
  const bool addr32 = app.addressSizePrefix != 0;
  switch (kind) {
    case Operands::Byte: return addr32 ? DecodeModRmByteAddr32 : DecodeModRmByteAddr16;
    case Operands::Word: return addr32 ? DecodeModRmWordAddr32 : DecodeModRmWordAddr16Use16;
    case Operands::Sreg: break;
  }
  return addr32 ? DecodeModRmSregAddr32 : DecodeModRmSregAddr16;
}

// Decodes the operands after `index` (the last opcode byte) and writes
// "mnemonic op1, op2" in `order`; returns the decoder's result + 1.
inline int32_t WriteModRm(kesdrunState& app, int32_t index, const char* mnemonic, OperandDecoder decoder,
                          Order order) {
  int32_t result = decoder(app, index);
  if (order == Order::RmFirst) {
    WriteOperands(app, mnemonic, app.rmOperandText, app.regOperandText);
  } else {
    WriteOperands(app, mnemonic, app.regOperandText, app.rmOperandText);
  }
  return result + 1;
}

// --- Memory forms with 16-bit addressing (mod 00, 01, 10): writes
// `sizeWord` (with its blank, may be empty), the segment text and the
// bracketed form [bx+si] ... [bx] with a signed displacement, or [hhhh] for
// mod 00 r/m 110. The 16-bit value of mod 00 r/m 110 and of mod 10 goes to
// lastWordOperand. Returns the end of the text; *dispBytes gets 0, 1 or 2.
char* PutMem16(kesdrunState& app, char* p, int32_t index, uint8_t modrm, const char* sizeWord,
               int* dispBytes);

// The r/m operand with 16-bit addressing: register name of `regs` for
// mod 11, else PutMem16. Returns the end of the text; *dispBytes gets the
// number of bytes after the ModR/M byte.
char* PutRm16(kesdrunState& app, char* p, int32_t index, const char* sizeWord,
              const char* const* regs, int* dispBytes);

// Memory form with 32-bit addressing (mod 00, 01, 10), through the SIB
// decoders where r/m is 100: `sizeWord`, segment text, bracketed form.
// Returns the decoder-style result (index + bytes after the ModR/M byte);
// *bare is set for the bare [disp32] form (mod 00 r/m 101) with its value.
int32_t PutMem32(kesdrunState& app, char* p, int32_t index, uint8_t modrm, const char* sizeWord,
                 bool* bare, uint32_t* bareAddress);

// One r/m operand, recording nothing for the listing pass: the register
// name of `regs` for mod 11, else `sizeWord` (with its blank, may be
// empty), the segment text and the memory form with 16-bit or 32-bit
// addressing. Writes rmOperandText; returns index plus the bytes after the
// ModR/M byte, as an operand decoder does.
int32_t DecodeRm(kesdrunState& app, int32_t index, bool addr16, const char* sizeWord, const char* const* regs);

// --- Floating-point escapes, escape 0 (D8h) to 7 (DFh).
// The register form of a mod 11 ModR/M byte; two bytes.
int32_t WriteFpuRegisterForm(kesdrunState& app, int32_t index, int escape, uint8_t modrm);
// An escape with 32-bit addressing: the register form, or the memory
// mnemonic (ESCXXX for a refused field) with its operand.
int32_t WriteFpuEscapeAddr32(kesdrunState& app, int32_t index, int escape);

}  // namespace decoder
