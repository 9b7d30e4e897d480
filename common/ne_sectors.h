// File offsets of an NE file's segment data, which its segment table gives
// in sectors of 1 << alignment shift bytes. The shift comes from the file:
// offsets are computed in 64 bits, and a shift too large for any file to
// reach gives no offset at all.
//
//   uint64_t relocations;
//   if (NeRelocationOffset(sector, length, shift, &relocations)) ...
#pragma once

#include <cstdint>

// Shifts beyond this put every sector but 0 past 4 GB.
constexpr uint16_t kMaxNeAlignShift = 31;

// The file offset of a sector; false when the shift is out of range.
inline bool NeSectorOffset(uint16_t sector, uint16_t shift, uint64_t* offset) {
  if (shift > kMaxNeAlignShift) return false;
  *offset = uint64_t{sector} << shift;
  return true;
}

// A segment's length field: 0 stands for 65,536 bytes.
inline uint32_t NeSegmentLength(uint16_t length) { return length ? length : 0x10000u; }

// Where a segment's relocation records start: right after its data.
inline bool NeRelocationOffset(uint16_t sector, uint16_t length, uint16_t shift, uint64_t* offset) {
  if (!NeSectorOffset(sector, shift, offset)) return false;
  *offset += NeSegmentLength(length);
  return true;
}
