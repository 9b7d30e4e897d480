// Shared fixture of the decoder tests: an application state over an
// in-memory host, a code buffer filled from a hex string (with the zeroed
// slack the loader provides), and one-call decoding of an item.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "decode_driver.h"
#include "memory_host.h"

inline std::vector<uint8_t> HexBytes(const char* text) {
  std::vector<uint8_t> out;
  const char* p = text;
  while (*p) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    char digits[3] = {p[0], p[1], 0};
    out.push_back(static_cast<uint8_t>(std::strtoul(digits, nullptr, 16)));
    p += 2;
  }
  return out;
}

// One decoded item: its text and its length in bytes, prefixes included.
struct Item {
  std::string text;
  int length;
};

inline std::ostream& operator<<(std::ostream& os, const Item& item) {
  return os << '"' << item.text << "\" (" << item.length << " bytes)";
}
inline bool operator==(const Item& a, const Item& b) { return a.text == b.text && a.length == b.length; }

class DecoderFixture : public ::testing::Test {
 protected:
  MemoryHost host;
  std::unique_ptr<kesdrunState> app = std::make_unique<kesdrunState>(host);

  // Puts the bytes at index 0 of a fresh code buffer followed by the slack.
  void Load(const std::vector<uint8_t>& bytes) {
    FreeHostBuffer(*app, app->codeBuffer);
    app->codeBufferSize = static_cast<uint32_t>(bytes.size()) + kCodeBufferSlack;
    app->codeBuffer = static_cast<uint8_t*>(host.Allocate(app->codeBufferSize));
    std::copy(bytes.begin(), bytes.end(), app->codeBuffer);
    codeLength = static_cast<int32_t>(bytes.size());
  }

  // 16-bit mode with mark memory, as the 16-bit pass runs.
  void UseMarkMemory() {
    FreeHostBuffer(*app, app->jumpMarkMemory);
    app->jumpMarkMemory = static_cast<uint8_t*>(host.Allocate(kJumpMarkMemorySize));
  }

  Item Decode(const char* hex, int mode = 1, uint32_t address = 0x10000000) {
    return DecodeWith(CoreDispatchTable(), hex, mode, address);
  }

  // Through the 16-bit pass's table; `address` is the offset of the opcode
  // byte (after any prefixes), as the pass hands it to the handler.
  Item Decode16(const char* hex, uint32_t address = 0) {
    uint32_t prefixes = 0;
    for (uint8_t b : HexBytes(hex)) {
      if (!SegmentOverrideText(b) && b != 0x66 && b != 0x67) break;
      ++prefixes;
    }
    return DecodeWith(Use16DispatchTable(), hex, 0, address - prefixes);
  }

  Item DecodeWith(const DispatchTable& table, const char* hex, int mode, uint32_t address) {
    Load(HexBytes(hex));
    app->engineMode = mode;
    int32_t last = decoder_test::DecodeItem(*app, table, 0, address, codeLength);
    return Item{app->instructionText, last + 1};
  }

  int32_t codeLength = 0;
};

// A row of a decoding table: bytes (prefixes included), engineMode, the
// address of the first byte, expected text and length.
struct DecodeCase {
  const char* bytes;
  int mode;
  uint32_t address;
  const char* text;
  int length;
};

inline std::ostream& operator<<(std::ostream& os, const DecodeCase& c) {
  return os << "[" << c.bytes << "] mode " << c.mode;
}

// Runs every row of a table and reports each mismatch with its bytes.
#define EXPECT_DECODES(table)                                                             \
  for (const DecodeCase& c : table) {                                                     \
    EXPECT_EQ(Decode(c.bytes, c.mode, c.address), (Item{c.text, c.length})) << c;         \
  }

// A row of a 16-bit table: the bytes (prefixes included) decoded through the
// 16-bit pass's table, the text and length, and what the pass reads
// afterwards: hasWordOperand and the one offset marked as a branch target
// (-1: none). `address` is the opcode's offset.
struct Case16 {
  const char* bytes;
  const char* text;
  int length;
  int hasWord = 0;
  int32_t mark = -1;
  uint32_t address = 0;
};

inline std::ostream& operator<<(std::ostream& os, const Case16& c) {
  return os << "[" << c.bytes << "] at " << std::hex << c.address << std::dec;
}

// The 16-bit pass's view: engineMode 0, mark memory, segment number 2.
class Decoder16Fixture : public DecoderFixture {
 protected:
  void SetUp() override {
    UseMarkMemory();
    app->engineMode = 0;
    app->currentSegment = 1;
  }

  void Check(const Case16& c) {
    std::fill(app->jumpMarkMemory, app->jumpMarkMemory + kJumpMarkMemorySize, 0);
    app->hasWordOperand = 0;
    EXPECT_EQ(Decode16(c.bytes, c.address), (Item{c.text, c.length})) << c;
    EXPECT_EQ(app->hasWordOperand, c.hasWord) << c;
    int marked = 0;
    for (uint32_t i = 0; i < kJumpMarkMemorySize; ++i) marked += app->jumpMarkMemory[i] != 0;
    if (c.mark < 0) {
      EXPECT_EQ(marked, 0) << c;
    } else {
      EXPECT_EQ(marked, 1) << c;
      EXPECT_EQ(app->jumpMarkMemory[c.mark], 1) << c;
    }
  }
};

#define EXPECT_DECODES16(table) \
  for (const Case16& c : table) Check(c)
