// The 16-bit NE executable format as every NE reader sees it: where the
// header keeps its fields, and the two rules for turning segment-table
// fields into file positions and byte counts. Each reader keeps its own
// limits and its own handling of damaged tables; these are only the facts
// of the format.
#pragma once

#include <cstdint>

// NE header fields, as offsets from the "NE" signature. Table offsets
// are relative to the NE header unless stated otherwise.
constexpr uint32_t kNeHeaderSize = 64;
constexpr uint32_t kNeEntryTable = 0x04;
constexpr uint32_t kNeEntryTableSize = 0x06;
constexpr uint32_t kNeProgramEntry = 0x14;  // IP in the low word, CS (segment number) in the high word
constexpr uint32_t kNeSegmentCount = 0x1C;
constexpr uint32_t kNeModuleRefCount = 0x1E;
constexpr uint32_t kNeNonResidentSize = 0x20;
constexpr uint32_t kNeSegmentTable = 0x22;
constexpr uint32_t kNeResourceTable = 0x24;
constexpr uint32_t kNeResidentNames = 0x26;
constexpr uint32_t kNeModuleRefTable = 0x28;
constexpr uint32_t kNeImportedNames = 0x2A;
constexpr uint32_t kNeNonResidentNames = 0x2C;  // 32-bit, from the start of the file
constexpr uint32_t kNeAlignShift = 0x32;
constexpr uint32_t kNeTargetOs = 0x36;

// A segment-table entry: sector, length, flags, minimum allocation.
constexpr uint32_t kNeSegmentEntrySize = 8;
constexpr uint16_t kNeSegmentData = 0x0001;
constexpr uint16_t kNeSegmentMovable = 0x0010;
constexpr uint16_t kNeSegmentRelocations = 0x0100;

// The file position of `units` alignment units of 1 << shift bytes. The
// shift comes from the file: one too large for any file gives a position
// past every file's end (never an undefined shift).
inline uint64_t NeSectorOffset(uint32_t units, uint32_t shift) {
  if (units == 0) return 0;
  if (shift > 32) return UINT64_MAX;
  return static_cast<uint64_t>(units) << shift;
}

// The byte count of a segment-table length field: 0 stands for 65,536.
inline uint32_t NeLengthBytes(uint16_t field) { return field == 0 ? 0x10000u : field; }
