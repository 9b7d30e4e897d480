// Data in code for the 32-bit pass: zero and 0FFh filler, DWORD jump
// tables and the cutting of an instruction that runs into a known table
// start. Each rule lists its bytes as a data item whose text begins "BYTE "
// or is "DWORD %08X", so that decoding starts again on a real instruction.
#include <cstring>

#include "decoder_util.h"
#include "listing_format.h"
#include "pass32_internal.h"

namespace pass32 {

namespace {

// A run of `value` bytes from i, within the code: at most 10 bytes. The run
// ends a block when a different byte (or the end of the code) stops it, or
// after 10 bytes when the byte at i + 11 differs (the byte at i + 10 is not
// looked at).
uint32_t CountRun(const Pass& pass, uint32_t i, uint8_t value, bool* endsBlock) {
  uint32_t n = 1;
  *endsBlock = false;
  for (uint32_t k = 1; k <= 9; ++k) {
    if (uint64_t(i) + k >= pass.app.codeEndIndex || pass.Byte(uint64_t(i) + k) != value) {
      *endsBlock = true;
      return n;
    }
    ++n;
  }
  *endsBlock = pass.Byte(uint64_t(i) + 11) != value;
  return n;
}

// The run of `value` bytes at pass.index as one data item (a run of zeros
// the end of the code cut to one or two bytes has their texts).
void ListRun(Pass& pass, uint8_t value, int32_t* last) {
  bool endsBlock;
  uint32_t n = CountRun(pass, pass.index, value, &endsBlock);
  if (value == 0 && n <= 2) {
    decoder::Put(pass.app.instructionText, n == 1 ? kDataByteZero : kDataTwoZeros);
  } else {
    WriteRunText(pass.app, n, value == 0xFF);
  }
  if (endsBlock) pass.app.dataLineFlag = 1;
  *last = static_cast<int32_t>(pass.index + n - 1);
}

void DataItem(Pass& pass, const char* text, uint32_t bytes, bool endsBlock, int32_t* last) {
  decoder::Put(pass.app.instructionText, text);
  if (endsBlock) pass.app.dataLineFlag = 1;
  *last = static_cast<int32_t>(pass.index + bytes - 1);
}

// E1 (a table entry, the run goes on) or E2 (the last entry: the run ends
// and so does the block).
void ListEntry(Pass& pass, bool lastEntry) {
  kesdrunState& app = pass.app;
  decoder::PutHex8(decoder::Put(app.instructionText, "DWORD "), pass.y);
  if (lastEntry) {
    pass.tableRun = false;
    app.dataLineFlag = 1;
    return;
  }
  if (pass.tableCount < kTableValueSlots) {
    pass.tableValues[pass.tableCount++] = pass.y;
  } else {
    pass.tableValues[kTableValueSlots - 1] = pass.y;
  }
  if (!pass.tableRun) pass.Blank();
  pass.tableRun = true;
}

bool Listed(const Pass& pass, uint32_t address) {
  for (int k = 0; k < pass.tableCount; ++k) {
    if (pass.tableValues[k] == address) return true;
  }
  return false;
}

}  // namespace

bool ListZeroBytes(Pass& pass, int32_t* last) {
  kesdrunState& app = pass.app;
  if (app.instructionAddress + 1 == app.entryPointAddress) {
    DataItem(pass, kDataByteZero, 1, true, last);
    return true;
  }
  if (pass.zeroRun && pass.B1() != 0) {
    DataItem(pass, kDataByteZero, 1, true, last);
    return true;
  }
  if (pass.zeroRun && pass.B2() != 0) {
    DataItem(pass, kDataTwoZeros, 2, true, last);
    return true;
  }
  if (pass.B1() != 0 || pass.B2() != 0) pass.zeroRun = false;
  // A zero before the usual function start push ebp; mov ebp, esp.
  if (pass.B1() == 0x55 && pass.B2() == 0x8B && pass.B3() == 0xEC) {
    DataItem(pass, kDataByteZero, 1, true, last);
    return true;
  }
  if ((pass.B1() == 0 && pass.B2() == 0) || pass.zeroRun) {
    ListRun(pass, 0x00, last);
    pass.zeroRun = true;
    return true;
  }
  pass.zeroRun = false;
  return false;
}

bool ListFfBytes(Pass& pass, int32_t* last) {
  if (pass.B1() != 0xFF) return false;
  ListRun(pass, 0xFF, last);
  return true;
}

bool CheckTableEntry(Pass& pass) {
  kesdrunState& app = pass.app;
  const uint32_t address = app.instructionAddress;
  // The start the decoder captured from jmp [index * 4 + table].
  if (app.jumpTableState == 2 && app.jumpTableStarts[0] != 0 && app.jumpTableStarts[0] == address) {
    app.jumpTableState = 0;
    app.jumpTableStarts[0] = 0;
    ListEntry(pass, false);
    return true;
  }
  if (!pass.tableRun && app.opcodeByte == 0xC3) return false;
  if (pass.tableRun && Listed(pass, address)) {
    // Code that the table jumps to starts here.
    pass.Blank();
    return false;
  }
  const uint32_t high = address >> 16;
  if ((pass.y >> 16) == high && (LookAheadY2(pass, pass.index) >> 16) == high) {
    ListEntry(pass, false);
    return true;
  }
  if ((pass.y >> 16) == high && pass.tableRun) {
    ListEntry(pass, true);
    return true;
  }
  return false;
}

void CutAtTableStart(Pass& pass, uint32_t opIndex, int32_t* last) {
  kesdrunState& app = pass.app;
  if (app.jumpTableState != 2) return;
  const uint32_t start = app.jumpTableStarts[0];
  const uint32_t address = app.instructionAddress;
  if (start <= address || *last < static_cast<int32_t>(opIndex)) return;
  const uint32_t lastAddress = address + (static_cast<uint32_t>(*last) - opIndex);
  if (lastAddress < start) return;
  pass.Blank();
  // The bytes from the item's address up to the one before the table start,
  // read from the code itself.
  const uint32_t count = FormatCutItem(pass, opIndex, start - address);
  *last = static_cast<int32_t>(opIndex + count - 1);
  app.dataLineFlag = 1;
  // The instruction is gone: what it referred to is not noted.
  ClearReferenceFlags(app);
}

uint32_t CutAtEntry(Pass& pass, uint32_t first, uint32_t lastIndex) {
  kesdrunState& app = pass.app;
  const uint32_t address = app.instructionAddress;
  if (address < pass.cutsCheckedFrom || address >= pass.nextCut) {
    pass.cutsCheckedFrom = address;
    pass.nextCut = NextExportAddress(pass, address);
    if (app.entryPointRva != 0 && app.entryPointAddress > address && app.entryPointAddress < pass.nextCut) {
      pass.nextCut = app.entryPointAddress;
    }
  }
  const uint64_t cut = pass.nextCut;
  if (cut > uint64_t(address) + (lastIndex - first)) return lastIndex;
  const uint32_t count = FormatCutItem(pass, first, static_cast<uint32_t>(cut - address));
  // The instruction (or run) goes on past the cut: the bytes end no block,
  // and what the instruction referred to is not noted.
  app.dataLineFlag = 0;
  ClearReferenceFlags(app);
  return first + count - 1;
}

void CutAtCodeEnd(Pass& pass, uint32_t first, uint32_t* lastIndex) {
  kesdrunState& app = pass.app;
  FormatCutItem(pass, first, app.codeEndIndex - first);
  *lastIndex = app.codeEndIndex - 1;
  // (What the cut item would have said about the end of a block is gone
  // with it.)
  app.dataLineFlag = 0;
  ClearReferenceFlags(app);
}

}  // namespace pass32
