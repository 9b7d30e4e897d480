// The dispatch tables of the 32-bit and the 16-bit pass.
#include "decoder.h"

// Maps each opcode byte to the handler that decodes and writes its instruction, with one table for
// 32-bit code and one for 16-bit code. The 32-bit table is spelled out by position, so an entry's
// place in the list is its opcode. The 16-bit table starts as a copy of it and then has selected
// entries replaced by twins, so a change to a core entry also reaches the 16-bit pass unless a
// twin covers that opcode. Eight prefix bytes stay null in both tables, and a caller must deal
// with them before calling through an entry.
const DispatchTable& CoreDispatchTable() {
  // Prefix bytes (26h, 2Eh, 36h, 3Eh, 64h, 65h, 66h, 67h) are the pass's own
  // business; 82h is the same group as 80h.
  static const DispatchTable table = {
      /* 00 */ HandleOp00, HandleOp01, HandleOp02, HandleOp03,
      /* 04 */ HandleOp04, HandleOp05, HandleOp06, HandleOp07,
      /* 08 */ HandleOp08, HandleOp09, HandleOp0A, HandleOp0B,
      /* 0C */ HandleOp0C, HandleOp0D, HandleOp0E, HandleOp0F,
      /* 10 */ HandleOp10, HandleOp11, HandleOp12, HandleOp13,
      /* 14 */ HandleOp14, HandleOp15, HandleOp16, HandleOp17,
      /* 18 */ HandleOp18, HandleOp19, HandleOp1A, HandleOp1B,
      /* 1C */ HandleOp1C, HandleOp1D, HandleOp1E, HandleOp1F,
      /* 20 */ HandleOp20, HandleOp21, HandleOp22, HandleOp23,
      /* 24 */ HandleOp24, HandleOp25, nullptr, HandleOp27,
      /* 28 */ HandleOp28, HandleOp29, HandleOp2A, HandleOp2B,
      /* 2C */ HandleOp2C, HandleOp2D, nullptr, HandleOp2F,
      /* 30 */ HandleOp30, HandleOp31, HandleOp32, HandleOp33,
      /* 34 */ HandleOp34, HandleOp35, nullptr, HandleOp37,
      /* 38 */ HandleOp38, HandleOp39, HandleOp3A, HandleOp3B,
      /* 3C */ HandleOp3C, HandleOp3D, nullptr, HandleOp3F,
      /* 40 */ HandleOp40, HandleOp41, HandleOp42, HandleOp43,
      /* 44 */ HandleOp44, HandleOp45, HandleOp46, HandleOp47,
      /* 48 */ HandleOp48, HandleOp49, HandleOp4A, HandleOp4B,
      /* 4C */ HandleOp4C, HandleOp4D, HandleOp4E, HandleOp4F,
      /* 50 */ HandleOp50, HandleOp51, HandleOp52, HandleOp53,
      /* 54 */ HandleOp54, HandleOp55, HandleOp56, HandleOp57,
      /* 58 */ HandleOp58, HandleOp59, HandleOp5A, HandleOp5B,
      /* 5C */ HandleOp5C, HandleOp5D, HandleOp5E, HandleOp5F,
      /* 60 */ HandleOp60, HandleOp61, HandleOp62, HandleOp63,
      /* 64 */ nullptr, nullptr, nullptr, nullptr,
      /* 68 */ HandleOp68, HandleOp69, HandleOp6A, HandleOp6B,
      /* 6C */ HandleOp6C, HandleOp6D, HandleOp6E, HandleOp6F,
      /* 70 */ HandleOp70, HandleOp71, HandleOp72, HandleOp73,
      /* 74 */ HandleOp74, HandleOp75, HandleOp76, HandleOp77,
      /* 78 */ HandleOp78, HandleOp79, HandleOp7A, HandleOp7B,
      /* 7C */ HandleOp7C, HandleOp7D, HandleOp7E, HandleOp7F,
      /* 80 */ HandleOp80, HandleOp81, HandleOp80, HandleOp83,
      /* 84 */ HandleOp84, HandleOp85, HandleOp86, HandleOp87,
      /* 88 */ HandleOp88, HandleOp89, HandleOp8A, HandleOp8B,
      /* 8C */ HandleOp8C, HandleOp8D, HandleOp8E, HandleOp8F,
      /* 90 */ HandleOp90, HandleOp91, HandleOp92, HandleOp93,
      /* 94 */ HandleOp94, HandleOp95, HandleOp96, HandleOp97,
      /* 98 */ HandleOp98, HandleOp99, HandleOp9A, HandleOp9B,
      /* 9C */ HandleOp9C, HandleOp9D, HandleOp9E, HandleOp9F,
      /* A0 */ HandleOpA0, HandleOpA1, HandleOpA2, HandleOpA3,
      /* A4 */ HandleOpA4, HandleOpA5, HandleOpA6, HandleOpA7,
      /* A8 */ HandleOpA8, HandleOpA9, HandleOpAA, HandleOpAB,
      /* AC */ HandleOpAC, HandleOpAD, HandleOpAE, HandleOpAF,
      /* B0 */ HandleOpB0, HandleOpB1, HandleOpB2, HandleOpB3,
      /* B4 */ HandleOpB4, HandleOpB5, HandleOpB6, HandleOpB7,
      /* B8 */ HandleOpB8, HandleOpB9, HandleOpBA, HandleOpBB,
      /* BC */ HandleOpBC, HandleOpBD, HandleOpBE, HandleOpBF,
      /* C0 */ HandleOpC0, HandleOpC1, HandleOpC2, HandleOpC3,
      /* C4 */ HandleOpC4, HandleOpC5, HandleOpC6, HandleOpC7,
      /* C8 */ HandleOpC8, HandleOpC9, HandleOpCA, HandleOpCB,
      /* CC */ HandleOpCC, HandleOpCD, HandleOpCE, HandleOpCF,
      /* D0 */ HandleOpD0, HandleOpD1, HandleOpD2, HandleOpD3,
      /* D4 */ HandleOpD4, HandleOpD5, HandleOpD6, HandleOpD7,
      /* D8 */ HandleOpD8, HandleOpD9, HandleOpDA, HandleOpDB,
      /* DC */ HandleOpDC, HandleOpDD, HandleOpDE, HandleOpDF,
      /* E0 */ HandleOpE0, HandleOpE1, HandleOpE2, HandleOpE3,
      /* E4 */ HandleOpE4, HandleOpE5, HandleOpE6, HandleOpE7,
      /* E8 */ HandleOpE8, HandleOpE9, HandleOpEA, HandleOpEB,
      /* EC */ HandleOpEC, HandleOpED, HandleOpEE, HandleOpEF,
      /* F0 */ HandleOpF0, HandleOpF1, HandleOpF2, HandleOpF3,
      /* F4 */ HandleOpF4, HandleOpF5, HandleOpF6, HandleOpF7,
      /* F8 */ HandleOpF8, HandleOpF9, HandleOpFA, HandleOpFB,
      /* FC */ HandleOpFC, HandleOpFD, HandleOpFE, HandleOpFF,
  };
  // The reference stays valid until the program ends because the table has static storage; it is
  // built on the first call and shared by later ones.
  return table;
}

