// Bounded reads of the examined file and little-endian field access.
// Every offset, count and length taken from a file is outside input: these
// helpers never read past the file's end or a buffer's end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_state.h"

inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads up to len bytes at offset of the examined file into out. Returns
// the number of bytes read (0 past the end or on an error).
uint32_t ReadInputAt(kesdrunState& app, uint64_t offset, void* out, uint32_t len);

// Like ReadInputAt, and zero-fills the part of out that the file did not
// supply, so nothing stale in the buffer is taken for file data.
uint32_t ReadInputFilled(kesdrunState& app, uint64_t offset, void* out, uint32_t len);

// Whole little-endian values; false when the file ends first.
bool ReadInputU16(kesdrunState& app, uint64_t offset, uint16_t* value);
bool ReadInputU32(kesdrunState& app, uint64_t offset, uint32_t* value);

// A read-only window on bytes that were read from the file at fileBase.
// Accessors check the range and report false instead of reading outside.
struct ByteView {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t fileBase = 0;

  bool Has(uint32_t offset, uint32_t len) const {
    return offset <= size && len <= size - offset;
  }
  bool U8(uint32_t offset, uint8_t* v) const {
    if (!Has(offset, 1)) return false;
    *v = data[offset];
    return true;
  }
  bool U16(uint32_t offset, uint16_t* v) const {
    if (!Has(offset, 2)) return false;
    *v = GetU16(data + offset);
    return true;
  }
  bool U32(uint32_t offset, uint32_t* v) const {
    if (!Has(offset, 4)) return false;
    *v = GetU32(data + offset);
    return true;
  }
};

// Copies at most max characters of a zero-terminated string that starts at
// offset of view into out (room for max + 1); stops at the view's end.
// Returns false when offset lies outside the view.
bool CopyViewString(const ByteView& view, uint32_t offset, char* out, size_t max);

// Copies src into out (size bytes) and always terminates it.
void CopyText(char* out, size_t size, const char* src);
