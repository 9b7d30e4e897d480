// A minimal stand-in for a listing pass's prefix handling, for the decoder's
// tests, fuzz driver and benchmark: clears the movzx source flags, takes
// segment, 66h and 67h prefixes, sets instructionAddress to the opcode's
// address, calls the handler and clears the prefixes again.
#pragma once

#include <cstdint>
#include <cstring>

#include "decoder.h"

namespace decoder_test {

// Decodes the item at `index` (prefixes included) with `table`; returns the
// index of its last byte. `baseAddress` is the address of index 0. Prefixes
// running past `end` stop the item there (as a one-byte data item).
inline int32_t DecodeItem(kesdrunState& app, const DispatchTable& table, int32_t index,
                          uint32_t baseAddress, int32_t end) {
  app.segmentOverrideText[0] = 0;
  app.segmentPrefixTaken = 0;
  app.byteSourceFlag = 0;
  app.wordSourceFlag = 0;
  int32_t i = index;
  for (;;) {
    uint32_t pos = app.segmentBufferOffset + static_cast<uint32_t>(i);
    uint8_t b = pos < app.codeBufferSize ? app.codeBuffer[pos] : 0;
    const char* seg = SegmentOverrideText(b);
    if (i + 1 < end && (seg || b == 0x66 || b == 0x67)) {
      if (seg) {
        std::strcpy(app.segmentOverrideText, seg);
        app.segmentPrefixTaken = 1;
      } else if (b == 0x66) {
        app.operandSizePrefix = 1;
      } else {
        app.addressSizePrefix = 1;
      }
      ++i;
      continue;
    }
    int32_t last;
    if (!table[b]) {
      std::strcpy(app.instructionText, "BYTE");
      last = i;
    } else {
      app.opcodeByte = b;
      app.instructionAddress = baseAddress + static_cast<uint32_t>(i);
      last = table[b](app, b, i);
    }
    app.operandSizePrefix = 0;
    app.addressSizePrefix = 0;
    app.segmentPrefixTaken = 0;
    return last;
  }
}

}  // namespace decoder_test