// Gives the table for 16-bit code, where the meaning of 67h is reversed: the twins of the group
// and floating-point opcodes use 16-bit addressing when the prefix is absent and 32-bit addressing
// when it is present, while their core handlers do the opposite. Opcodes without a twin keep the
// core handler.
const DispatchTable& Use16DispatchTable() {
  struct Twin {
    // Used directly as the table index; a byte covers 0 to 255, so it cannot run past the 256
    // entries.
    uint8_t opcode;
    // Must keep the core handlers' signature and return convention, since both kinds share one
    // table type. The group and floating-point handlers return the index of the last byte they
    // consumed, not of the next one: D8h C1h at index 10 gives "fadd st, st(1)" and returns 11.
    OpcodeHandler handler;
  };
  // An opcode belongs here when its core handler would choose the wrong form in 16-bit code.
  // Without the C7h row, a mov with no 67h would go to the 32-bit operand decoder and its length
  // could be misread. 80h needs no row because HandleOp80 compares the prefix with engineMode and
  // so serves both passes, and 82h shares that handler. Each opcode appears once, so the order of
  // rows does not matter.
  static const Twin twins[] = {
      {0x00, HandleOp00Use16}, {0x01, HandleOp01Use16}, {0x02, HandleOp02Use16}, {0x03, HandleOp03Use16},
      {0x08, HandleOp08Use16}, {0x09, HandleOp09Use16}, {0x0A, HandleOp0AUse16}, {0x0B, HandleOp0BUse16},
      {0x0F, HandleOp0FUse16},
      {0x10, HandleOp10Use16}, {0x11, HandleOp11Use16}, {0x12, HandleOp12Use16}, {0x13, HandleOp13Use16},
      {0x18, HandleOp18Use16}, {0x19, HandleOp19Use16}, {0x1A, HandleOp1AUse16}, {0x1B, HandleOp1BUse16},
      {0x20, HandleOp20Use16}, {0x21, HandleOp21Use16}, {0x22, HandleOp22Use16}, {0x23, HandleOp23Use16},
      {0x28, HandleOp28Use16}, {0x29, HandleOp29Use16}, {0x2A, HandleOp2AUse16}, {0x2B, HandleOp2BUse16},
      {0x30, HandleOp30Use16}, {0x31, HandleOp31Use16}, {0x32, HandleOp32Use16}, {0x33, HandleOp33Use16},
      {0x35, HandleOp35Use16},
      {0x38, HandleOp38Use16}, {0x39, HandleOp39Use16}, {0x3A, HandleOp3AUse16}, {0x3B, HandleOp3BUse16},
      {0x50, HandleOp50Use16}, {0x62, HandleOp62Use16}, {0x63, HandleOp63Use16},
      {0x69, HandleOp69Use16}, {0x6B, HandleOp6BUse16},
      {0x81, HandleOp81Use16}, {0x83, HandleOp83Use16},
      {0x84, HandleOp84Use16}, {0x85, HandleOp85Use16}, {0x86, HandleOp86Use16}, {0x87, HandleOp87Use16},
      {0x88, HandleOp88Use16}, {0x89, HandleOp89Use16}, {0x8A, HandleOp8AUse16}, {0x8B, HandleOp8BUse16},
      {0x8C, HandleOp8CUse16}, {0x8D, HandleOp8DUse16}, {0x8E, HandleOp8EUse16}, {0x8F, HandleOp8FUse16},
      {0xA0, HandleOpA0Use16},
      {0xC0, HandleOpC0Use16}, {0xC1, HandleOpC1Use16}, {0xC2, HandleOpC2Use16},
      {0xC4, HandleOpC4Use16}, {0xC5, HandleOpC5Use16}, {0xC6, HandleOpC6Use16}, {0xC7, HandleOpC7Use16},
      {0xCA, HandleOpCAUse16},
      {0xD0, HandleOpD0Use16}, {0xD1, HandleOpD1Use16}, {0xD2, HandleOpD2Use16}, {0xD3, HandleOpD3Use16},
      {0xD6, HandleOpD6Use16},
      {0xD8, HandleOpD8Use16}, {0xD9, HandleOpD9Use16}, {0xDA, HandleOpDAUse16}, {0xDB, HandleOpDBUse16},
      {0xDC, HandleOpDCUse16}, {0xDD, HandleOpDDUse16}, {0xDE, HandleOpDEUse16}, {0xDF, HandleOpDFUse16},
      {0xE0, HandleOpE0Use16}, {0xE1, HandleOpE1Use16}, {0xE2, HandleOpE2Use16}, {0xE3, HandleOpE3Use16},
      {0xE8, HandleOpE8Use16}, {0xE9, HandleOpE9Use16}, {0xEA, HandleOpEAUse16}, {0xEB, HandleOpEBUse16},
      {0xF1, HandleOpF1Use16}, {0xF6, HandleOpF6Use16}, {0xF7, HandleOpF7Use16},
      {0xFE, HandleOpFEUse16}, {0xFF, HandleOpFFUse16},
  };
  // The lambda runs once, on the first call, so the patched table can be const. It needs no
  // capture because twins is static.
  static const DispatchTable table = [] {
    // This has to be a copy: the core table is const and the 32-bit pass still uses it. Fetching
    // it through the function also guarantees that it is built before it is copied.
    DispatchTable t = CoreDispatchTable();
    // Entry C7h, for example, changes from HandleOpC7 to HandleOpC7Use16, while 90h keeps
    // HandleOp90. No row names a prefix byte, so the null entries survive.
    for (const Twin& twin : twins) t[twin.opcode] = twin.handler;
    return t;
  }();
  return table;
}
