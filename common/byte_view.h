// Little-endian fields and bounded views of bytes read from a file, for
// every reader of executable files (tarvost's loader, velcore's readers).
// Offsets, counts and lengths taken from a file are outside input: a view
// checks each access against its size and reports false (or null) instead
// of reading outside it. Offsets are 64-bit, so a sum of file fields never
// wraps back into range on its way in.
//
//   ByteView v{buffer, bytesRead, fileOffsetOfBuffer};
//   uint16_t count;
//   if (!v.U16(kCountField, &count)) return ...;        // too short
//   const uint8_t* entry = v.At(table + 8ull * i, 8);  // null outside
#pragma once

#include <cstddef>
#include <cstdint>

// Little-endian fields at p (the caller has checked that they are there).
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A read-only window on size bytes at data, which were read from the file
// at fileBase (so that a position in the view can be recorded as a file
// offset: fileBase + position).
struct ByteView {
  const uint8_t* data = nullptr;
  size_t size = 0;
  uint32_t fileBase = 0;

  bool Has(uint64_t offset, uint64_t len) const { return offset <= size && len <= size - offset; }
  // The len bytes at offset, or null when they are not all in the view.
  const uint8_t* At(uint64_t offset, uint64_t len) const {
    return Has(offset, len) ? data + offset : nullptr;
  }
  bool U8(uint64_t offset, uint8_t* v) const {
    if (!Has(offset, 1)) return false;
    *v = data[offset];
    return true;
  }
  bool U16(uint64_t offset, uint16_t* v) const {
    if (!Has(offset, 2)) return false;
    *v = GetU16(data + offset);
    return true;
  }
  bool U32(uint64_t offset, uint32_t* v) const {
    if (!Has(offset, 4)) return false;
    *v = GetU32(data + offset);
    return true;
  }
};

// Copies at most max characters of a zero-terminated string that starts at
// offset of view into out (room for max + 1); stops at the view's end.
// Returns false (out empty) when offset lies outside the view.
inline bool CopyViewString(const ByteView& view, uint64_t offset, char* out, size_t max) {
  out[0] = '\0';
  if (offset >= view.size) return false;
  const uint8_t* p = view.data + offset;
  const size_t room = view.size - static_cast<size_t>(offset);
  size_t n = 0;
  while (n < max && n < room && p[n]) {
    out[n] = static_cast<char>(p[n]);
    ++n;
  }
  out[n] = '\0';
  return true;
}

// Copies a counted string (a length byte and that many characters) that
// starts at offset of view into out (room for max + 1): at most max of its
// characters, none past the view's end. *next (when given) receives the
// offset just past the whole string as the file lays it out. Returns
// false (out empty) when not even the length byte is in the view.
inline bool CopyCountedString(const ByteView& view, uint64_t offset, char* out, size_t max,
                              uint64_t* next = nullptr) {
  out[0] = '\0';
  uint8_t length;
  if (!view.U8(offset, &length)) return false;
  const uint64_t first = offset + 1;
  size_t n = 0;
  while (n < max && n < length && view.Has(first + n, 1)) {
    out[n] = static_cast<char>(view.data[first + n]);
    ++n;
  }
  out[n] = '\0';
  if (next) *next = first + length;
  return true;
}
