// Bounded reads of the examined file. Every offset, count and length taken
// from a file is outside input: these helpers never read past the file's
// end. Fields of bytes already read go through byte_view.h.
#pragma once

#include <cstdint>

#include "app_state.h"
#include "byte_view.h"

// Reads up to len bytes at offset of the examined file into out. Returns
// the number of bytes read (0 past the end or on an error).
uint32_t ReadInputAt(kesdrunState& app, uint64_t offset, void* out, uint32_t len);

// Like ReadInputAt, and zero-fills the part of out that the file did not
// supply, so nothing stale in the buffer is taken for file data.
uint32_t ReadInputFilled(kesdrunState& app, uint64_t offset, void* out, uint32_t len);

// Whole little-endian values; false when the file ends first.
bool ReadInputU16(kesdrunState& app, uint64_t offset, uint16_t* value);
bool ReadInputU32(kesdrunState& app, uint64_t offset, uint32_t* value);

// A block of the examined file read into a buffer of its own (allocated
// through the host) and seen through a bounded view: size bytes at offset,
// of which the view covers what the file supplied.
class FileBlock {
 public:
  FileBlock(kesdrunState& app, uint64_t offset, uint64_t size);
  ~FileBlock();
  FileBlock(const FileBlock&) = delete;
  FileBlock& operator=(const FileBlock&) = delete;

  // False when the buffer could not be allocated (the view is then empty).
  bool ok() const { return ok_; }
  ByteView view;

 private:
  kesdrunState& app_;
  uint8_t* buffer_ = nullptr;
  bool ok_ = false;
};

// The length of code to read for a sum of section or page sizes, kept in 64
// bits: cut to what the file holds, and to what a code buffer can hold
// with its slack in a 32-bit size.
uint32_t CodeReadLength(const kesdrunState& app, uint64_t sum);
